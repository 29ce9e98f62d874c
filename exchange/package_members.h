// The members of a report package: which table each carries and how it is named, plainly
// ("cgsbqy.zip": "vorn.TXT") or with the package code ("cgsbA01.zip": "vornA01.TXT").
#pragma once

#include <string>
#include <vector>

namespace exchange {

struct PackageMember {
    const char* table;      // the table whose rows the member holds, in its column order
    const char* plainStem;  // "cgwcdw"
    const char* codedStem;  // "cgdw"
};

// The eight members in package order: vorn, cgwcdw, cgwcr, jdwyhmd, zlqk, hjqk, unit, expert.
const std::vector<PackageMember>& packageMembers();

// The member's file name: the plain stem, or the coded stem followed by `code` when `code` is
// not empty, then ".TXT" (readers match it without regard to case).
std::string memberFileName(const PackageMember& m, const std::string& code);

}  // namespace exchange
