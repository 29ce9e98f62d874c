// The annual statistics report window of the current indicator set, with the accumulation
// functions its computation fills the statistics table through.
#pragma once

#include <string>

#include "statistics/tjbb_window.h"

namespace statistics {

class w_tjbb : public tjbb_window {
public:
    w_tjbb();

    // The current record's code lists, as the computation fetched them.
    rt::Value is_yyxg, is_zytj, is_zhzfzc, is_dwzhzczc, is_zhjlbc;

    void wf_count_transfer_codes(const std::string& column, const std::string& secondColumn);
    void wf_count_code(const std::string& column, const std::string& secondColumn, const std::string& codes,
                       const std::string& field, const rt::Value& value, int count);
    // Adds value to hj and to the column of the row; nothing when the row is below 1.
    void wf_add_value(long row, const std::string& column, const rt::Decimal& value);
    // Counts each code of the list that the value holds into the row field=code.
    void wf_count_codes(const std::string& column, const std::string& codes, const std::string& field,
                        const rt::Value& value, int count, int length);

    void cb_tj_clicked();
};

}  // namespace statistics
