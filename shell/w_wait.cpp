/*
 * Binds the controls of the wait notice and of w_sk by name, registers the windows and closes the
 * notice on behalf of its opener.
 */
#include "shell/w_wait.h"

#include "runtime/ui/registry.h"

namespace shell {

w_wait::w_wait()
    : DefinedWindow("w_wait"),
      st_1(bind<rt::ui::StaticText>("st_1")),
      st_count(bind<rt::ui::StaticText>("st_count")) {}

void closeWait() {
    if (auto* w = rt::ui::find<w_wait>("w_wait")) {
        // Has to come before the close: closeQuery answers 1 until closing_ is set.
        w->allowClose();
        rt::ui::close(*w);
    }
}

w_sk::w_sk()
    : DefinedWindow("w_sk"),
      cb_4(bind<rt::ui::CommandButton>("cb_4")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")) {}

VORN_REGISTER_WINDOW(w_wait);
VORN_REGISTER_WINDOW(w_mywin);
VORN_REGISTER_WINDOW(w_sk);

}  // namespace shell
