// What windows of one library read of windows of the other beyond their controls. A window
// implements the interface, and the reader finds it by class name with
// rt::ui::find<Interface>(className): nullptr when the window is not open or does not
// implement it. Controls are read by name (window->control<DataWindowControl>("dw_1")).
#pragma once

#include <string>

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

// The query window w_query offers its controls by name while it is open: dw_1 (the rows in
// view, marks in item_sjdr), mle_1 (the expression), dw_yy and dw_yy1 (the years),
// ddlb_colname, ddlb_colname_all, and its hidden working DataWindows.

}  // namespace rt::ui
