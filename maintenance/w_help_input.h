// The help-text maintenance: writes a help key's title and text into the help-text table,
// inserting a new key or overwriting an existing one.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class w_help_input : public rt::ui::DefinedWindow {
public:
    w_help_input();
    void resize(int width, int height) override;

    rt::ui::StaticText& st_3;
    rt::ui::StaticText& st_2;
    rt::ui::StaticText& st_1;
    rt::ui::SingleLineEdit& sle_2;    // help title
    rt::ui::SingleLineEdit& sle_1;    // help key
    rt::ui::CommandButton& cb_print;  // save
    rt::ui::CommandButton& cb_close;
    rt::ui::MultiLineEdit& mle_help;  // help text
    rt::ui::DataWindowControl& dw_help;

    void cb_print_clicked();
};

}  // namespace maintenance
