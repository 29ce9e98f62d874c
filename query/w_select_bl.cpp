/*
 * Lets the user mark rows of a code table and copies them into dw_bl of the statistics window.
 * open splits the entry it is given and loads the table into dw_1; the mouse handlers keep the
 * selection, with il_anchor_row as the fixed end of a Shift range. The OK button filters dw_1 down
 * to the selection, checks the limit, sorts and copies, then closes.
 */
#include "query/w_select_bl.h"

#include "query/w_query_tj.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace query {

using rt::dw::Buffer;

w_select_bl::w_select_bl()
    : DefinedWindow("w_select_bl"),
      cb_all(bind<rt::ui::CommandButton>("cb_all")),
      cb_none(bind<rt::ui::CommandButton>("cb_none")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      st_6(bind<rt::ui::StaticText>("st_6")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      cb_ok(bind<rt::ui::CommandButton>("cb_ok")) {
    cb_all.clicked = [this] { dw_1.selectRow(0, true); };
    cb_none.clicked = [this] { dw_1.selectRow(0, false); };
    dw_1.clicked = [this](long row, const std::string&) {
        dw_1_clicked(row);
        return 0;
    };
    dw_1.mouseup = [this] { ue_dw1_release(); };
    cb_ok.clicked = [this] { cb_ok_clicked(); };
}

void w_select_bl::open() {
    const rt::Value parm = stringParm();
    const ItemEntry e = splitItemEntry(parm.isNull() ? "" : parm.toString());
    rt::db::Transaction& t = rt::app().sqlca;
    dw_1.setDataObject(e.table);
    dw_1.setTransObject(t);
    if (e.table == "d_cdxx_dqdm") {
        dw_1.retrieve();
        dw_2.setDataObject("d_cdxx_dqdm1");
        dw_2.setTransObject(t);
        dw_2.retrieve();
        if (dw_2.rowCount() > 0)
            dw_2.rowsCopy(1, dw_2.rowCount(), Buffer::Primary, dw_1, dw_1.rowCount() + 1, Buffer::Primary);
        // The appended rows stand at the end until this sort puts them in code order.
        dw_1.setSort("xxdm A");
        dw_1.sort();
    } else if (e.table == "d_cdxx_sort") {
        // The ranks are the object's own rows: brought back whole, nothing read.
        dw_1.retrieve();
        // dw_bl is bound to the same object and may hold these rows too; it is emptied so that the
        // copied ranks are not doubled.
        if (auto* tj = rt::ui::find<w_query_tj>("w_query_tj")) tj->dw_bl.reset();
    } else {
        dw_1.retrieve(e.column);
        if (dw_1.rowCount() > 0) {
            const rt::Value first = dw_1.getItemString(1, 2);
            if (!first.isNull() && rt::str::trim(first.toString()).empty()) dw_1.deleteRow(1);
        }
    }
    dw_1.setFocus();
}

// Selects from anchor to row, both included, in either direction: anchor 5 and row 2 select 5, 4,
// 3, 2. Anchor 0 means none is set, and the selection is only cleared.
int w_select_bl::wf_select_row(long row, rt::dw::DataWindow& dw, long anchor) {
    auto* control = dynamic_cast<rt::ui::Control*>(&dw);
    if (control) control->setRedraw(false);
    dw.selectRow(0, false);
    if (anchor != 0) {
        const long step = row >= anchor ? 1 : -1;
        for (long r = anchor;; r += step) {
            dw.selectRow(r, true);
            if (r == row) break;
        }
    }
    if (control) control->setRedraw(true);
    return 1;
}

void w_select_bl::dw_1_clicked(long row) {
    if (row <= 0) return;
    if (rt::ui::keyDown(rt::ui::Key::Shift)) {
        wf_select_row(row, dw_1, il_anchor_row);
    } else if (dw_1.isSelected(row)) {
        il_anchor_row = row;
        ib_reselect_pending = true;
    } else if (rt::ui::keyDown(rt::ui::Key::Ctrl)) {
        il_anchor_row = row;
        dw_1.selectRow(row, true);
    } else {
        il_anchor_row = row;
        dw_1.selectRow(0, false);
        dw_1.selectRow(row, true);
    }
}

void w_select_bl::ue_dw1_release() {
    if (!ib_reselect_pending) return;
    ib_reselect_pending = false;
    if (rt::ui::keyDown(rt::ui::Key::Ctrl)) {
        dw_1.selectRow(il_anchor_row, false);
        il_anchor_row = 0;
    } else {
        dw_1.selectRow(0, false);
        dw_1.selectRow(il_anchor_row, true);
    }
}

void w_select_bl::sortChosen() {
    dw_1.setSort(dw_1.dataObject() == "d_tjcdxx" ? "xh A" : "xxdm A");
    dw_1.sort();
}

void w_select_bl::cb_ok_clicked() {
    dw_1.setFilter("IsSelected ( ) ");
    dw_1.filter();
    // Nothing selected means everything: the filter is lifted and the whole table counts as
    // chosen, still subject to the limit of 20.
    if (dw_1.rowCount() == 0) {
        dw_1.setFilter("");
        dw_1.filter();
    }
    const long n = dw_1.rowCount();
    if (n > 20) {
        rt::ui::messageBox("系统提示", "所选择的宾栏项目超过了20个，不能继续！", rt::ui::Icon::Information);
        // The full list comes back in its order and the window stays open for a smaller choice.
        dw_1.setFilter("");
        dw_1.filter();
        sortChosen();
        return;
    }
    sortChosen();
    if (auto* tj = rt::ui::find<w_query_tj>("w_query_tj"); tj && n > 0)
        dw_1.rowsCopy(1, n, Buffer::Primary, tj->dw_bl, 1, Buffer::Primary);
    closeWindow();
}

VORN_REGISTER_WINDOW(w_select_bl);

}  // namespace query
