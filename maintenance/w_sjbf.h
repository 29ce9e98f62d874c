// The backup window: copies the database file into a folder picked with the drive and folder
// lists. Opened only through the backup password prompt.
#pragma once

#include <memory>

#include "maintenance/folderlist.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class w_sjbf : public rt::ui::DefinedWindow {
public:
    w_sjbf();
    void open() override;

    rt::ui::CommandButton& cb_5;    // help
    rt::ui::SingleLineEdit& sle_1;  // the target folder, set by the lists
    rt::ui::ListBox& lb_file;       // the folder test's list
    rt::ui::CommandButton& cb_4;    // close
    rt::ui::CommandButton& cb_3;    // backup
    rt::ui::ListBox& lb_1;          // folders
    rt::ui::CommandButton& cb_2;    // folder list
    rt::ui::ListBox& lb_2;          // drives
    rt::ui::CommandButton& cb_1;    // drive list
    rt::ui::StaticText& st_2;
    rt::ui::StaticText& st_1;  // working notice
    rt::ui::GroupBox& gb_1;

    FolderList& folders() { return *folders_; }
    void cb_3_clicked();

private:
    std::unique_ptr<FolderList> folders_;
};

}  // namespace maintenance
