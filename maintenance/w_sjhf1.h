// The earlier restore window: the restore window for a backup copy named "vorn.db", without
// the group box and the completion message. Opened only through the restore password prompt.
#pragma once

#include "maintenance/w_sjhf.h"

namespace maintenance {

class w_sjhf1 : public w_sjhf {
public:
    w_sjhf1();
};

}  // namespace maintenance
