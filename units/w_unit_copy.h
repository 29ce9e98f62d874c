// The trimmed copy of the one-window units maintenance: the list beside the detail, without
// counter, help, pickers, long texts or links to other windows.
#pragma once

#include "units/inline_units.h"

namespace units {

class w_unit_copy : public InlineUnits {
public:
    w_unit_copy();
};

}  // namespace units
