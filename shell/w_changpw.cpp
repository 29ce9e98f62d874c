#include "shell/w_changpw.h"

#include "maintenance/password.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace shell {

using rt::ui::CommandButton;
using rt::ui::GroupBox;
using rt::ui::SingleLineEdit;
using rt::ui::StaticText;

namespace {

const char* kTitle = "提示信息";

std::string trimBlanks(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

void label(StaticText& st, const char* text, int x, int y, int w) {
    st.setText(text);
    st.alignment = StaticText::Align::Right;
    st.setGeometry(x, y, w, 24);
}

void passwordField(SingleLineEdit& e, int x, int y, int tab) {
    e.setPassword(true);
    e.setGeometry(x, y, 180, 26);
    e.setTabOrder(tab);
}

}  // namespace

ChangePasswordDialog::ChangePasswordDialog(const char* className, const char* opener, const char* openerField)
    : Window(className, rt::ui::WindowType::Response), opener_(opener), openerField_(openerField) {
    setTitle("修改口令");
    setGeometry(0, 0, 400, 260);
}

void ChangePasswordDialog::change(SingleLineEdit& oldPw, SingleLineEdit& newPw, SingleLineEdit& confirm) {
    rt::db::Transaction& sqlca = rt::app().sqlca;
    const std::string typedOld = trimBlanks(oldPw.text());

    // The stored hash; a failing read admits no change at all.
    std::string hash;
    const int rc = maintenance::readStoredHash(sqlca, hash);
    const bool noneStored = rc != rt::db::kError && trimBlanks(hash).empty();

    if (typedOld.empty() && !noneStored) {
        rt::ui::messageBox(kTitle, "您必须输入原口令！");
        return;
    }
    // With no password stored yet only the empty old password opens the change.
    const bool oldMatches = noneStored ? typedOld.empty() : maintenance::verifyPassword(hash, typedOld);
    if (!oldMatches) {
        rt::ui::messageBox(kTitle, "对不起！原口令错，您不能更改口令！");
        return;
    }
    const std::string typedNew = trimBlanks(newPw.text());
    const std::string typedConfirm = trimBlanks(confirm.text());
    if (typedNew.empty() && typedConfirm.empty()) {
        rt::ui::messageBox(kTitle, "新口令不能为空！");
        return;
    }
    if (typedNew != typedConfirm) {
        rt::ui::messageBox(kTitle, "两次输入的新口令不一致！");
        return;
    }
    if (maintenance::storePassword(sqlca, newPw.text()) != rt::db::kOk) return;

    rt::ui::messageBox(kTitle, "您已经成功地更改了口令");
    if (rt::ui::Window* w = rt::ui::find(opener_))
        if (auto* field = dynamic_cast<SingleLineEdit*>(w->findControl(openerField_)))
            field->setText(newPw.text());
    closeWindow();
}

w_changpw::w_changpw()
    : ChangePasswordDialog("w_changpw", "w_ini", "sle_1"),
      sle_1(add<SingleLineEdit>("sle_1")),
      st_pw(add<StaticText>("st_pw")),
      cb_2(add<CommandButton>("cb_2")),
      cb_1(add<CommandButton>("cb_1")),
      sle_3(add<SingleLineEdit>("sle_3")),
      st_3(add<StaticText>("st_3")),
      sle_2(add<SingleLineEdit>("sle_2")),
      st_2(add<StaticText>("st_2")),
      st_1(add<StaticText>("st_1")),
      gb_1(add<GroupBox>("gb_1")) {
    gb_1.setGeometry(16, 12, 368, 176);
    st_1.setText("请输入原口令，并两次输入新口令");
    st_1.setGeometry(32, 28, 330, 24);
    label(st_pw, "原口令：", 32, 66, 110);
    passwordField(sle_1, 150, 64, 10);
    label(st_2, "新口令：", 32, 104, 110);
    passwordField(sle_2, 150, 102, 20);
    label(st_3, "确认新口令：", 32, 142, 110);
    passwordField(sle_3, 150, 140, 30);
    cb_1.setText("修改");
    cb_1.setGeometry(90, 206, 90, 32);
    cb_1.setTabOrder(40);
    cb_1.isDefault = true;
    cb_2.setText("关闭");
    cb_2.setGeometry(220, 206, 90, 32);
    cb_2.setTabOrder(50);
    cb_2.isCancel = true;
    cb_1.clicked = [this] { change(sle_1, sle_2, sle_3); };
    cb_2.clicked = [this] { closeWindow(); };
}

void w_changpw::open() { sle_1.setText(stringParm().isNull() ? std::string() : stringParm().toString()); }

w_changpw_login::w_changpw_login()
    : ChangePasswordDialog("w_changpw_login", "w_login", "sle_userpwd"),
      sle_4(add<SingleLineEdit>("sle_4")),
      st_4(add<StaticText>("st_4")),
      sle_1(add<SingleLineEdit>("sle_1")),
      st_pw(add<StaticText>("st_pw")),
      cb_2(add<CommandButton>("cb_2")),
      cb_1(add<CommandButton>("cb_1")),
      sle_3(add<SingleLineEdit>("sle_3")),
      st_3(add<StaticText>("st_3")),
      sle_2(add<SingleLineEdit>("sle_2")),
      st_2(add<StaticText>("st_2")),
      gb_1(add<GroupBox>("gb_1")) {
    gb_1.setGeometry(16, 12, 368, 176);
    st_pw.setText("请输入原口令，并两次输入新口令");
    st_pw.setGeometry(32, 28, 330, 24);
    sle_1.hide();
    label(st_4, "原口令：", 32, 66, 110);
    passwordField(sle_4, 150, 64, 10);
    label(st_2, "新口令：", 32, 104, 110);
    passwordField(sle_2, 150, 102, 20);
    label(st_3, "确认新口令：", 32, 142, 110);
    passwordField(sle_3, 150, 140, 30);
    cb_1.setText("修改");
    cb_1.setGeometry(90, 206, 90, 32);
    cb_1.setTabOrder(40);
    cb_1.isDefault = true;
    cb_2.setText("关闭");
    cb_2.setGeometry(220, 206, 90, 32);
    cb_2.setTabOrder(50);
    cb_2.isCancel = true;
    cb_1.clicked = [this] { change(sle_4, sle_2, sle_3); };
    cb_2.clicked = [this] { closeWindow(); };
}

void w_changpw_login::open() {
    sle_4.setText(stringParm().isNull() ? std::string() : stringParm().toString());
}

VORN_REGISTER_WINDOW(w_changpw);
VORN_REGISTER_WINDOW(w_changpw_login);

}  // namespace shell
