// A read-only list of the stored records, read once when the window opens.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class w_vorn_pc : public rt::ui::DefinedWindow {
public:
    w_vorn_pc();
    void open() override;

    rt::ui::DataWindowControl& dw_1;
    rt::ui::CommandButton& cb_1;  // close
};

}  // namespace maintenance
