// The query statistics: the achievements the query window holds, or their completing persons,
// counted by the values of a row item (主栏) against up to 20 chosen values of a column item
// (宾栏), or a numeric item summed in their place; the count table is previewed, paged,
// printed and saved.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace query {

// An item entry: caption, 30 blanks, "/", column name, "&", code-table object, cut at the first
// "/" and the first "&". The label is trimmed; the column name is not.
struct ItemEntry {
    std::string label, column, table;
};
ItemEntry splitItemEntry(const std::string& entry);
// The entry of an item as the lists hold it.
std::string itemEntry(const std::string& caption, const std::string& column, const std::string& table);

class w_query_tj : public rt::ui::DefinedWindow {
public:
    w_query_tj();
    void open() override;

    // ---- controls, in creation order
    rt::ui::StaticText& st_3;
    rt::ui::CommandButton& cb_help;
    rt::ui::DataWindowControl& dw_cgwcr;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::CommandButton& cb_cancel_preview;
    rt::ui::StaticText& st_2;
    rt::ui::SingleLineEdit& sle_factor;
    rt::ui::StaticText& st_1;
    rt::ui::CommandButton& cb_end;
    rt::ui::CommandButton& cb_first;
    rt::ui::CommandButton& cb_next;
    rt::ui::CommandButton& cb_prior;
    rt::ui::CommandButton& cb_preview;
    rt::ui::CommandButton& cb_1;
    rt::ui::DataWindowControl& dw_bl;
    rt::ui::DataWindowControl& dw_zl;
    rt::ui::StaticText& st_bl;
    rt::ui::CommandButton& cb_print;
    rt::ui::CommandButton& cb_tj;
    rt::ui::CommandButton& cb_exit;
    rt::ui::StaticText& st_zl;
    rt::ui::DataWindowControl& dw_tj;
    rt::ui::GroupBox& gb_1;
    rt::ui::DropDownListBox& ddlb_bl;
    rt::ui::DropDownListBox& ddlb_zl;

    // ---- record numbering of dw_cgwcr
    std::string is_last_item_4, is_last_item_dqdm;
    long il_record_no = 0;

    // ---- window functions
    // "Select zl,bl1,...,bln from vorn_cxtj" for the n rows of dw.
    std::string wf_build_select(const rt::dw::DataWindow& dw) const;
    // The rows of dw saved in the named type with the columns the table shows, headed by their
    // heading texts: 1 saved, -1 failed, 0 for a type name that is none.
    int wf_saveas_bytype(const std::string& file, const std::string& type, const std::string& headings,
                         const rt::dw::DataWindow& dw);

    // ---- handlers
    void ddlb_zl_selectionchanged();
    void ddlb_bl_selectionchanged();
    void dw_tj_clicked();
    void cb_tj_clicked();
    void cb_preview_clicked();
    void cb_cancel_preview_clicked();
    void sle_factor_modified();
    void page_clicked(rt::ui::CommandButton& button);
    void cb_1_clicked();
    void cb_print_clicked();
    void cb_help_clicked();

    // The progress texts of the last run, for checks: the last one shown.
    const std::string& lastProgress() const { return lastProgress_; }

private:
    // The five buttons a run disables.
    void runButtons(bool enabled);
    // The count table without layout, bound again.
    void emptyTable();
    std::string lastProgress_;
};

}  // namespace query
