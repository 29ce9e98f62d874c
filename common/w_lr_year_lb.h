// The year and record-kind chooser of a record about to be added: answers the kind number, "%"
// and the year (OK), or "***" (cancel).
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace common {

class w_lr_year_lb : public rt::ui::DefinedWindow {
public:
    w_lr_year_lb();
    void open() override;
    int closeQuery() override;

    rt::ui::CommandButton& cb_2;
    rt::ui::StaticText& st_yy;
    rt::ui::SingleLineEdit& sle_year;
    rt::ui::StaticText& st_lx;
    rt::ui::DropDownListBox& ddlb_zblb;
    rt::ui::CommandButton& cb_1;
    rt::ui::DataWindowControl& dw_yy;

    rt::dw::DataWindow* year_list = nullptr;  // the drop-down child of dw_yy's yyear
    int kind_number = 0;                      // 1 应用技术, 2 软科学, 3 基础理论

    void sle_year_modified();
    void cb_1_clicked();
    void cb_2_clicked();

private:
    bool answered_ = false;
};

}  // namespace common
