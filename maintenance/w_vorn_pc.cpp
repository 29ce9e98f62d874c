/*
 * Fills a list over the application's database connection as the window opens; the connection has
 * to be set before retrieve can use it.
 */
#include "maintenance/w_vorn_pc.h"

#include "runtime/app.h"
#include "runtime/ui/registry.h"

namespace maintenance {

w_vorn_pc::w_vorn_pc()
    : DefinedWindow("w_vorn_pc"),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")) {
    cb_1.clicked = [this] { closeWindow(); };
}

void w_vorn_pc::open() {
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve();
}

VORN_REGISTER_WINDOW(w_vorn_pc);

}  // namespace maintenance
