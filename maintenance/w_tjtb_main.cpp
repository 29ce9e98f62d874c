/*
 * Edits rows in the memory of one list control and wires the buttons around it. The list has no
 * transaction object set here, so added and deleted rows stay in the control and are gone when the
 * window closes. Opening the window preselects an entry in the drop-down list.
 */
#include "maintenance/w_tjtb_main.h"

#include "runtime/ui/registry.h"

namespace maintenance {

w_tjtb_main::w_tjtb_main()
    : DefinedWindow("w_tjtb_main"),
      rb_6(bind<rt::ui::RadioButton>("rb_6")),
      cb_ini(bind<rt::ui::CommandButton>("cb_ini")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      cb_4(bind<rt::ui::CommandButton>("cb_4")),
      cb_del(bind<rt::ui::CommandButton>("cb_del")),
      cb_locate(bind<rt::ui::CommandButton>("cb_locate")),
      cb_add(bind<rt::ui::CommandButton>("cb_add")),
      rb_5(bind<rt::ui::RadioButton>("rb_5")),
      rb_4(bind<rt::ui::RadioButton>("rb_4")),
      rb_3(bind<rt::ui::RadioButton>("rb_3")),
      rb_2(bind<rt::ui::RadioButton>("rb_2")),
      rb_1(bind<rt::ui::RadioButton>("rb_1")),
      ddlb_zblb(bind<rt::ui::DropDownListBox>("ddlb_zblb")),
      rb_cglb1(bind<rt::ui::RadioButton>("rb_cglb1")),
      rb_cglb2(bind<rt::ui::RadioButton>("rb_cglb2")),
      rb_cglb3(bind<rt::ui::RadioButton>("rb_cglb3")),
      gb_2(bind<rt::ui::GroupBox>("gb_2")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      dw_sjcl(bind<rt::ui::DataWindowControl>("dw_sjcl")) {
    // insertRow(0) appends at the end and returns the new row's number, which scrollToRow then
    // brings into view.
    cb_add.clicked = [this] { dw_sjcl.scrollToRow(dw_sjcl.insertRow(0)); };
    cb_del.clicked = [this] {
        // The current row is 0 when the list is empty, so the click then does nothing.
        if (dw_sjcl.getRow() > 0) dw_sjcl.deleteRow(dw_sjcl.getRow());
    };
    cb_locate.clicked = [] { rt::ui::openWithParm("w_help", rt::Value("")); };
    cb_exit.clicked = [this] { closeWindow(); };
}

// List entries count from 1, so this picks the first one.
void w_tjtb_main::open() { ddlb_zblb.selectItem(1); }

VORN_REGISTER_WINDOW(w_tjtb_main);

}  // namespace maintenance
