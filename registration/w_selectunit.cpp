/*
 * Offers units as a tree or as a search list and closes with the code of the chosen one. open()
 * takes the title and two data views from the parameter, creates a DataStore for each and then
 * builds the root. Expanding an item runs tv_1_itempopulate, which retrieves its children and
 * appends them through wf_populate_item. Tree selection and list clicks both write chosen_, which
 * OK returns.
 */
#include "registration/w_selectunit.h"

#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Icon;

namespace registration {

w_selectunit::w_selectunit()
    : DefinedWindow("w_selectunit"),
      cb_4(bind<rt::ui::CommandButton>("cb_4")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      tv_1(bind<rt::ui::TreeView>("tv_1")) {
    tv_1.itempopulate = [this](long h) { tv_1_itempopulate(h); };
    tv_1.selectionchanged = [this](long, long h) { tv_1_selectionchanged(h); };
    dw_1.clicked = [this](long row, const std::string&) {
        // A click outside the rows keeps the earlier choice.
        if (row >= 1) chosen_ = dw_1.getItemString(row, "unitcode").toString();
        return 0;
    };
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_4.clicked = [this] { showTree(true); };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { closeWithReturn(rt::Value("")); };
}

void w_selectunit::open() {
    if (const auto* p = std::any_cast<rt::str_multifl>(&powerObjectParm())) parm_ = *p;
    setTitle(title() + parm_.title + ":");
    title_ = parm_.title;
    auto& sqlca = rt::app().sqlca;
    dw_1.setDataObject("d_cdxx_unit_search");
    const std::string* views[] = {&parm_.dataobject1, &parm_.dataobject2};
    for (int k = 0; k < 2; ++k) {
        // Both stores must exist before ue_init_tree(), because expanding the root asks for its
        // children. Only the first two slots of levels_ are filled.
        levels_[k] = std::make_unique<rt::dw::DataStore>();
        levels_[k]->setDataObject(*views[k]);
        levels_[k]->setTransObject(sqlca);
    }
    ue_init_tree();
    showTree(true);
}

void w_selectunit::close() {
    // tv_1_itempopulate tests for an empty slot, so it does nothing once the stores are gone.
    for (auto& l : levels_) l.reset();
}

void w_selectunit::showTree(bool tree) {
    tv_1.setVisible(tree);
    dw_1.setVisible(!tree);
}

void w_selectunit::ue_init_tree() {
    rt::ui::HourGlass hourglass;
    // The root carries no code, only the title, and is marked as having children so that it can be
    // expanded.
    long root = tv_1.insertItemLast(0, title_, 1, rt::Value(), true);
    tv_1.expandItem(root);
    tv_1.selectItem(root);
}

void w_selectunit::tv_1_itempopulate(long handle) {
    rt::ui::HourGlass hourglass;
    const auto* item = tv_1.item(handle);
    if (!item) return;
    const int level = item->level;
    // Only the first two levels have a data view; a deeper item gets no children.
    if (level > 2 || !levels_[level - 1]) return;
    rt::dw::DataStore& store = *levels_[level - 1];
    // The root retrieves without an argument; a unit passes its own code to get the units below
    // it. The new items lie one level deeper than the item expanded.
    long rows = level == 1 ? store.retrieve() : store.retrieve(item->data.toString());
    if (rows > 0) wf_populate_item(handle, level + 1, static_cast<int>(rows));
}

int w_selectunit::wf_populate_item(long parent, int level, int count) {
    rt::ui::TreeView::Item item;
    for (int row = 1; row <= count; ++row) {
        wf_retrieve_level(level, row, item);
        long h = tv_1.insertItemLast(parent, item.label, item.pictureIndex, item.data, item.children);
        if (h < 1) {
            rt::ui::messageBox("Error", "Error inserting item", Icon::Exclamation);
            return -1;
        }
        // insertItemLast takes no selected picture, so the item is read back, given one and stored
        // again.
        rt::ui::TreeView::Item made;
        tv_1.getItem(h, made);
        made.selectedPictureIndex = item.selectedPictureIndex;
        tv_1.setItem(h, made);
    }
    return count;
}

void w_selectunit::wf_retrieve_level(int level, int row, rt::ui::TreeView::Item& item) {
    // The store's index is the new item's level less 2: expanding the root (level 1) reads
    // levels_[0] and makes level 2 items, and expanding one of those reads levels_[1] and makes
    // level 3.
    const rt::dw::DataStore* store = level >= 2 && level <= 3 ? levels_[level - 2].get() : nullptr;
    int endMarker = 0;
    if (store) {
        item.label = store->getItemString(row, "item_9").toString();
        const rt::Value end = store->getItemNumber(row, "endlevel");
        if (!end.isNull()) endMarker = static_cast<int>(end.toInteger());
        item.data = rt::Value(rt::str::trim(store->getItemString(row, "unitcode").toString()));
    }
    item.pictureIndex = level;
    item.selectedPictureIndex = 4;
    // Only an endlevel of 1 makes the item expandable; null counts as 0.
    item.children = endMarker == 1;
}

void w_selectunit::tv_1_selectionchanged(long handle) {
    const auto* item = tv_1.item(handle);
    // Selecting the root leaves the earlier choice in place.
    if (item && item->level > 1) chosen_ = item->data.toString();
}

void w_selectunit::cb_3_clicked() {
    const std::string text = rt::str::trim(sle_1.text());
    if (text.empty()) return;
    showTree(false);
    // open() gives this list its data object only, so the connection is set here before the
    // retrieval. The text " ab " is sent as "%ab%"; blank text leaves the present view showing.
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve("%" + text + "%");
}

void w_selectunit::cb_1_clicked() {
    if (chosen_ == title_) {
        rt::ui::messageBox("错误", "不能选择单位名！");
        return;
    }
    // With nothing chosen yet this returns "", the same answer as Cancel.
    closeWithReturn(rt::Value(chosen_));
}

int w_selectunit::wf_select_row(long row, rt::dw::DataWindow& dw, long anchor) {
    dw.selectRow(0, false);
    if (anchor == 0) return 1;
    // The step points from anchor towards row, so the loop reaches it in either direction: anchor
    // 5 and row 3 highlight 5, 4, 3. When both are equal, one row is highlighted before the break.
    const long step = anchor < row ? 1 : -1;
    for (long r = anchor;; r += step) {
        dw.selectRow(r, true);
        if (r == row) break;
    }
    return 1;
}

VORN_REGISTER_WINDOW(w_selectunit);

}  // namespace registration
