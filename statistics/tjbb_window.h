// The annual statistics report window: the statistics table of one year, its save, audit,
// print preview, paging, print, save-as and the start of the upload. The current indicator set
// (w_tjbb) and the earlier one (w_tjbb_c) share the controls and nearly all scripts; each names
// what is its own through the Setup.
#pragma once

#include <string>
#include <unordered_map>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"
#include "runtime/value.h"

namespace statistics {

// The unit kind columns of a statistics row, in the order the derived rows handle them.
inline constexpr const char* kValueColumns[] = {"hj", "dlkyjg", "dzyx", "qy", "yljg", "qt"};

class tjbb_window : public rt::ui::DefinedWindow {
public:
    struct Setup {
        const char* className;
        const char* iniFile;        // where the remembered year lives
        const char* indicatorSet;   // zbtx of the audit rules
        long splitRow;              // last row of dw_1 that goes into dw_pr1
        bool auditSwitchesOutputs;  // the current set's audit disables the outputs on failure
        bool uploadNeedsSave;       // the current set's upload opens only after a passing audit
    };
    explicit tjbb_window(const Setup& setup);
    ~tjbb_window() override;

    // Controls, in creation order.
    rt::ui::RadioButton& rb_b2;
    rt::ui::RadioButton& rb_b1;
    rt::ui::RadioButton& rb_1;
    rt::ui::StaticText& st_3;
    rt::ui::DataWindowControl& dw_3;
    rt::ui::CommandButton& cb_save;
    rt::ui::CommandButton& cb_sh;
    rt::ui::DataWindowControl& dw_2;
    rt::ui::CommandButton& cb_help;
    rt::ui::CommandButton& cb_print;
    rt::ui::CommandButton& cb_saveas;
    rt::ui::CommandButton& cb_preview;
    rt::ui::CommandButton& cb_prior;
    rt::ui::CommandButton& cb_next;
    rt::ui::CommandButton& cb_first;
    rt::ui::CommandButton& cb_end;
    rt::ui::SingleLineEdit& sle_factor;
    rt::ui::StaticText& st_2;
    rt::ui::CommandButton& cb_tj;
    rt::ui::CommandButton& cb_sb;
    rt::ui::CommandButton& cb_exit;
    rt::ui::StaticText& st_yy;
    rt::ui::StaticText& st_1;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::DataWindowControl& dw_pr2;
    rt::ui::DataWindowControl& dw_pr1;
    rt::ui::DataWindowControl& dw_fm;
    rt::ui::DataWindowControl& dw_yy;

    // "1" while dw_1 holds computed rows that are not stored.
    std::string is_computed;

    void open() override;

    // The year the year chooser shows: the text being typed, else its item.
    std::string chosenYear() const;
    // The first row of dw_1 whose counting condition equals `condition` exactly; 0 when none.
    long conditionRow(const std::string& condition);
    // The first row of dw_1 whose row code equals `code` exactly; 0 when none.
    long codeRow(const std::string& code) const;
    // Adds `value` to `column` of `row` (a null cell counting 0); `total` adds it to hj first.
    void addInto(long row, const std::string& column, const rt::Decimal& value, bool total);

    // Adds into a row of dw_1 and into its hj, except for the column "kyzzqy" (a part of qy);
    // nothing when the row is below 1.
    void wf_add_amount(long row, const std::string& column, const rt::Decimal& value);

    // wf_saveas_bytype: 1 written, -1 the write failed, 0 an unknown type name.
    int wf_saveas_bytype(const std::string& fileName, const std::string& typeName,
                         const std::string& headings, rt::dw::DataWindow& dw);

    // Handlers.
    void cb_save_clicked();
    void cb_sh_clicked();
    void cb_preview_clicked();
    void sle_factor_modified();
    void cb_print_clicked();
    void cb_saveas_clicked();
    void cb_sb_clicked();
    void cb_help_clicked();
    void page_clicked(rt::ui::CommandButton& button);
    void radio_clicked(rt::ui::DataWindowControl& own, bool pageButtons);
    int dw_yy_itemchanged(const std::string& data);
    void fitTitle(rt::ui::DataWindowControl& dw, int margin);

    // The print refresh: dw_pr1 and dw_pr2 refilled from dw_1, split at the split row.
    void printRefresh();
    void showCoverYear();
    bool previewMode() const;
    // The print DataWindow the radio buttons choose.
    rt::ui::DataWindowControl& chosenPrint();
    // The output buttons as one group.
    void setOutputs(bool enabled);

    const Setup& setup() const { return setup_; }

protected:
    Setup setup_;

private:
    // Forgets the rows of the conditions whenever the rows of dw_1 change.
    struct ConditionWatch : rt::dw::DataWindowListener {
        tjbb_window* w = nullptr;
        void rowsInserted(long, long) override { w->conditionsValid_ = false; }
        void rowsDeleted(long, long) override { w->conditionsValid_ = false; }
        void rowsReset() override { w->conditionsValid_ = false; }
        void itemChanged(long, int column) override {
            if (column == 0 || column == w->tjtjColumn_) w->conditionsValid_ = false;
        }
        void definitionChanged() override { w->conditionsValid_ = false; }
        void layoutChanged() override {}
    };
    ConditionWatch watch_;
    std::unordered_map<std::string, long> conditionRows_;
    long conditionRowCount_ = -1;
    int tjtjColumn_ = 0;
    bool conditionsValid_ = false;
};

// The file of the application folder that a bare name of the scripts stands for.
std::string appFile(const std::string& name);

}  // namespace statistics
