/*
 * Builds three notice windows that differ only in the window name they hand to their shared base,
 * which binds the group box, text and button and makes a click close the window.
 */
#include "maintenance/w_delay.h"

#include "runtime/ui/registry.h"

namespace maintenance {

w_delay_base::w_delay_base(const char* className)
    : DefinedWindow(className),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")) {
    cb_1.clicked = [this] { closeWindow(); };
}

w_delay::w_delay() : w_delay_base("w_delay") {}

w_delay_hf::w_delay_hf() : w_delay_base("w_delay_hf") {}

w_delay1::w_delay1() : w_delay_base("w_delay1") {}

VORN_REGISTER_WINDOW(w_delay);
VORN_REGISTER_WINDOW(w_delay_hf);
VORN_REGISTER_WINDOW(w_delay1);

}  // namespace maintenance
