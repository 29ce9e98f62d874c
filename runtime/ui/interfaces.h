// What windows of one library read of windows of the other beyond their controls. A window
// implements the interface, and the reader finds it by class name with
// rt::ui::find<Interface>(className): nullptr when the window is not open or does not
// implement it. Controls are read by name (window->control<DataWindowControl>("dw_1")).
#pragma once

#include <string>
#include <vector>

namespace rt::dw {
class DataWindow;
}

namespace rt::ui {

// The record workspace w_sjcl: its list dw_sjcl, sle_year and ddlb_zblb are read by name.
struct RecordWorkspace {
    virtual ~RecordWorkspace();
    // Titles of the sections of the new record still to be entered, each followed by ",",
    // and one final blank; " " when nothing is pending.
    std::string pending_sections = " ";
    long pending_row = 0;
    long row_count = 0;    // rows the list holds once fully retrieved
    long counter_row = 0;  // the row the record counter shows: the current record of dw_sjcl
    std::string kind_code = "1";
};

// One record of the workspace: whether it has a current row, and that row's registration
// number and region code, with the record kind the workspace shows.
struct RecordKey {
    bool current = false;
    std::string item_4, item_dqdm, kind;
    bool operator==(const RecordKey&) const = default;
};

// The record current in the open workspace w_sjcl now (not current when it is not open).
RecordKey workspaceRecord();

// A window that shows one record of the workspace (the print windows): the record it took.
struct RecordView {
    virtual ~RecordView();
    virtual RecordKey shownRecord() const = 0;
};

// The query window w_query (and its earlier states) while it is open: what the windows opened
// from its buttons read and fill. Found with find<QueryView>("w_query") or activeQueryView().
struct QueryView {
    virtual ~QueryView();
    // dw_1: the rows in view are the queried records, item_sjdr their marks.
    virtual dw::DataWindow& resultList() = 0;
    // mle_1: the query expression, the filter text of the result list.
    virtual std::string expression() const = 0;
    // dw_yy and dw_yy1: the start and end data year as text ("" when none).
    virtual std::string startYear() const = 0;
    virtual std::string endYear() const = 0;
    // ddlb_colname and ddlb_colname_all: caption, 50 blanks, "/", column name.
    virtual std::vector<std::string> columnItems() const = 0;
    virtual std::vector<std::string> allColumnItems() const = 0;
    // A working DataWindow of the export (dw_8, dw_wcr, dw_wcrk, ..., dw_unitexpert); nullptr
    // when the window has none of that name.
    virtual dw::DataWindow* workList(const std::string& name) = 0;
};

// The open query window last opened or activated; nullptr when none is open.
QueryView* activeQueryView();

// A column-list item split at its first "/": the caption (blanks removed) and the column name.
struct ColumnItem {
    std::string caption, name;
};
ColumnItem splitColumnItem(const std::string& item);

}  // namespace rt::ui
