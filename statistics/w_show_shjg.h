// The viewer of a check report: the statistics audit report "tjbbshjg.txt", or the data check
// report "vorncheck.txt" while the data tidying window is open.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace statistics {

class w_show_shjg : public rt::ui::DefinedWindow {
public:
    w_show_shjg();
    rt::ui::CommandButton& cb_exit;
    rt::ui::CommandButton& cb_print;
    rt::ui::DataWindowControl& dw_1;
    void open() override;
};

}  // namespace statistics
