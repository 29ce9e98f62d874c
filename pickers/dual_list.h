// The dual-list chooser: a candidate list (dw_1) and a chosen list (dw_selected) of one row
// layout, rows highlighted by click and Shift-click and dragged with the mouse to the end of the
// other list; a hidden copy of the candidates (dw_1_bf) serves the reset. The window that
// carries it names its own buttons and what the chosen list is for.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace pickers {

class dual_list_window : public rt::ui::DefinedWindow {
public:
    struct Icons {
        std::string one = "row.ico", several = "rows.ico";
    };
    dual_list_window(const std::string& className, Icons icons, bool deleteDiscards);

    rt::ui::DataWindowControl& dw_1;         // candidates
    rt::ui::DataWindowControl& dw_selected;  // chosen, in the order they arrived
    rt::ui::DataWindowControl& dw_1_bf;      // the candidates as the window opened

    // Chooser state; 0 / false when the window opens.
    long dw_1_anchor = 0, dw_selected_anchor = 0;
    bool dw_1_button_down = false, dw_selected_button_down = false;
    bool click_pending = false;
    long pending_row = 0;

    void wf_move_rows(rt::ui::DataWindowControl& source, rt::ui::DataWindowControl& target);
    int wf_select_range(rt::ui::DataWindowControl& list, long row);
    void wf_discard_rows();
    // Saves dw in the type named ("Excel!", "text!", "DBASE3!" ...); the save's result, 0 for an
    // unknown type name.
    int wf_saveas_bytype(const std::string& fileName, const std::string& typeName,
                         const std::string& headings, rt::dw::DataWindow& dw);

    // The click handling of a list; row -1: the deferred click completing at the release.
    void listClicked(rt::ui::DataWindowControl& list, long row);
    void mouseMove() override;

protected:
    // The candidates replace by the copy; the chosen list emptied.
    void resetLists();
    // The copy of the candidates taken once the window has filled dw_1.
    void keepCandidates();
    // The chosen rows' items "col_name dir", joined by ", ".
    std::string sortText();

private:
    long& anchor(rt::ui::DataWindowControl& list);
    bool& buttonDown(rt::ui::DataWindowControl& list);
    void wire(rt::ui::DataWindowControl& list);
    Icons icons_;
    bool deleteDiscards_;
};

// The positions of the highlighted rows of dw in ascending order.
std::vector<long> f_return_selected(const rt::dw::DataWindow& dw);

}  // namespace pickers
