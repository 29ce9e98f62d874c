// The members of a report package: which table each carries and how it is named, plainly
// ("cgsbqy.zip": "vorn.TXT") or with the package code ("cgsbA01.zip": "vornA01.TXT"), their
// columns, and the naming by the agency registration. The export writes this layout and the
// import reads it.
#pragma once

#include <string>
#include <vector>

#include "runtime/db/connection.h"
#include "runtime/formats/table.h"
#include "runtime/value.h"

namespace exchange {

// The members in packing order.
enum Member : int {
    kRecords = 0,        // vorn
    kCompletingUnits,    // cgwcdw
    kCompletingPersons,  // cgwcr
    kCommittee,          // jdwyhmd
    kPatents,            // zlqk
    kAwards,             // hjqk
    kUnits,              // unit
    kExperts,            // expert
    kMemberCount
};

struct PackageMember {
    const char* table;      // the table whose rows the member holds, in its column order
    const char* plainStem;  // "cgwcdw"
    const char* codedStem;  // "cgdw", followed by the package code
    const char* order;      // the order of one record's rows (or of the whole table)
};

// The eight members in package order: vorn, cgwcdw, cgwcr, jdwyhmd, zlqk, hjqk, unit, expert.
const std::vector<PackageMember>& packageMembers();

// The member's file name: the plain stem, or the coded stem followed by `code` when `code` is
// not empty, then ".TXT" (readers match it without regard to case).
std::string memberFileName(const PackageMember& m, const std::string& code);

// The ending the export writes; the import matches member names without regard to case.
inline constexpr const char* kMemberEnding = ".TXT";

struct PackageNames {
    bool coded = false;
    std::string code;                  // the trimmed package code ("" for plain naming)
    std::string stem;                  // "cgsbqy", or "cgsb" + code
    std::vector<std::string> members;  // the eight file names, in packing order
    std::string unread;                // why the registration could not be read: nothing is named
    std::string packageFile() const { return stem + ".zip"; }
};

// Coded names ("cgsb" + code, members with short stems followed by the code) when coded,
// otherwise the plain names ("cgsbqy", "vorn.TXT", ...). The code is trimmed of blanks.
PackageNames packageNames(bool coded, const std::string& code);

// The naming of this installation: coded exactly when the agency registration's level is "1".
// The level read ("" when there is no registration row, null when the row holds none) goes to *level.
// A read that failed leaves the failure in `unread`: the writers refuse such names.
PackageNames namingFromRegistration(rt::db::Transaction& trans, rt::Value* level = nullptr);

// The member's columns: its table's columns in their order of definition.
std::vector<rt::formats::ColumnInfo> memberColumns(Member m);
// The SELECT list of those columns, comma-separated.
std::string memberSelectList(Member m);
// Data object text (YAML) of a member: a grid of the table's columns that retrieves the whole
// table in the member's order; what an import reads a member into.
std::string memberDataObjectYaml(Member m);

}  // namespace exchange
