/*
 * Supplies paged_form with what is particular to this form: the object name of each page, the
 * default of a blank first page and the tick marks derived from coded columns as a row arrives.
 * The Word export hangs on the two handlers set in the constructor: the button starts it, and the
 * end of each dw_2 retrieval fills the document.
 */
#include "printing/w_vorn_print.h"

#include "runtime/formats/docx.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace printing {

using rt::Value;

w_vorn_print::w_vorn_print()
    : paged_form("w_vorn_print", {8, 7, true}),
      st_4(bind<rt::ui::StaticText>("st_4")),
      cb_word(bind<rt::ui::CommandButton>("cb_word")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")) {
    cb_word.clicked = [this] { cb_word_clicked(); };
    dw_2.retrieveEnd = [this](long) { dw_2_retrieveend(); };
}

// Defined here, where docx.h is included: the header only forward-declares Docx, and destroying
// iole_word needs the complete type.
w_vorn_print::~w_vorn_print() = default;

std::string w_vorn_print::pageObject(int p) const {
    // Page 1 is shared by the record kinds and takes no suffix; page 4 with the suffix "_jcll"
    // becomes "d_djbnew_pr4_jcll".
    return p == 1 ? std::string("d_djbnew_pr1") : "d_djbnew_pr" + std::to_string(p) + is_pagesuffix;
}

void w_vorn_print::fillBlank(int p) {
    if (p == 1) dw_1.setItem(1, "item_cglb", Value(is_cglb));
}

void w_vorn_print::rowRetrieved(long row) {
    const std::string page = shownObject();
    auto tick = [&](const char* column) { dw_1.setItem(row, column, Value("√")); };
    if (page == "d_djbnew_pr3") {
        const Value kinds = dw_1.getItemString(row, "patent_type");
        if (!kinds.isNull() && !kinds.toString().empty()) {
            const std::string k = kinds.toString();
            // Codes are looked for with their semicolon, so "1;3;" ticks zlxs1 and zlxs3.
            if (k.find("1;") != std::string::npos) tick("zlxs1");
            if (k.find("2;") != std::string::npos) tick("zlxs2");
            if (k.find("3;") != std::string::npos) tick("zlxs3");
        }
        const Value forms = dw_1.getItemString(row, "item_51");
        if (!forms.isNull() && !forms.toString().empty()) {
            const std::string f = forms.toString();
            // Here single digits are looked for without a separator: "35" ticks both zxcqxs3 and
            // zxcqxs5.
            if (f.find('3') != std::string::npos) tick("zxcqxs3");
            if (f.find('5') != std::string::npos) tick("zxcqxs5");
            if (f.find('6') != std::string::npos) tick("zxcqxs6");
            if (f.find('9') != std::string::npos) tick("zxcqxs9");
        }
    } else if (page == "d_djbnew_pr4" || page == "d_djbnew_pr4_jcll") {
        const Value attribute = dw_1.getItemString(row, "item_62");
        const std::string a = attribute.isNull() ? std::string() : rt::str::trim(attribute.toString());
        if (a == "1") tick("jsdwsx_1");
        if (a == "2") tick("jsdwsx_2");
        if (a == "4") tick("jsdwsx_4");
        if (a == "9") tick("jsdwsx_qt");
    } else if (page == "d_djbnew_pr7" || page == "d_djbnew_pr6_jcll") {
        // The rank columns sit one page earlier in the "_jcll" set, hence the differing page
        // numbers.
        seniorRank(dw_1, row, "item_183");
    } else if (page == "d_djbnew_pr8" || page == "d_djbnew_pr7_jcll") {
        seniorRank(dw_1, row, "item_198");
    }
}

VORN_REGISTER_WINDOW(w_vorn_print);

}  // namespace printing
