/*
 * Builds the window w_unit_copy entirely on its base class InlineUnits.
 */
#include "units/w_unit_copy.h"

#include "runtime/ui/registry.h"

namespace units {

w_unit_copy::w_unit_copy() : InlineUnits("w_unit_copy", true) {}

VORN_REGISTER_WINDOW(w_unit_copy);

}  // namespace units
