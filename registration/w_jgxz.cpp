/*
 * Lets the user pick the agency that reported results are merged into, and writes the choice
 * straight into the import window's fields. open() finds that window, fills the list and looks for
 * a row to preselect. OK copies the current row according to the target's package mode; Cancel or
 * the title bar blanks the fields. answered_ tells close() whether a button has already settled
 * the matter.
 */
#include "registration/w_jgxz.h"

#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Buttons;
using rt::ui::Icon;

namespace registration {

w_jgxz::w_jgxz()
    : DefinedWindow("w_jgxz"),
      st_1(bind<rt::ui::StaticText>("st_1")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")) {
    // The row passed in is ignored: clicks and focus changes alike highlight the control's current
    // row.
    auto highlight = [this](long, const std::string&) {
        highlightCurrent();
        return 0;
    };
    dw_1.clicked = highlight;
    dw_1.doubleclicked = highlight;
    dw_1.rowfocuschanged = [this](long) { highlightCurrent(); };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
}

// any_cast matches the exact type, so the opener must store a MergeTarget*, not a pointer to its
// own class. target_ is not owned and may stay null; nothing is then written back.
void w_jgxz::open() {
    // The import window hands itself over; without it, the open one is taken.
    if (const auto* t = std::any_cast<MergeTarget*>(&powerObjectParm()))
        target_ = *t;
    else
        target_ = dynamic_cast<MergeTarget*>(rt::ui::find("w_sjdr_copy"));

    auto& sqlca = rt::app().sqlca;
    dw_1.setDataObject("d_jgxz");
    dw_1.setTransObject(sqlca);
    dw_1.retrieve();
    st_1.setText("请选择本次上报成果归并机构");

    // With no row in gljg these empty strings stay and a blank agency row is inserted.
    rt::Value code(""), name("");
    // No agency row offered that was not read (said).
    if (!sqlca.selectInto("SELECT unit_code, unit_name FROM gljg", {&code, &name}).orSay()) return;
    long top = dw_1.insertRow(1);
    dw_1.setItem(top, "unit_code", code);
    dw_1.setItem(top, "unit_name", name);
    dw_1.selectRow(0, false);

    if (!target_) return;
    // Compared here, not in a Find expression: a code may hold any character.
    const std::string wanted =
        rt::str::upper(target_->packageMode() == "wcdw" ? code.toString() : target_->packageCode());
    // The first match wins, letter case ignored: package code "ab01" finds "AB01". In mode "wcdw"
    // the own agency's code is sought instead. Without a match the current row is left alone.
    for (long row = 1; row <= dw_1.rowCount(); ++row) {
        const rt::Value v = dw_1.getItemString(row, "unit_code");
        if (!v.isNull() && rt::str::upper(v.toString()) == wanted) {
            dw_1.setRow(row);
            highlightCurrent();
            break;
        }
    }
}

void w_jgxz::highlightCurrent() {
    dw_1.selectRow(0, false);
    if (dw_1.getRow() > 0) dw_1.selectRow(dw_1.getRow(), true);
}

void w_jgxz::clearTarget() {
    if (!target_) return;
    target_->st_jgdm().setText("");
    target_->st_wcdw().setText("");
    target_->st_jgmc().setText("");
}

void w_jgxz::cb_1_clicked() {
    const long row = dw_1.getRow();
    // OK in this question returns to the list; another answer counts as Cancel.
    if (row < 1) {
        if (rt::ui::messageBox("提示信息", "没有机构单位被选中", Icon::Exclamation, Buttons::OkCancel, 2) ==
            1)
            return;
        cb_2_clicked();
        return;
    }
    if (target_) {
        const std::string code = rt::str::trim(dw_1.getItemString(row, "unit_code").toString());
        const std::string name = rt::str::trim(dw_1.getItemString(row, "unit_name").toString());
        if (target_->packageMode() == "cgjg") {
            target_->st_jgdm().setText(code);
            target_->st_jgmc().setText(name);
        } else {
            target_->st_wcdw().setText(code);
        }
    }
    // Set before closeWindow(), or close() would blank the fields just filled.
    answered_ = true;
    closeWindow();
}

void w_jgxz::cb_2_clicked() {
    clearTarget();
    answered_ = true;
    closeWindow();
}

void w_jgxz::close() {
    // Closed by the title bar: as Cancel.
    if (!answered_) clearTarget();
}

VORN_REGISTER_WINDOW(w_jgxz);

}  // namespace registration
