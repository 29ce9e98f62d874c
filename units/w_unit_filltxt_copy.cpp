/*
 * Binds the controls and gives cb_2 a handler that closes the window; cb_1 is bound but gets no
 * handler here.
 */
#include "units/w_unit_filltxt_copy.h"

#include "runtime/ui/registry.h"

namespace units {

w_unit_filltxt_copy::w_unit_filltxt_copy()
    : DefinedWindow("w_unit_filltxt_copy"),
      st_1(bind<rt::ui::StaticText>("st_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      mle_1(bind<rt::ui::MultiLineEdit>("mle_1")) {
    cb_2.clicked = [this] { closeWindow(); };
}

VORN_REGISTER_WINDOW(w_unit_filltxt_copy);

}  // namespace units
