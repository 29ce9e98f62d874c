// The find dialog of the record workspace: finds a row of dw_sjcl whose local registration
// number, name or first completing unit contains a text, forward, backward or from the top,
// and makes it the current, highlighted row with the record counter showing it.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace rt::ui {
class DataWindowControl;
}

namespace common {

class w_find : public rt::ui::DefinedWindow {
public:
    w_find();
    void open() override;
    void activate() override;

    rt::ui::CommandButton& cb_3;
    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_1;
    rt::ui::DropDownListBox& ddlb_r;
    rt::ui::StaticText& st_3;
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::StaticText& st_2;
    rt::ui::DropDownListBox& ddlb_c;
    rt::ui::StaticText& st_1;
    rt::ui::GroupBox& gb_1;

    std::string column_number;  // "2", "3" or "4": the list column searched
    int criteria_changed = 0;   // 1: the next search is a new one
    long search_row = 0;        // where the next search starts
    std::string direction_at_focus, search_text_at_focus, column_text_at_focus;

    void cb_1_clicked();

private:
    // The first matching row from `first` to `last` (backward when first > last), 0 when none.
    long findRow(rt::ui::DataWindowControl& list, long first, long last, bool backward) const;
    void pagingRetry(rt::ui::DataWindowControl& list, long rowCount);
    void setCounter(long row, long rowCount);
};

}  // namespace common
