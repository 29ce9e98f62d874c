// The code-table packages handed down from above, and taking one member out of a package.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/db/connection.h"
#include "runtime/dw/datawindow.h"
#include "runtime/placement.h"
#include "runtime/ui/controls.h"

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
// case. No other entry is read. False with a message in *error when the archive cannot be read,
// holds an unsafe name, lacks the member, holds it twice, or holds it larger than the import's
// limit (refused before it is written), or the folder cannot be written; the folder is then
// unchanged.
bool extractMember(const std::string& archivePath, const std::string& memberName, const std::string& folder,
                   std::string* error = nullptr);

// Members of a package taken out into a fresh private folder of the program's, never beside
// the package; the folder goes with the object.
class StagedMembers {
public:
    StagedMembers();
    ~StagedMembers();
    bool ok() const;
    const std::string& error() const;
    const std::string& folder() const { return folder_; }
    // The member's file in the folder.
    std::string file(const std::string& memberName) const;

private:
    std::unique_ptr<rt::files::StagingDir> dir_;
    std::string folder_;
};
// Each member by extractMember into a StagedMembers; nullptr with the reason when refused.
std::unique_ptr<StagedMembers> stageMembers(const std::string& archivePath,
                                            const std::vector<std::string>& members, std::string& error);

// The file dialog of the package imports ("导入文件选择:"): `path` shows the chosen file, trimmed,
// and `folder` its folder (ending in "/"); both are emptied when the dialog is cancelled.
// Returns the chosen file name, trimmed.
std::string choosePackage(const std::string& defaultExt, const std::string& filter,
                          rt::ui::SingleLineEdit& path, rt::ui::StaticText& folder);

// Replaces rows in one unit of work: `deleteSql`, then the rows of `dw` written. On failure
// rolls back and gives the database's reason in `reason`.
bool replaceRows(rt::db::Transaction& sqlca, const std::string& deleteSql, rt::dw::DataWindow& dw,
                 std::string& reason);

// The checks of a package import before it reads anything, each refusing with its message
// titled "提示信息": a package chosen (`path` not blank), its members taken out (`unpackMark`
// "S"), then `question` (title "系统提示信息") answered with OK.
bool importMayStart(const std::string& path, const std::string& unpackMark, const std::string& question);

}  // namespace maintenance
