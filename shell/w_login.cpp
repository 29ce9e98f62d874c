/*
 * Decides at login which level the main window opens with and whether a password is checked first.
 * Opening reads unit_level from gljg, sets the two radio buttons by it and keeps it in the
 * application's registeredLevel, which p_3 consults later. Level "2" goes straight on to w_main;
 * otherwise the window waits for p_3 or for Enter in the password field. The radio handlers keep
 * the two buttons exclusive and show or hide the password controls.
 */
#include "shell/w_login.h"

#include "maintenance/password.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace shell {

using rt::ui::Key;

w_login::w_login()
    : DefinedWindow("w_login"),
      p_5(bind<rt::ui::PictureButton>("p_5")),
      p_4(bind<rt::ui::PictureButton>("p_4")),
      p_3(bind<rt::ui::PictureButton>("p_3")),
      p_2(bind<rt::ui::StaticText>("p_2")),
      phl_2(bind<rt::ui::Picture>("phl_2")),
      phl_1(bind<rt::ui::Picture>("phl_1")),
      p_1(bind<rt::ui::StaticText>("p_1")),
      sle_userpwd(bind<rt::ui::SingleLineEdit>("sle_userpwd")),
      rb_wcdw(bind<rt::ui::RadioButton>("rb_wcdw")),
      rb_gljg(bind<rt::ui::RadioButton>("rb_gljg")) {
    rb_wcdw.clicked = [this] { rb_wcdw_clicked(); };
    rb_gljg.clicked = [this] { rb_gljg_clicked(); };
    p_3.clicked = [this] { p_3_clicked(); };
    p_4.clicked = [this] { p_4_clicked(); };
    p_5.clicked = [this] { p_5_clicked(); };
    sle_userpwd.key = [this](Key k) {
        if (k != Key::Enter) return 0;
        p_3_clicked();
        return 1;
    };
}

void w_login::open() {
    rt::App& a = rt::app();
    rt::Value level;
    a.sqlca.selectInto("SELECT unit_level FROM gljg", {&level}).orSay();  // said; the choice is the person's

    if (eq(level, rt::Value("1"))) {
        rb_gljg.setChecked(true);
        rb_gljg.setEnabled(true);
        rb_wcdw.setChecked(false);
        rb_wcdw.setEnabled(false);
        // The handler returns at once unless its button is checked, so setChecked has to come
        // before this call.
        rb_gljg_clicked();
    } else {
        rb_wcdw.setChecked(true);
        rb_gljg.setChecked(false);
        rb_wcdw_clicked();
        rb_gljg.setEnabled(false);
        rb_wcdw.setEnabled(true);
    }

    // With no level on record the choice is open: this enables both buttons again after the branch
    // above disabled one, and starts on rb_wcdw with the password field hidden.
    if (level.isNull()) {
        a.registeredLevel = rt::Value();
        rb_wcdw.setChecked(true);
        rb_gljg.setEnabled(true);
        rb_wcdw.setEnabled(true);
        rb_gljg.setChecked(false);
        rb_wcdw_clicked();
    } else {
        a.registeredLevel = level;
    }

    // This path asks for no password and opens w_main without a parameter, unlike p_3_clicked.
    if (eq(a.registeredLevel, rt::Value("2"))) {
        rt::ui::open("w_main");
        closeWindow();
    }
}

void w_login::rb_wcdw_clicked() {
    if (!rb_wcdw.checked()) return;
    rb_gljg.setChecked(false);
    sle_userpwd.hide();
    p_5.hide();
    p_2.hide();
}

void w_login::rb_gljg_clicked() {
    if (!rb_gljg.checked()) return;
    rb_wcdw.setChecked(false);
    p_5.show();
    p_2.show();
    p_3.show();
    sle_userpwd.show();
    sle_userpwd.setFocus();
}

// The typed text, trimmed, against the stored password; no stored password counts as the
// empty one. A stored password that cannot be read admits nobody.
bool w_login::passwordAccepted() {
    rt::db::Transaction& sqlca = rt::app().sqlca;
    std::string hash;
    if (maintenance::readStoredHash(sqlca, hash) == rt::db::kError) return false;
    if (hash.empty()) return rt::str::trim(sle_userpwd.text()).empty();
    return maintenance::verifyPassword(hash, sle_userpwd.text());
}

void w_login::p_3_clicked() {
    const rt::Value& level = rt::app().registeredLevel;
    // Level "1" is checked whatever the buttons say; with a null level the choice decides. Null
    // with rb_wcdw checked skips the password and passes "2" to w_main, while null with rb_gljg
    // checked needs the password and passes "1".
    bool test = eq(level, rt::Value("1")) || (level.isNull() && rb_gljg.checked());
    if (test && !passwordAccepted()) {
        rt::ui::messageBox("系统提示信息", "对不起，您没有使用本系统的权限。", rt::ui::Icon::Exclamation);
        return;
    }
    rt::ui::openWithParm("w_main", rt::Value(rb_gljg.checked() ? "1" : "2"));
    closeWindow();
}

void w_login::p_4_clicked() { closeWindow(); }

// The typed text becomes the dialog's old password; after a successful change the dialog writes
// the new one back into sle_userpwd.
void w_login::p_5_clicked() { rt::ui::openWithParm("w_changpw_login", rt::Value(sle_userpwd.text())); }

// The menu item closes the login window by class name, so the menu needs no pointer to it.
std::unique_ptr<rt::ui::Menu> m_login() {
    auto m = rt::ui::loadMenu("m_login");
    m->item("m_2").clicked = [] { rt::ui::close("w_login"); };
    return m;
}

VORN_REGISTER_WINDOW(w_login);

}  // namespace shell
