// Enter as Tab in an entry form's DataWindow: Enter raises the control's ue_enter_to_tab,
// which moves to the next field (and past the last one to the next control of the window).
#pragma once

#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/window.h"

namespace common {

inline void enterAsTab(rt::ui::Window& window, rt::ui::DataWindowControl& dw) {
    using rt::ui::Key;
    dw.on("ue_enter_to_tab", [&window, &dw] {
        if (!dw.userKey(Key::Tab)) window.focusNext();
    });
    dw.key = [&dw](Key k) {
        if (k != Key::Enter) return 0;
        dw.triggerEvent("ue_enter_to_tab");
        return 1;
    };
}

}  // namespace common
