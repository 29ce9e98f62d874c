/*
 * Holds what the detail windows have in common: bound controls, the record passed in, the
 * retrieval, the certificate and printing. A derived window fills sections, calls takeParm() when
 * it opens and supplies ue_dwretrieve(). From then on is_cglb decides which data object a button
 * stands for, and is_dataobject carries that choice to the retrieval. The free functions at the
 * end turn stored code lists into ticked boxes.
 */
#include "query/w_query_detail_view.h"

#include "common/enter_as_tab.h"
#include "common/f_help.h"
#include "records/dates.h"
#include "records/section_print.h"
#include "runtime/app.h"

namespace query {

using rt::Value;

DetailView::DetailView(const std::string& className)
    : DefinedWindow(className),
      rb_9(bind<rt::ui::RadioButton>("rb_9")),
      tab_2(bind<rt::ui::Tab>("tab_2")),
      dw_13_2(bind<rt::ui::DataWindowControl>("dw_13_2")),
      dw_13_3(bind<rt::ui::DataWindowControl>("dw_13_3")),
      dw_133(bind<rt::ui::DataWindowControl>("dw_133")),
      dw_303(bind<rt::ui::DataWindowControl>("dw_303")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      rb_jdzs(bind<rt::ui::RadioButton>("rb_jdzs")),
      cb_help(bind<rt::ui::CommandButton>("cb_help")),
      rb_2(bind<rt::ui::RadioButton>("rb_2")),
      rb_1(bind<rt::ui::RadioButton>("rb_1")),
      rb_3(bind<rt::ui::RadioButton>("rb_3")),
      rb_6(bind<rt::ui::RadioButton>("rb_6")),
      rb_7(bind<rt::ui::RadioButton>("rb_7")),
      rb_5(bind<rt::ui::RadioButton>("rb_5")),
      cb_print(bind<rt::ui::CommandButton>("cb_print")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      cb_close(bind<rt::ui::CommandButton>("cb_close")),
      rb_4(bind<rt::ui::RadioButton>("rb_4")),
      gb_2(bind<rt::ui::GroupBox>("gb_2")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      tab_1(bind<rt::ui::Tab>("tab_1")),
      dw_13_1(bind<rt::ui::DataWindowControl>("dw_13_1")),
      dw_13(bind<rt::ui::DataWindowControl>("dw_13")),
      rb_8(bind<rt::ui::RadioButton>("rb_8")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    // A posted "ue_dwretrieve" arrives here and goes through the virtual call to the derived
    // window's retrieval.
    on("ue_dwretrieve", [this] { ue_dwretrieve(); });
    cb_print.clicked = [this] { cb_print_clicked(); };
    cb_help.clicked = [this] { cb_help_clicked(); };
    cb_close.clicked = [this] { cb_close_clicked(); };
    // The classification display columns never hold the focus.
    dw_1.itemfocuschanged = [this](long, const std::string&) {
        if (dw_1.getColumnName() == "ztflh1") dw_1.setColumn("item_12");
        if (dw_1.getColumnName() == "ztflh2") dw_1.setColumn("item_12_1");
    };
    // Enter in the certificate moves on as Tab does.
    common::enterAsTab(*this, dw_2);
    // A page's text reaches the shared row at once; it is never saved.
    for (rt::ui::DataWindowControl* page : {&dw_13_1, &dw_13})
        page->editchanged = [page](long, const std::string&, const std::string&) { page->acceptText(); };
}

bool DetailView::takeParm() {
    // The pointer form of any_cast gives null for a parameter of another type, and istr_parm then
    // keeps its present values.
    if (const auto* p = std::any_cast<common::str_parm>(&powerObjectParm())) istr_parm = *p;
    is_cglb = istr_parm.section_title;
    sle_2.setText(istr_parm.achievement_name);
    // Only "1" gives true; "2" and "3" share the other branch.
    return is_cglb == "1";
}

// Buttons are compared by address. One that is not in sections leaves the current data object in
// place.
std::string DetailView::sectionOf(const rt::ui::RadioButton& b) const {
    for (const DetailSection& s : sections)
        if (s.button == &b) return is_cglb == "1" ? s.kind1 : s.others;
    return is_dataobject;
}

long DetailView::retrieveSection(rt::dw::DataWindow& dw) {
    dw.setTransObject(rt::app().sqlca);
    std::vector<Value> args{Value(istr_parm.registration_number), Value(istr_parm.record_region_code),
                            Value(" ")};
    // The list is cut to the number of arguments the data object declares: one with two gets the
    // registration number and region code, without the blank. The data object must therefore be
    // set beforehand.
    args.resize(std::min(args.size(), dw.definition().arguments.size()));
    return dw.retrieveWith(args);
}

void DetailView::showCertificate() {
    dw_1.hide();
    tab_1.hide();
    dw_2.show();
    tab_2.show();
    // is_dataobject must already name the certificate, which holds once sectionOf() has run for
    // rb_jdzs.
    dw_2.setDataObject(is_dataobject);
    retrieveSection(dw_2);
    // The four pages show the rows of dw_2 and need no retrieval of their own.
    for (rt::ui::DataWindowControl* page : {&dw_13_2, &dw_13_3, &dw_133, &dw_303}) dw_2.shareData(*page);
    // The appraisal date also in its parts, as the certificate's form shows it.
    if (dw_2.rowCount() > 0 && dw_2.columnNumber("jd_yy") > 0)
        records::setDateParts(dw_2, 1, dw_2.getItemString(1, "item_302"), {"jd_yy", "jd_mm", "jd_dd"});
    dw_2.setFocus();
}

void DetailView::printShown() {
    if (rb_jdzs.checked())
        records::printSection(title(), sle_2.text(), {&dw_2, &dw_13_2, &dw_13_3, &dw_133, &dw_303});
    else
        records::printSection(title(), sle_2.text(), {&dw_1});
}

void DetailView::cb_print_clicked() { printShown(); }

void DetailView::cb_help_clicked() { common::open_help(className()); }

// ---- decoding

bool holds(const Value& list, const std::string& code) {
    // A null list holds nothing. The search is for a plain substring, so "1" is also found in
    // "10;" unless the caller adds the separator.
    return !list.isNull() && list.toString().find(code) != std::string::npos;
}

// Only "1" is ever written; a box whose code is absent keeps its value. With "01;12;" stored,
// "12;" ticks its box and "02;" does not.
void tickCodes(rt::dw::DataWindow& dw, long row, const char* list,
               const std::vector<std::pair<std::string, std::string>>& boxes) {
    const Value stored = dw.getItemString(row, list);
    for (const auto& [code, box] : boxes)
        if (holds(stored, code)) dw.setItem(row, box, Value("1"));
}

// The zero pads the code but not the column name: 7 with prefix "hydm" gives "07;" and hydm7, 12
// gives "12;" and hydm12.
std::vector<std::pair<std::string, std::string>> numberedBoxes(const char* prefix, std::vector<int> numbers) {
    std::vector<std::pair<std::string, std::string>> boxes;
    for (int n : numbers)
        boxes.emplace_back((n < 10 ? "0" : "") + std::to_string(n) + ";", prefix + std::to_string(n));
    return boxes;
}

}  // namespace query
