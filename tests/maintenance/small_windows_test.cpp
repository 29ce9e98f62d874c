// The record identifier file, the help-text maintenance, the entry shell and the record list.
#include <gtest/gtest.h>

#include "maintenance/w_help_input.h"
#include "maintenance/w_tjtb_main.h"
#include "maintenance/w_vorn_pc.h"
#include "maintenance/w_vorngmjj.h"
#include "runtime/files.h"
#include "tests/maintenance/populated_fixture.h"

namespace maint3 {
namespace {

using SmallWindowsTest = MaintTest;

TEST_F(SmallWindowsTest, IdentifierFileAndTheStoredTexts) {
    // One row each for a number, a zero and a NULL, because a zero is still turned into an
    // identifier while a NULL is not.
    exec(
        "INSERT INTO vorn_cgid (item_4, item_dqdm, rept_cgid) VALUES "
        "('2024000001', '310', 123), ('2024000002', '310', 0), ('2024000003', '310', NULL)");
    rt::ui::open("w_vorngmjj");
    auto& w = *rt::ui::find<maintenance::w_vorngmjj>("w_vorngmjj");
    // Storing before assigning stores nothing new.
    w.cb_2.userClick();
    EXPECT_EQ(count("vorn_cgid", "vornid IS NOT NULL"), 0);

    w.cb_1.userClick();
    // The last field is rept_cgid padded on the left with zeros to 20 digits, so 123 gets 17 zeros
    // before it. A NULL leaves both fields empty but keeps their tabs, so each line has four
    // fields.
    EXPECT_EQ(folder.read("jnjp.txt"),
              "2024000001\t310\t123\t00000000000000000123\r\n"
              "2024000002\t310\t0\t00000000000000000000\r\n"
              "2024000003\t310\t\t\r\n");
    EXPECT_EQ(count("vorn_cgid", "vornid IS NOT NULL"), 0) << "the file only, until stored";
    // cb_2 stores what cb_1 assigned in this window, so the same click that did nothing before now
    // fills vornid.
    w.cb_2.userClick();
    EXPECT_EQ(rows("SELECT vornid FROM vorn_cgid ORDER BY item_4"),
              (std::vector<std::string>{"00000000000000000123", "00000000000000000000", "<null>"}));
    EXPECT_TRUE(ui.messages().empty());
    rt::ui::close(w);

    // No rows: an empty file replaces the old one.
    exec("DELETE FROM vorn_cgid");
    rt::ui::open("w_vorngmjj");
    rt::ui::find<maintenance::w_vorngmjj>("w_vorngmjj")->cb_1.userClick();
    EXPECT_EQ(folder.read("jnjp.txt"), "");
}

TEST_F(SmallWindowsTest, HelpTextInsertedThenOverwritten) {
    rt::ui::open("w_help_input");
    auto& w = *rt::ui::find<maintenance::w_help_input>("w_help_input");
    // Types the three fields and saves. The message is announced before the click because it
    // appears during it. It shows the title stored so far, or "*" for a new key: the second save
    // of w_probe shows 数据备份 and not the title just typed.
    auto save = [&](const std::string& key, const std::string& title, const std::string& text,
                    const std::string& shown) {
        w.sle_1.userType(key);
        w.sle_2.userType(title);
        w.mle_help.userType(text);
        ui.expectMessage("", shown);
        w.cb_print.userClick();
    };
    save("w_probe", "数据备份", "选择目录后按“备份”。", "*");
    save("w_probe", "数据备份说明", "先选驱动器，再选目录。", "数据备份");
    save("", "空键", "空键的帮助", "*");
    EXPECT_EQ(
        rows("SELECT helpkey, helptitle, helptext FROM vorn_help WHERE helpkey IN ('w_probe', '') "
             "ORDER BY helpkey"),
        (std::vector<std::string>{"\t空键\t空键的帮助", "w_probe\t数据备份说明\t先选驱动器，再选目录。"}));
    EXPECT_EQ(w.sle_1.text(), "") << "the fields keep what was typed";

    w.userResize(900, 700);
    // The text box keeps 75 free on its right and 200 below, so it ends at 500 here and the
    // buttons at 550 start 50 beneath it.
    EXPECT_EQ(w.mle_help.width(), 900 - w.mle_help.x() - 75);
    EXPECT_EQ(w.mle_help.height(), 700 - w.mle_help.y() - 200);
    EXPECT_EQ(w.cb_print.y(), 550);
    EXPECT_EQ(w.cb_close.y(), 550);
    // The first button starts at a third of the width it leaves free, in integer division, and the
    // second follows 35 after its end.
    EXPECT_EQ(w.cb_print.x(), (900 - w.cb_print.width()) / 3);
    EXPECT_EQ(w.cb_close.x(), w.cb_print.x() + w.cb_print.width() + 35);
}

TEST_F(SmallWindowsTest, EntryShellWorksOnItsListOnly) {
    rt::ui::open("w_tjtb_main");
    auto& w = *rt::ui::find<maintenance::w_tjtb_main>("w_tjtb_main");
    EXPECT_EQ(w.ddlb_zblb.text(), "应用技术");
    w.cb_del.userClick();  // no row: nothing
    for (int i = 0; i < 3; ++i) w.cb_add.userClick();
    EXPECT_EQ(w.dw_sjcl.rowCount(), 3);
    // Adding moves the current row to the new one, so the test has to scroll back before it
    // deletes row 1.
    EXPECT_EQ(w.dw_sjcl.getRow(), 3);
    w.dw_sjcl.scrollToRow(1);
    w.cb_del.userClick();
    EXPECT_EQ(w.dw_sjcl.rowCount(), 2);
    w.cb_save.userClick();
    w.cb_ini.userClick();
    w.cb_locate.userClick();
    EXPECT_NE(rt::ui::find("w_help"), nullptr);
    // Covers all the clicks so far, including the delete on the empty list and cb_save and cb_ini.
    EXPECT_TRUE(ui.messages().empty());
    w.cb_exit.userClick();
    EXPECT_EQ(rt::ui::find("w_tjtb_main"), nullptr);
}

// The kind and the content are two choices: a click in one leaves the other.
TEST_F(SmallWindowsTest, EntryShellRadioSetsAreIndependent) {
    rt::ui::open("w_tjtb_main");
    auto& w = *rt::ui::find<maintenance::w_tjtb_main>("w_tjtb_main");
    w.rb_cglb2.userClick();
    w.rb_4.userClick();
    EXPECT_TRUE(w.rb_cglb2.checked());
    EXPECT_FALSE(w.rb_cglb1.checked());
    EXPECT_TRUE(w.rb_4.checked());
    EXPECT_FALSE(w.rb_1.checked());
    // A second click in the kind set clears rb_cglb2 and still leaves rb_4 of the other set
    // checked.
    w.rb_cglb3.userClick();
    EXPECT_TRUE(w.rb_4.checked());
    EXPECT_FALSE(w.rb_cglb2.checked());
}

TEST_F(SmallWindowsTest, RecordListReadsOnceWhenOpened) {
    rt::ui::open("w_vorn_pc");
    EXPECT_EQ(rt::ui::find<maintenance::w_vorn_pc>("w_vorn_pc")->dw_1.rowCount(), 0);
    // The list is filled on opening, so the window is closed before the records are added and
    // opened again to show them.
    rt::ui::close("w_vorn_pc");
    // Added in reverse order of item_4, so finding 甲 in row 1 shows that the list is sorted and
    // not in order of insertion. Rows count from 1.
    addRecord("2024000002", "310", "乙");
    addRecord("2024000001", "310", "甲");
    rt::ui::open("w_vorn_pc");
    auto& w = *rt::ui::find<maintenance::w_vorn_pc>("w_vorn_pc");
    ASSERT_EQ(w.dw_1.rowCount(), 2);
    EXPECT_EQ(w.dw_1.getItemString(1, "item_3").toString(), "甲");
    w.cb_1.userClick();
    EXPECT_EQ(rt::ui::find("w_vorn_pc"), nullptr);
    EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
}  // namespace maint3
