/*
 * Runs the password change for two dialogs that share one base class. Each derived constructor
 * binds its own controls and passes them by role to arrange, which keeps pointers to the fields
 * and hooks up the buttons; open then fills the old-password field from the window's parameter. A
 * change checks the old password, then that the new one is neither blank nor different from its
 * confirmation, then stores it and copies it into the opener's field. A failed check shows a
 * message and leaves the dialog open with nothing stored.
 */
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

// Strips spaces only, not tabs or line ends; a text of nothing but spaces gives "". For "  ab "
// the first non-space is at 2 and the last at 3, so two characters are kept.
std::string trimBlanks(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

ChangePasswordDialog::ChangePasswordDialog(const char* className, const char* opener, const char* openerField)
    : DefinedWindow(className), opener_(opener), openerField_(openerField) {}

void ChangePasswordDialog::open() {
    oldPw_->setText(stringParm().isNull() ? std::string() : stringParm().toString());
}

// Must run in the derived constructor: until then the three field pointers are null, and both open
// and change dereference them unchecked.
void ChangePasswordDialog::arrange(const Form& f) {
    oldPw_ = &f.oldPw;
    newPw_ = &f.newPw;
    confirm_ = &f.confirm;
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
    // A read error must not pass for "no password stored": it leaves noneStored false, so an empty
    // old password is refused just below.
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
    // Catches only the case where both are blank; a single blank field is refused as a mismatch by
    // the next check.
    if (typedNew.empty() && typedConfirm.empty()) {
        rt::ui::messageBox(kTitle, "新口令不能为空！");
        return;
    }
    if (typedNew != typedConfirm) {
        rt::ui::messageBox(kTitle, "两次输入的新口令不一致！");
        return;
    }
    // Nothing has been written before this call, so each earlier return leaves the stored password
    // as it was.
    if (maintenance::storePassword(sqlca, newPw.text()) != rt::db::kOk) {
        rt::ui::messageBox(kTitle, "口令更改失败，原口令不变！\n" + sqlca.SQLErrText, rt::ui::Icon::StopSign);
        return;
    }

    rt::ui::messageBox(kTitle, "您已经成功地更改了口令");
    // The opener may be gone or have no edit field of that name; the copy is then skipped and the
    // stored change stands.
    if (rt::ui::Window* w = rt::ui::find(opener_))
        if (auto* field = dynamic_cast<SingleLineEdit*>(w->findControl(openerField_)))
            field->setText(newPw.text());
    closeWindow();
}

w_changpw::w_changpw()
    : ChangePasswordDialog("w_changpw", "w_ini", "sle_1"),
      sle_1(bind<SingleLineEdit>("sle_1")),
      st_pw(bind<StaticText>("st_pw")),
      cb_2(bind<CommandButton>("cb_2")),
      cb_1(bind<CommandButton>("cb_1")),
      sle_3(bind<SingleLineEdit>("sle_3")),
      st_3(bind<StaticText>("st_3")),
      sle_2(bind<SingleLineEdit>("sle_2")),
      st_2(bind<StaticText>("st_2")),
      st_1(bind<StaticText>("st_1")),
      gb_1(bind<GroupBox>("gb_1")) {
    arrange({.oldPw = sle_1, .newPw = sle_2, .confirm = sle_3, .change = cb_1, .close = cb_2});
}

w_changpw_login::w_changpw_login()
    : ChangePasswordDialog("w_changpw_login", "w_login", "sle_userpwd"),
      sle_4(bind<SingleLineEdit>("sle_4")),
      st_4(bind<StaticText>("st_4")),
      sle_1(bind<SingleLineEdit>("sle_1")),
      st_pw(bind<StaticText>("st_pw")),
      cb_2(bind<CommandButton>("cb_2")),
      cb_1(bind<CommandButton>("cb_1")),
      sle_3(bind<SingleLineEdit>("sle_3")),
      st_3(bind<StaticText>("st_3")),
      sle_2(bind<SingleLineEdit>("sle_2")),
      st_2(bind<StaticText>("st_2")),
      gb_1(bind<GroupBox>("gb_1")) {
    arrange({.oldPw = sle_4, .newPw = sle_2, .confirm = sle_3, .change = cb_1, .close = cb_2});
}

VORN_REGISTER_WINDOW(w_changpw);
VORN_REGISTER_WINDOW(w_changpw_login);

}  // namespace shell
