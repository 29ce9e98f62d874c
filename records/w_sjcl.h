// The achievement record workspace: the records of one data year and kind, listed, added,
// saved, deleted, moved to another year or kind, and opened section by section.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/sjcl_workspace.h"
#include "runtime/db/connection.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/ui.h"
#include "runtime/ui/windef.h"

namespace records {

inline constexpr const char* kCounterPrefix = " 当前记录: ";
// The current row number the record counter text shows (0 when it shows none).
long counterRowOf(const std::string& counterText);

class w_sjcl : public rt::ui::DefinedWindow, public common::sjcl_workspace {
public:
    w_sjcl();

    // Controls, in creation order.
    rt::ui::CommandButton& cb_upcglb;
    rt::ui::CommandButton& cb_3;
    rt::ui::CommandButton& cb_sort1;
    rt::ui::RadioButton& rb_9;
    rt::ui::CommandButton& cb_1;
    rt::ui::CommandButton& cb_cgzs;
    rt::ui::CommandButton& cb_printzs;
    rt::ui::RadioButton& rb_jdzs;
    rt::ui::CommandButton& cb_upyear;
    rt::ui::StaticText& st_prompt;
    rt::ui::CommandButton& cb_sort;
    rt::ui::CommandButton& cb_jsxh;
    rt::ui::CommandButton& cb_bott;
    rt::ui::CommandButton& cb_next;
    rt::ui::CommandButton& cb_prior;
    rt::ui::CommandButton& cb_top;
    rt::ui::CommandButton& cb_print;
    rt::ui::SingleLineEdit& sle_clickrow;
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::RadioButton& rb_5;
    rt::ui::CommandButton& cb_save;
    rt::ui::CommandButton& cb_exit;
    rt::ui::StaticText& st_1;
    rt::ui::CommandButton& cb_help;
    rt::ui::CommandButton& cb_del;
    rt::ui::CommandButton& cb_locate;
    rt::ui::CommandButton& cb_add;
    rt::ui::RadioButton& rb_7;
    rt::ui::RadioButton& rb_6;
    rt::ui::RadioButton& rb_3;
    rt::ui::DropDownListBox& ddlb_zblb;
    rt::ui::RadioButton& rb_1;
    rt::ui::RadioButton& rb_2;
    rt::ui::GroupBox& gb_2;
    rt::ui::DataWindowControl& dw_sjcl;
    rt::ui::StaticText& st_yy;
    rt::ui::SingleLineEdit& sle_year;
    rt::ui::DataWindowControl& dw_yy;
    rt::ui::RadioButton& rb_4;
    rt::ui::RadioButton& rb_8;
    rt::ui::GroupBox& gb_3;
    rt::ui::GroupBox& gb_1;
    rt::ui::RadioButton& rb_10;

    // Instance state (pending_sections, pending_row, row_count, counter_row and kind_code are
    // the shared workspace state).
    int edit_state = 0;  // 0 unchanged, 1 changed, 2 new and never saved
    std::string data_year;
    std::string section_dataobject;
    std::string kind_text;
    std::string region_code;
    long subordinate_unit_count = 0;
    // Reads the agency's code and name and the number of subordinate units; false when a read
    // failed (the reason in SQLErrText).
    bool readOwnUnit(rt::Value& code, rt::Value& name);
    bool own_unit_read = false;
    long current_row = 0;
    std::string loaded_name, loaded_item_4, loaded_item_dqdm;
    std::string next_serial;
    std::string end_paging = "0";
    rt::dw::DataWindow* year_list = nullptr;
    std::string owning_unit_name;
    std::array<rt::Value, 13> owning_unit_value{};
    bool owning_unit_changed = false;

    void open() override;
    int closeQuery() override;

    // Scripts.
    void user_locrec();
    void ue_rowfocuschanged();
    void ue_elsecontent();
    void ue_endpage_end();
    void cb_add_clicked();
    void cb_save_clicked();
    void cb_del_clicked();
    void cb_upyear_clicked();
    void cb_upcglb_clicked();
    void cb_sort_clicked();
    void cb_sort1_clicked();
    void cb_exit_clicked();
    void cb_top_clicked();
    void cb_prior_clicked();
    void cb_next_clicked();
    void cb_bott_clicked();
    void ddlb_zblb_selectionchanged(int index);
    void sle_year_modified();
    void sle_year_getfocus();
    int dw_yy_itemchanged(const std::string& data);
    int dw_sjcl_itemchanged(long row, const std::string& column, const std::string& data);
    void dw_sjcl_editchanged();
    void dw_sjcl_clicked(long row);
    void dw_sjcl_itemfocuschanged(long row, const std::string& column);

private:
    // Retrieves the list of the shown year and kind and takes the row under the counter.
    void reloadList();
    // The list after the record of `row` (`number`) left it for another year or kind: the row
    // taken out as reading the list again would leave it when nothing else changed the database
    // since the list was read (`changesBefore`: the count before the move), else read again.
    void reloadListWithout(long row, const std::string& number, std::uint64_t changesBefore);
    // The rest of a reload once the rows are in.
    void listRead();
    rt::db::Params listArguments() const;
    std::uint64_t list_changes = 0;  // rt::db::changesSoFar() when the list was read
    // Before the list is read again over an unsaved record: asks whether to save it. True when
    // the list may be read (saved, or the edit given up), false on cancel or a failed save.
    bool unsavedSettled(rt::ui::Buttons buttons);
    // Shows and hides the section buttons for kind 1..3 and moves a hidden choice to rb_1.
    void showSectionsOf(int kind);
    // Loads current_row and the loaded values from a row (0: none).
    void loadRow(long row);
    void setEnabled(std::initializer_list<rt::ui::CommandButton*> buttons, bool on);
    void paintSections(rt::ui::Color c);
    void refuseLeaving(const std::string& what);
    // Shows the first completing unit's name that a section form stored for the row.
    void showStoredUnitName(long row);
    // Adds a year to the year list when it is missing.
    void offerYear(const std::string& year);
    void clearPrompt() { st_prompt.setText("  "); }
    bool exiting_ = false;
    std::string lastFocusColumn_;
};

}  // namespace records
