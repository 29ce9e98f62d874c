// What the two read-only record detail views have in common: the record they show, the section
// buttons, the section control with its pages, print, help and close. Nothing here writes to the
// database.
#pragma once

#include <string>
#include <vector>

#include "common/structures.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace query {

// One section button: the data object it names (kind "1" and other kinds).
struct DetailSection {
    rt::ui::RadioButton* button;
    std::string kind1;
    std::string others;
};

class DetailView : public rt::ui::DefinedWindow {
public:
    explicit DetailView(const std::string& className);

    rt::ui::RadioButton& rb_9;
    rt::ui::Tab& tab_2;
    rt::ui::DataWindowControl& dw_13_2;
    rt::ui::DataWindowControl& dw_13_3;
    rt::ui::DataWindowControl& dw_133;
    rt::ui::DataWindowControl& dw_303;
    rt::ui::DataWindowControl& dw_2;
    rt::ui::RadioButton& rb_jdzs;
    rt::ui::CommandButton& cb_help;
    rt::ui::RadioButton& rb_2;
    rt::ui::RadioButton& rb_1;
    rt::ui::RadioButton& rb_3;
    rt::ui::RadioButton& rb_6;
    rt::ui::RadioButton& rb_7;
    rt::ui::RadioButton& rb_5;
    rt::ui::CommandButton& cb_print;
    rt::ui::StaticText& st_2;
    rt::ui::SingleLineEdit& sle_2;
    rt::ui::CommandButton& cb_close;
    rt::ui::RadioButton& rb_4;
    rt::ui::GroupBox& gb_2;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::Tab& tab_1;
    rt::ui::DataWindowControl& dw_13_1;
    rt::ui::DataWindowControl& dw_13;
    rt::ui::RadioButton& rb_8;
    rt::ui::GroupBox& gb_1;

    common::str_parm istr_parm;
    std::string is_cglb;
    std::string is_dataobject;

    // The section buttons and what each names; set by the view.
    std::vector<DetailSection> sections;

    void cb_print_clicked();
    void cb_help_clicked();
    void cb_close_clicked() { closeWindow(); }
    virtual void ue_dwretrieve() = 0;

protected:
    // Takes the record parameter, fills is_cglb and sle_2; true for record kind "1".
    bool takeParm();
    // The section of the button, by the record kind.
    std::string sectionOf(const rt::ui::RadioButton& b) const;
    // Retrieves the section into dw: the key, and a single blank where the object asks a third.
    long retrieveSection(rt::dw::DataWindow& dw);
    // The appraisal certificate in dw_2, its four pages sharing its row.
    void showCertificate();
    // The print job of the section shown, under the window's title and the achievement name.
    virtual void printShown();
};

// ---- decoding shared by the views

// A code list holds code text `code` anywhere (a null list holds none).
bool holds(const rt::Value& list, const std::string& code);
// Writes "1" into the box of every code the stored list holds, in the order given.
void tickCodes(rt::dw::DataWindow& dw, long row, const char* list,
               const std::vector<std::pair<std::string, std::string>>& boxes);
// The boxes prefix1..prefixN for the codes "01;".."NN;".
std::vector<std::pair<std::string, std::string>> numberedBoxes(const char* prefix, std::vector<int> numbers);

}  // namespace query
