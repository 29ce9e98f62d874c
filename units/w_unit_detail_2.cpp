/*
 * Configures UnitDetail for level "2", where each family has one list column, so slots run 1 to 8.
 */
#include "units/w_unit_detail_2.h"

#include "runtime/ui/registry.h"

namespace units {

w_unit_detail_2::w_unit_detail_2()
    : UnitDetail("w_unit_detail_2", {"2",
                                     {subjectFamily({"item_15"}, 8), highTechFamily({"item_124_1"}, 8)},
                                     {"unitintroduce", "advantage"}}) {}

VORN_REGISTER_WINDOW(w_unit_detail_2);

}  // namespace units
