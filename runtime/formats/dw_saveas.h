// The file-format writers as the DataWindow's save-as writers.
#pragma once

#include <memory>
#include <vector>

#include "runtime/formats/table.h"

namespace rt::dw {
class DataWindow;
class SaveAsTable;
}  // namespace rt::dw

namespace rt::formats {

// A DataWindow's primary rows with the columns its SaveAs writes, read where they are: for the
// writers that take rows a part at a time.
class DataWindowRows : public Table {
public:
    explicit DataWindowRows(const dw::DataWindow& dw);
    ~DataWindowRows() override;
    const std::vector<ColumnInfo>& columns() const override { return cols_; }
    long rowCount() const override;
    Value value(long row, int column) const override;

private:
    std::unique_ptr<dw::SaveAsTable> rows_;
    std::vector<ColumnInfo> cols_;
};

// Registers Excel, text, CSV, WKS, DIF and dBASE with the DataWindow's save-as table.
// Done once when the runtime loads; calling it again is harmless.
void registerDataWindowWriters();

}  // namespace rt::formats
