// The intellectual-property status window: a form in which Enter moves on as Tab does.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/window.h"

namespace common {

class w_zscqqk : public rt::ui::Window {
public:
    w_zscqqk();

    // Controls, in creation order.
    rt::ui::DataWindowControl& dw_1;
    rt::ui::SingleLineEdit& sle_mc;
    rt::ui::StaticText& st_2;
};

}  // namespace common
