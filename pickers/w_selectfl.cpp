/*
 * Shows a code table as a tree and answers with the code picked in it. open() prepares one
 * DataStore per code level and then triggers ue_build_tree, which inserts the root and expands
 * downwards; expanding an item calls for its children through tv_1_itempopulate(), which reads
 * them from the store of that level. Selecting an item records its code in chosen_code, and the
 * two buttons close the window with that code or with the cancel answer.
 */
#include "pickers/w_selectfl.h"

#include "common/dialog_close.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace pickers {

using rt::ui::TreeView;

w_selectfl::w_selectfl()
    : DefinedWindow("w_selectfl"),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      tv_1(bind<TreeView>("tv_1")) {
    tv_1.itempopulate = [this](long h) { tv_1_itempopulate(h); };
    tv_1.selectionchanged = [this](long, long h) { tv_1_selectionchanged(h); };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
    on("ue_build_tree", [this] { ue_build_tree(); });
}

void w_selectfl::open() {
    // The pointer form of any_cast gives null for another type instead of throwing; picker_parm
    // then keeps its initial contents.
    if (const auto* p = std::any_cast<rt::str_multifl>(&powerObjectParm())) picker_parm = *p;
    setTitle(title() + picker_parm.title + ":");
    tree_title = picker_parm.title;
    const std::string* names[] = {&picker_parm.dataobject1, &picker_parm.dataobject2,
                                  &picker_parm.dataobject3, &picker_parm.dataobject4};
    for (std::size_t k = 0; k < level_stores.size(); ++k) {
        auto ds = std::make_unique<rt::dw::DataStore>();
        ds->setDataObject(*names[k]);
        ds->setTransObject(rt::app().sqlca);
        level_stores[k] = std::move(ds);
    }
    // Comes last because building the tree reads tree_title and level_stores.
    triggerEvent("ue_build_tree");
}

int w_selectfl::closeQuery() {
    // Both button handlers set answered_ before they close, which tells an answered close from one
    // by the title bar.
    return common::closeAsCancel(*this, answered_, [this] { cb_2_clicked(); });
}

void w_selectfl::close() {
    for (auto& ds : level_stores) ds.reset();
}

void w_selectfl::ue_build_tree() {
    rt::ui::HourGlass busy;
    // The root sits at tree level 1, carries a null code and is marked as having children so that
    // it can be expanded.
    const long root = tv_1.insertItemLast(0, tree_title, 1, rt::Value(), true);
    if (root <= 0) return;
    expandAll(root);
    tv_1.selectItem(root);
}

// Expands an item and, level after level, every item below it.
void w_selectfl::expandAll(long handle) {
    tv_1.expandItem(handle);
    // The children are listed after expandItem(), since it is the expansion that has them loaded.
    for (long child : tv_1.childrenOf(handle)) {
        const TreeView::Item* it = tv_1.item(child);
        if (it && it->children) expandAll(child);
    }
}

void w_selectfl::tv_1_itempopulate(long handle) {
    rt::ui::HourGlass busy;
    TreeView::Item item;
    if (!tv_1.getItem(handle, item)) return;
    const int level = item.level;
    // Below the fourth code level there is nothing to load.
    if (level < 1 || level > static_cast<int>(level_stores.size())) return;
    // An item's tree level picks the store of its children: the root, level 1, reads
    // level_stores[0], and an item at level 3 reads level_stores[2].
    rt::dw::DataStore* ds = level_stores[static_cast<std::size_t>(level - 1)].get();
    if (!ds) return;
    ds->reset();
    // The first code level is read without an argument; deeper ones are read by the code of the
    // item being expanded.
    const long n = level == 1 ? ds->retrieve() : ds->retrieve(item.data.toString());
    wf_populate_item(handle, level + 1, n);
}

// Returns count, or -1 at the first item that cannot be inserted; items added before it stay. A
// count of zero or less adds nothing.
int w_selectfl::wf_populate_item(long parent, int level, long count) {
    for (long i = 1; i <= count; ++i) {
        TreeView::Item item;
        wf_retrieve_level(level, i, item);
        const long h = tv_1.insertItemLast(parent, item.label, item.pictureIndex, item.data, item.children);
        if (h <= 0) {
            rt::ui::messageBox("Error", "Error inserting item", rt::ui::Icon::Exclamation);
            return -1;
        }
        TreeView::Item made;
        // insertItemLast() takes no selected picture, so the new item is read back and completed.
        if (tv_1.getItem(h, made)) {
            made.selectedPictureIndex = item.selectedPictureIndex;
            tv_1.setItem(h, made);
        }
    }
    return static_cast<int>(count);
}

void w_selectfl::wf_retrieve_level(int level, long row, TreeView::Item& item) {
    // level is the tree level of the new item, one more than its code level: items at level 2 come
    // from level_stores[0].
    const rt::dw::DataStore* ds = level_stores[static_cast<std::size_t>(level - 2)].get();
    item.label = ds->getItemString(row, "xxmc").toString();
    // Trimmed because this code serves both as the argument for the next level and as the window's
    // answer.
    item.data = rt::Value(rt::str::trim(ds->getItemString(row, "xxdm").toString()));
    item.pictureIndex = level;
    item.selectedPictureIndex = 4;
    // An endlevel of 1 makes the item expandable; null or another number makes it a leaf, which
    // expandAll() passes over.
    const rt::Value end = ds->getItemNumber(row, "endlevel");
    item.children = !end.isNull() && end.toInteger() == 1;
}

int w_selectfl::wf_select_row(long row, rt::dw::DataWindow& dw, long anchor) {
    dw.selectRow(0, false);
    if (anchor != 0)
        for (long r = std::min(anchor, row); r <= std::max(anchor, row); ++r) dw.selectRow(r, true);
    return 1;
}

void w_selectfl::tv_1_selectionchanged(long newHandle) {
    TreeView::Item item;
    if (!tv_1.getItem(newHandle, item)) return;
    chosen_code = item.level == 1 ? tree_title : item.data.toString();
}

void w_selectfl::cb_1_clicked() {
    // The title in chosen_code means the root is selected, which is a heading and no code; the
    // window stays open.
    if (chosen_code == tree_title) {
        rt::ui::messageBox("错误", "不能选择分类标志名！", rt::ui::Icon::Information);
        return;
    }
    answered_ = true;
    closeWithReturn(rt::Value(chosen_code));
}

void w_selectfl::cb_2_clicked() {
    answered_ = true;
    // The answer is the four-letter text "null", not a null Value, so a caller has to compare
    // text.
    closeWithReturn(rt::Value("null"));
}

VORN_REGISTER_WINDOW(w_selectfl);

}  // namespace pickers
