// Opens the data-processing library's probe window by its class name only.
#pragma once

#include <string>

namespace vorn11 {

// The text the probe window shows after opening with `parm`; "" when it did not open.
std::string openSjclProbe(const std::string& parm);

}  // namespace vorn11
