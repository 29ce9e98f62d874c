// The password change dialogs: w_changpw (opened by the initialisation window) and
// w_changpw_login (opened by the login window). One design; they differ in their forms and in
// the opener's field that receives the new password.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace shell {

// The form and the change shared by both dialogs.
class ChangePasswordDialog : public rt::ui::DefinedWindow {
public:
    // Puts the password handed over by the opener into the old-password field.
    void open() override;

protected:
    ChangePasswordDialog(const char* className, const char* opener, const char* openerField);

    // The controls of the shared form, by their part in it.
    struct Form {
        rt::ui::SingleLineEdit& oldPw;
        rt::ui::SingleLineEdit& newPw;
        rt::ui::SingleLineEdit& confirm;
        rt::ui::CommandButton& change;
        rt::ui::CommandButton& close;
    };
    // Wires the form's buttons: `change` runs the change, `close` closes.
    void arrange(const Form& f);

private:
    // The change (cb_1): checks the fields, stores the new password's hash, writes the new
    // password into the opener's field and closes.
    void change();

    const char* opener_;
    const char* openerField_;
    rt::ui::SingleLineEdit* oldPw_ = nullptr;
    rt::ui::SingleLineEdit* newPw_ = nullptr;
    rt::ui::SingleLineEdit* confirm_ = nullptr;
};

class w_changpw : public ChangePasswordDialog {
public:
    w_changpw();

    // Controls, in creation order.
    rt::ui::SingleLineEdit& sle_1;  // old password
    rt::ui::StaticText& st_pw;
    rt::ui::CommandButton& cb_2;    // close
    rt::ui::CommandButton& cb_1;    // change
    rt::ui::SingleLineEdit& sle_3;  // confirmation
    rt::ui::StaticText& st_3;
    rt::ui::SingleLineEdit& sle_2;  // new password
    rt::ui::StaticText& st_2;
    rt::ui::StaticText& st_1;
    rt::ui::GroupBox& gb_1;
};

class w_changpw_login : public ChangePasswordDialog {
public:
    w_changpw_login();

    // Controls, in creation order.
    rt::ui::SingleLineEdit& sle_4;  // old password
    rt::ui::StaticText& st_4;
    rt::ui::SingleLineEdit& sle_1;  // not used by any script
    rt::ui::StaticText& st_pw;
    rt::ui::CommandButton& cb_2;    // close
    rt::ui::CommandButton& cb_1;    // change
    rt::ui::SingleLineEdit& sle_3;  // confirmation
    rt::ui::StaticText& st_3;
    rt::ui::SingleLineEdit& sle_2;  // new password
    rt::ui::StaticText& st_2;
    rt::ui::GroupBox& gb_1;
};

}  // namespace shell
