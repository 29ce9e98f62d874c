// The record-kind change dialog: answers the code of the chosen kind (OK) or the workspace's
// current kind text (cancel), so that the opener tells the two apart.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace common {

class w_lr_cglb : public rt::ui::DefinedWindow {
public:
    w_lr_cglb();
    void open() override;
    int closeQuery() override;

    rt::ui::DropDownListBox& ddlb_1;
    rt::ui::CommandButton& cb_exit;
    rt::ui::StaticText& st_dispcurlb;
    rt::ui::StaticText& st_curyy;
    rt::ui::StaticText& st_yy;
    rt::ui::CommandButton& cb_1;

    void cb_1_clicked();
    void cb_exit_clicked();

private:
    bool answered_ = false;
};

}  // namespace common
