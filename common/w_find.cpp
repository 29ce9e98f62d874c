/*
 * Searches the workspace's list for a text in one of three columns and moves the list to the hit.
 * The focus and modified handlers maintain criteria_changed, which decides whether the next search
 * is new and includes the start row, or continues and steps past it. cb_1_clicked picks range and
 * direction, findRow scans the rows already in the list, and pagingRetry brings in further rows
 * when a forward scan fails. search_row carries the position from one search to the next.
 */
#include "common/w_find.h"

#include "common/f_help.h"
#include "common/sjcl_workspace.h"
#include "runtime/strings.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace common {

using rt::ui::DataWindowControl;

w_find::w_find()
    : DefinedWindow("w_find"),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      ddlb_r(bind<rt::ui::DropDownListBox>("ddlb_r")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      ddlb_c(bind<rt::ui::DropDownListBox>("ddlb_c")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    // The text at the time of focus is kept so that modified can tell a real change from an edit
    // that ends where it began.
    ddlb_r.getfocus = [this] { direction_at_focus = ddlb_r.text(); };
    sle_1.getfocus = [this] { search_text_at_focus = sle_1.text(); };
    ddlb_c.getfocus = [this] { column_text_at_focus = ddlb_c.text(); };
    ddlb_r.modified = [this] {
        if (ddlb_r.text() != direction_at_focus) criteria_changed = 1;
    };
    // Picking from the list runs the same comparison as typing.
    ddlb_r.selectionchanged = [this](int) { ddlb_r.modified(); };
    sle_1.modified = [this] {
        if (sle_1.text() != search_text_at_focus) criteria_changed = 1;
    };
    ddlb_c.modified = [this] {
        const std::string text = ddlb_c.text();
        if (text != column_text_at_focus) criteria_changed = 1;
        // A text that matches none of the three names leaves column_number as it was.
        if (text == "地方登记号")
            column_number = "2";
        else if (text == "成果名称")
            column_number = "3";
        else if (text == "第一完成单位名称")
            column_number = "4";
    };
    ddlb_c.selectionchanged = [this](int) { ddlb_c.modified(); };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { closeWindow(); };
    cb_3.clicked = [] { open_help("w_find"); };
}

void w_find::open() {
    for (const char* c : {"地方登记号", "成果名称", "第一完成单位名称"}) ddlb_c.addItem(c);
    ddlb_c.selectItem(1);
    rt::ui::Window* ws = workspaceWindow();
    // The search starts at the row the workspace holds in sle_clickrow; 0 is later taken as row 1.
    search_row = ws ? rt::str::integer(ws->control<rt::ui::SingleLineEdit>("sle_clickrow").text()) : 0;
    criteria_changed = 0;
    column_number = "2";
    sle_1.setFocus();
}

void w_find::activate() {
    criteria_changed = 0;
    // The dialog lives only while the workspace it searches is open.
    if (!workspaceWindow()) post([this] { closeWindow(); });
}

long w_find::findRow(DataWindowControl& list, long first, long last, bool backward) const {
    // The typed text is matched here, never put into an expression: lower-case containment.
    const std::string wanted = rt::str::lower(sle_1.text());
    const int column = static_cast<int>(rt::str::integer(column_number));
    if (wanted.empty() || column < 1) return 0;
    const long step = backward ? -1 : 1;
    // This check must precede the clamping below: with 10 rows, a forward search from 11 to 10
    // ends here, whereas clamping first would turn 11 into 10 and find row 10 again.
    if (backward ? first < last : first > last) return 0;
    first = std::max(1L, std::min(first, list.rowCount()));
    last = std::max(1L, std::min(last, list.rowCount()));
    // The end is tested after the row has been examined, so the last row is included; an empty
    // list never enters the loop.
    for (long row = first; list.rowCount() > 0; row += step) {
        const rt::Value v = list.getItemString(row, column);
        if (!v.isNull() && rt::str::lower(v.toString()).find(wanted) != std::string::npos) return row;
        if (row == last) break;
    }
    return 0;
}

// Scrolling forward brings rows the list has not yet retrieved into it; the retry ends when a
// row is found, when the list holds all rows, or when a page turn brings nothing new.
void w_find::pagingRetry(DataWindowControl& list, long rowCount) {
    while (search_row == 0 && list.rowCount() != rowCount) {
        const long top = list.firstRowOnPage(), rows = list.rowCount();
        list.scrollNextPage();
        if (list.firstRowOnPage() == top && list.rowCount() == rows) break;
        // The scan resumes at the top of the new page and may read some rows again, but it skips
        // none that the page turn added after that point.
        search_row = findRow(list, list.firstRowOnPage(), list.rowCount(), false);
    }
}

void w_find::setCounter(long row, long rowCount) {
    if (rt::ui::Window* ws = workspaceWindow())
        ws->control<rt::ui::SingleLineEdit>("sle_1").setText(" 当前记录: " + std::to_string(row) + "/" +
                                                             std::to_string(rowCount));
}

void w_find::cb_1_clicked() {
    rt::ui::Window* ws = workspaceWindow();
    sjcl_workspace* state = workspaceState();
    if (!ws || !state) {  // the dialog serves the open workspace only
        closeWindow();
        return;
    }
    auto& list = ws->control<DataWindowControl>("dw_sjcl");
    const long rowCount = state->row_count;

    long start_row = search_row == 0 ? 1 : search_row;
    if (criteria_changed == 1) list.selectRow(start_row, false);
    const std::string direction = ddlb_r.text();

    auto forward = [&](long from) {
        search_row = findRow(list, from, list.rowCount(), false);
        pagingRetry(list, rowCount);
    };
    const bool fresh = criteria_changed == 1;
    // Searching from the top again with unchanged criteria continues forward; starting at row 1
    // each time would keep returning the first match.
    if (direction == "向后" || (direction == "从头找" && !fresh)) {
        if (fresh) {
            forward(start_row);
        } else if (start_row == rowCount) {
            search_row = 0;
        } else {
            // When the start row is the last one retrieved, the next page is fetched first. With
            // 50 of 200 rows in the list and the start at 50, the scroll can bring in row 51,
            // where the search goes on.
            if (start_row == list.rowCount()) list.scrollNextPage();
            forward(start_row + 1);
        }
    } else if (direction == "向前") {
        // Backward searches need no paging, as they run from the start row down to row 1. From row
        // 8, a new search covers 8 to 1 and a continued one 7 to 1.
        if (fresh)
            search_row = findRow(list, start_row, 1, true);
        else if (start_row == 1)
            search_row = 0;
        else
            search_row = findRow(list, start_row - 1, 1, true);
    } else if (direction == "从头找") {
        forward(1);
    }

    if (search_row > 0) {
        list.scrollToRow(search_row);
        list.setRow(search_row);
        list.selectRow(0, false);
        list.selectRow(search_row, true);
        setCounter(search_row, rowCount);
    } else {
        if (!fresh)
            rt::ui::messageBox("已到最后一条记录", "当前查找已到最后一条", rt::ui::Icon::Information);
        else
            rt::ui::messageBox("记录未找到", "没有找到满足条件的记录", rt::ui::Icon::Exclamation);
        // A failed search gives the position back, so that the next one starts from the same row
        // and not from 0.
        search_row = start_row;
        // An empty list keeps the workspace's own counter (" 当前记录: 0/0 ").
        if (list.rowCount() > 0) {
            list.selectRow(0, false);
            list.scrollToRow(start_row);
            list.setRow(start_row);
            list.selectRow(start_row, true);
            setCounter(start_row, rowCount);
        }
    }
    // Unless the criteria change, the next click continues from here.
    criteria_changed = 0;
}

VORN_REGISTER_WINDOW(w_find);

}  // namespace common
