// The detail form of a first-level unit: 20 subject classifications, 20 high-tech fields and
// three long texts.
#pragma once

#include "units/unit_detail.h"

namespace units {

class w_unit_detail : public UnitDetail {
public:
    w_unit_detail();
};

}  // namespace units
