/*
 * Runs the inherited password prompt under its own class name.
 */
#include "maintenance/w_pwinput1.h"

#include "runtime/ui/registry.h"

namespace maintenance {

w_pwinput1::w_pwinput1() : w_pwinput("w_pwinput1") {}

VORN_REGISTER_WINDOW(w_pwinput1);

}  // namespace maintenance
