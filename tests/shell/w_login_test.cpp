#include "shell/w_login.h"

#include <gtest/gtest.h>

#include "maintenance/password.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/shell/shell_fixture.h"

using namespace shelltest;
using rt::Value;

namespace {

// Compared as a whole text, so a changed wording in the window has to be changed here for all
// password tests together.
const char* kDenied = "对不起，您没有使用本系统的权限。";

class Login : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        registerStandIn("w_main");
        registerStandIn("w_changpw_login");
        // The list is static and outlives a test, so entries of an earlier test would spoil the
        // size checks.
        Opened::parms.clear();
        // No case registers this value, so the first case of ChoiceByRegisteredLevel passes only
        // if opening the window overwrites it, there with null.
        rt::app().registeredLevel = Value("stale");
    }
    // The level is bound as a parameter, so a null Value is stored as SQL null and stays distinct
    // from ''. The unit code is fixed; the loops therefore empty gljg before they register again.
    void registerLevel(const Value& level) {
        exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('110', ?, '北京市科学技术委员会')",
             {level});
    }
    // Gives null when w_login is no longer open after act, which is the expected result for level
    // "2". The window can close during a test, so the pointer must not be used after that.
    shell::w_login* openLogin() {
        act([] { rt::ui::open("w_login"); });
        return rt::ui::find<shell::w_login>("w_login");
    }
    // Demands exactly one opening, so a frame opened twice fails too. same() also matches null
    // with null, which is how an opening without a parameter is checked.
    bool mainOpenedWith(const Value& parm) {
        return Opened::parms.size() == 1 && Opened::parms[0].same(parm) && !rt::ui::isValid("w_login");
    }
    // Expected messages and dialogs are announced here before the click or key that raises them.
    ScriptUi ui;
};

// The choice the open step leaves, for every kind of registered level.
TEST_F(Login, ChoiceByRegisteredLevel) {
    // level serves twice: it is the value inserted and the value expected in registeredLevel
    // afterwards. Without a registration that expectation is null.
    struct Case {
        const char* what;
        bool registered;
        Value level;
        bool wcdwEnabled, wcdwChecked, gljgEnabled, gljgChecked, pwdShown;
    };
    // A missing row and a null level leave both types open, while an empty text disables the
    // agency type just as "9" does. Level "2" is absent because it leaves no login window to
    // inspect.
    for (const auto& c : {
             Case{"no registration", false, Value(), true, true, true, false, false},
             Case{"registered, null level", true, Value(), true, true, true, false, false},
             Case{"agency", true, Value("1"), false, false, true, true, true},
             Case{"empty level", true, Value(""), true, true, false, false, false},
             Case{"other text", true, Value("9"), true, true, false, false, false},
         }) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM gljg");
        if (c.registered) registerLevel(c.level);
        auto* w = openLogin();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(rt::app().registeredLevel.same(c.level)) << rt::app().registeredLevel.toString();
        EXPECT_EQ(w->rb_wcdw.enabled(), c.wcdwEnabled);
        EXPECT_EQ(w->rb_wcdw.checked(), c.wcdwChecked);
        EXPECT_EQ(w->rb_gljg.enabled(), c.gljgEnabled);
        EXPECT_EQ(w->rb_gljg.checked(), c.gljgChecked);
        EXPECT_EQ(w->sle_userpwd.visible(), c.pwdShown);
        EXPECT_EQ(w->p_5.visible(), c.pwdShown);
        EXPECT_EQ(w->p_2.visible(), c.pwdShown);
        // The password box takes the focus exactly when it is shown, which in this table is the
        // agency case.
        EXPECT_EQ(w->sle_userpwd.hasFocus(), c.pwdShown);
        EXPECT_TRUE(w->sle_userpwd.password());
        EXPECT_TRUE(Opened::parms.empty());
        // A completing-unit login needs no password and opens the frame with "2".
        if (c.wcdwChecked) {
            act([&] { w->p_3.userClick(); });
            EXPECT_TRUE(mainOpenedWith(Value("2")));
        }
        // The agency case skips the click above and still has w_login open; the others have w_main
        // open. Both must go before the next case.
        rt::ui::closeAll();
        Opened::parms.clear();
    }
}

