/*
 * Adds to InlineUnits the buttons that open the second-level units and the experts of the current
 * unit, and a help topic.
 */
#include "units/w_unit_old.h"

#include "common/f_help.h"
#include "runtime/ui/registry.h"

namespace units {

w_unit_old::w_unit_old()
    : InlineUnits("w_unit_old", false),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")) {
    cb_1.clicked = [this] { openForCurrent("w_unit_2"); };
    cb_2.clicked = [this] { openForCurrent("w_unitexpert"); };
    cb_3.clicked = [] { common::open_help("w_unit_old"); };
}

VORN_REGISTER_WINDOW(w_unit_old);

}  // namespace units
