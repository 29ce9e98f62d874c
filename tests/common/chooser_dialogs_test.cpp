// The year and record-kind chooser, the local-plan class chooser and the intellectual-property
// window.
#include <gtest/gtest.h>

#include "common/w_dfjhxx_choice.h"
#include "common/w_lr_year_lb.h"
#include "common/w_zscqqk.h"
#include "tests/common/common_fixture.h"
#include "tests/common/standin_sjcl.h"

using namespace rt::ui;
using commontest::openWorkspace;

namespace {
// kRange is expected when a year outside 1980 to 2050 is checked, kBoth when OK finds the year
// field empty.
const char* kRange = "年份输入必须在1980～2050之间!";
const char* kBoth = "必须输入年份和成果类别！";
}  // namespace

// Drives the chooser over a workspace whose records span three years. The answer is kind%year,
// such as 2%2005, or *** when the window is left without OK.
class YearKindChooser : public commontest::DialogTest {
protected:
    void SetUp() override {
        // The years offered come from the start of item_4, so 2004000001 gives 2004. Two records
        // share 2005 to show that a year is listed once.
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb) VALUES ('2004000001', '001', '1'),"
            "('2005000001', '001', '2'), ('2005000002', '001', '1'), ('2003000001', '002', '3')");
    }
    // The script is registered before the window opens, because openModal returns only after the
    // window has closed. Each script must therefore end by closing it.
    std::string run(const std::string& year, int kind, std::function<void(common::w_lr_year_lb&)> script) {
        openWorkspace(year, kind);
        ui.expectModal("w_lr_year_lb",
                       [script](Window& d) { script(dynamic_cast<common::w_lr_year_lb&>(d)); });
        return openModal("w_lr_year_lb").stringParm.toString();
    }
    // Reads the rows in list order, counting from 1, so the comparisons check the sorting as well
    // as the content.
    static std::vector<std::string> years(common::w_lr_year_lb& w) {
        std::vector<std::string> out;
        for (long r = 1; r <= w.year_list->rowCount(); ++r)
            out.push_back(w.year_list->getItemString(r, "year").toString());
        return out;
    }
};

// The workspace's year and kind fill the fields, so OK without a change answers them back. The
// year list runs from the newest year down.
TEST_F(YearKindChooser, StartsFromTheWorkspace) {
    EXPECT_EQ(run("2005", 2,
                  [](common::w_lr_year_lb& w) {
                      EXPECT_EQ(w.sle_year.text(), "2005");
                      EXPECT_EQ(w.ddlb_zblb.text(), "软科学");
                      EXPECT_EQ(w.kind_number, 2);
                      EXPECT_EQ(w.dw_yy.rowCount(), 1);
                      EXPECT_EQ(w.dw_yy.getItemString(1, "yyear").toString(), "2005");
                      ASSERT_NE(w.year_list, nullptr);
                      EXPECT_EQ(years(w), (std::vector<std::string>{"2005", "2004", "2003"}));
                      w.cb_1.userClick();
                  }),
              "2%2005");
}

// Selecting the third kind changes only the first part of the answer. Cancel and the window's own
// close both give ***, even after the kind and year were changed.
TEST_F(YearKindChooser, KindAndCancel) {
    EXPECT_EQ(run("2005", 1,
                  [](common::w_lr_year_lb& w) {
                      w.ddlb_zblb.userSelect(3);
                      w.cb_1.userClick();
                  }),
              "3%2005");
    EXPECT_EQ(run("2005", 1,
                  [](common::w_lr_year_lb& w) {
                      w.ddlb_zblb.userSelect(2);
                      w.sle_year.userType("2001");
                      w.cb_2.userClick();
                  }),
              "***");
    EXPECT_EQ(run("2005", 1, [](common::w_lr_year_lb& w) { w.userClose(); }), "***");
}

// A year joins the list when the focus leaves the field, not while it is typed. 1981 makes the
// fourth row; 2004 is there already, so the count stays at four and OK answers 2004.
TEST_F(YearKindChooser, TypedYearJoinsTheList) {
    EXPECT_EQ(run("2005", 1,
                  [](common::w_lr_year_lb& w) {
                      w.sle_year.userType("1981");
                      w.focusNext();
                      EXPECT_EQ(years(w), (std::vector<std::string>{"2005", "2004", "2003", "1981"}));
                      EXPECT_EQ(w.dw_yy.getItemString(1, "yyear").toString(), "1981");
                      w.sle_year.setFocus();
                      w.sle_year.userType("2004");  // listed already
                      w.focusNext();
                      EXPECT_EQ(years(w).size(), 4u);
                      w.cb_1.userClick();
                  }),
              "1%2004");
    // Neither the added year nor the repeated one may leave an SQL error on the shared
    // transaction.
    EXPECT_EQ(commontest::sqlca().SQLCode, 0);
}