TEST_F(Login, CompletingUnitRegistrationOpensTheFrameAtOnce) {
    registerLevel(Value("2"));
    // The window has already closed itself by the time act returns, so there is nothing to find.
    EXPECT_EQ(openLogin(), nullptr);
    EXPECT_TRUE(mainOpenedWith(Value()));  // no parameter
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(rt::app().registeredLevel.same(Value("2")));
}

TEST_F(Login, AgencyPassword) {
    // A null stored means that no password is put into vorn_pwd at all; typed is the raw text,
    // blanks included.
    struct Case {
        const char* stored;
        const char* typed;
        bool accepted;
    };
    // Blanks around the typed text are ignored, those inside count: "  Kj2024   " matches
    // "Kj2024", "Kj 2024" does not. With nothing stored, "   " shrinks to the empty text and is
    // accepted.
    for (const auto& c : {
             Case{"Kj2024", "Kj2024", true},
             Case{"Kj2024", "  Kj2024   ", true},
             Case{"Kj2024", "kj2024", false},  // letter case counts
             Case{"Kj2024", "Kj 2024", false},
             Case{"Kj2024", "", false},
             Case{"Kj2024", "Kj20245", false},
             Case{nullptr, "", true},  // no stored password: the empty one
             Case{nullptr, "   ", true},
             Case{nullptr, "Kj2024", false},
         }) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + " / '" + c.typed + "'");
        exec("DELETE FROM gljg");
        // A password left by the previous case would turn the cases without a stored one into
        // refusals.
        exec("DELETE FROM vorn_pwd");
        registerLevel(Value("1"));
        if (c.stored) ASSERT_EQ(maintenance::storePassword(sqlca(), c.stored), 0);
        auto* w = openLogin();
        ASSERT_NE(w, nullptr);
        w->sle_userpwd.userType(c.typed);
        if (!c.accepted)
            ui.expectMessage("系统提示信息", kDenied, 1, rt::ui::Icon::Exclamation, rt::ui::Buttons::Ok);
        act([&] { w->p_3.userClick(); });
        if (c.accepted) {
            EXPECT_TRUE(mainOpenedWith(Value("1")));
        } else {
            EXPECT_TRUE(Opened::parms.empty());
            // ASSERT, because the next line reads through w, which would dangle if the window had
            // closed.
            ASSERT_TRUE(rt::ui::isValid("w_login"));
            EXPECT_EQ(w->sle_userpwd.text(), c.typed);  // the box keeps its text
        }
        rt::ui::closeAll();
        Opened::parms.clear();
    }
}

// With no gljg row both types are offered, so the password box appears only after the agency type
// is chosen. No password is stored either, so "abc" is refused and blanks are accepted.
TEST_F(Login, FirstStartAgencyTypeTakesTheEmptyPassword) {
    auto* w = openLogin();
    ASSERT_NE(w, nullptr);
    act([&] { w->rb_gljg.userClick(); });
    EXPECT_FALSE(w->rb_wcdw.checked());
    EXPECT_TRUE(w->sle_userpwd.visible());
    EXPECT_TRUE(w->sle_userpwd.hasFocus());
    w->sle_userpwd.userType("abc");
    ui.expectMessage("系统提示信息", kDenied);
    act([&] { w->p_3.userClick(); });
    // Switching type and back keeps the typed text.
    act([&] { w->rb_wcdw.userClick(); });
    EXPECT_FALSE(w->sle_userpwd.visible());
    act([&] { w->rb_gljg.userClick(); });
    EXPECT_EQ(w->sle_userpwd.text(), "abc");
    // userType replaces the content. Were it appended, "abc  " would be refused again.
    w->sle_userpwd.userType("  ");
    act([&] { w->p_3.userClick(); });
    EXPECT_TRUE(mainOpenedWith(Value("1")));
}

