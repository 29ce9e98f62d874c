// Unit codes made by the unit-table rebuild.
#pragma once

#include <cstddef>
#include <string>

namespace shell {

// The length of the unit table's code column and of the agency prefix, in GBK bytes.
inline constexpr std::size_t kUnitCodeLength = 10;
inline constexpr std::size_t kPrefixBytes = 3;

// The agency prefix from the registered agency code: "999" for a completing unit's ".".
std::string agencyPrefix(const std::string& registeredCode);
// The start of the codes under the agency: a code of three GBK bytes as it is (川1 as the unit
// maintenance takes it), any other its integer value in at least three digits (0 for a text
// that is not a number).
std::string codeStart(const std::string& agencyCode);
// The code of the unit with row number `serial`: codeStart, the serial in at least four digits,
// then "000". Lengths count GBK bytes.
std::string unitCode(const std::string& agencyCode, long serial);

}  // namespace shell
