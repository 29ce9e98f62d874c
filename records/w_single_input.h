// The entry form of the detail sections of one achievement record: project approval and
// evaluation (with the awards), intellectual property and transformation, and the first
// completing unit. The data object handed over decides the section.
#pragma once

#include <optional>
#include <string>

#include "common/structures.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"
#include "runtime/value.h"

namespace records {

class w_single_input : public rt::ui::DefinedWindow {
public:
    w_single_input();
    void open() override;
    int closeQuery() override;

    // Controls, in creation order.
    rt::ui::StaticText& st_del;
    rt::ui::StaticText& st_add;
    rt::ui::CommandButton& cb_zlqk;
    rt::ui::CommandButton& cb_help;
    rt::ui::SingleLineEdit& sle_retval;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::CommandButton& cb_print;
    rt::ui::StaticText& st_2;
    rt::ui::SingleLineEdit& sle_2;
    rt::ui::CommandButton& cb_save;
    rt::ui::CommandButton& cb_close;
    rt::ui::GroupBox& gb_1;
    rt::ui::DataWindowControl& dw_2;

    common::str_parm parm;
    bool ib_section_changed = false;  // the section row holds unsaved changes
    bool ib_awards_changed = false;   // awards were added or deleted since the last save
    rt::Value is_item_51_old;         // item_51 as retrieved
    std::string is_ktly;              // project source whose local-plan class is to be chosen

    void cb_save_clicked();
    void cb_close_clicked();
    void cb_zlqk_clicked();
    void cb_help_clicked();
    void cb_print_clicked();
    void st_add_clicked();
    void st_del_clicked();

private:
    void dw_1_retrieverow(long row);
    int dw_1_itemchanged(long row, const std::string& column, const std::string& text);
    void dw_1_itemfocuschanged(long row, const std::string& column);
    void prefillUnit();
    void showPatentObjects(bool ticked);
    void showFormThreeObjects(bool ticked);
    // Field rules; each answers the item-changed result it asks for (0 none of its own).
    int projectRules(long row, const std::string& column, const std::string& text);
    int ipRules(long row, const std::string& column, const std::string& text);
    void unitAttributeRule(long row, const std::string& column, const std::string& text);
    void unitBoxRules(long row, const std::string& column, const std::string& text);
    void chooseLocalPlan(long row, bool clearWithoutClasses);
    int fundingTotals(long row, const std::string& column, const std::string& text);
    // Save stages; false after a refusal (its message shown).
    bool projectSave(long row);
    std::optional<std::string> joinedEvaluationDate(long row);
    void evaluationDateFromParts(long row);
    bool patentsAndIncomes(long row, bool& deletePatents);
    bool reasonsAndRoutes(long row);
    bool unitSave(long row);
    bool awardsValid();
    void write(bool deletePatents);
    void refuse(const char* title, const char* text, const char* column);
    bool projectSection() const;
    bool closing_ = false;
};

}  // namespace records
