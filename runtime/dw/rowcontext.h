// Evaluation of expressions on one buffer row (internal to the DataWindow).
#pragma once

#include <optional>
#include <vector>

#include "runtime/dw/datawindow.h"

namespace rt::dw {

class RowContext : public expr::Context {
public:
    RowContext(const DataWindow& dw, const Row* row, long rowNo) : dw_(dw), row_(row), rowNo_(rowNo) {}
    const Value& value(int index) const override;
    long row() const override { return rowNo_; }
    long currentRow() const override;
    bool isSelected() const override { return row_ && row_->selected; }

private:
    const DataWindow& dw_;
    const Row* row_;
    long rowNo_;
    mutable std::vector<std::optional<Value>> cache_;
};

}  // namespace rt::dw
