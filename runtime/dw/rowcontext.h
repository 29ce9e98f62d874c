// Evaluation of expressions on one buffer row (internal to the DataWindow).
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "runtime/dw/datawindow.h"

namespace rt::dw {

class RowContext : public expr::Context {
public:
    RowContext(const DataWindow& dw, const Row* row, long rowNo) : dw_(dw), row_(row), rowNo_(rowNo) {}
    // The same context on another row (loops over many rows keep their storage).
    void moveTo(const Row* row, long rowNo) {
        row_ = row;
        rowNo_ = rowNo;
        if (++stamp_ == 0) {
            std::fill(seen_.begin(), seen_.end(), 0u);
            stamp_ = 1;
        }
        for (auto& c : cache_) c.reset();
    }
    const Value& value(int index) const override;
    long row() const override { return rowNo_; }
    long currentRow() const override;
    bool isSelected() const override { return row_ && row_->selected; }

private:
    const DataWindow& dw_;
    const Row* row_;
    long rowNo_;
    // The cells read so far on this row, as values (seen_[i] == stamp_).
    mutable std::vector<Value> cells_;
    mutable std::vector<unsigned> seen_;
    unsigned stamp_ = 1;
    mutable std::vector<std::optional<Value>> cache_;
};

}  // namespace rt::dw
