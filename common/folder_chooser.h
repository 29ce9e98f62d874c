// The folder chooser: a drive list (ddplb_drive), a folder tree (tv_1), the folder text
// (sle_dir), a scratch list (lb_file), the start folder (st_curr_path) and a button that shows
// or hides the tree (pb_1). The host window creates the controls; the chooser gives them their
// events. The tree of a drive is filled as its folders are opened; symbolic links are not
// followed and /proc, /sys and /dev are not offered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace common {

class FolderChooser {
public:
    struct Options {
        // The text sle_dir gets at set-up.
        std::function<std::string()> initialText;
        // Where the path of a selected node goes; sle_dir when not set.
        std::function<void(const std::string& path)> chosen;
        // Upload windows: hourglass and disabled window while a drive is read. Otherwise the
        // folder text is shown for the walk and hidden again.
        bool disableWhileWalking = true;
    };

    // The host must hold ddplb_drive, tv_1, sle_dir, lb_file, st_curr_path and pb_1.
    FolderChooser(rt::ui::Window& host, Options options);

    rt::ui::DropDownPictureListBox& ddplb_drive;
    rt::ui::TreeView& tv_1;
    rt::ui::SingleLineEdit& sle_dir;
    rt::ui::ListBox& lb_file;
    rt::ui::StaticText& st_curr_path;
    rt::ui::PictureButton& pb_1;

    // The drive node of the tree last built; 0 before.
    long il_root_handle = 0;

    // Set-up, posted by the host at the end of its open event.
    void ue_postopen();
    // Adds a node under parent (0: top level); its handle, below 1 when it cannot be added.
    long wf_add_folder_item(const std::string& path, const std::string& label, long parent);
    // Adds the node of the folder `path` under parent, marked as having children when it has
    // sub-folders; 1.
    long wf_list_folder(const std::string& path, long parent);
    // The tree text from the node on: the node, its expanded descendants and its following
    // siblings, one line each; "" for a handle below 1.
    std::string wf_expand_folder(long handle);

    void ddplb_drive_selectionchanged();
    void tv_1_selectionchanged(long newHandle);
    void pb_1_clicked();

    // The host's folder test: lists the folder (files, folders, drives) into lb_file; false when
    // it is not a folder that can be read.
    bool listPath(const std::string& path);
    // The folder of a node, rebuilt from its ancestors' labels, ending in "/".
    std::string nodePath(long handle) const;

    // The sub-folders the tree offers under a folder, sorted by name.
    static std::vector<std::string> subFolders(const std::string& folder);

private:
    void populate(long handle);
    rt::ui::Window& host_;
    Options options_;
};

}  // namespace common
