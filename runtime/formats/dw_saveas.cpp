/*
 * Connects DataWindow rows to the table writers by presenting them as a Table. Column descriptions
 * are translated once when an adapter is built, while values are fetched on demand with the column
 * number shifted by one. Registration gives each save type a callback that wraps the rows and
 * hands them to writeTable().
 */
#include "runtime/formats/dw_saveas.h"

#include "runtime/dw/datawindow.h"
#include "runtime/dw/saveas.h"
#include "runtime/formats/writers.h"

namespace rt::formats {

namespace {

ColumnInfo columnOf(const dw::SaveAsColumn& c) {
    ColumnInfo info;
    info.name = c.name;
    switch (c.type) {
        case Type::String:
            // Text without a declared length has no width to reserve, so it becomes the long kind
            // with width 0.
            info.kind = c.length > 0 ? ColumnInfo::Char : ColumnInfo::LongVarchar;
            info.width = c.length;
            break;
        case Type::Integer:
            info.kind = ColumnInfo::Integer;
            break;
        case Type::Decimal:
            info.kind = ColumnInfo::Numeric;
            // A decimal without a length gets 18 digits.
            info.width = c.length > 0 ? c.length : 18;
            info.scale = c.scale;
            break;
        case Type::Number:
            info.kind = ColumnInfo::Number;
            break;
        case Type::Date:
            info.kind = ColumnInfo::Date;
            break;
        case Type::DateTime:
            info.kind = ColumnInfo::DateTime;
            break;
        case Type::Boolean:
            info.kind = ColumnInfo::Char;
            info.width = 1;
            break;
    }
    return info;
}

// The DataWindow's rows seen through the writers' table (its columns count from 0).
class DwTable : public Table {
public:
    // Keeps a reference to the rows, which must outlive this object.
    explicit DwTable(const dw::SaveAsTable& t) : t_(t) {
        for (const auto& c : t.columns()) cols_.push_back(columnOf(c));
    }
    const std::vector<ColumnInfo>& columns() const override { return cols_; }
    long rowCount() const override { return t_.rowCount(); }
    // Writers count columns from 1, the source from 0: column 1 reads source column 0.
    Value value(long row, int column) const override { return t_.value(row, column - 1); }

private:
    const dw::SaveAsTable& t_;
    std::vector<ColumnInfo> cols_;
};

}  // namespace

DataWindowRows::DataWindowRows(const dw::DataWindow& dw) : rows_(dw.saveAsRows()) {
    for (const auto& c : rows_->columns()) cols_.push_back(columnOf(c));
}
DataWindowRows::~DataWindowRows() = default;
long DataWindowRows::rowCount() const { return rows_->rowCount(); }
Value DataWindowRows::value(long row, int column) const { return rows_->value(row, column - 1); }

namespace {

// Runs the registration during static initialization; the comma expression merely supplies a
// value.
[[maybe_unused]] const bool kRegistered = (registerDataWindowWriters(), true);

}  // namespace

void registerDataWindowWriters() {
    for (const auto& info : dw::saveAsTypes()) {
        int number = static_cast<int>(info.type);
        // The type number is captured by value because the callback outlives the loop.
        // writeTable() receives the same number, so both sides must number the formats alike.
        dw::registerSaveAsWriter(info.type, [number](const std::string& path, const dw::SaveAsTable& table,
                                                     bool headings, std::string* error) {
            return writeTable(DwTable(table), path, number, headings, error);
        });
    }
}

}  // namespace rt::formats
