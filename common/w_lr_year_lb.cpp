/*
 * Collects a year and a record kind and returns both in one string. The year lives in two places,
 * the edit field sle_year and the single row of dw_yy, and the handlers copy a change in either
 * one to the other. The kind is kept as kind_number, set from the workspace in open and by each
 * selection afterwards. OK checks the inputs again before answering, and closeQuery turns an
 * unanswered close into a cancel.
 */
#include "common/w_lr_year_lb.h"

#include "common/dialog_close.h"
#include "common/sjcl_workspace.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace common {

using rt::ui::Key;

w_lr_year_lb::w_lr_year_lb()
    : DefinedWindow("w_lr_year_lb"),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      st_yy(bind<rt::ui::StaticText>("st_yy")),
      sle_year(bind<rt::ui::SingleLineEdit>("sle_year")),
      st_lx(bind<rt::ui::StaticText>("st_lx")),
      ddlb_zblb(bind<rt::ui::DropDownListBox>("ddlb_zblb")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      dw_yy(bind<rt::ui::DataWindowControl>("dw_yy")) {
    for (const char* kind : kKindNames) ddlb_zblb.addItem(kind);

    sle_year.modified = [this] { sle_year_modified(); };
    // Enter with a changed year out of range refuses it here, before OK could answer.
    sle_year.key = [this](Key k) {
        if (k != Key::Enter || !sle_year.edited() || yearInRange(sle_year.text())) return 0;
        sle_year_modified();
        return 1;
    };
    // The list position is used directly as the kind number, so the order of kKindNames must agree
    // with what kindNumber returns.
    ddlb_zblb.selectionchanged = [this](int index) { kind_number = index; };
    dw_yy.itemchanged = [this](long, const std::string&, const std::string& data) {
        sle_year.setText(data);
        return 0;
    };
    dw_yy.clicked = [this](long, const std::string&) {
        // Only an empty field is filled by a click. Text still being edited in dw_yy takes
        // precedence over the stored item, which does not hold it yet.
        if (sle_year.text().empty()) {
            const std::string shown =
                dw_yy.editing() ? dw_yy.editText() : dw_yy.getItemString(1, 1).toString();
            sle_year.setText(shown);
        }
        return 0;
    };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
}

void w_lr_year_lb::open() {
    rt::App& a = rt::app();
    dw_yy.setTransObject(a.sqlca);
    // If the child is not obtained, year_list stays null and sle_year_modified skips the list.
    if (dw_yy.getChild("yyear", year_list) == 1) {
        year_list->setTransObject(a.sqlca);
        year_list->retrieve();
    }
    const std::string year = workspaceYear();
    const std::string kind = workspaceKind();
    // The row has to exist before the year can be set in row 1, here and in later changes.
    dw_yy.insertRow(0);
    dw_yy.setItem(1, 1, rt::Value(year));
    sle_year.setText(year);
    selectText(ddlb_zblb, kind);
    if (const int number = kindNumber(kind)) kind_number = number;
    sle_year.setFocus();
}

int w_lr_year_lb::closeQuery() {
    return closeAsCancel(*this, answered_, [this] { cb_2_clicked(); });
}

void w_lr_year_lb::sle_year_modified() {
    // The focus going to 取消 checks nothing: cancel answers "***".
    if (focused() == &cb_2) return;
    const std::string year = sle_year.text();
    if (!yearInRange(year)) {
        refuseYear(sle_year, true);
        return;
    }
    // A valid year that the drop-down lacks is added once, so that dw_yy can offer it like the
    // retrieved ones.
    if (year_list) {
        bool listed = false;
        for (long r = 1; r <= year_list->rowCount() && !listed; ++r)
            listed = year_list->getItemString(r, "year").toString() == year;
        if (!listed) {
            long r = year_list->insertRow(0);
            year_list->setItem(r, 1, rt::Value(year));
        }
    }
    dw_yy.setItem(1, 1, rt::Value(year));
}

void w_lr_year_lb::cb_1_clicked() {
    const std::string year = sle_year.text();
    if (year.empty() || ddlb_zblb.text().empty()) {
        rt::ui::messageBox("", "必须输入年份和成果类别！", rt::ui::Icon::Information);
        return;
    }
    if (!yearInRange(year)) {
        refuseYear(sle_year, true);
        return;
    }
    answered_ = true;
    // Kind 2 with year 2003 answers "2%2003".
    closeWithReturn(rt::Value(std::to_string(kind_number) + "%" + year));
}

void w_lr_year_lb::cb_2_clicked() {
    answered_ = true;
    closeWithReturn(rt::Value("***"));
}

VORN_REGISTER_WINDOW(w_lr_year_lb);

}  // namespace common