// Both bounds are inclusive: 1979 and 2051 are refused, 1980 and 2050 are answered. Text that is
// not a number is treated as out of range.
TEST_F(YearKindChooser, YearOutOfRangeIsEmptied) {
    for (const char* bad : {"1979", "2051", "abcd"}) {
        // Each bad value causes two messages in this order: the range message on leaving the
        // field, then the missing-year message from OK, since the field has been emptied by then.
        ui.expectMessage("系统信息", kRange, 1, Icon::Information, Buttons::Ok);
        ui.expectMessage("", kBoth, 1, Icon::Information, Buttons::Ok);
        EXPECT_EQ(run("2005", 1,
                      [&](common::w_lr_year_lb& w) {
                          w.sle_year.userType(bad);
                          w.focusNext();
                          EXPECT_EQ(w.sle_year.text(), "");
                          EXPECT_TRUE(w.sle_year.hasFocus());
                          w.cb_1.userClick();  // refused: no year
                          EXPECT_TRUE(w.isOpen());
                          // The drop-down still holds 2005 after the refusal, so a click on it is
                          // enough to refill the field and let the second OK succeed.
                          w.dw_yy.userClickItem(1, 1);  // puts the shown year back
                          EXPECT_EQ(w.sle_year.text(), "2005");
                          w.cb_1.userClick();
                      }),
                  "1%2005")
            << bad;
    }
    // OK is clicked here without moving the focus first, and no message is expected.
    for (const char* good : {"1980", "2050"})
        EXPECT_EQ(run("2005", 1,
                      [&](common::w_lr_year_lb& w) {
                          w.sle_year.userType(good);
                          w.cb_1.userClick();
                      }),
                  std::string("1%") + good);
}

// Enter acts as OK. With 2077 it empties the field and keeps the window open; with 2006 it closes
// with the answer. The single message shows that the emptied field does not also bring up the
// missing-year message.
TEST_F(YearKindChooser, EnterChecksTheRangeOnce) {
    ui.expectMessage("系统信息", kRange);
    EXPECT_EQ(run("2005", 2,
                  [](common::w_lr_year_lb& w) {
                      w.sle_year.userType("2077");
                      w.userKey(Key::Enter);
                      EXPECT_TRUE(w.isOpen());
                      EXPECT_EQ(w.sle_year.text(), "");
                      w.sle_year.userType("2006");
                      w.userKey(Key::Enter);
                  }),
              "2%2006");
    EXPECT_EQ(ui.messages().size(), 1u);
}

// An accepted edit in the drop-down is copied to the year field at once, and OK answers from
// there.
TEST_F(YearKindChooser, PickingAYearSetsTheField) {
    EXPECT_EQ(run("2005", 1,
                  [](common::w_lr_year_lb& w) {
                      EXPECT_EQ(w.dw_yy.userEdit(1, 1, "2003"), EditOutcome::Accepted);
                      EXPECT_EQ(w.sle_year.text(), "2003");
                      w.cb_1.userClick();
                  }),
              "1%2003");
    EXPECT_TRUE(ui.messages().empty());
}

// A year typed into the drop-down is taken without a check, but OK never answers it.
TEST_F(YearKindChooser, OkRefusesAYearOutOfRangeFromTheDropDown) {
    // The one message expected belongs to the OK click, not to the edit. OK also empties the
    // field, so the script leaves through cancel and the answer is ***.
    ui.expectMessage("系统信息", kRange);
    EXPECT_EQ(run("2005", 1,
                  [](common::w_lr_year_lb& w) {
                      w.dw_yy.userEdit(1, 1, "1900");
                      EXPECT_EQ(w.sle_year.text(), "1900");
                      w.cb_1.userClick();
                      EXPECT_TRUE(w.isOpen());
                      EXPECT_EQ(w.sle_year.text(), "");
                      w.cb_2.userClick();
                  }),
              "***");
}

