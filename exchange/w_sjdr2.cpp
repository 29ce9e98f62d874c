/*
 * Registers w_sjdr2 with the runtime's window registry under its class name.
 */
#include "exchange/w_sjdr2.h"

#include "runtime/ui/registry.h"

namespace exchange {

VORN_REGISTER_WINDOW(w_sjdr2);

}  // namespace exchange