TEST_F(Login, EnterWithWrongPasswordShowsTheMessageOnce) {
    registerLevel(Value("1"));
    ASSERT_EQ(maintenance::storePassword(sqlca(), "Kj2024"), 0);
    auto* w = openLogin();
    ASSERT_NE(w, nullptr);
    w->sle_userpwd.userType("wrong");
    ui.expectMessage("系统提示信息", kDenied);
    act([&] { w->sle_userpwd.userKey(rt::ui::Key::Enter); });
    // Catches an Enter key that is handled twice and so raises the message again.
    EXPECT_EQ(ui.messages().size(), 1u);
    EXPECT_TRUE(rt::ui::isValid("w_login"));
    w->sle_userpwd.userType("Kj2024");
    act([&] { w->sle_userpwd.userKey(rt::ui::Key::Enter); });
    EXPECT_TRUE(mainOpenedWith(Value("1")));
    // The list of messages runs through the whole test, so an unchanged count shows that the
    // accepted login raised none.
    EXPECT_EQ(ui.messages().size(), 1u);
}

TEST_F(Login, LeaveClosesTheWindowAndKeepsTheConnection) {
    auto* w = openLogin();
    ASSERT_NE(w, nullptr);
    act([&] { w->p_4.userClick(); });
    EXPECT_FALSE(rt::ui::isValid("w_login"));
    EXPECT_TRUE(Opened::parms.empty());
    // Leaving the login differs here from m_exit of the main frame, which disconnects.
    EXPECT_TRUE(sqlca().connected());
    // The login menu's 退出 does the same.
    w = openLogin();
    // The menu is created by itself and not taken from the window, yet its item acts on the open
    // w_login.
    auto m = shell::m_login();
    EXPECT_EQ(m->item("m_2").text(), "退出");
    EXPECT_TRUE(m->item("m_2").userClick());
    EXPECT_FALSE(rt::ui::isValid("w_login"));
}

TEST_F(Login, PasswordChangeGetsTheTypedText) {
    registerLevel(Value("1"));
    auto* w = openLogin();
    ASSERT_NE(w, nullptr);
    w->sle_userpwd.userType(" old ");
    act([&] { w->p_5.userClick(); });
    ASSERT_EQ(Opened::parms.size(), 1u);
    // The blanks are handed on untouched, although the login itself ignores them when it compares.
    EXPECT_TRUE(Opened::parms[0].same(Value(" old ")));
    EXPECT_TRUE(rt::ui::isValid("w_login"));
}

TEST_F(Login, ChangedPasswordLandsInTheBoxAndLogsIn) {
    registerReal<shell::w_changpw_login>("w_changpw_login");
    registerLevel(Value("1"));
    ASSERT_EQ(maintenance::storePassword(sqlca(), "Kj2024"), 0);
    auto* w = openLogin();
    ASSERT_NE(w, nullptr);
    w->sle_userpwd.userType("Kj2024");
    // The dialog is modal and runs inside the click on p_5, so its script must be in place
    // beforehand.
    ui.expectModal("w_changpw_login", [](rt::ui::Window& d) {
        auto& dlg = static_cast<shell::w_changpw_login&>(d);
        EXPECT_EQ(dlg.sle_4.text(), "Kj2024");
        dlg.sle_2.userType("Xin#2025");
        dlg.sle_3.userType("Xin#2025");
        dlg.cb_1.userClick();
    });
    ui.expectMessage("提示信息", "您已经成功地更改了口令");
    act([&] { w->p_5.userClick(); });
    EXPECT_EQ(w->sle_userpwd.text(), "Xin#2025");
    // Nothing is typed in between: the login succeeds only if the dialog both stored the new
    // password and returned it to the box.
    act([&] { w->p_3.userClick(); });
    EXPECT_TRUE(mainOpenedWith(Value("1")));
}

}  // namespace
