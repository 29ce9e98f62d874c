// The detail form of a second-level unit: 8 subject classifications, 8 high-tech fields and
// two long texts.
#pragma once

#include "units/unit_detail.h"

namespace units {

class w_unit_detail_2 : public UnitDetail {
public:
    w_unit_detail_2();
};

}  // namespace units
