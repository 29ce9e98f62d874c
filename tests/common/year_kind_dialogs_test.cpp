// The data-year and record-kind dialogs of the record workspace.
#include <gtest/gtest.h>

#include <functional>

#include "common/sjcl_workspace.h"
#include "common/w_lr_cglb.h"
#include "common/w_lr_year.h"
#include "tests/common/common_fixture.h"
#include "tests/common/standin_sjcl.h"

using namespace rt::ui;
using commontest::openWorkspace;

namespace {
// Both ends count as inside: the tests below take 1980 and 2050 and expect this text for 1979 and
// 2051.
const char* kRange = "年份输入必须在1980～2050之间!";
}

class YearDialog : public commontest::DialogTest {};

TEST_F(YearDialog, OpensOnTheWorkspaceYear) {
    openWorkspace("2005", 1);
    // The steps are handed over before openModal, because that call runs the dialog and returns
    // only with its answer.
    ui.expectModal("w_lr_year", [](Window& d) {
        auto& w = dynamic_cast<common::w_lr_year&>(d);
        EXPECT_EQ(w.st_dispcuryear.text(), "2005");
        EXPECT_EQ(w.sle_year.text(), "2005");
        w.cb_1.userClick();
    });
    EXPECT_EQ(openModal("w_lr_year").stringParm.toString(), "2005");
}

// cb_1 answers the typed year, cb_exit the workspace's: with 2006 typed over 2005, the first gives
// 2006 and the second 2005.
TEST_F(YearDialog, AnswersByButton) {
    struct Case {
        const char* typed;
        const char* button;
        const char* answer;
    };
    for (const auto& c : {Case{"2006", "cb_1", "2006"}, Case{"2006", "cb_exit", "2005"},
                          Case{"1980", "cb_1", "1980"}, Case{"2050", "cb_1", "2050"}}) {
        openWorkspace("2005", 1);
        ui.expectModal("w_lr_year", [&](Window& d) {
            auto& w = dynamic_cast<common::w_lr_year&>(d);
            w.sle_year.userType(c.typed);
            w.control<CommandButton>(c.button).userClick();
        });
        EXPECT_EQ(openModal("w_lr_year").stringParm.toString(), c.answer) << c.typed << " " << c.button;
        // The log is not cleared between cases, so this also covers the earlier ones: neither a
        // year in range nor a cancelled one raises a box.
        EXPECT_TRUE(ui.messages().empty());
    }
}

// Leaving the field with a year out of range: the message, the focus back, the text kept.
TEST_F(YearDialog, LeavingTheFieldChecksTheRange) {
    // One year past each end, then an empty field and a text that is no number; the four must get
    // the same message.
    for (const char* bad : {"1979", "2051", "", "abcd"}) {
        openWorkspace("2005", 1);
        ui.clearLog();
        // Twice by leaving it; cancel takes the focus from it without a check.
        for (int i = 0; i < 2; ++i) ui.expectMessage("系统信息", kRange, 1, Icon::Information, Buttons::Ok);
        ui.expectModal("w_lr_year", [&](Window& d) {
            auto& w = dynamic_cast<common::w_lr_year&>(d);
            w.sle_year.userType(bad);
            w.focusNext();  // leave the field
            EXPECT_TRUE(w.sle_year.hasFocus());
            EXPECT_EQ(w.sle_year.text(), bad);
            // The refusal must not wear off: the kept text is checked anew, which calls for the
            // second expected message.
            w.focusNext();  // and again
            EXPECT_TRUE(w.sle_year.hasFocus());
            w.cb_exit.userClick();
        });
        EXPECT_EQ(openModal("w_lr_year").stringParm.toString(), "2005");
    }
}

// OK, by click or by Enter, never answers a year out of range, and shows the message once.
TEST_F(YearDialog, OkChecksTheRangeOnce) {
    // Clicking cb_1 also leaves the field, so the field's check could come on top of the button's
    // own; the count at the end holds both ways to one message.
    for (bool byEnter : {false, true}) {
        openWorkspace("2005", 1);
        ui.clearLog();
        ui.expectMessage("系统信息", kRange, 1, Icon::Information);
        ui.expectModal("w_lr_year", [&](Window& d) {
            auto& w = dynamic_cast<common::w_lr_year&>(d);
            w.sle_year.userType("1900");
            if (byEnter)
                w.userKey(Key::Enter);
            else
                w.cb_1.userClick();
            // A refused OK must leave the dialog open with the focus in the field, since 2007 is
            // typed there next and confirmed.
            EXPECT_TRUE(w.isOpen());
            EXPECT_TRUE(w.sle_year.hasFocus());
            w.sle_year.userType("2007");
            w.userKey(Key::Enter);
        });
        EXPECT_EQ(openModal("w_lr_year").stringParm.toString(), "2007");
        EXPECT_EQ(ui.messages().size(), 1u) << byEnter;
    }
}

TEST_F(YearDialog, CloseBoxAnswersAsCancel) {
    openWorkspace("2005", 1);
    ui.expectModal("w_lr_year", [](Window& d) {
        dynamic_cast<common::w_lr_year&>(d).sle_year.userType("2009");
        d.userClose();
    });
    EXPECT_EQ(openModal("w_lr_year").stringParm.toString(), "2005");
}

class KindDialog : public commontest::DialogTest {};

// cb_1 answers the kind's position in the list as a digit, cb_exit the workspace's text. With
// workspace kind 2 and item 3 picked, cb_exit gives 软科学, the second item, and the pick is dropped.
TEST_F(KindDialog, AnswersCodeOrWorkspaceText) {
    struct Case {
        int workspaceKind;
        int picked;  // 0: not changed
        const char* button;
        const char* answer;
    };
    for (const auto& c :
         {Case{1, 2, "cb_1", "2"}, Case{1, 3, "cb_1", "3"}, Case{2, 1, "cb_1", "1"}, Case{1, 0, "cb_1", "1"},
          Case{2, 0, "cb_1", "2"}, Case{2, 3, "cb_exit", "软科学"}, Case{1, 2, "cb_exit", "应用技术"}}) {
        auto& ws = openWorkspace("2005", c.workspaceKind);
        ui.expectModal("w_lr_cglb", [&](Window& d) {
            auto& w = dynamic_cast<common::w_lr_cglb&>(d);
            EXPECT_EQ(w.st_dispcurlb.text(), ws.ddlb_zblb.text());
            EXPECT_EQ(w.ddlb_1.text(), ws.ddlb_zblb.text());
            // With 0 nothing is picked, so cb_1 must answer the kind the dialog opened on:
            // workspace kind 2 gives "2".
            if (c.picked) w.ddlb_1.userSelect(c.picked);
            w.control<CommandButton>(c.button).userClick();
        });
        EXPECT_EQ(openModal("w_lr_cglb").stringParm.toString(), c.answer);
    }
}

TEST_F(KindDialog, CloseBoxAnswersTheWorkspaceText) {
    openWorkspace("2005", 3);
    ui.expectModal("w_lr_cglb", [](Window& d) {
        dynamic_cast<common::w_lr_cglb&>(d).ddlb_1.userSelect(1);
        d.userClose();
    });
    // The workspace was opened on item 3, which is this text; the pick of item 1 is lost.
    EXPECT_EQ(openModal("w_lr_cglb").stringParm.toString(), "基础理论");
}
