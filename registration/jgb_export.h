// The export windows of the registration package: the agency registration (dw_1, member
// "gljg.TXT") and the subordinate units (dw_2, member "xsjg.TXT") written into a folder picked
// with the drive and folder lists or typed, then packed as "jgb".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "maintenance/folderlist.h"
#include "runtime/placement.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"
#include "runtime/ui/window.h"

namespace registration {

// The package's member names as the export writes them.
inline constexpr const char* kAgencyMember = "gljg.TXT";
inline constexpr const char* kUnitsMember = "xsjg.TXT";

class JgbExportWindow : public rt::ui::DefinedWindow {
public:
    explicit JgbExportWindow(const char* className);
    void open() override;

    rt::ui::DataWindowControl& dw_1;  // the agency registration
    rt::ui::DataWindowControl& dw_2;  // the subordinate units
    rt::ui::SingleLineEdit& sle_1;    // the target folder
    rt::ui::ListBox& lb_2;            // drives
    rt::ui::CommandButton& cb_1;      // drive list
    rt::ui::ListBox& lb_1;            // folders
    rt::ui::CommandButton& cb_2;      // folder list
    rt::ui::CommandButton& cb_3;      // export
    rt::ui::CommandButton& cb_4;      // close
    rt::ui::StaticText& st_1;
    rt::ui::GroupBox& gb_1;

    maintenance::FolderList& folders() { return *folders_; }
    virtual void cb_3_clicked() = 0;

protected:
    // Writes both members into the staging folder for the folder (absolute, ending in "/")
    // that receives the package; their staged paths, or none with the reason told for folder
    // (none and no reason: the person chose not to write names outside GBK).
    std::vector<std::string> writeMembers(const rt::files::StagingDir& staging, const std::string& folder,
                                          std::string& error);

private:
    std::unique_ptr<maintenance::FolderList> folders_;
    std::string retrieveError_;  // the first failed retrieval at open
};

}  // namespace registration
