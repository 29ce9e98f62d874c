#include "statistics/current_set.h"

#include "statistics/w_tjbb.h"

namespace statistics {

void runCurrentSet(w_tjbb&) {}

}  // namespace statistics
