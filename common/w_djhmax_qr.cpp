#include "common/w_djhmax_qr.h"

#include "common/dialog_close.h"
#include "common/structures.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace common {

w_djhmax_qr::w_djhmax_qr()
    : Window("w_djhmax_qr", rt::ui::WindowType::Response),
      cb_2(add<rt::ui::CommandButton>("cb_2")),
      cb_1(add<rt::ui::CommandButton>("cb_1")),
      sle_y(add<rt::ui::SingleLineEdit>("sle_y")),
      st_2(add<rt::ui::StaticText>("st_2")),
      st_1(add<rt::ui::StaticText>("st_1")),
      gb_1(add<rt::ui::GroupBox>("gb_1")) {
    setTitle("确认起始编号");
    setGeometry(0, 0, 360, 200);
    gb_1.setText("地方登记号");
    gb_1.setGeometry(16, 10, 328, 120);
    st_2.setText("成果");
    st_2.setGeometry(36, 36, 280, 24);
    st_1.setText("起始编号：");
    st_1.setGeometry(36, 80, 100, 24);
    sle_y.setGeometry(140, 78, 160, 26);
    sle_y.setTabOrder(10);
    cb_1.setText("确定");
    cb_1.setGeometry(70, 146, 90, 30);
    cb_1.setTabOrder(20);
    cb_1.isDefault = true;
    cb_2.setText("取消");
    cb_2.setGeometry(200, 146, 90, 30);
    cb_2.setTabOrder(30);
    cb_2.isCancel = true;

    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
}

void w_djhmax_qr::open() {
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
