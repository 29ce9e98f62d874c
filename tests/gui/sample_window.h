// A window with one control of every kind, and a frame with a menu, for the front-end tests.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

namespace guitest {

class w_gui_sample : public rt::ui::Window {
public:
    w_gui_sample();

    rt::ui::StaticText& st_title;
    rt::ui::GroupBox& gb_1;
    rt::ui::StaticText& st_name;
    rt::ui::SingleLineEdit& sle_name;
    rt::ui::StaticText& st_pw;
    rt::ui::SingleLineEdit& sle_pw;
    rt::ui::StaticText& st_date;
    rt::ui::EditMask& em_date;
    rt::ui::CheckBox& cbx_sjdc;
    rt::ui::RadioButton& rb_wcdw;
    rt::ui::RadioButton& rb_gljg;
    rt::ui::StaticText& st_kind;
    rt::ui::DropDownListBox& ddlb_kind;
    rt::ui::DropDownPictureListBox& ddplb_level;
    rt::ui::MultiLineEdit& mle_note;
    rt::ui::ListBox& lb_files;
    rt::ui::TreeView& tv_units;
    rt::ui::Tab& tab_1;
    rt::ui::Picture& p_logo;
    rt::ui::CommandButton& cb_ok;
    rt::ui::PictureButton& pb_exit;
    rt::ui::DataWindowControl& dw_form;  // freeform
    rt::ui::DataWindowControl& dw_grid;  // grid

    // The answer of dw_form's and dw_grid's itemchanged.
    int itemchangedAnswer = 0;

    // What the scripts saw.
    std::vector<std::string> log;
    int closeQueryAnswer = 0;
    int closeQuery() override { return closeQueryAnswer; }
    // Pointer moves over the window's surface.
    int surfaceMoves = 0;
    void mouseMove() override { ++surfaceMoves; }
};

// A response window: OK returns the text of its edit.
class w_gui_dialog : public rt::ui::Window {
public:
    w_gui_dialog();
    rt::ui::SingleLineEdit& sle_answer;
    rt::ui::CommandButton& cb_ok;
    rt::ui::CommandButton& cb_cancel;
};

// A frame with a two-level menu.
class w_gui_frame : public rt::ui::Window {
public:
    w_gui_frame();
    std::vector<std::string> log;
};

// Registers the classes above.
void registerSampleWindows();

}  // namespace guitest
