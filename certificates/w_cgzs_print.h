// The certificate window: the unit certificate (up to six completing units) or the person
// certificate (one completing person) of the workspace's current record, in print preview,
// printed, and written into a Word document from the certificate's template.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/formats/docx.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/windef.h"
#include "runtime/ui/window.h"
#include "runtime/value.h"

namespace certificates {

// Templates and documents in the application folder.
inline constexpr const char* kUnitTemplate = "wcdwzs.docx";
inline constexpr const char* kUnitDocument = "wcdwzs1.docx";
inline constexpr const char* kPersonTemplate = "wcrzs.docx";
inline constexpr const char* kPersonDocument = "wcrzs1.docx";

// The bookmarks each certificate fills, in the order it fills them.
const std::vector<std::string>& unitBookmarks();
const std::vector<std::string>& personBookmarks();

class w_cgzs_print : public rt::ui::DefinedWindow, public rt::ui::RecordView {
public:
    w_cgzs_print();
    ~w_cgzs_print() override;
    void open() override;
    // The workspace record the window took when it opened.
    rt::ui::RecordKey shownRecord() const override { return shown_; }

    rt::ui::CommandButton& cb_word;
    rt::ui::CommandButton& cb_print;
    rt::ui::CommandButton& cb_setup;
    rt::ui::StaticText& st_2;
    rt::ui::SingleLineEdit& sle_factor;
    rt::ui::StaticText& st_1;
    rt::ui::ListBox& lb_1;
    rt::ui::Picture& p_1;
    rt::ui::CommandButton& cb_1;
    rt::ui::DropDownListBox& ddlb_wcr;
    rt::ui::DataWindowControl& dw_cgzs_wcr;
    rt::ui::DataWindowControl& dw_cgzs_wcdw;
    rt::ui::CheckBox& cbx_1;
    rt::ui::RadioButton& rb_2;
    rt::ui::RadioButton& rb_1;
    rt::ui::GroupBox& gb_3;
    rt::ui::GroupBox& gb_2;
    rt::ui::GroupBox& gb_1;
    rt::ui::ListBox& lb_wcdw;
    rt::ui::SingleLineEdit& sle_wcdw;
    rt::ui::DataWindowControl& dw_2;
    rt::ui::DataWindowControl& dw_1;

    // Window values, set when the window opens.
    rt::Value is_item_4, is_item_dqdm, is_fzjg, is_city, is_item_9, is_item_120, is_item_3;
    bool ib_word = false;

    void rb_1_clicked();
    void p_1_clicked();
    void cbx_1_clicked();
    void ddlb_wcr_selectionchanged();
    void cb_word_clicked();
    void cb_print_clicked();
    void cb_setup_clicked();
    void sle_factor_modified();
    void dw_2_retrieveend();

private:
    std::vector<rt::Value> firstUnitArguments() const;
    std::vector<rt::Value> chosenUnitArguments() const;
    void takeUnits(bool all);
    void applyZoom();
    bool fill(const std::string& bookmark, const rt::Value& value);

    // The certificate document while cb_word makes it (the Word object of the original).
    std::unique_ptr<rt::formats::Docx> word_;
    // The bookmark the template lacked, where the fill ended ("" while none).
    std::string missing_;
    rt::ui::RecordKey shown_;
};

}  // namespace certificates
