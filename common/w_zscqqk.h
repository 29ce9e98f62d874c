// The intellectual-property status window: a form in which Enter moves on as Tab does.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace common {

class w_zscqqk : public rt::ui::DefinedWindow {
public:
    w_zscqqk();

    rt::ui::DataWindowControl& dw_1;
    rt::ui::SingleLineEdit& sle_mc;
    rt::ui::StaticText& st_2;
};

}  // namespace common
