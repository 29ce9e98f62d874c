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

void ChangePasswordDialog::open() {
    oldPw_->setText(stringParm().isNull() ? std::string() : stringParm().toString());
}

void ChangePasswordDialog::arrange(const Form& f) {
    oldPw_ = &f.oldPw;
    newPw_ = &f.newPw;
    confirm_ = &f.confirm;
    f.frame.setGeometry(16, 12, 368, 176);
    f.heading.setText("请输入原口令，并两次输入新口令");
    f.heading.setGeometry(32, 28, 330, 24);
    label(f.oldLabel, "原口令：", 32, 66, 110);
    passwordField(f.oldPw, 150, 64, 10);
    label(f.newLabel, "新口令：", 32, 104, 110);
    passwordField(f.newPw, 150, 102, 20);
    label(f.confirmLabel, "确认新口令：", 32, 142, 110);
    passwordField(f.confirm, 150, 140, 30);
    f.change.setText("修改");
    f.change.setGeometry(90, 206, 90, 32);
    f.change.setTabOrder(40);
    f.change.isDefault = true;
    f.close.setText("关闭");
    f.close.setGeometry(220, 206, 90, 32);
    f.close.setTabOrder(50);
    f.close.isCancel = true;
    f.change.clicked = [this] { change(); };
    f.close.clicked = [this] { closeWindow(); };
}

void ChangePasswordDialog::change() {
    SingleLineEdit& oldPw = *oldPw_;
    SingleLineEdit& newPw = *newPw_;
    SingleLineEdit& confirm = *confirm_;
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
    arrange({.heading = st_1,
             .oldLabel = st_pw,
             .oldPw = sle_1,
             .newLabel = st_2,
             .newPw = sle_2,
             .confirmLabel = st_3,
             .confirm = sle_3,
             .change = cb_1,
             .close = cb_2,
             .frame = gb_1});
}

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
    arrange({.heading = st_pw,
             .oldLabel = st_4,
             .oldPw = sle_4,
             .newLabel = st_2,
             .newPw = sle_2,
             .confirmLabel = st_3,
             .confirm = sle_3,
             .change = cb_1,
             .close = cb_2,
             .frame = gb_1});
    sle_1.hide();
}

VORN_REGISTER_WINDOW(w_changpw);
VORN_REGISTER_WINDOW(w_changpw_login);

}  // namespace shell
