/*
 * Wires the report button to runEarlierSet and adds single counts through addInto.
 */
#include "statistics/w_tjbb_c.h"

#include "runtime/ui/registry.h"
#include "statistics/earlier_set.h"

namespace statistics {

w_tjbb_c::w_tjbb_c() : tjbb_window(Setup{"w_tjbb_c", "vorn9.ini", "2", 84, false, false}) {
    cb_tj.clicked = [this] { runEarlierSet(*this); };
}

void w_tjbb_c::wf_add_count(long row, const std::string& column, const rt::Decimal& value) {
    // The last argument is false for an empty column and for kyzzqy.
    addInto(row, column, value, !column.empty() && column != "kyzzqy");
}

VORN_REGISTER_WINDOW(w_tjbb_c);

}  // namespace statistics
