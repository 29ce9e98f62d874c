// The achievement bulletin: the chosen bulletin fields, a folder chooser that puts the chosen
// folder in front of the file name, and cb_1, which writes the records of the open query
// window's result list as the bulletin text (GBK, one block per record).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/folder_chooser.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace printing {

class w_gen_gbtxtnew : public rt::ui::DefinedWindow {
public:
    w_gen_gbtxtnew();
    ~w_gen_gbtxtnew() override;
    void open() override;

    rt::ui::StaticText& st_1;
    rt::ui::DataWindowControl& dw_2;
    rt::ui::SingleLineEdit& sle_dir;
    rt::ui::CommandButton& cb_1;
    rt::ui::CommandButton& cb_2;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::PictureButton& pb_1;
    rt::ui::SingleLineEdit& sle_filename;
    rt::ui::TreeView& tv_1;
    rt::ui::DropDownPictureListBox& ddplb_drive;
    rt::ui::StaticText& st_curr_path;
    rt::ui::ListBox& lb_file;
    rt::ui::GroupBox& gb_1;

    common::FolderChooser& chooser() { return *chooser_; }

    void cb_1_clicked();
    void cb_2_clicked();
    // The chosen folder in front of the file name's last part.
    void folderChosen(const std::string& folder);

    // A paragraph as lines of at most 85 GBK bytes, never cutting a character.
    static void wf_write_text(std::vector<std::string>& lines, const std::string& text);

private:
    std::unique_ptr<common::FolderChooser> chooser_;
};

}  // namespace printing
