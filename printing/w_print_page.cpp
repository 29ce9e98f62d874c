/*
 * Gathers the print settings in the dialog's own attribute record while the user works the
 * controls, so no final sweep over the controls is needed before closing. open() copies the
 * caller's record and then lays the dialog's starting values over it. The print button checks the
 * typed page range first and keeps the dialog open when it is refused. Printing and cancelling
 * both set answered_ and hand the same record back, and closeQuery passes that flag on together
 * with the cancel action.
 */
#include "printing/w_print_page.h"

#include "common/dialog_close.h"
#include "runtime/app.h"
#include "runtime/print/document.h"
#include "runtime/print/printer.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace printing {

w_print_page::w_print_page()
    : DefinedWindow("w_print_page"),
      em_copies(bind<rt::ui::EditMask>("em_copies")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      sle_filename(bind<rt::ui::SingleLineEdit>("sle_filename")),
      cbx_collate(bind<rt::ui::CheckBox>("cbx_collate")),
      cbx_filename(bind<rt::ui::CheckBox>("cbx_filename")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_cancel(bind<rt::ui::CommandButton>("cb_cancel")),
      st_printer(bind<rt::ui::StaticText>("st_printer")),
      st_4(bind<rt::ui::StaticText>("st_4")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      sle_range(bind<rt::ui::SingleLineEdit>("sle_range")),
      rb_range(bind<rt::ui::RadioButton>("rb_range")),
      rb_cur(bind<rt::ui::RadioButton>("rb_cur")),
      rb_all(bind<rt::ui::RadioButton>("rb_all")),
      cb_print(bind<rt::ui::CommandButton>("cb_print")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    em_copies.modified = [this] { attribute.copies = em_copies.text(); };
    dw_1.itemchanged = [this](long, const std::string&, const std::string& data) {
        attribute.rangeinclude = data;
        return 0;
    };
    sle_filename.modified = [this] { attribute.filename = sle_filename.text(); };
    cbx_collate.clicked = [this] { attribute.collate = cbx_collate.checked() ? "YES" : "NO"; };
    cbx_filename.clicked = [this] { cbx_filename_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
    cb_cancel.clicked = [this] { cb_cancel_clicked(); };
    sle_range.modified = [this] { attribute.range = sle_range.text(); };
    // Entering the range field is what marks the range choice; the rb_range click handler below
    // only moves the focus here and relies on this.
    sle_range.getfocus = [this] {
        rb_range.setChecked(true);
        rb_all.setChecked(false);
        rb_cur.setChecked(false);
    };
    rb_range.clicked = [this] { sle_range.setFocus(); };
    // Two blanks stand for the whole document: cb_print_clicked trims the range and skips its
    // checks when nothing remains.
    rb_all.clicked = [this] { attribute.range = "  "; };
    cb_print.clicked = [this] { cb_print_clicked(); };
}

void w_print_page::open() {
    // The pointer form of any_cast gives null when the parameter holds another type, so attribute
    // then keeps its defaults. The assignments below must follow the copy, as they replace the
    // caller's collate, copies and rangeinclude; its range, filename and pages survive.
    if (const auto* p = std::any_cast<rt::s_print_attribute>(&powerObjectParm())) attribute = *p;
    attribute.collate = "no";
    attribute.copies = "1";
    attribute.rangeinclude = "0";
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve();
    dw_1.insertRow(0);
    dw_1.setItem(1, 1, rt::Value("0"));
    st_printer.setText(dw_1.describe("DataWindow.Printer"));
    em_copies.setText("1");
}

int w_print_page::closeQuery() {
    return common::closeAsCancel(*this, answered_, [this] { cb_cancel_clicked(); });
}

void w_print_page::cbx_filename_clicked() {
    if (cbx_filename.checked()) {
        sle_filename.setText("report1.prn    ");
        attribute.filename = sle_filename.text();
        sle_filename.setVisible(true);
        sle_filename.setFocus();
    } else {
        // The name left behind is two blanks, not an empty string, so a reader of
        // attribute.filename has to trim before testing it.
        sle_filename.setText("  ");
        attribute.filename = sle_filename.text();
        sle_filename.setVisible(false);
    }
}

void w_print_page::cb_2_clicked() {
    rt::print::printSetup();
    // The setup dialog may have changed the printer, so its name is read again.
    st_printer.setText(dw_1.describe("DataWindow.Printer"));
}

void w_print_page::cb_cancel_clicked() {
    attribute.copies = "0";
    // Set before the close, because closeQuery hands this flag on and must find the dialog already
    // answered.
    answered_ = true;
    closeWithReturnObject(attribute);
}

void w_print_page::cb_print_clicked() {
    // A range that cannot be read, or holds no page of the caller's document, is typed again.
    const std::string typed = rt::str::trim(attribute.range);
    if (!typed.empty()) {
        const int include = static_cast<int>(rt::print::wholeNumber(attribute.rangeinclude).value_or(0));
        // Without a known page total the range is parsed against 999999, and the test for an empty
        // selection below is skipped.
        const int total = attribute.pages > 0 ? attribute.pages : 999999;
        const auto pages = rt::print::parsePageRange(typed, total);
        const std::string count =
            attribute.pages > 0 ? "：本报表共" + std::to_string(attribute.pages) + "页。" : std::string("。");
        std::string refusal;
        if (!pages) {
            refusal = "页码范围“" + typed + "”不能识别" + count + "\n请输入页码或页码范围，如“1-3,5”。";
        } else if (attribute.pages > 0 && rt::print::rangePages(typed, include, total).empty()) {
            // Code 1 is reported as even pages and 2 as odd. In a 5-page document, "3" with code 1
            // selects nothing and is refused with the even-page wording.
            const char* which = include == 1 ? "偶数页" : include == 2 ? "奇数页" : "页";
            refusal = "页码范围“" + typed + "”中没有要打印的" + which + count + "\n请重新输入页码范围。";
        }
        if (!refusal.empty()) {
            rt::ui::messageBox("系统提示", refusal, rt::ui::Icon::Information);
            sle_range.setFocus();
            return;
        }
    }
    answered_ = true;
    closeWithReturnObject(attribute);
}

VORN_REGISTER_WINDOW(w_print_page);

}  // namespace printing
