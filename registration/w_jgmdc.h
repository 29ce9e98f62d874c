// The earlier export of the registration package, as "jgb.arj"; the members do not stay
// beside the package.
#pragma once

#include "registration/jgb_export.h"

namespace registration {

class w_jgmdc : public JgbExportWindow {
public:
    w_jgmdc();
    void cb_3_clicked() override;
};

}  // namespace registration
