// The experts (discipline leaders) of one unit: listed, added, deleted with renumbering and
// saved.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace units {

class w_unitexpert : public rt::ui::DefinedWindow {
public:
    w_unitexpert();
    void open() override;

    rt::ui::CommandButton& cb_exit;
    rt::ui::CommandButton& cb_save;
    rt::ui::CommandButton& cb_del;
    rt::ui::CommandButton& cb_add;
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::StaticText& st_1;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::GroupBox& gb_1;

    int changed_flag = 0;
    // The title bar's close asks as the close button does when something is not stored.
    int closeQuery() override;
    bool closing_ = false;
    std::string owner_code;

    void cb_add_clicked();
    void cb_del_clicked();
    // True when the list was stored.
    bool cb_save_clicked();
    void cb_exit_clicked();
};

}  // namespace units
