// The registration window: the installation's own registration (agency page) and, for a
// management agency, its subordinate units (units page) with their export to Excel.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace registration {

class w_glrz : public rt::ui::DefinedWindow {
public:
    w_glrz();

    void open() override;

    rt::ui::CommandButton& cb_1;  // help
    rt::ui::Tab& tab_1;
    rt::ui::TabPage& tabpage_1;  // 本单位属性
    rt::ui::TabPage& tabpage_2;  // 下属单位列表

    // tabpage_1
    rt::ui::DataWindowControl& dw_1;  // d_userid, one row
    rt::ui::CommandButton& cb_exit1;
    rt::ui::CommandButton& cb_save1;

    // tabpage_2
    rt::ui::CommandButton& cb_excel;
    rt::ui::DataWindowControl& dw_3;  // the stored units as the Excel file carries them
    rt::ui::CommandButton& cb_exit2;
    rt::ui::CommandButton& cb_save2;
    rt::ui::CommandButton& cb_add;
    rt::ui::CommandButton& cb_del;
    rt::ui::SingleLineEdit& sle_5;  // unit_email
    rt::ui::StaticText& st_5;
    rt::ui::SingleLineEdit& sle_4;  // unit_tel
    rt::ui::StaticText& st_4;
    rt::ui::SingleLineEdit& sle_2;  // unit_zip
    rt::ui::StaticText& st_3;
    rt::ui::SingleLineEdit& sle_3;  // unit_checker
    rt::ui::StaticText& st_2;
    rt::ui::SingleLineEdit& sle_1;  // unit_addr
    rt::ui::StaticText& st_1;
    rt::ui::DataWindowControl& dw_2;  // d_userlist
    rt::ui::GroupBox& ln_1;
    rt::ui::GroupBox& gb_1;

    // "Y" when the last save of either page passed its checks and was written, "N" when a
    // check refused or corrected the input or the write failed; "" before the first save.
    std::string saveResult;
    // "Y" once a unit has been deleted from the list since the last save began.
    std::string deleted = "N";

    void wf_clear_unit_fields(rt::ui::SingleLineEdit& a, rt::ui::SingleLineEdit& b, rt::ui::SingleLineEdit& c,
                              rt::ui::SingleLineEdit& d, rt::ui::SingleLineEdit& e);
    void wf_show_unit_fields(rt::ui::SingleLineEdit& a, rt::ui::SingleLineEdit& b, rt::ui::SingleLineEdit& c,
                             rt::ui::SingleLineEdit& d, rt::ui::SingleLineEdit& e);

    void tab_1_selectionchanged(int newIndex);
    void cb_save1_clicked();
    void cb_exit1_clicked();
    void cb_1_clicked();

    void cb_add_clicked();
    void cb_del_clicked();
    void cb_save2_clicked();
    void cb_exit2_clicked();
    void cb_excel_clicked();

private:
    void constructUnitsPage();
    // A typed unit code longer than a record's region code is refused (itemchanged answer 2).
    int unitCodeTyped(rt::ui::DataWindowControl& dw, long row, const std::string& column,
                      const std::string& data);
    void showUnitsPage(bool shown);
    // Writes a contact field into its column of the list's current row.
    void unitFieldModified(rt::ui::SingleLineEdit& sle, const char* column);
    void showCurrentUnit();
    // The units page was selected / left.
    void unitsPageSelected();
    void agencyPageSelected();
    // The subordinate unit of this row keeps its stored row: it is stored and its stored code
    // has data in the database.
    std::optional<bool> storedWithData(long row) const;
    // Writes the list's changes and commits them in one unit of work; on failure rolls back,
    // sets saveResult to "N", says so and answers false.
    bool writeInOneUnit(rt::ui::DataWindowControl& dw);
    // A read the save rests on failed: said, nothing stored.
    void unread(const std::string& refused);
    // The exit of a page: with `changed` asks `question`; a yes saves by `save` and closes only
    // when the save succeeded; otherwise closes.
    void closeAfterSave(bool changed, const std::string& question, rt::ui::CommandButton& save);
    bool reselecting_ = false;  // the page change itself selects a page back
};

}  // namespace registration
