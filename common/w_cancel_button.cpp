/*
 * Builds the window that shows the running row count and whose button clears continue_retrieval,
 * which the retrieval tests at each row.
 */
#include "common/w_cancel_button.h"

#include "runtime/ui/registry.h"

namespace common {

int continue_retrieval = 0;

w_cancel_button::w_cancel_button()
    : DefinedWindow("w_cancel_button"),
      st_2(bind<rt::ui::StaticText>("st_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      st_count(bind<rt::ui::StaticText>("st_count")),
      st_1(bind<rt::ui::StaticText>("st_1")) {
    cb_1.clicked = [] { continue_retrieval = 0; };
}

VORN_REGISTER_WINDOW(w_cancel_button);

}  // namespace common
