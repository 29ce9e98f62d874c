// The annual statistics report window of the earlier indicator set.
#pragma once

#include <string>

#include "statistics/tjbb_window.h"

namespace statistics {

class w_tjbb_c : public tjbb_window {
public:
    w_tjbb_c();

    // As wf_add_amount, without a test of the row: the caller passes a row found.
    void wf_add_count(long row, const std::string& column, const rt::Decimal& value);
};

}  // namespace statistics
