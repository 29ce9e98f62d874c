// The paged printed form of the workspace's current record, shown one page at a time in print
// preview: paging, zoom, the blank form, printer setup and printing all pages or a range, one
// print job per page. w_vorn_print (the registration form) and w_vorn_printzs (the appraisal
// certificate) are its two forms.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/windef.h"

namespace printing {

class paged_form : public rt::ui::DefinedWindow, public rt::ui::RecordView {
public:
    void open() override;
    // The workspace record the window took when it opened.
    rt::ui::RecordKey shownRecord() const override { return shown_; }

    rt::ui::CheckBox& cbx_blank;
    rt::ui::CommandButton& cb_preview;
    rt::ui::CommandButton& cb_prior1;
    rt::ui::CommandButton& cb_next;
    rt::ui::CommandButton& cb_first;
    rt::ui::CommandButton& cb_end;
    rt::ui::StaticText& st_1;
    rt::ui::SingleLineEdit& sle_factor;
    rt::ui::StaticText& st_3;
    rt::ui::CommandButton& cb_cancel_preview;
    rt::ui::SingleLineEdit& sle_range2;
    rt::ui::StaticText& st_2;
    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_cancel;
    rt::ui::SingleLineEdit& sle_range1;
    rt::ui::RadioButton& rb_range;
    rt::ui::RadioButton& rb_all;
    rt::ui::CommandButton& cb_print;
    rt::ui::GroupBox& gb_1;
    rt::ui::DataWindowControl& dw_1;

    // Window state, fixed at open but for the page shown.
    int ii_curpage = 1;
    int ii_pages = 0;
    std::string is_cglb;
    std::string is_pagesuffix;
    std::string is_item_4;
    std::string is_item_dqdm;

    // Loads page p into dw_1, blank or filled as cbx_blank says, with the zoom typed.
    void loadPage(int p);
    void cb_first_clicked();
    void cb_prior1_clicked();
    void cb_next_clicked();
    void cb_end_clicked();
    void cb_print_clicked();

protected:
    struct Form {
        int kind1Pages, otherPages;
        bool nextTriggered;  // cb_next loads at once (disabled meanwhile) instead of posting
    };
    paged_form(const std::string& className, Form form);

    // The page object of page p.
    virtual std::string pageObject(int p) const = 0;
    // What a blank page carries besides its empty row.
    virtual void fillBlank(int p) { (void)p; }
    // The codes and ticks of a row just retrieved.
    virtual void rowRetrieved(long row) = 0;
    // A rank code a, b or c of the row becomes 1a, 1b or 1c; other values stay.
    static void seniorRank(rt::dw::DataWindow& dw, long row, const char* column);
    // The page object's name, as dw_1 holds it.
    std::string shownObject() const;

private:
    Form form_;
    rt::ui::RecordKey shown_;
};

}  // namespace printing
