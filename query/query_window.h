// The achievement query window: the records of a range of data years in one result list,
// narrowed by an expression built from column, operator and value, marked and worked on in
// batches. w_query and its earlier states are configurations of this one class.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/windef.h"

namespace query {

// One item of the record-kind switch ddlb_zblb.
struct KindView {
    std::string kind;          // is_zblb: " " all kinds, "1", "2", "3"
    std::string resultObject;  // dw_1 and dw_8
    std::string itemsObject;   // dw_2, the builder's columns
    std::string allObject;     // dw_3, the columns that can be saved
};

// What differs between the query window and its earlier states.
struct QueryConfig {
    std::string iniName = "vorn11.ini";  // the file of section "sjdr", in the application folder
    std::vector<KindView> views;         // by item of ddlb_zblb
    bool agencyOnlyButtons = true;       // the eight agency buttons only at registered level "1"
    bool kindFromRow = true;             // a double-click takes the row's record kind
    bool refuseMixedKinds = true;        // the renumbering refuses rows of several kinds
    bool registrationDateSwitch = true;  // the renumbering dates undated records
    bool numberRows = false;             // the retrieval numbers the rows in jlh itself
    bool marksOnFilter = true;           // applying the expression marks the rows in view
    // The windows opened by a double-click on a row and by cb_gbtxt.
    std::string detailWindow = "w_query_detail";
    std::string bulletinWindow = "w_gen_gbtxtnew";
    // One data year, listed at once on opening and on each change of year or kind.
    bool oneYear = false;
    // The field chooser of the old window: one tree picker, the other columns by name.
    bool oldFieldChooser = false;
};

class QueryWindow : public rt::ui::DefinedWindow, public rt::ui::QueryView {
public:
    QueryWindow(const std::string& className, QueryConfig config);
    void open() override;

    // ---- controls (work controls need not be visible); the pointers are the controls an
    // earlier state of the window may lack (nullptr then)
    rt::ui::DataWindowControl* dw_hjqkk;
    rt::ui::DataWindowControl* dw_hjqk;
    rt::ui::CommandButton* cb_del;
    rt::ui::CommandButton* cb_5;
    rt::ui::DataWindowControl* dw_unitexpert;
    rt::ui::DataWindowControl* dw_unit;
    rt::ui::SingleLineEdit* sle_retval;
    rt::ui::CommandButton* cb_3;
    rt::ui::RadioButton* rb_add;
    rt::ui::RadioButton* rb_remove;
    rt::ui::CommandButton* cb_4;
    rt::ui::DataWindowControl* dw_zlqkk;
    rt::ui::DataWindowControl* dw_zlqk;
    rt::ui::CommandButton* cb_2;
    rt::ui::DataWindowControl* dw_8;
    rt::ui::DataWindowControl* dw_jdmdk;
    rt::ui::DataWindowControl* dw_jdmd;
    rt::ui::DataWindowControl* dw_wcdwk;
    rt::ui::DataWindowControl* dw_wcdw;
    rt::ui::DataWindowControl* dw_wcrk;
    rt::ui::DataWindowControl* dw_wcr;
    rt::ui::CommandButton* cb_find;
    rt::ui::DataWindowControl* dw_yy1;
    rt::ui::StaticText* st_4;
    rt::ui::DataWindowControl& dw_3;
    rt::ui::DataWindowControl& dw_yy;
    rt::ui::CommandButton& cb_1;
    rt::ui::CommandButton& cb_bott;
    rt::ui::CommandButton& cb_next;
    rt::ui::CommandButton& cb_prior;
    rt::ui::CommandButton& cb_top;
    rt::ui::DropDownListBox& ddlb_colname_all;
    rt::ui::DataWindowControl& dw_2;
    rt::ui::CommandButton& cb_selefd;
    rt::ui::StaticText& st_3;
    rt::ui::CommandButton& cb_sort;
    rt::ui::CommandButton& cb_saveas;
    rt::ui::CommandButton& cb_gbtxt;
    rt::ui::CommandButton& cb_help;
    rt::ui::CommandButton& cb_pr;
    rt::ui::CommandButton& cb_tj;
    rt::ui::CommandButton& cb_ykh;
    rt::ui::CommandButton& cb_zkh;
    rt::ui::CommandButton& cb_clsbds;
    rt::ui::CommandButton& cb_reset;
    rt::ui::CommandButton& cb_query;
    rt::ui::CommandButton& cb_addbds;
    rt::ui::DropDownListBox& ddlb_data;
    rt::ui::DropDownListBox& ddlb_op;
    rt::ui::DropDownListBox& ddlb_colname;
    rt::ui::CommandButton& cb_not;
    rt::ui::CommandButton& cb_or;
    rt::ui::CommandButton& cb_and;
    rt::ui::MultiLineEdit& mle_1;
    rt::ui::StaticText& st_2;
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::CommandButton& cb_exit;
    rt::ui::StaticText& st_1;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::StaticText& st_yy;
    rt::ui::GroupBox* gb_2;
    rt::ui::GroupBox& gb_1;
    rt::ui::DropDownListBox& ddlb_zblb;

    // ---- instance state
    std::string is_zblb = " ";
    long il_currow = 0;
    long il_rowcount = 0;

    // ---- events and routines
    void user_open();
    void user_locrec();
    std::string wf_build_column_list(rt::ui::DataWindowControl& source, rt::ui::DropDownListBox& target);
    void ddlb_zblb_selectionchanged(int index);
    void cb_find_clicked();
    void year_itemchanged(const std::string& entered = {});
    void ddlb_colname_selectionchanged();
    void cb_addbds_clicked();
    void insert_fragment(const std::string& literal);
    void cb_query_clicked();
    void cb_reset_clicked();
    void cb_clsbds_clicked();
    void mark_rows(const char* flag);
    void cb_del_clicked();
    void cb_3_clicked();
    void cb_4_clicked();
    void cb_pr_clicked();
    void cb_sort_clicked();
    void cb_top_clicked();
    void cb_prior_clicked();
    void cb_next_clicked();
    void cb_bott_clicked();
    void dw_1_clicked(long row);
    void dw_1_doubleclicked(long row);
    void cb_help_clicked();

    // ---- QueryView
    rt::dw::DataWindow& resultList() override { return dw_1; }
    std::string expression() const override { return mle_1.text(); }
    std::string startYear() const override;
    std::string endYear() const override;
    std::vector<std::string> columnItems() const override { return ddlb_colname.items(); }
    std::vector<std::string> allColumnItems() const override { return ddlb_colname_all.items(); }
    rt::dw::DataWindow* workList(const std::string& name) override;

    const QueryConfig& config() const { return config_; }
    // The filter last applied to the result list (what the print shows).
    const std::string& appliedExpression() const { return applied_; }

private:
    template <class T>
    T* maybe(const std::string& name) const {
        return dynamic_cast<T*>(findControl(name));
    }
    void retrieve_start();
    int retrieve_row(long row);
    void retrieve_finished();
    void set_counter(long row);
    void highlight(long row);
    bool marked(long row) const;
    long first_marked() const;
    void set_views(const KindView& v);
    long checked(long retrieved);
    void list_year(const std::string& year);
    void fill_field_chooser();

    QueryConfig config_;
    std::string applied_;
    bool retrieving_ = false;
};

}  // namespace query
