// The classification tree picker: one code of a code table of up to four levels, chosen in a
// tree under the classification's title. Opened with a str_multifl; answers the chosen code,
// or "null" when cancelled.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "runtime/dw/datawindow.h"
#include "runtime/structures.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace pickers {

class w_selectfl : public rt::ui::DefinedWindow {
public:
    w_selectfl();
    void open() override;
    int closeQuery() override;
    void close() override;

    // Controls, in creation order.
    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_1;
    rt::ui::TreeView& tv_1;

    rt::str_multifl picker_parm;
    std::string tree_title;
    // Entry k - 1 reads code level k.
    std::array<std::unique_ptr<rt::dw::DataStore>, 4> level_stores;
    // The code of the selected item; the title while the root is selected.
    std::string chosen_code;

    void ue_build_tree();
    int wf_populate_item(long parent, int level, long count);
    void wf_retrieve_level(int level, long row, rt::ui::TreeView::Item& item);
    int wf_select_row(long row, rt::dw::DataWindow& dw, long anchor);

    void tv_1_itempopulate(long handle);
    void tv_1_selectionchanged(long newHandle);
    void cb_1_clicked();
    void cb_2_clicked();

private:
    void expandAll(long handle);
    bool answered_ = false;
};

}  // namespace pickers
