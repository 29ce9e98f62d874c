// The first-level units in one window, the list beside the detail of the unit shown, with the
// unit's second-level units, experts and the help.
#pragma once

#include "units/inline_units.h"

namespace units {

class w_unit_old : public InlineUnits {
public:
    w_unit_old();

    rt::ui::CommandButton& cb_3;
    rt::ui::SingleLineEdit& sle_2;  // the row counter
};

}  // namespace units
