// The query window copy: a range of data years of one record kind, marked, merged into a unit
// and renumbered; its renumbering request lies in vorn7.INI.
#pragma once

#include "query/query_window.h"

namespace query {

class w_query_copy : public QueryWindow {
public:
    w_query_copy();
};

}  // namespace query
