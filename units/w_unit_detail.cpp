/*
 * Configures UnitDetail for level "1", where each family spreads over two list columns of 10,
 * giving slots 1 to 20.
 */
#include "units/w_unit_detail.h"

#include "runtime/ui/registry.h"

namespace units {

w_unit_detail::w_unit_detail()
    : UnitDetail("w_unit_detail", {"1",
                                   {subjectFamily({"item_15", "item_15_1"}, 10),
                                    highTechFamily({"item_124_1", "item_124_2"}, 10)},
                                   {"unitintroduce", "studydirection", "advantage"}}) {}

VORN_REGISTER_WINDOW(w_unit_detail);

}  // namespace units
