/*
 * Lets the user pick one class from the rows stored for a source code and hands it back as one
 * string. The code arrives as the string parameter; open shows the name belonging to it and
 * retrieves the list by it. Clicks on the list keep chosen_class up to date, and the two button
 * handlers set answered_ before they close, so that closeQuery can tell an answered close from one
 * to be treated as cancel.
 */
#include "common/w_dfjhxx_choice.h"

#include "common/dialog_close.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"

namespace common {

w_dfjhxx_choice::w_dfjhxx_choice()
    : DefinedWindow("w_dfjhxx_choice"),
      st_3(bind<rt::ui::StaticText>("st_3")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      cb_cancel(bind<rt::ui::CommandButton>("cb_cancel")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      st_1(bind<rt::ui::StaticText>("st_1")) {
    dw_1.clicked = [this](long row, const std::string&) {
        // A click outside the rows keeps the earlier choice and its highlight.
        if (row < 1) return 0;
        // Row 0 addresses all rows, so at most one stays highlighted.
        dw_1.selectRow(0, false);
        dw_1.selectRow(row, true);
        chosen_class = classOf(row);
        return 0;
    };
    dw_1.doubleclicked = [this](long row, const std::string&) {
        if (row >= 1) chosen_class = classOf(row);
        return 0;
    };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_cancel.clicked = [this] { cb_cancel_clicked(); };
}

std::string w_dfjhxx_choice::classOf(long row) const {
    return dw_1.getItemString(row, "xxmc").toString() + "/" + dw_1.getItemString(row, "item_41_1").toString();
}

void w_dfjhxx_choice::open() {
    rt::App& a = rt::app();
    const rt::Value code = stringParm();
    rt::Value name = std::string();
    a.sqlca.selectInto("SELECT xxmc FROM cdxx_ktly WHERE xxdm = ?", {code}, {&name}).orSay();
    st_2.setText(name.toString());
    dw_1.setTransObject(a.sqlca);
    dw_1.retrieve(code);
}

int w_dfjhxx_choice::closeQuery() {
    return closeAsCancel(*this, answered_, [this] { cb_cancel_clicked(); });
}

void w_dfjhxx_choice::cb_1_clicked() {
    answered_ = true;
    closeWithReturn(rt::Value(chosen_class));
}

void w_dfjhxx_choice::cb_cancel_clicked() {
    chosen_class = "";
    answered_ = true;
    closeWithReturn(rt::Value(""));
}

VORN_REGISTER_WINDOW(w_dfjhxx_choice);

}  // namespace common
