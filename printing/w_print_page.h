// The print dialog: the user's print settings handed back as an s_print_attribute; copies "0"
// means cancelled. It prints nothing itself.
#pragma once

#include "runtime/structures.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace printing {

class w_print_page : public rt::ui::DefinedWindow {
public:
    w_print_page();
    void open() override;
    int closeQuery() override;

    rt::ui::EditMask& em_copies;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::SingleLineEdit& sle_filename;
    rt::ui::CheckBox& cbx_collate;
    rt::ui::CheckBox& cbx_filename;
    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_cancel;
    rt::ui::StaticText& st_printer;
    rt::ui::StaticText& st_4;
    rt::ui::StaticText& st_3;
    rt::ui::SingleLineEdit& sle_range;
    rt::ui::RadioButton& rb_range;
    rt::ui::RadioButton& rb_cur;
    rt::ui::RadioButton& rb_all;
    rt::ui::CommandButton& cb_print;
    rt::ui::StaticText& st_2;
    rt::ui::StaticText& st_1;
    rt::ui::GroupBox& gb_1;

    // The dialog's own copy of the record.
    rt::s_print_attribute attribute;

    void cbx_filename_clicked();
    void cb_2_clicked();
    void cb_cancel_clicked();
    void cb_print_clicked();

private:
    bool answered_ = false;
};

}  // namespace printing
