// The grid form of the multi-row sections of one achievement record: completing persons,
// appraisal committee, completing units and patents. The data object handed over decides the
// section; its first column is the rows' sequence.
#pragma once

#include <string>

#include "common/structures.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace records {

class w_multi_input : public rt::ui::DefinedWindow {
public:
    w_multi_input();
    void open() override;
    int closeQuery() override;

    // Controls, in creation order.
    rt::ui::CommandButton& cb_help;
    rt::ui::SingleLineEdit& sle_mc;
    rt::ui::StaticText& st_2;
    rt::ui::CommandButton& cb_save;
    rt::ui::CommandButton& cb_del;
    rt::ui::CommandButton& cb_add;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::CommandButton& cb_exit;
    rt::ui::GroupBox& gb_1;

    common::str_parm parm;
    int ii_modified = 0;     // the grid holds changes not yet saved
    long il_item_51_2 = 0;   // the patent counts of the last patents save
    long il_item_51_3 = 0;

    void cb_add_clicked();
    void cb_del_clicked();
    void cb_save_clicked();
    void cb_exit_clicked();
    void cb_help_clicked();
    // Role codes of the committee into item_191a ("9" for a role without one), then the rows in
    // role order.
    void wf_renumber_rows();

private:
    bool is(const char* dataobject) const;
    int dw_1_itemchanged(long row, const std::string& column, const std::string& text);
    void changed();
    void storeFlagsAtOpen();
    // The patent summary of the record into the open detail form; false when a statement failed.
    struct PatentSummary {
        std::string status, kinds;
        long applied = 0, granted = 0;
    };
    bool patentSummary(PatentSummary& s, std::string& reason);
    void showPatentSummary(const PatentSummary& s);
    bool closing_ = false;
};

}  // namespace records
