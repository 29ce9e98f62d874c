// The code-table packages handed down from above, and taking one member out of a package.
#pragma once

#include <string>
#include <vector>

namespace maintenance {

// One entry of the package list of w_syst_import.
struct CodePackage {
    const char* caption;     // the entry's text in the drop-down list
    const char* fileName;    // expected file name, lower case ("ztflb.zip")
    const char* dataObject;  // import data object: its columns are the member's columns
    const char* table;       // the table the package fills
    const char* deleteSql;   // removes the rows the package replaces
};

// The six packages, in the order of the drop-down list.
const std::vector<CodePackage>& codePackages();
// The package whose expected file name equals name (any letter case); nullptr when none.
const CodePackage* findCodePackage(const std::string& name);
// The member of a package: the file name with its last four characters replaced by ".txt".
std::string memberName(const std::string& fileName);

// Takes the member called memberName (letter case ignored) out of the zip or ARJ archive and
// writes it into folder under exactly that name, replacing any file of that name in any letter
// case. Nothing else of the archive lands in folder. False with a message in *error when the
// archive cannot be read, holds an unsafe name, lacks the member, or the folder cannot be
// written; the folder is then unchanged.
bool extractMember(const std::string& archivePath, const std::string& memberName, const std::string& folder,
                   std::string* error = nullptr);

}  // namespace maintenance
