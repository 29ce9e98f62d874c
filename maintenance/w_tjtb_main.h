// The entry shell window: rows added to and removed from its list only, nothing in the
// database; one button opens the help window.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class w_tjtb_main : public rt::ui::DefinedWindow {
public:
    w_tjtb_main();
    void open() override;

    rt::ui::RadioButton& rb_6;
    rt::ui::CommandButton& cb_ini;
    rt::ui::CommandButton& cb_save;
    rt::ui::CommandButton& cb_exit;
    rt::ui::StaticText& st_1;
    rt::ui::CommandButton& cb_4;
    rt::ui::CommandButton& cb_del;
    rt::ui::CommandButton& cb_locate;
    rt::ui::CommandButton& cb_add;
    rt::ui::RadioButton& rb_5;
    rt::ui::RadioButton& rb_4;
    rt::ui::RadioButton& rb_3;
    rt::ui::RadioButton& rb_2;
    rt::ui::RadioButton& rb_1;
    rt::ui::DropDownListBox& ddlb_zblb;
    rt::ui::RadioButton& rb_cglb1;
    rt::ui::RadioButton& rb_cglb2;
    rt::ui::RadioButton& rb_cglb3;
    rt::ui::GroupBox& gb_2;
    rt::ui::GroupBox& gb_1;
    rt::ui::DataWindowControl& dw_sjcl;
};

}  // namespace maintenance
