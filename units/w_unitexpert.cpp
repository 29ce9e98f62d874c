/*
 * Maintains the experts of one unit, whose code and name arrive in the window parameter as
 * "code%name". Adding, deleting and editing set changed_flag, and only a successful save clears
 * it. Both ways of closing meet in cb_exit_clicked, which offers to save while the flag is set.
 */
#include "units/w_unitexpert.h"

#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "units/unit_records.h"

using rt::Value;

namespace units {

namespace {

bool empty(const Value& v) { return v.isNull() || v.toString().empty(); }

}  // namespace

w_unitexpert::w_unitexpert()
    : DefinedWindow("w_unitexpert"),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      cb_del(bind<rt::ui::CommandButton>("cb_del")),
      cb_add(bind<rt::ui::CommandButton>("cb_add")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    cb_add.clicked = [this] { cb_add_clicked(); };
    cb_del.clicked = [this] { cb_del_clicked(); };
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_exit.clicked = [this] { cb_exit_clicked(); };
    // An edit of a row is a change too, so that closing asks.
    dw_1.editchanged = [this](long, const std::string&, const std::string&) {
        changed_flag = 1;
        cb_save.setEnabled(true);
    };
}

void w_unitexpert::open() {
    const std::string p = stringParm().isNull() ? "" : stringParm().toString();
    const auto at = p.find('%');
    if (at != std::string::npos) {
        owner_code = p.substr(0, at);
        sle_1.setText(p.substr(at + 1));
    }
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve(owner_code);
}

void w_unitexpert::cb_add_clicked() {
    changed_flag = 1;
    // Counted before the insert, so it is the number of the row appended next.
    const long n = dw_1.rowCount() + 1;
    const long row = dw_1.insertRow(0);
    dw_1.setRow(row);
    dw_1.scrollToRow(row);
    dw_1.setItem(row, "item_187", Value(n));
    dw_1.setItem(row, "unitcode", Value(owner_code));
    dw_1.setFocus();
    dw_1.setColumn("item_180");
    cb_save.setEnabled(true);
}

void w_unitexpert::cb_del_clicked() {
    changed_flag = 1;
    if (dw_1.getRow() > 0) dw_1.deleteRow(dw_1.getRow());
    const long n = dw_1.rowCount();
    // Renumbers column 1 from the current row to the end: after row 2 of 4 is deleted, the two
    // rows behind it become 2 and 3. The bounds skip an empty list.
    for (long r = dw_1.getRow(); n > 0 && r >= 1 && r <= n; ++r) dw_1.setItem(r, 1, Value(r));
    cb_save.setEnabled(true);
}

bool w_unitexpert::cb_save_clicked() {
    if (dw_1.acceptText() != 1) return false;  // the refused edit keeps the keyboard
    const long n = dw_1.rowCount();
    for (long r = 1; r <= n; ++r) {
        // Joins year and month into item_182: "2020" without a month gives "2020.01", and without
        // a year the result is empty even if a month is set.
        const Value y = dw_1.getItemString(r, "wyy");
        const Value m = dw_1.getItemString(r, "wmm");
        dw_1.setItem(r, "item_182",
                     Value(empty(y) ? std::string() : y.toString() + "." + (empty(m) ? "01" : m.toString())));
    }
    // Rows are checked after item_182 is filled in for all of them, and before anything is stored;
    // the first incomplete row ends the save.
    for (long r = 1; r <= n; ++r) {
        dw_1.setRow(r);
        if (!requiredFilled(dw_1, "d_unitexpert", r)) return false;
    }
    if (!storeOrReport(dw_1)) return false;
    changed_flag = 0;
    return true;
}

void w_unitexpert::cb_exit_clicked() {
    if (changed_flag != 0) {
        if (rt::ui::messageBox("系统信息", "数据窗中有尚未存盘的信息，是否存盘？", rt::ui::Icon::Question,
                               rt::ui::Buttons::YesNo, 2) == 1) {
            cb_save_clicked();
            // The flag is still set when the save was refused or failed, so the window stays open.
            // Answering No skips this and closes without storing.
            if (changed_flag >= 1) return;
        }
    }
    closing_ = true;
    closeWindow();
}

int w_unitexpert::closeQuery() {
    // closing_ lets the close started by cb_exit_clicked pass without a second question.
    if (closing_ || changed_flag == 0) return 0;
    // The question is posted to run after this query has answered 1, which stops the present
    // close; cb_exit_clicked closes again if the user agrees.
    post([this] { cb_exit_clicked(); });
    return 1;
}

VORN_REGISTER_WINDOW(w_unitexpert);

}  // namespace units
