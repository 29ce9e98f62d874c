// The password prompt before the backup window: the restore prompt with another target.
#pragma once

#include "maintenance/w_pwinput.h"

namespace maintenance {

class w_pwinput1 : public w_pwinput {
public:
    w_pwinput1();

protected:
    std::string target() const override { return "w_sjbf"; }
};

}  // namespace maintenance
