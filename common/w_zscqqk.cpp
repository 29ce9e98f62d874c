/*
 * Ties the window's three controls to their names and makes Enter in dw_1 act as Tab.
 */
#include "common/w_zscqqk.h"

#include "common/enter_as_tab.h"
#include "runtime/ui/registry.h"

namespace common {

w_zscqqk::w_zscqqk()
    : DefinedWindow("w_zscqqk"),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      sle_mc(bind<rt::ui::SingleLineEdit>("sle_mc")),
      st_2(bind<rt::ui::StaticText>("st_2")) {
    common::enterAsTab(*this, dw_1);
}

VORN_REGISTER_WINDOW(w_zscqqk);

}  // namespace common
