// The unit picker: the units as a tree (first-level units under the root, their second-level
// units loaded when a unit is first expanded) and a search list. Opened by class name with a
// rt::str_multifl; closes with the chosen unit's code, "" on Cancel.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "runtime/dw/datawindow.h"
#include "runtime/structures.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"
#include "runtime/ui/window.h"

namespace registration {

class w_selectunit : public rt::ui::DefinedWindow {
public:
    w_selectunit();
    void open() override;
    void close() override;

    rt::ui::CommandButton& cb_4;      // back to the tree
    rt::ui::DataWindowControl& dw_1;  // the search list
    rt::ui::CommandButton& cb_3;      // search
    rt::ui::SingleLineEdit& sle_1;    // the search text
    rt::ui::StaticText& st_1;
    rt::ui::CommandButton& cb_2;  // Cancel
    rt::ui::CommandButton& cb_1;  // OK
    rt::ui::TreeView& tv_1;

    void ue_init_tree();
    // Appends `count` items of tree level `level` under `parent`; count, or -1 after a failed
    // insertion (the items inserted before stay).
    int wf_populate_item(long parent, int level, int count);
    // Fills `item` from row `row` of the DataStore that feeds tree level `level`.
    void wf_retrieve_level(int level, int row, rt::ui::TreeView::Item& item);
    // Highlights the rows from `anchor` to `row` of dw (none when anchor is 0); 1.
    int wf_select_row(long row, rt::dw::DataWindow& dw, long anchor);

    void tv_1_itempopulate(long handle);
    void tv_1_selectionchanged(long handle);
    void cb_3_clicked();
    void cb_1_clicked();

    const std::string& chosenCode() const { return chosen_; }

private:
    void showTree(bool tree);
    rt::str_multifl parm_;
    std::string title_;
    std::string chosen_;
    std::array<std::unique_ptr<rt::dw::DataStore>, 4> levels_;
};

}  // namespace registration