// Opens the class chooser with a source code as its parameter. The answer is name/code of the
// chosen class, or an empty string.
class ClassChooser : public commontest::DialogTest {
protected:
    void SetUp() override {
        exec("INSERT INTO cdxx_ktly (xxdm, xxmc, endlevel) VALUES ('05', '省级计划', 1)");
        // 0502 is inserted before 0501 so that the sorted order shows, and the class of source 06
        // must stay out of the list for 05.
        exec(
            "INSERT INTO dfjhxx (item_126, item_41_1, xxmc) VALUES ('05', '0502', '重点研发'),"
            "('05', '0501', '自然科学基金'), ('06', '0601', '别的来源')");
    }
    std::string run(const std::string& code, std::function<void(common::w_dfjhxx_choice&)> script) {
        ui.expectModal("w_dfjhxx_choice",
                       [script](Window& d) { script(dynamic_cast<common::w_dfjhxx_choice&>(d)); });
        return openModalWithParm("w_dfjhxx_choice", rt::Value(code)).stringParm.toString();
    }
};

// OK without a clicked row answers an empty string, although the list has rows.
TEST_F(ClassChooser, ListsTheClassesOfTheSource) {
    EXPECT_EQ(run("05",
                  [](common::w_dfjhxx_choice& w) {
                      EXPECT_EQ(w.st_2.text(), "省级计划");
                      ASSERT_EQ(w.dw_1.rowCount(), 2);
                      EXPECT_EQ(w.dw_1.getItemString(1, "item_41_1").toString(), "0501");
                      w.cb_1.userClick();  // nothing clicked
                  }),
              "");
}

// A click replaces the earlier selection, so only row 2 remains selected. A double click does not
// close the window; OK is still needed to answer 0502.
TEST_F(ClassChooser, LastClickedRowIsAnswered) {
    EXPECT_EQ(run("05",
                  [](common::w_dfjhxx_choice& w) {
                      w.dw_1.userClickItem(1, 2);
                      w.dw_1.userClickItem(2, 2);
                      EXPECT_FALSE(w.dw_1.isSelected(1));
                      EXPECT_TRUE(w.dw_1.isSelected(2));
                      w.dw_1.userDoubleClickItem(2, 2);
                      EXPECT_TRUE(w.isOpen());
                      w.cb_1.userClick();
                  }),
              "重点研发/0502");
}

// Cancel and close both drop the clicked row. An unknown source such as 99 opens with no name and
// no rows, and OK then answers the same empty string as cancel.
TEST_F(ClassChooser, CancelAnswersNothing) {
    EXPECT_EQ(run("05",
                  [](common::w_dfjhxx_choice& w) {
                      w.dw_1.userClickItem(1, 2);
                      w.cb_cancel.userClick();
                  }),
              "");
    EXPECT_EQ(run("05",
                  [](common::w_dfjhxx_choice& w) {
                      w.dw_1.userClickItem(1, 2);
                      w.userClose();
                  }),
              "");
    EXPECT_EQ(run("99",
                  [](common::w_dfjhxx_choice& w) {
                      EXPECT_EQ(w.st_2.text(), "");
                      EXPECT_EQ(w.dw_1.rowCount(), 0);
                      w.cb_1.userClick();
                  }),
              "");
}

class PropertyWindow : public commontest::DialogTest {};

// Enter walks the columns of the row: one press goes from 1 to 2, three more reach 5, and the next
// leaves the control. The 3 typed in the first column must survive these moves.
TEST_F(PropertyWindow, EnterMovesOnAsTab) {
    auto* w = dynamic_cast<common::w_zscqqk*>(open("w_zscqqk"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->controls().size(), 3u);
    // Row 0 appends, giving the empty control a row whose fields can be edited.
    w->dw_1.insertRow(0);
    w->dw_1.setFocus();
    w->dw_1.userSetCurrent(1, 1);
    EXPECT_EQ(w->dw_1.userEdit(1, 1, "3"), EditOutcome::Accepted);
    w->userKey(Key::Enter);
    EXPECT_EQ(w->dw_1.getColumn(), 2);
    for (int i = 0; i < 3; ++i) w->userKey(Key::Enter);
    EXPECT_EQ(w->dw_1.getColumn(), 5);
    w->userKey(Key::Enter);  // past the last field the focus moves on as Tab does
    EXPECT_FALSE(w->dw_1.hasFocus());
    EXPECT_EQ(w->dw_1.getItemNumber(1, "zlsqs").toInteger(), 3);
}
