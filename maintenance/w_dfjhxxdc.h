// The export of every local-plan class into the package "dfjhxx.zip" (member "dfjhxx.TXT") in
// a folder picked with the drive and folder lists or typed.
#pragma once

#include <memory>

#include "maintenance/folderlist.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class w_dfjhxxdc : public rt::ui::DefinedWindow {
public:
    w_dfjhxxdc();
    void open() override;

    rt::ui::DataWindowControl& dw_1;  // every class, retrieved when the window opens
    rt::ui::CommandButton& cb_4;      // close
    rt::ui::ListBox& lb_1;            // folders
    rt::ui::ListBox& lb_2;            // drives
    rt::ui::CommandButton& cb_3;      // export
    rt::ui::SingleLineEdit& sle_1;    // the target folder
    rt::ui::CommandButton& cb_2;      // folder list
    rt::ui::CommandButton& cb_1;      // drive list
    rt::ui::StaticText& st_1;
    rt::ui::GroupBox& gb_1;

    FolderList& folders() { return *folders_; }
    void cb_3_clicked();

private:
    std::unique_ptr<FolderList> folders_;
};

}  // namespace maintenance
