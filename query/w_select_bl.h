// The column-item chooser of the query statistics: the rows of the column item's code table,
// selected with the mouse (Control and Shift as in a list) and copied, at most 20, into dw_bl
// of the statistics window.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace query {

class w_select_bl : public rt::ui::DefinedWindow {
public:
    w_select_bl();
    void open() override;

    rt::ui::CommandButton& cb_all;
    rt::ui::CommandButton& cb_none;
    rt::ui::DataWindowControl& dw_2;
    rt::ui::StaticText& st_2;
    rt::ui::StaticText& st_1;
    rt::ui::StaticText& st_6;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::CommandButton& cb_ok;

    long il_anchor_row = 0;
    bool ib_reselect_pending = false;

    int wf_select_row(long row, rt::dw::DataWindow& dw, long anchor);
    void dw_1_clicked(long row);
    void ue_dw1_release();
    void cb_ok_clicked();

private:
    void sortChosen();
};

}  // namespace query
