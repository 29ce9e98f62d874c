// The earlier restore window by folder: the backup copy "vorn.db" in a folder picked with the
// drive and folder lists is put in place of the database. Opened only through the restore
// password prompt.
#pragma once

#include <memory>

#include "maintenance/folderlist.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class w_sjhf2 : public rt::ui::DefinedWindow {
public:
    w_sjhf2();
    void open() override;

    rt::ui::CommandButton& cb_5;    // help
    rt::ui::SingleLineEdit& sle_1;  // the folder, set by the lists
    rt::ui::ListBox& lb_file;       // the folder test's list
    rt::ui::CommandButton& cb_4;    // close
    rt::ui::CommandButton& cb_3;    // restore
    rt::ui::ListBox& lb_1;          // folders
    rt::ui::CommandButton& cb_2;    // folder list
    rt::ui::ListBox& lb_2;          // drives
    rt::ui::CommandButton& cb_1;    // drive list
    rt::ui::StaticText& st_2;
    rt::ui::StaticText& st_1;  // working notice

    FolderList& folders() { return *folders_; }
    void cb_3_clicked();

private:
    std::unique_ptr<FolderList> folders_;
};

}  // namespace maintenance
