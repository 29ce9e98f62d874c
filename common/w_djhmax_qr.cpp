/*
 * Asks for a start number, with the proposed one already in the field. The parameter object
 * supplies that number and the kind whose caption is shown. OK returns the typed number and cancel
 * returns -1; both set answered_ first, which closeQuery passes on so that other ways of closing
 * count as cancel.
 */
#include "common/w_djhmax_qr.h"

#include "common/dialog_close.h"
#include "common/structures.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace common {

w_djhmax_qr::w_djhmax_qr()
    : DefinedWindow("w_djhmax_qr"),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      sle_y(bind<rt::ui::SingleLineEdit>("sle_y")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
}

void w_djhmax_qr::open() {
    // The pointer form of any_cast gives null for a parameter of another type; the dialog then
    // works with a default str_cglbmax.
    const auto* parm = std::any_cast<str_cglbmax>(&powerObjectParm());
    const str_cglbmax p = parm ? *parm : str_cglbmax{};
    proposed_number = p.number;
    if (eq(p.kind, rt::Value("1")))
        st_2.setText("应用技术类成果");
    else if (eq(p.kind, rt::Value("2")))
        st_2.setText("软科学类成果");
    else if (eq(p.kind, rt::Value("3")))
        st_2.setText("基础理论类成果");
    sle_y.setText(std::to_string(proposed_number));
    sle_y.setFocus();
}

int w_djhmax_qr::closeQuery() {
    return closeAsCancel(*this, answered_, [this] { cb_2_clicked(); });
}

void w_djhmax_qr::cb_1_clicked() {
    const std::string text = sle_y.text();
    if (text.empty() || !rt::str::isNumber(text)) {
        rt::ui::messageBox("系统提示信息", "请输入数字", rt::ui::Icon::Information);
        // The window stays open, unanswered, so that the entry can be corrected.
        return;
    }
    answered_ = true;
    closeWithReturn(static_cast<double>(rt::str::integer(text)));
}

void w_djhmax_qr::cb_2_clicked() {
    answered_ = true;
    closeWithReturn(-1.0);
}

VORN_REGISTER_WINDOW(w_djhmax_qr);

}  // namespace common
