/*
 * Counts coded field values into the rows of the current indicator set. Each counting method cuts
 * codes from a list, looks for them in the value and adds 1 to the row whose condition reads
 * field=code. The is_ members must hold the record's values before wf_count_transfer_codes() runs.
 */
#include "statistics/w_tjbb.h"

#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "statistics/current_set.h"

namespace statistics {

using rt::Decimal;
using rt::Value;

w_tjbb::w_tjbb() : tjbb_window(Setup{"w_tjbb", "vorn11.ini", "1", 71, true, true}) {
    cb_tj.clicked = [this] { cb_tj_clicked(); };
}

// Row 0, conditionRow()'s answer for no match, is dropped here.
void w_tjbb::wf_add_value(long row, const std::string& column, const Decimal& value) {
    if (row < 1) return;
    addInto(row, column, value, true);
}

// Positions start at 1: with length 2 and "01;02;", i = 2 starts at 4 and gives "02". A value
// holding several codes adds to hj for each.
void w_tjbb::wf_count_codes(const std::string& column, const std::string& codes, const std::string& field,
                            const Value& value, int count, int length) {
    if (value.isNull()) return;
    const std::string& v = value.textRef();
    for (int i = 1; i <= count; ++i) {
        const std::string code =
            rt::str::mid(codes, static_cast<long long>(i - 1) * (length + 1) + 1, length);
        if (v.find(code) == std::string::npos) continue;
        wf_add_value(conditionRow(field + "=" + code), column, Decimal::fromInt(1));
    }
}

void w_tjbb::wf_count_code(const std::string& column, const std::string& secondColumn,
                           const std::string& codes, const std::string& field, const Value& value,
                           int count) {
    if (value.isNull()) return;
    const std::string& v = value.textRef();
    for (int i = 1; i <= count; ++i) {
        const std::string code = rt::str::mid(codes, static_cast<long long>(i - 1) * 2 + 1, 1);
        if (v.find(code) == std::string::npos) continue;
        const long row = conditionRow(field + "=" + code);
        wf_add_amount(row, column, Decimal::fromInt(1));
        // kyzzqy is part of qy, so this second call leaves hj alone and the code counts once in
        // the total.
        if (secondColumn == "kyzzqy") wf_add_amount(row, secondColumn, Decimal::fromInt(1));
    }
}

// Each last argument must match the number of codes in its list.
void w_tjbb::wf_count_transfer_codes(const std::string& column, const std::string& secondColumn) {
    wf_count_code(column, secondColumn, "1;2;3;4;", "yyxg", is_yyxg, 4);
    wf_count_code(column, secondColumn, "1;2;3;9;", "zytj", is_zytj, 4);
    wf_count_code(column, secondColumn, "1;2;3;4;5;", "zhzfzc", is_zhzfzc, 5);
}

void w_tjbb::cb_tj_clicked() { runCurrentSet(*this); }

VORN_REGISTER_WINDOW(w_tjbb);

}  // namespace statistics
