/*
 * Moves highlighted rows between two lists by mouse. Both lists get the same handlers from wire,
 * while anchor and buttonDown pick the state that belongs to the list concerned. A press on a
 * highlighted row is held back until it is known whether a drag follows, so that a multi-row
 * highlight survives the press. Dropping calls wf_move_rows, and a hidden list keeps a copy of the
 * candidates that resetLists brings back.
 */
#include "pickers/dual_list.h"

#include "common/f_saveas.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

using rt::dw::Buffer;
using rt::ui::DataWindowControl;

namespace pickers {

std::vector<long> f_return_selected(const rt::dw::DataWindow& dw) {
    std::vector<long> rows;
    // The search starts after the given row and returns 0 at the end: with rows 2 and 5
    // highlighted it yields 2, 5, then 0.
    for (long r = dw.getSelectedRow(0); r > 0; r = dw.getSelectedRow(r)) rows.push_back(r);
    return rows;
}

dual_list_window::dual_list_window(const std::string& className, Icons icons, bool deleteDiscards)
    : DefinedWindow(className),
      dw_1(bind<DataWindowControl>("dw_1")),
      dw_selected(bind<DataWindowControl>("dw_selected")),
      dw_1_bf(bind<DataWindowControl>("dw_1_bf")),
      icons_(std::move(icons)),
      deleteDiscards_(deleteDiscards) {
    wire(dw_1);
    wire(dw_selected);
}

long& dual_list_window::anchor(DataWindowControl& list) {
    // Any list other than dw_1 gets the state of dw_selected, so a caller with a third list must
    // check first, as wf_select_range does.
    return &list == &dw_1 ? dw_1_anchor : dw_selected_anchor;
}
bool& dual_list_window::buttonDown(DataWindowControl& list) {
    return &list == &dw_1 ? dw_1_button_down : dw_selected_button_down;
}

void dual_list_window::wire(DataWindowControl& list) {
    list.clicked = [this, &list](long row, const std::string&) {
        listClicked(list, row);
        return 0;
    };
    list.mousedown = [this, &list] { buttonDown(list) = true; };
    // A drag ends a deferred click: the rows it carries leave, nothing is left to complete.
    list.mousemove = [this, &list] {
        // Movement counts as a drag only while the button went down in this list and there are
        // rows to carry.
        if (!buttonDown(list) || list.rowCount() == 0) return;
        click_pending = false;
        list.drag(rt::ui::DragMode::Begin);
    };
    list.mouseup = [this, &list] {
        buttonDown(list) = false;
        // The release completes a click that was held back; after a drag the pending mark is
        // already cleared and nothing happens.
        if (click_pending) listClicked(list, -1);
    };
    list.dragdrop = [this, &list](rt::ui::Control& source, long, const std::string&) {
        auto* from = dynamic_cast<DataWindowControl*>(&source);
        // A drop from the same list, or from a control that is not one of the two lists, is
        // ignored. The row under the pointer is ignored too, since rows join at the end.
        if (!from || from == &list) return;
        if (from != &dw_1 && from != &dw_selected) return;
        wf_move_rows(*from, list);
    };
    list.losefocus = [this, &list] {
        // Highlights and anchor go together, so a later Shift-click does not extend from a row the
        // user no longer sees marked.
        list.selectRow(0, false);
        anchor(list) = 0;
    };
    list.key = [this](rt::ui::Key k) {
        if (deleteDiscards_ && k == rt::ui::Key::Delete) wf_discard_rows();
        return 0;
    };
}

void dual_list_window::listClicked(DataWindowControl& list, long row) {
    // Row 0 means the click hit no row, so highlight and anchor stay as they are.
    if (row == 0) return;
    // Pressing row 4 while rows 3 to 5 are highlighted records 4 and leaves all three marked,
    // ready to drag. If the button is released without a drag, the call with -1 arrives here,
    // takes row 4 from pending_row and highlights it alone.
    if (row > 0 && list.isSelected(row) && !click_pending) {
        click_pending = true;
        pending_row = row;
        return;
    }
    const long p = click_pending ? pending_row : row;
    // This drops a -1 with no pending click, and a remembered row that no longer exists.
    if (p <= 0 || p > list.rowCount()) {
        click_pending = false;
        return;
    }
    // A deferred click completes as a plain one even with Shift held.
    if (rt::ui::keyDown(rt::ui::Key::Shift) && !click_pending) {
        wf_select_range(list, p);
    } else {
        list.selectRow(0, false);
        list.selectRow(p, true);
        list.dragIcon = icons_.one;
    }
    click_pending = false;
    // The row just clicked becomes the anchor, so successive Shift-clicks extend from the latest
    // row and not from the first.
    anchor(list) = p;
}

int dual_list_window::wf_select_range(DataWindowControl& list, long row) {
    if (row <= 0) return 0;
    const long a = (&list == &dw_1 || &list == &dw_selected) ? anchor(list) : 0;
    // Without an anchor there is no range to span, so the single row is added to the highlight.
    if (a == 0) {
        list.selectRow(row, true);
        return 1;
    }
    const long step = row >= a ? 1 : -1;
    // The exit test comes after the selection, so both ends are included and a range of one row
    // runs once. Anchor 6 and row 3 mark 6, 5, 4, 3 and return 4.
    for (long r = a;; r += step) {
        list.selectRow(r, true);
        if (r == row) break;
    }
    list.dragIcon = icons_.several;
    return static_cast<int>((row >= a ? row - a : a - row) + 1);
}

void dual_list_window::wf_move_rows(DataWindowControl& source, DataWindowControl& target) {
    const std::vector<long> rows = f_return_selected(source);
    if (rows.empty()) return;
    // The whole span from first to last highlighted row moves, so the highlight has to be
    // unbroken. The click handling keeps it so by extending ranges from the last clicked row.
    source.rowsMove(rows.front(), rows.back(), Buffer::Primary, target, target.rowCount() + 1,
                    Buffer::Primary);
    // Taking the focus here also lets the source list's losefocus handler clear its highlight and
    // anchor.
    target.setFocus();
    const long last = target.rowCount();
    target.setRow(last);
    target.scrollToRow(last);
}

void dual_list_window::wf_discard_rows() {
    // The key handler does not say which list it came from, so the focused control decides;
    // anything that is not a list is left alone.
    auto* list = dynamic_cast<DataWindowControl*>(focused());
    if (!list) return;
    const std::vector<long> rows = f_return_selected(*list);
    if (rows.empty()) return;
    if (list->rowsDiscard(rows.front(), rows.back(), Buffer::Primary) != 1)
        rt::ui::messageBox("Error", "An error occured performing RowsDiscard function.",
                           rt::ui::Icon::Exclamation);
    // Nothing here puts rows into the candidates' delete buffer, so nothing is discarded there.
}

int dual_list_window::wf_saveas_bytype(const std::string& fileName, const std::string& typeName,
                                       const std::string& headings, rt::dw::DataWindow& dw) {
    return common::f_saveas_bytype(fileName, typeName, headings, dw);
}

// A button released outside a list sends that list no mouseup. Clearing both marks here keeps a
// later move over the list from starting a drag with no button held.
void dual_list_window::mouseMove() { dw_1_button_down = dw_selected_button_down = false; }

void dual_list_window::resetLists() {
    dw_1.reset();
    // The copies go in before row 1, so dw_1 is emptied first; otherwise they would join the
    // candidates still there.
    dw_1_bf.rowsCopy(1, dw_1_bf.rowCount(), Buffer::Primary, dw_1, 1, Buffer::Primary);
    dw_selected.reset();
}

void dual_list_window::keepCandidates() {
    // Emptying the copy first keeps a second call from doubling the rows.
    dw_1_bf.reset();
    dw_1.rowsCopy(1, dw_1.rowCount(), Buffer::Primary, dw_1_bf, 1, Buffer::Primary);
}

std::string dual_list_window::sortText() {
    std::string text;
    // Two rows give a text such as "item_3 A, item_9 D", in list order, so the top row is the
    // leading sort key. Null items count as empty text.
    for (long r = 1; r <= dw_selected.rowCount(); ++r) {
        if (!text.empty()) text += ", ";
        const rt::Value name = dw_selected.getItemString(r, "col_name"),
                        dir = dw_selected.getItemString(r, "col_sort");
        text += (name.isNull() ? "" : name.toString()) + " " + (dir.isNull() ? "" : dir.toString());
    }
    return text;
}

}  // namespace pickers
