// The export of the registration package "jgb.zip".
#pragma once

#include "registration/jgb_export.h"

namespace registration {

class w_gljgdc : public JgbExportWindow {
public:
    w_gljgdc();
    void cb_3_clicked() override;
};

}  // namespace registration
