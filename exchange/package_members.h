// The report package: its eight members (table, plain and coded file names, column order) and
// the naming by the agency registration. The export writes this layout and the import reads it.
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

struct MemberSpec {
    const char* table;
    const char* plainStem;  // "cgwcdw"
    const char* codedStem;  // "cgdw", followed by the package code
    const char* order;      // the order of one record's rows (or of the whole table)
};

// The eight members, in packing order.
const std::vector<MemberSpec>& packageMembers();

// The ending the export writes; the import matches member names without regard to case.
inline constexpr const char* kMemberEnding = ".TXT";

struct PackageNames {
    bool coded = false;
    std::string code;                  // the trimmed package code ("" for plain naming)
    std::string stem;                  // "cgsbqy", or "cgsb" + code
    std::vector<std::string> members;  // the eight file names, in packing order
    std::string packageFile() const { return stem + ".zip"; }
};

// Coded names ("cgsb" + code, members with short stems followed by the code) when coded,
// otherwise the plain names ("cgsbqy", "vorn.TXT", ...). The code is trimmed of blanks.
PackageNames packageNames(bool coded, const std::string& code);

// The naming of this installation: coded exactly when the agency registration's level is "1".
// The level read ("" when there is no registration row, null when the row holds none) goes to *level.
PackageNames namingFromRegistration(rt::db::Transaction& trans, rt::Value* level = nullptr);

// The member's columns: its table's columns in their order of definition.
std::vector<rt::formats::ColumnInfo> memberColumns(Member m);
// The SELECT list of those columns, comma-separated.
std::string memberSelectList(Member m);
// Data object text (YAML) of a member: a grid of the table's columns that retrieves the whole
// table in the member's order; what an import reads a member into.
std::string memberDataObjectYaml(Member m);

}  // namespace exchange
