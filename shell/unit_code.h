// Unit codes made by the unit-table rebuild.
#pragma once

#include <cstddef>
#include <string>

namespace shell {

// The length of the unit table's code column.
inline constexpr std::size_t kUnitCodeLength = 10;

// The agency prefix from the registered agency code: "999" for a completing unit's ".".
std::string agencyPrefix(const std::string& registeredCode);
// The code of the unit with row number `serial`: the prefix's integer value in at least three
// digits (0 for a text that is not a number), the serial in at least four, then "000".
std::string unitCode(const std::string& agencyCode, long serial);

}  // namespace shell
