// The help window: shows a help text and prints it.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace shell {

class w_help : public rt::ui::DefinedWindow {
public:
    w_help();
    void open() override;

    rt::ui::CommandButton& cb_print;
    rt::ui::CommandButton& cb_1;
    // The printable copy of the text: one row, column helptext.
    rt::ui::DataWindowControl& dw_1;
    rt::ui::MultiLineEdit& mle_1;

    void cb_print_clicked();
};

}  // namespace shell
