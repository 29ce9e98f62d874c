#include "common/w_lr_cglb.h"

#include "common/dialog_close.h"
#include "common/sjcl_workspace.h"
#include "runtime/ui/registry.h"

namespace common {

w_lr_cglb::w_lr_cglb()
    : Window("w_lr_cglb", rt::ui::WindowType::Response),
      ddlb_1(add<rt::ui::DropDownListBox>("ddlb_1")),
      cb_exit(add<rt::ui::CommandButton>("cb_exit")),
      st_dispcurlb(add<rt::ui::StaticText>("st_dispcurlb")),
      st_curyy(add<rt::ui::StaticText>("st_curyy")),
      st_yy(add<rt::ui::StaticText>("st_yy")),
      cb_1(add<rt::ui::CommandButton>("cb_1")) {
    setTitle("更改成果类别");
    setGeometry(0, 0, 330, 170);
    st_curyy.setText("当前类别：");
    st_curyy.setGeometry(30, 24, 100, 24);
    st_dispcurlb.setGeometry(140, 24, 140, 24);
    st_yy.setText("新的类别：");
    st_yy.setGeometry(30, 62, 100, 24);
    for (const char* kind : kKindNames) ddlb_1.addItem(kind);
    ddlb_1.setGeometry(140, 60, 140, 26);
    ddlb_1.setTabOrder(10);
    cb_1.setText("确定");
    cb_1.setGeometry(60, 110, 90, 30);
    cb_1.setTabOrder(20);
    cb_1.isDefault = true;
    cb_exit.setText("取消");
    cb_exit.setGeometry(180, 110, 90, 30);
    cb_exit.setTabOrder(30);
    cb_exit.isCancel = true;

    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_exit.clicked = [this] { cb_exit_clicked(); };
}

void w_lr_cglb::open() {
    const std::string kind = workspaceKind();
    st_dispcurlb.setText(kind);
    selectText(ddlb_1, kind);
    ddlb_1.setFocus();
}

int w_lr_cglb::closeQuery() {
    return closeAsCancel(*this, answered_, [this] { cb_exit_clicked(); });
}

void w_lr_cglb::cb_1_clicked() {
    const int number = kindNumber(ddlb_1.text());
    const std::string code = number ? std::to_string(number) : std::string();
    answered_ = true;
    closeWithReturn(rt::Value(code));
}

void w_lr_cglb::cb_exit_clicked() {
    answered_ = true;
    closeWithReturn(rt::Value(workspaceKind()));
}

VORN_REGISTER_WINDOW(w_lr_cglb);

}  // namespace common
