// The first-level units in one window: the list beside the detail of the unit shown, which is
// saved, added and deleted there.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"
#include "units/unit_records.h"

namespace units {

class w_unit_old : public rt::ui::DefinedWindow {
public:
    w_unit_old();
    void open() override;

    rt::ui::CommandButton& cb_3;
    rt::ui::SingleLineEdit& sle_2;  // the row counter
    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_1;
    rt::ui::SingleLineEdit& sle_retval;
    rt::ui::CommandButton& cb_loca;
    rt::ui::StaticText& st_1;
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::CommandButton& cb_exit;
    rt::ui::CommandButton& cb_save;
    rt::ui::CommandButton& cb_del;
    rt::ui::CommandButton& cb_add;
    rt::ui::DataWindowControl& dw_2;  // the detail
    rt::ui::DataWindowControl& dw_1;  // the list

    int changed_flag = 0;
    long new_row = 0;
    long detail_row = 0;
    long current_row = 0;
    long focus_row = 0;
    rt::Value entry_name{""};

    void dw_1_clicked(long row);
    void dw_1_rowfocuschanged();
    void dw_1_editchanged(const std::string& column, const std::string& text);
    void cb_loca_clicked();
    // True when the unit was stored.
    bool cb_save_clicked();
    void cb_add_clicked();
    void cb_del_clicked();
    void cb_exit_clicked();
    int closeQuery() override;

private:
    // Retrieves the detail for `code` and shows its slots; the rows read.
    long showUnit(const rt::Value& code);
    void writeCounter();
    void markChanged();
    bool refuseMove();
    std::vector<SlotFamily> families_;
    bool closing_ = false;
};

}  // namespace units
