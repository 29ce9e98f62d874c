// What follows a zip archive's end-of-central-directory record, for the tests and the driver.
#pragma once

#include <string>

namespace vorn::test {

// "" when the end record (with its comment) is the last bytes of the archive's bytes, else a
// description of what follows it or that there is none.
inline std::string afterZipEndOf(const std::string& bytes) {
    const std::size_t at = bytes.rfind(std::string("PK\x05\x06", 4));
    if (at == std::string::npos || bytes.size() < at + 22) return "no end record";
    const std::size_t comment = static_cast<unsigned char>(bytes[at + 20]) |
                                static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 21])) << 8;
    const std::size_t end = at + 22 + comment;
    if (end == bytes.size()) return "";
    return std::to_string(bytes.size() - end) + " bytes after the end record";
}

}  // namespace vorn::test
