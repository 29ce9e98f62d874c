// The old query window: one data year and one record kind, listed at once when either changes;
// its renumbering request lies in vorn.INI.
#pragma once

#include "query/query_window.h"

namespace query {

class w_queryold : public QueryWindow {
public:
    w_queryold();
};

}  // namespace query
