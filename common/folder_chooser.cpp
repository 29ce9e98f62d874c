/*
 * Drives a folder tree from the host window's controls. ue_postopen fills the drive list; picking
 * a drive rebuilds the tree from its root, and populate adds one level of sub-folders when a node
 * asks for its children. Nodes store only labels, so paths are rebuilt from a node's ancestors and
 * the drive list's current text. While folders are being added sle_dir shows the one in hand, so
 * the callers save its text and put it back.
 */
#include "common/folder_chooser.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "runtime/files.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

namespace fs = std::filesystem;
using rt::ui::ListBox;

namespace common {

namespace {
// Folders that hold no files of a person's.
bool systemFolder(const fs::path& p) {
    // Normalised first, so that "/./proc" is recognised as "/proc".
    const std::string s = p.lexically_normal().string();
    return s == "/proc" || s == "/sys" || s == "/dev";
}

// Links are left out because one that points to an ancestor would let the tree go on without end.
bool offered(const std::string& folder, const rt::files::FolderEntry& e) {
    if (e.name.empty() || e.name[0] == '.' || e.isLink() || !e.isFolder()) return false;
    return !systemFolder(fs::path(rt::files::joinPath(folder, e.name)));
}

// Stops at the first match, as only the expand mark depends on it; the names are read when the
// node is filled.
bool hasSubFolder(const std::string& folder) {
    for (const auto& e : rt::files::folderEntries(folder))
        if (offered(folder, e)) return true;
    return false;
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}
}  // namespace

FolderChooser::FolderChooser(rt::ui::Window& host, Options options)
    : ddplb_drive(host.control<rt::ui::DropDownPictureListBox>("ddplb_drive")),
      tv_1(host.control<rt::ui::TreeView>("tv_1")),
      sle_dir(host.control<rt::ui::SingleLineEdit>("sle_dir")),
      lb_file(host.control<ListBox>("lb_file")),
      st_curr_path(host.control<rt::ui::StaticText>("st_curr_path")),
      pb_1(host.control<rt::ui::PictureButton>("pb_1")),
      host_(host),
      options_(std::move(options)) {
    // The handlers hold this object's address, so the chooser must neither move nor be destroyed
    // while the host can still raise these events.
    ddplb_drive.selectionchanged = [this](int) { ddplb_drive_selectionchanged(); };
    tv_1.selectionchanged = [this](long, long h) { tv_1_selectionchanged(h); };
    tv_1.itempopulate = [this](long h) { populate(h); };
    pb_1.clicked = [this] { pb_1_clicked(); };
}

std::vector<std::string> FolderChooser::subFolders(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : rt::files::folderEntries(folder))
        if (offered(folder, e)) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

void FolderChooser::ue_postopen() {
    lb_file.dirList("*.*", ListBox::kDrives | ListBox::kExclusive, &st_curr_path);
    ddplb_drive.reset();
    for (int i = 1; i <= lb_file.totalItems(); ++i) {
        const std::string entry = lb_file.itemText(i);
        // Drive entries read "[-name-]", so two characters are cut from each end: "[-/-]" gives
        // "/". The length test comes first because size() - 4 would wrap round for a shorter
        // entry.
        if (entry.size() < 4 || entry.compare(0, 2, "[-") != 0) continue;
        ddplb_drive.addItem(withSlash(entry.substr(2, entry.size() - 4)), 1);
    }
    if (options_.initialText) sle_dir.setText(options_.initialText());
    lb_file.reset();
}

long FolderChooser::wf_add_folder_item(const std::string&, const std::string& label, long parent) {
    return tv_1.insertItemLast(parent, label, 1, rt::Value(), false);
}

long FolderChooser::wf_list_folder(const std::string& folder, long parent) {
    const std::string path = withSlash(folder);
    sle_dir.setText(path);
    // The folder's own name; a drive root is labelled with the root itself.
    std::string label = path.substr(0, path.size() - 1);
    // Under a parent "/home/" is labelled "home"; at the top level it stays "/home". The root "/"
    // is left with an empty label and takes the path itself.
    if (auto slash = label.rfind('/'); parent != 0 && slash != std::string::npos)
        label = label.substr(slash + 1);
    if (label.empty()) label = path;
    const long handle = wf_add_folder_item(path, label, parent);
    rt::ui::TreeView::Item item;
    if (handle >= 1 && tv_1.getItem(handle, item)) {
        item.selectedPictureIndex = 2;
        // Marks the node as expandable before any child node exists; the children are added later
        // by populate.
        item.children = hasSubFolder(path);
        tv_1.setItem(handle, item);
    }
    return 1;
}

void FolderChooser::populate(long handle) {
    const std::string path = nodePath(handle), kept = sle_dir.text();
    for (const std::string& name : subFolders(path)) {
        // Lets waiting events run between folders, so a long level does not block the window.
        rt::ui::yield();
        wf_list_folder(path + name, handle);
    }
    sle_dir.setText(kept);
}

void FolderChooser::ddplb_drive_selectionchanged() {
    const std::string drive = ddplb_drive.text();
    if (drive.empty()) return;
    std::optional<rt::ui::HourGlass> hourglass;
    if (options_.disableWhileWalking) {
        hourglass.emplace();
        host_.setEnabled(false);
    } else {
        sle_dir.show();
    }
    // Taken before the walk, because wf_list_folder overwrites the field with the drive's path.
    const std::string kept = sle_dir.text();
    tv_1.deleteAll();
    const long before = tv_1.totalItems();
    wf_list_folder(drive, 0);
    // The count shows whether the root was really added; if not, the handle is 0 and nothing is
    // expanded.
    il_root_handle = tv_1.totalItems() > before ? tv_1.findItem(rt::ui::TreeView::Relation::Root) : 0;
    if (il_root_handle > 0) tv_1.expandItem(il_root_handle);
    sle_dir.setText(kept);
    listPath(st_curr_path.text());
    tv_1.show();
    if (options_.disableWhileWalking)
        host_.setEnabled(true);
    else
        sle_dir.hide();
}

std::string FolderChooser::nodePath(long handle) const {
    std::string path;
    const rt::ui::TreeView::Item* item = tv_1.item(handle);
    // Stops below level 1, since the drive list's text stands in for the root's label. With drive
    // "/" and node b under a, the path grows from "b/" to "a/b/" and is answered as "/a/b/".
    while (item && item->level > 1) {
        path = item->label + "/" + path;
        item = tv_1.item(item->parent);
    }
    return ddplb_drive.text() + path;
}

void FolderChooser::tv_1_selectionchanged(long newHandle) {
    if (!tv_1.item(newHandle)) return;
    const std::string path = nodePath(newHandle);
    if (options_.chosen)
        options_.chosen(path);
    else
        sle_dir.setText(path);
}

void FolderChooser::pb_1_clicked() {
    if (tv_1.visible())
        tv_1.hide();
    else
        tv_1.show();
}

bool FolderChooser::listPath(const std::string& path) {
    return lb_file.dirList(withSlash(rt::str::trim(path)) + "*", ListBox::kFolders | ListBox::kDrives);
}

std::string FolderChooser::wf_expand_folder(long handle) {
    // A handle of 0, as when no sibling follows, ends the recursion here with "".
    const rt::ui::TreeView::Item* item = handle > 0 ? tv_1.item(handle) : nullptr;
    if (!item) return "";
    const bool children = item->children || !tv_1.childrenOf(handle).empty();
    const long next = tv_1.findItem(rt::ui::TreeView::Relation::Next, handle);
    std::string line = " \t" + item->label + "\tfolder.bmp\tfoldopen.bmp\t";
    line += tv_1.currentItem() == handle ? "1" : "0";
    line += item->expanded ? "\t1\t" : "\t0\t";
    // Two flags: "1 0" with children, "0 1" without children but with a following sibling, "0 0"
    // for neither. A node that has both shows only the first.
    line += children ? "1\t0" : (next > 0 ? "0\t1" : "0\t0");
    line += "\t" + std::to_string(item->level) + "\r\n";
    if (item->expanded && children) {
        const auto kids = tv_1.childrenOf(handle);
        // Only the first child is called, because each call goes on to its own next sibling. An
        // expanded a with children b and c, followed by d, comes out as a, b, c, d.
        if (!kids.empty()) line += wf_expand_folder(kids.front());
    }
    return line + wf_expand_folder(next);
}

}  // namespace common
