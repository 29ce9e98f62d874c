// The entry form of the overview section (成果概况) of one achievement record: its fields, the
// classification pickers, the keywords, the single-choice code groups, the abstract and
// bulletin pages, and the save that checks, packs and writes the section.
#pragma once

#include <string>

#include "common/structures.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace records {

class w_single_input_cgkg : public rt::ui::DefinedWindow {
public:
    w_single_input_cgkg();
    void open() override;
    int closeQuery() override;

    // Controls, in creation order.
    rt::ui::Tab& tab_1;
    rt::ui::TabPage& tabpage_13_1;
    rt::ui::DataWindowControl& dw_13_1;
    rt::ui::TabPage& tabpage_13;
    rt::ui::DataWindowControl& dw_13;
    rt::ui::CommandButton& cb_help;
    rt::ui::SingleLineEdit& sle_retval;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::CommandButton& cb_print;
    rt::ui::StaticText& st_2;
    rt::ui::SingleLineEdit& sle_2;
    rt::ui::CommandButton& cb_save;
    rt::ui::CommandButton& cb_close;
    rt::ui::GroupBox& gb_1;

    // 1 after any edit, 0 when opened and after a save that wrote and committed the section.
    int ii_unsaved = 0;
    common::str_parm parm;

    void wf_single_choice_gxjsdm(long row);
    void wf_single_choice_hydm(long row);
    void wf_single_choice_shjjmb(long row);

    void cb_save_clicked();
    void cb_close_clicked();
    void cb_help_clicked();
    void cb_print_clicked();

private:
    int dw_1_itemchanged(long row, const std::string& column, const std::string& data);
    void dw_1_itemfocuschanged(long row, const std::string& column);
    void dw_1_retrieverow(long row);
    void tab_1_selectionchanged(int newIndex);
    void page_editchanged(rt::ui::DataWindowControl& page);
    // The save's checks and packing; false after a refusal (its message shown).
    bool checkDatesAndPeriod(long row);
    bool checkAbstractAndIndustry(long row);
    bool checkKindLists(long row);
    void refuse(const char* title, const char* text, const char* column);
    void write();
    bool closing_ = false;  // cb_close decided to close
};

}  // namespace records
