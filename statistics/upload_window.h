// What the two statistics upload windows share: the upload code, the folder chooser, the checks
// of the chosen folder and the annual statistics window they read.
#pragma once

#include <memory>
#include <string>

#include "common/folder_chooser.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace statistics {

class tjbb_window;

class upload_window : public rt::ui::DefinedWindow {
public:
    explicit upload_window(const std::string& className);
    ~upload_window() override;

    rt::ui::CommandButton& cb_help;
    rt::ui::StaticText& st_6;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::PictureButton& pb_1;
    rt::ui::StaticText& st_tjbb;
    rt::ui::StaticText& st_3;
    rt::ui::SingleLineEdit& sle_dir;
    rt::ui::TreeView& tv_1;
    rt::ui::DropDownPictureListBox& ddplb_drive;
    rt::ui::StaticText& st_curr_path;
    rt::ui::CommandButton& cb_close;
    rt::ui::CommandButton& cb_ok;
    rt::ui::ListBox& lb_file;
    rt::ui::GroupBox& gb_2;
    rt::ui::GroupBox& gb_1;

    common::FolderChooser& chooser() { return *chooser_; }
    // The upload code: the agency's code; "" for none or ".".
    std::string upload_code;

    void open() override;
    void cb_close_clicked();

protected:
    // The folder the window starts with in sle_dir.
    virtual std::string initialFolder() const = 0;
    // The checks before anything is written: an empty folder, a folder that cannot be listed,
    // the report window closed. False when refused (the user was told).
    bool folderAccepted();
    // Completes sle_dir with a final "/" and gives it trimmed.
    std::string completedFolder();
    static std::string resolved(const std::string& folder);
    // The report window the upload reads; nullptr (after a message) when it was closed.
    tjbb_window* reportWindow();
    // "错误" messages of the upload.
    void refuse(const std::string& text);

private:
    std::unique_ptr<common::FolderChooser> chooser_;
    std::string reportClass_ = "w_tjbb";
};

}  // namespace statistics
