// The start-number dialog, the counter recomputation prompt and the progress windows.
#include <gtest/gtest.h>

#include "common/structures.h"
#include "common/w_cancel_button.h"
#include "common/w_djhmax_qr.h"
#include "common/w_jsxh_prompt.h"
#include "common/w_save_prompt.h"
#include "runtime/ini.h"
#include "tests/common/common_fixture.h"

using namespace rt::ui;
using common::str_cglbmax;

class StartNumber : public commontest::DialogTest {
protected:
    // Queues the script, then opens the dialog with the proposed number and the kind in one
    // object. The user's answer comes back in doubleParm.
    rt::Message run(long number, rt::Value kind, std::function<void(common::w_djhmax_qr&)> script) {
        ui.expectModal("w_djhmax_qr", [script](Window& d) { script(dynamic_cast<common::w_djhmax_qr&>(d)); });
        return openModalWithParmObject("w_djhmax_qr", str_cglbmax{number, kind});
    }
};

TEST_F(StartNumber, ShowsNumberAndKind) {
    struct Case {
        rt::Value kind;
        const char* label;
    };
    // A kind other than 1, 2 or 3, or a null one, gets the general label.
    for (const auto& c : {Case{"1", "应用技术类成果"}, Case{"2", "软科学类成果"}, Case{"3", "基础理论类成果"},
                          Case{"4", "成果"}, Case{rt::Value(), "成果"}}) {
        auto m = run(37, c.kind, [&](common::w_djhmax_qr& w) {
            EXPECT_EQ(w.sle_y.text(), "37");
            EXPECT_EQ(w.st_2.text(), c.label);
            EXPECT_EQ(w.proposed_number, 37);
            // Accepting without typing answers the proposed number.
            w.cb_1.userClick();
        });
        EXPECT_EQ(m.doubleParm, 37);
    }
}

TEST_F(StartNumber, AcceptsTypedNumbers) {
    struct Case {
        const char* typed;
        double answer;
    };
    // Fractions are cut, not rounded, so 15.9 gives 15. Blanks around the number are ignored, and
    // zero and negative numbers are accepted.
    for (const auto& c : {Case{"120", 120}, Case{"0", 0}, Case{"-4", -4}, Case{"15.9", 15}, Case{" 8 ", 8}}) {
        auto m = run(1, "1", [&](common::w_djhmax_qr& w) {
            w.sle_y.userType(c.typed);
            w.userKey(Key::Enter);
        });
        EXPECT_EQ(m.doubleParm, c.answer) << c.typed;
    }
}

// The text must be a number as a whole: 12a is refused, not read as 12. The dialog stays open with
// the typed text so that the user can correct it, and only the cancel button ends it here, with
// -1.
TEST_F(StartNumber, RefusesTextThatIsNoNumber) {
    for (const char* bad : {"", "12a", "abc", "一"}) {
        ui.expectMessage("系统提示信息", "请输入数字", 1, Icon::Information, Buttons::Ok);
        auto m = run(5, "2", [&](common::w_djhmax_qr& w) {
            w.sle_y.userType(bad);
            w.cb_1.userClick();
            EXPECT_TRUE(w.isOpen());
            EXPECT_EQ(w.sle_y.text(), bad);
            w.cb_2.userClick();
        });
        EXPECT_EQ(m.doubleParm, -1);
    }
}

TEST_F(StartNumber, CancelAndCloseBoxAnswerMinusOne) {
    EXPECT_EQ(run(9, "1", [](common::w_djhmax_qr& w) { w.cb_2.userClick(); }).doubleParm, -1);
    EXPECT_EQ(run(9, "1", [](common::w_djhmax_qr& w) { w.userClose(); }).doubleParm, -1);
}

class CounterPrompt : public commontest::DialogTest {
protected:
    void SetUp() override {
        // The records form four groups by year, kind and region, where the year is the start of
        // item_4. One group has two records, so that counting and picking the largest number can
        // both be checked.
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3) VALUES "
            "('2005000001', '001', '1', 'a'), ('2005000007', '001', '1', 'b'), ('2005000003', '001', '2', "
            "'c'),"
            "('2006000002', '001', '1', 'd'), ('2005000004', '002', '1', 'e')");
        // No record belongs to this old counter. It disappears when the counters are recomputed
        // and stays when nothing was done, which tells the two outcomes apart.
        exec(
            "INSERT INTO vorn_dmtj (year, cglb, dqdm, xh, item_4) VALUES ('1999', '1', '001', 1, "
            "'1999000001')");
    }
    // The default "missing" tells an absent key from an empty value.
    std::string lauto() { return rt::ini::profileString(folder.iniFile(), "sjdr", "lauto", "missing"); }
    void setLauto(const std::string& v) { rt::ini::setProfileString(folder.iniFile(), "sjdr", "lauto", v); }
    std::vector<std::string> counters() {
        std::vector<std::string> out;
        auto c =
            commontest::sqlca().open("SELECT year, cglb, dqdm, xh, item_4 FROM vorn_dmtj ORDER BY 1, 2, 3");
        std::vector<rt::Value> r;
        // A fetch result of 0 means that a row was delivered. If the cursor cannot be opened, the
        // list stays empty and the comparisons fail.
        while (c && c->fetch(r) == 0)
            out.push_back(r[0].toString() + " " + r[1].toString() + " " + r[2].toString() + " " +
                          std::to_string(r[3].toInteger()) + " " + r[4].toString());
        return out;
    }
    // xh is the number of records in the group and item_4 the largest number among them.
    // 2005000001 and 2005000007 give 2 and 2005000007, while 2006000002 alone gives 1, not 2.
    const std::vector<std::string> recomputed{"2005 1 001 2 2005000007", "2005 1 002 1 2005000004",
                                              "2005 2 001 1 2005000003", "2006 1 001 1 2006000002"};
};

