// The counting of the query statistics: the queried records (or their completing persons)
// walked once, each counted under its row values and column values into the count table.
#pragma once

#include <functional>
#include <string>

namespace rt::ui {
struct QueryView;
}

namespace query {

class w_query_tj;

class TjCount {
public:
    // The run's row and column item columns ("" without a column item) and its plan flag.
    TjCount(w_query_tj& w, rt::ui::QueryView& q, std::string zlColumn, std::string blColumn,
            std::string& planFlag);
    ~TjCount();
    // Counts every record, calling `progress` with its number before it is counted; then sorts
    // the table by code (code row items).
    // False when what it counts could not be read: with the reason in `error`, or with none when
    // it was said already (a failed retrieval).
    bool run(const std::function<void(long row)>& progress, std::string& error);

private:
    struct Impl;
    Impl* d_;
};

}  // namespace query
