// The frame: carries the main menu, shows the items the registration allows and opens the
// registration window at a first start.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace shell {

class w_main : public rt::ui::DefinedWindow {
public:
    w_main();

    void open() override;
    void activate() override;
    void close() override;

    rt::ui::Picture& p_1;
    // Counts the agency registration rows; never shown.
    rt::ui::DataWindowControl& dw_1;

    // Shows and hides the menu items by the registration rows and the registered level.
    void wf_set_menu();
};

}  // namespace shell
