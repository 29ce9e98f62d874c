// The drive and folder lists: a drive list (lb_2), a folder list in its place (lb_1), a drive
// button (cb_1), a folder button (cb_2) and the folder text (sle_1), shared by the windows that
// let the user pick a folder for a copy or a package. The window creates the controls; attach()
// gives them their events. Drives are the roots of the drive substitution ("[-/media/usb-]");
// a drive root is kept with its trailing "/".
#pragma once

#include <functional>
#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace maintenance {

class FolderList {
public:
    struct Options {
        // The window's action button (cb_3); nullptr when the group never touches it.
        rt::ui::Control* action = nullptr;
        bool folderButtonDisabledAtOpen = true;
        bool driveButtonDisablesAction = false;
        bool driveChoiceEnablesAction = false;
        bool folderChoiceEnablesAction = false;
        // After the folder button: true hides the folder list when it stays empty; false leaves
        // its visibility as it was.
        bool emptyFolderListHides = true;
        // Called with a chosen drive root; true refuses it (the callback tells the user). A
        // refused drive leaves the folder button disabled and the action button as it was.
        std::function<bool(const std::string& root)> refuseDrive;
        // The test list (lb_file) of folderTest(); nullptr when the window has none.
        rt::ui::ListBox* testList = nullptr;
        // Appended to the control names (a second group of one window: "_1" for lb_2_1 ...).
        std::string suffix;
        // The drive root kept by the window for several groups; nullptr: the group's own.
        std::string* sharedRoot = nullptr;
        // The title of folderTest()'s refusals.
        std::string testTitle = "警告";
        // Runs when the folder button is clicked, before the folder list is filled.
        std::function<void()> beforeFolderList;
    };

    // The window must hold lb_2, lb_1, cb_1, cb_2 and sle_1 (each followed by the suffix).
    FolderList(rt::ui::Window& w, Options options);

    rt::ui::ListBox& lb_2;  // drives
    rt::ui::ListBox& lb_1;  // folders under the drive root
    rt::ui::CommandButton& cb_1;
    rt::ui::CommandButton& cb_2;
    rt::ui::EditBase& sle_1;

    // The chosen drive root, "" until a drive is chosen.
    const std::string& driveRoot() const { return root(); }

    void cb_1_clicked();
    void lb_2_selectionchanged();
    void cb_2_clicked();
    void lb_1_selectionchanged();

    // The check an action makes before it touches anything: "请输入传输目录" for an empty
    // folder text, "非法路径" for one that does not name a folder; both titled "警告", both
    // put the focus on the folder text. True when the action may go on with folder().
    bool folderTest();
    // The folder text trimmed of blanks.
    std::string folder() const;
    // The folder an action writes into: the folder text trimmed, completed with "/" and written
    // back into the field.
    std::string completeFolder();

private:
    void setAction(bool enabled);
    std::string& root() const { return options_.sharedRoot ? *options_.sharedRoot : driveRoot_; }
    Options options_;
    mutable std::string driveRoot_;
};

}  // namespace maintenance
