// The achievement query window of the main menu's 数据查询.
#pragma once

#include "query/query_window.h"

namespace query {

class w_query : public QueryWindow {
public:
    w_query();
};

}  // namespace query
