/*
 * Checks the help lookup, the window that shows its result, printing from that window, and the
 * wait window. The lookup leaves title and text in rt::app(), and the help window takes its
 * content from there when opened, so state left by an earlier lookup matters to the next one.
 */
#include <gtest/gtest.h>

#include "maintenance/f_open_title.h"
#include "runtime/app.h"
#include "runtime/print/document.h"
#include "runtime/ui/registry.h"
#include "shell/m_main.h"
#include "shell/w_help.h"
#include "shell/w_wait.h"
#include "tests/shell/shell_fixture.h"

using namespace shelltest;
using rt::Value;

namespace {

class Help : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // Emptying the table first makes w_main the only key, whatever rows the database was
        // created with.
        exec("DELETE FROM vorn_help");
        exec("INSERT INTO vorn_help (helpkey, helptitle, helptext) VALUES ('w_main', '主窗口', ?)",
             {Value("主菜单的用法：\n先注册，再录入成果。")});
    }
    ScriptUi ui;
};

TEST_F(Help, LookupKeepsThePreviousTextForAKeyWithoutARow) {
    // Recognisable old values are needed here, as a lookup that finds no row must leave both
    // untouched.
    rt::app().helpTitle = "旧标题";
    rt::app().helpText = "旧文本";
    maintenance::f_open_title("w_nothing");
    EXPECT_EQ(rt::app().helpTitle, "旧标题");
    EXPECT_EQ(rt::app().helpText, "旧文本");
    maintenance::f_open_title("w_main");
    EXPECT_EQ(rt::app().helpTitle, "主窗口");
    EXPECT_EQ(rt::app().helpText, "主菜单的用法：\n先注册，再录入成果。");
    // A caller that does not reset sees the previous text again.
    maintenance::f_open_title("w_nothing");
    EXPECT_EQ(rt::app().helpText, "主菜单的用法：\n先注册，再录入成果。");
    // The key goes in as a value, never as SQL text.
    maintenance::f_open_title("x' OR '1'='1");
    EXPECT_EQ(rt::app().helpTitle, "主窗口");
}

TEST_F(Help, MenuHelpShowsTheFrameTextOrAnEmptyWindow) {
    act([] { shell::m_help_clicked(); });
    auto* w = rt::ui::find<shell::w_help>("w_help");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->mle_1.text(), "主菜单的用法：\n先注册，再录入成果。");
    ASSERT_EQ(w->dw_1.rowCount(), 1);
    EXPECT_EQ(w->dw_1.getItemString(1, "helptext").toString(), w->mle_1.text());
    act([&] { w->cb_1.userClick(); });
    EXPECT_FALSE(rt::ui::isValid("w_help"));

    exec("DELETE FROM vorn_help");
    act([] { shell::m_help_clicked(); });
    // Closing ended the first window, so the pointer has to be fetched again.
    w = rt::ui::find<shell::w_help>("w_help");
    ASSERT_NE(w, nullptr);
    // The lookup alone would keep the earlier text, so the empty field shows that the menu path
    // does not carry it over.
    EXPECT_EQ(w->mle_1.text(), "");
}

TEST_F(Help, PrintingPrintsTheTextAsOpened) {
    act([] { maintenance::showHelp("w_main"); });
    auto* w = rt::ui::find<shell::w_help>("w_help");
    ASSERT_NE(w, nullptr);
    // The typed text must not reach the printer; the expected page still has the text from the
    // opening.
    w->mle_1.userType("改过的文本");
    act([&] { w->cb_print.userClick(); });
    ASSERT_EQ(ui.prints().size(), 1u);
    EXPECT_EQ(ui.prints()[0].target, rt::ui::PrintTarget::Printer);
    // The cast to a reference throws if the recorded document has another type, which fails the
    // test.
    const auto& doc = std::any_cast<const rt::print::Document&>(ui.prints()[0].document);
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(doc.plainText(), "帮助信息：\n主菜单的用法：\n先注册，再录入成果。\n第1页 共1页\n");
}

TEST(Wait, StandsUntilItsOpenerClosesIt) {
    ScriptUi ui;
    act([] { rt::ui::open("w_wait"); });
    auto* w = rt::ui::find<shell::w_wait>("w_wait");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->st_1.text().empty());
    // A close by the user is refused; the window goes away only through closeWait.
    act([&] { w->userClose(); });
    EXPECT_TRUE(rt::ui::isValid("w_wait"));
    shell::closeWait();
    EXPECT_FALSE(rt::ui::isValid("w_wait"));
}

}  // namespace
