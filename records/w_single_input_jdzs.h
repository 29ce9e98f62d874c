// The appraisal certificate form of one achievement record: the appraisal date and the four
// certificate texts, each text on a page whose DataWindow shares the row of dw_1.
#pragma once

#include <string>

#include "common/structures.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace records {

class w_single_input_jdzs : public rt::ui::DefinedWindow {
public:
    w_single_input_jdzs();
    void open() override;
    int closeQuery() override;

    // Controls, in creation order.
    rt::ui::CommandButton& cb_help;
    rt::ui::Tab& tab_1;
    rt::ui::DataWindowControl& dw_13_2;
    rt::ui::DataWindowControl& dw_13_3;
    rt::ui::DataWindowControl& dw_133;
    rt::ui::DataWindowControl& dw_303;
    rt::ui::CommandButton& cb_print;
    rt::ui::StaticText& st_2;
    rt::ui::SingleLineEdit& sle_2;
    rt::ui::CommandButton& cb_save;
    rt::ui::CommandButton& cb_close;
    rt::ui::GroupBox& gb_1;
    rt::ui::DataWindowControl& dw_1;

    common::str_parm parm;
    int ii_modified = 0;  // edits not yet saved

    void cb_save_clicked();
    void cb_close_clicked();
    void cb_print_clicked();
    void cb_help_clicked();

private:
    int dw_1_itemchanged(long row, const std::string& column, const std::string& text);
    bool closing_ = false;
};

}  // namespace records