TEST_F(CounterPrompt, AutomaticRunsWithoutAsking) {
    setLauto("1");
    openModal("w_jsxh_prompt");  // no handler: the window closes by itself
    EXPECT_EQ(counters(), recomputed);
    // A finished run resets the request, so the next opening asks again.
    EXPECT_EQ(lauto(), "0");
    EXPECT_TRUE(ui.modalRuns().empty());
}

TEST_F(CounterPrompt, AsksUnlessLautoIsOne) {
    // Only the exact value 1 starts the run without asking; 11 would be caught by a check of the
    // first character alone.
    for (const char* value : std::initializer_list<const char*>{"0", "", "2", "11", nullptr}) {
        if (value) setLauto(value);
        ui.expectModal("w_jsxh_prompt", [](Window& d) {
            auto& w = dynamic_cast<common::w_jsxh_prompt&>(d);
            EXPECT_TRUE(w.cb_js.visible());
            EXPECT_TRUE(w.cb_cancel.visible());
            w.cb_cancel.userClick();
        });
        openModal("w_jsxh_prompt");
        EXPECT_EQ(counters(), std::vector<std::string>{"1999 1 001 1 1999000001"});  // untouched
        // Cancel drops the request: whatever was stored, 0 is written.
        EXPECT_EQ(lauto(), "0");
    }
}

TEST_F(CounterPrompt, ButtonRecomputes) {
    ui.expectModal("w_jsxh_prompt",
                   [](Window& d) { dynamic_cast<common::w_jsxh_prompt&>(d).cb_js.userClick(); });
    openModal("w_jsxh_prompt");
    EXPECT_EQ(counters(), recomputed);
    EXPECT_EQ(lauto(), "0");
}

// The close box is not the cancel button: it decides nothing, so the stored 7 must remain, where
// cancel would write 0.
TEST_F(CounterPrompt, ClosedOtherwiseKeepsTheRequest) {
    setLauto("7");
    ui.expectModal("w_jsxh_prompt", [](Window& d) { d.userClose(); });
    openModal("w_jsxh_prompt");
    EXPECT_EQ(lauto(), "7");
}

// A failing insert leaves the former counters and is reported; the request stays pending.
TEST_F(CounterPrompt, FailureKeepsTheCountersAndSaysSo) {
    // The trigger aborts each insert into vorn_dmtj, so the recomputation fails at its first new
    // counter. Its text comes back as the last line of the message.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON vorn_dmtj BEGIN SELECT RAISE(ABORT, 'refused'); END");
    setLauto("1");
    ui.expectMessage("系统信息", "登记号计数重新计算失败，原有计数保持不变。\nrefused", 1, Icon::StopSign);
    openModal("w_jsxh_prompt");
    EXPECT_EQ(counters(), std::vector<std::string>{"1999 1 001 1 1999000001"});
    EXPECT_EQ(lauto(), "1");
    // The failed run has to end its transaction, or later work on the shared connection would fall
    // into it.
    EXPECT_FALSE(commontest::sqlca().inTransaction());
}

class ProgressWindows : public commontest::DialogTest {};

TEST_F(ProgressWindows, SavePromptShowsWhatTheOpenerWrites) {
    auto* w = dynamic_cast<common::w_save_prompt*>(open("w_save_prompt"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->controls().size(), 10u);
    for (const char* f : {"a.xls", "b.dbf"}) {
        w->st_prompt.setText("正在存贮");
        w->st_filename.setText(f);
        // The window is looked up by name again, to show that the opener's texts land in the one
        // instance that is open.
        EXPECT_EQ(find<common::w_save_prompt>("w_save_prompt")->st_filename.text(), f);
    }
    EXPECT_EQ(close("w_save_prompt"), 1);
}

// The click only clears the flag that the row event reads. The window has to stay open, because
// closing it is left to the end of the retrieval.
TEST_F(ProgressWindows, CancelButtonClearsTheFlagAndStaysOpen) {
    common::continue_retrieval = 1;
    auto* w = dynamic_cast<common::w_cancel_button*>(open("w_cancel_button"));
    ASSERT_NE(w, nullptr);
    w->cb_1.userClick();
    EXPECT_EQ(common::continue_retrieval, 0);
    EXPECT_TRUE(w->isOpen());
    // A second click must leave the flag at 0; it does not switch the retrieval on again.
    w->cb_1.userClick();
    EXPECT_EQ(common::continue_retrieval, 0);
}
