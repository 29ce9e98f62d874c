/*
 * Runs the choice of a folder in two steps, a drive root and then a folder directly below it, with
 * lists that show and hide in turn. Both choices are written to the text field, and the action
 * takes its folder from there, so later edits of the field count as well. The root links the two
 * steps and may be kept by the window for several groups.
 */
#include "maintenance/folderlist.h"

#include "runtime/files.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

using rt::ui::ListBox;

namespace maintenance {

// Members are initialised in declaration order, so options.suffix is read before options_ takes
// the struct over; declaring options_ ahead of the controls would break the names. The handlers
// capture this, so the object must stay at its address while the controls can fire.
FolderList::FolderList(rt::ui::Window& w, Options options)
    : lb_2(w.control<ListBox>("lb_2" + options.suffix)),
      lb_1(w.control<ListBox>("lb_1" + options.suffix)),
      cb_1(w.control<rt::ui::CommandButton>("cb_1" + options.suffix)),
      cb_2(w.control<rt::ui::CommandButton>("cb_2" + options.suffix)),
      sle_1(w.control<rt::ui::EditBase>("sle_1" + options.suffix)),
      options_(std::move(options)) {
    if (options_.folderButtonDisabledAtOpen) cb_2.setEnabled(false);
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
    lb_2.selectionchanged = [this](int) { lb_2_selectionchanged(); };
    lb_1.selectionchanged = [this](int) { lb_1_selectionchanged(); };
}

void FolderList::setAction(bool enabled) {
    if (options_.action) options_.action->setEnabled(enabled);
}

void FolderList::cb_1_clicked() {
    lb_2.show();
    lb_1.hide();
    if (options_.driveButtonDisablesAction) setAction(false);
    lb_2.dirList("*.*", ListBox::kDrives | ListBox::kExclusive);
}

void FolderList::lb_2_selectionchanged() {
    cb_2.setEnabled(true);
    std::string root;
    if (lb_2.selectedIndex() > 0 && lb_2.dirSelect(root)) {
        // The this-> is needed because the local string hides the member function root().
        this->root() = root;
        if (options_.refuseDrive && options_.refuseDrive(this->root())) {
            cb_2.setEnabled(false);
        } else if (options_.driveChoiceEnablesAction) {
            setAction(true);
            cb_2.setEnabled(true);
        }
    }
    lb_2.hide();
    sle_1.setText(this->root());
}

void FolderList::cb_2_clicked() {
    lb_1.reset();
    lb_2.hide();
    if (options_.beforeFolderList) options_.beforeFolderList();
    const std::string& drive = root();
    if (!drive.empty()) {
        lb_1.dirList(rt::files::joinPath(drive, "*"), ListBox::kFolders | ListBox::kExclusive);
        // Only the folders directly under the root are offered.
        if (int up = lb_1.findItem("[..]"); up > 0 && lb_1.itemText(up) == "[..]") lb_1.deleteItem(up);
    }
    if (lb_1.totalItems() > 0)
        lb_1.show();
    else if (options_.emptyFolderListHides)
        lb_1.hide();
}

void FolderList::lb_1_selectionchanged() {
    std::string chosen;
    lb_1.dirSelect(chosen);
    lb_1.hide();
    // With root "/media/usb/" and nothing chosen, the last "/" is cut to give "/media/usb"; root
    // "/" alone becomes an empty text.
    std::string text = root() + chosen;
    if (!text.empty()) text.pop_back();
    sle_1.setText(text);
    if (options_.folderChoiceEnablesAction) setAction(true);
}

std::string FolderList::folder() const { return rt::str::trim(sle_1.text()); }

std::string FolderList::completeFolder() {
    std::string f = folder();
    // An empty text becomes "/", the root of the file system, so folderTest() belongs before this
    // call.
    if (f.empty() || f.back() != '/') f += '/';
    if (sle_1.text() != f) sle_1.setText(f);
    return f;
}

bool FolderList::folderTest() {
    // Text made of blanks alone passes this test and is refused below, once trimmed to an empty
    // path.
    if (sle_1.text().empty()) {
        rt::ui::messageBox(options_.testTitle, "请输入传输目录", rt::ui::Icon::Information);
        sle_1.setFocus();
        return false;
    }
    const std::string f = folder();
    bool listed = rt::files::isAbsolute(f) && rt::files::dirExists(f);
    if (listed && options_.testList)
        listed =
            options_.testList->dirList(rt::files::joinPath(f, "*"), ListBox::kDrives | ListBox::kFolders);
    if (!listed) {
        rt::ui::messageBox(options_.testTitle, "非法路径", rt::ui::Icon::Information);
        sle_1.setFocus();
        return false;
    }
    return true;
}

}  // namespace maintenance
