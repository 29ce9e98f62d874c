// The local-plan classes window: numbering, adding, deleting, saving and the questions.
#include "maintenance/w_dfjhxx.h"

#include <gtest/gtest.h>

#include <functional>

#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "tests/support/testui.h"

using maintenance::w_dfjhxx;
using rt::ui::Buttons;
using rt::ui::Icon;
using vorn::test::InstallationTest;

namespace maint2 {
namespace {

// The question for unsaved changes; in the expectations below, answer 1 is Yes and 2 is No.
const char* kAsk = "数据窗中有尚未存盘的信息，是否存盘？";
const char* kSaved = "数据存盘成功!";

// The user types a class name into a row.
void type(w_dfjhxx& w, long row, const std::string& name) {
    // Goes through the user's edit and not setItem, so the window has to notice the change as it
    // would with real typing.
    EXPECT_EQ(w.dw_1.userEdit(row, "xxmc", name), rt::ui::EditOutcome::Accepted);
}

class DfjhxxTest : public InstallationTest {
protected:
    // This member hides the free function of the same name, which is why the call inside is
    // qualified.
    w_dfjhxx& openWindow() { return vorn::test::openWindow<w_dfjhxx>("w_dfjhxx"); }
    // Stores classes of a source, numbered from 1.
    void store(const std::string& source, const std::vector<std::string>& names) {
        // The code is the source followed by the position, so the second class of 03 is 032 and a
        // tenth would be 0310.
        for (size_t i = 0; i < names.size(); ++i)
            exec("INSERT INTO dfjhxx (item_126, item_41_1, xxmc) VALUES (?, ?, ?)",
                 {source, source + std::to_string(i + 1), names[i]});
    }
    // The item of ddlb_1 whose code is `source`.
    int itemOf(w_dfjhxx& w, const std::string& source) {
        // Compares the end of each item with a slash and the code: for 03 the last three
        // characters must be "/03". The length is checked first, because the start position would
        // wrap around on a shorter item.
        for (int i = 1; i <= w.ddlb_1.totalItems(); ++i)
            if (w.ddlb_1.itemText(i).size() > source.size() &&
                w.ddlb_1.itemText(i).compare(w.ddlb_1.itemText(i).size() - source.size() - 1,
                                             std::string::npos, "/" + source) == 0)
                return i;
        // Items count from 1, so 0 can stand for not found.
        return 0;
    }
    void chooseSource(w_dfjhxx& w, const std::string& source) {
        int i = itemOf(w, source);
        // A failed assertion leaves this helper only; the calling test carries on with no source
        // chosen.
        ASSERT_GT(i, 0) << source;
        w.ddlb_1.userSelect(i);
    }
    // Gives "code, tab, name" for one source. Shorter codes come first, so that 0310 would follow
    // 039 and not 031.
    std::vector<std::string> stored(const std::string& source) {
        return rows("SELECT item_41_1, xxmc FROM dfjhxx WHERE item_126 = '" + source +
                    "' ORDER BY length(item_41_1), item_41_1");
    }
};

TEST_F(DfjhxxTest, OpenListsTheSources) {
    auto& w = openWindow();
    // Sources are the entries of level 1 in cdxx_ktly; the others must not be listed.
    EXPECT_EQ(w.ddlb_1.totalItems(), count("cdxx_ktly", "xxjb = 1"));
    // An item is the name, fifty blanks, and the code after a slash. The helpers above rely on
    // this ending to find a source.
    EXPECT_EQ(w.ddlb_1.itemText(3), "地方计划" + std::string(50, ' ') + "/03");
    // Nothing is chosen at the start, so the code is empty and no rows are shown.
    EXPECT_EQ(w.ddlb_1.selectedIndex(), 0);
    EXPECT_EQ(w.chosenCode(), "");
    EXPECT_EQ(w.dw_1.rowCount(), 0);
    EXPECT_FALSE(w.unsaved());
}

TEST_F(DfjhxxTest, AddingNeedsASource) {
    auto& w = openWindow();
    ui.expectMessage("系统提示信息", "请选择地方计划", 1, Icon::None, Buttons::Ok);
    // Without a source there is no code to number from, so the refusal must add no row and must
    // not mark the window as changed.
    w.cb_add.userClick();
    EXPECT_EQ(w.dw_1.rowCount(), 0);
    EXPECT_FALSE(w.unsaved());
}

TEST_F(DfjhxxTest, AddedClassesFollowTheList) {
    store("03", {"甲", "乙", "丙"});
    auto& w = openWindow();
    chooseSource(w, "03");
    EXPECT_EQ(w.chosenCode(), "03");
    ASSERT_EQ(w.dw_1.rowCount(), 3);
    EXPECT_EQ(w.dw_1.getItemString(3, "item_41_1").toString(), "033");
    // With 031 to 033 stored, the new rows continue as 034 and then 035, although the first of
    // them has no name yet.
    w.cb_add.userClick();
    EXPECT_EQ(w.dw_1.rowCount(), 4);
    // The new row and its name column become current, so the user can type the name straight away.
    EXPECT_EQ(w.dw_1.getRow(), 4);
    EXPECT_EQ(w.dw_1.getColumnName(), "xxmc");
    EXPECT_EQ(w.dw_1.getItemString(4, "item_126").toString(), "03");
    EXPECT_EQ(w.dw_1.getItemString(4, "item_41_1").toString(), "034");
    w.cb_add.userClick();
    EXPECT_EQ(w.dw_1.getItemString(5, "item_41_1").toString(), "035");
    EXPECT_TRUE(w.unsaved());
    EXPECT_TRUE(w.cb_save.enabled());
}

// Saving drops unnamed classes and numbers the rest 1, 2, 3... in their order.
TEST_F(DfjhxxTest, SaveRenumbers) {
    // `before` is stored as 031, 032 and so on, `edit` changes it through the window, and `after`
    // is what one save must leave for source 03.
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::function<void(w_dfjhxx&)> edit;
        std::vector<std::string> after;
    } cases[] = {
        {"second name blanked",
         {"A", "B", "C", "D", "E"},
         [](w_dfjhxx& w) { type(w, 2, ""); },
         {"031\tA", "032\tC", "033\tD", "034\tE"}},
        {"a name of blanks", {"A", "B", "C"}, [](w_dfjhxx& w) { type(w, 1, "   "); }, {"031\tB", "032\tC"}},
        {"first deleted",
         {"A", "B", "C"},
         [](w_dfjhxx& w) {
             // Deleting acts on the current row, so the row is set first.
             w.dw_1.setRow(1);
             w.cb_del.userClick();
         },
         {"031\tB", "032\tC"}},
        {"added without names",
         {"A", "B"},
         [](w_dfjhxx& w) {
             // Both rows stay unnamed, so the save must drop them and leave the stored classes as
             // they were.
             w.cb_add.userClick();
             w.cb_add.userClick();
         },
         {"031\tA", "032\tB"}},
        {"deleted, then added",
         {"A", "B", "C"},
         [](w_dfjhxx& w) {
             w.dw_1.setRow(1);
             w.cb_del.userClick();
             w.cb_add.userClick();
             // Three rows less one plus one: the new class is row 3, and it is saved as 033.
             type(w, 3, "新类");
         },
         {"031\tB", "032\tC", "033\t新类"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty table, so the codes left by the one before cannot collide
        // with the new ones.
        exec("DELETE FROM dfjhxx");
        store("03", c.before);
        // A class of another source, which the renumbering of 03 must leave alone.
        store("05", {"其他来源"});
        auto& w = openWindow();
        chooseSource(w, "03");
        c.edit(w);
        ui.expectMessage("系统信息", kSaved);
        w.cb_save.userClick();
        EXPECT_FALSE(w.unsaved());
        EXPECT_EQ(stored("03"), c.after);
        EXPECT_EQ(stored("05"), (std::vector<std::string>{"051\t其他来源"}));
        // Unnamed rows must disappear from the window as well as from the table.
        EXPECT_EQ(w.dw_1.rowCount(), static_cast<long>(c.after.size()));
        // The class codes are a code set of their own afterwards.
        EXPECT_EQ(count("cdxx_zd", "zddm = 'item_41_1'"), static_cast<long>(c.after.size()) + 1);
        w.closeWindow();
    }
}

// A save refused by the database, at the rows or at the code set rebuilt after them, leaves the
// database as it was and the window's changes unsaved; once the cause is gone the next save
// stores them.
TEST_F(DfjhxxTest, FailedSaveKeepsTheStoredClassesAndIsSavedAgain) {
    // The first trigger refuses the class rows themselves. The second lets them through and
    // refuses the code set, so rows already written have to be rolled back.
    struct Case {
        const char* what;
        const char* rule;
    } cases[] = {
        {"the rows",
         "CREATE TRIGGER refuse BEFORE INSERT ON dfjhxx BEGIN SELECT RAISE(ABORT, '拒绝写入'); END"},
        {"the code set",
         "CREATE TRIGGER refuse BEFORE INSERT ON cdxx_zd WHEN NEW.zddm = 'item_41_1' BEGIN SELECT "
         "RAISE(ABORT, '拒绝写入'); END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM dfjhxx");
        store("03", {"A", "B", "C"});
        auto& w = openWindow();
        chooseSource(w, "03");
        // Removes B and adds a row, leaving A, C and the new one. The added row is needed because
        // the first trigger fires on inserts only.
        w.dw_1.setRow(2);
        w.cb_del.userClick();
        w.cb_add.userClick();
        // A name longer than its column does not reach the list.
        EXPECT_EQ(w.dw_1.setItem(3, "xxmc", std::string(101, 'x')), -1);
        // The new row has to be named, or the save would drop it.
        w.dw_1.setItem(3, "xxmc", std::string("D"));
        // Created after store(), whose own inserts the first trigger would refuse as well.
        exec(c.rule);
        ui.expectAnyMessage();
        w.cb_save.userClick();
        ASSERT_NE(ui.lastMessage(), nullptr);
        EXPECT_EQ(ui.lastMessage()->title, "系统信息");
        // A find from the back that may start no later than position 0 succeeds only if the text
        // begins with these words; the database's own reason must follow somewhere after them.
        EXPECT_EQ(ui.lastMessage()->text.rfind("数据存盘失败!\n", 0), 0u) << ui.lastMessage()->text;
        EXPECT_NE(ui.lastMessage()->text.find("拒绝写入"), std::string::npos) << ui.lastMessage()->text;
        EXPECT_EQ(ui.lastMessage()->icon, Icon::Exclamation);
        EXPECT_TRUE(w.unsaved());
        // The database still has A, B and C, and the window still has its three edited rows.
        EXPECT_EQ(stored("03"), (std::vector<std::string>{"031\tA", "032\tB", "033\tC"}));
        EXPECT_FALSE(sqlca().inTransaction());
        EXPECT_EQ(w.dw_1.rowCount(), 3);
        exec("DROP TRIGGER refuse");
        ui.expectMessage("系统信息", kSaved);
        // Nothing is edited between the two saves, so the deletion, the renumbering and the new
        // row must all have stayed pending through the failure: C moves to 032 and D becomes 033.
        w.cb_save.userClick();
        EXPECT_FALSE(w.unsaved());
        EXPECT_EQ(stored("03"), (std::vector<std::string>{"031\tA", "032\tC", "033\tD"}));
        EXPECT_EQ(count("cdxx_zd", "zddm = 'item_41_1'"), 3);
        w.closeWindow();
    }
}

// A name typed over counts as a change: leaving by 退出, by another source or by the title
// bar's close asks first, and Yes stores it.
TEST_F(DfjhxxTest, ATypedNameIsAskedAboutBeforeItIsDropped) {
    // Three ways out that must behave alike. Two of them close the window, while choosing another
    // source keeps it open.
    struct Case {
        const char* what;
        std::function<void(w_dfjhxx&)> leave;
    } cases[] = {
        {"退出", [](w_dfjhxx& w) { w.cb_exit.userClick(); }},
        {"another source", [this](w_dfjhxx& w) { chooseSource(w, "05"); }},
        {"the title bar", [](w_dfjhxx& w) { w.userClose(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM dfjhxx");
        store("03", {"A", "B"});
        auto& w = openWindow();
        chooseSource(w, "03");
        type(w, 2, "改名");
        EXPECT_TRUE(w.unsaved());
        // Both messages are queued before leaving, as the answer Yes leads straight on to the save
        // and its own message.
        ui.expectMessage("系统信息", kAsk, 1, Icon::Question, Buttons::YesNo);
        ui.expectMessage("系统信息", kSaved);
        c.leave(w);
        // Runs whatever the window has posted for later, so that the checks see the finished
        // state.
        rt::ui::processPosted();
        EXPECT_EQ(stored("03"), (std::vector<std::string>{"031\tA", "032\t改名"}));
        // Still open only after the change of source; the other two ways have closed it already.
        if (rt::ui::isValid("w_dfjhxx")) w.closeWindow();
    }
}

// A save answered Yes on leaving that the database refuses keeps the window, the source and
// the typed name, still unsaved.
TEST_F(DfjhxxTest, AFailedSaveOnLeavingKeepsWhatWasTyped) {
    struct Case {
        const char* what;
        std::function<void(w_dfjhxx&)> leave;
    } cases[] = {
        {"退出", [](w_dfjhxx& w) { w.cb_exit.userClick(); }},
        {"another source", [this](w_dfjhxx& w) { chooseSource(w, "05"); }},
        {"the title bar", [](w_dfjhxx& w) { w.userClose(); }},
    };
    // Stored once for all the cases, since each save is refused and the table never changes.
    store("03", {"A", "B"});
    store("05", {"X"});
    // Refuses updates, because a renamed class changes an existing row. The inserts above would
    // pass in any case.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON dfjhxx BEGIN SELECT RAISE(ABORT, '拒绝写入'); END");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& w = openWindow();
        chooseSource(w, "03");
        type(w, 2, "改名");
        ui.expectMessage("系统信息", kAsk, 1, Icon::Question, Buttons::YesNo);
        ui.expectMessage("系统信息", "数据存盘失败!\n拒绝写入", 1, Icon::Exclamation);
        c.leave(w);
        rt::ui::processPosted();
        // Must stop the test when it fails: the lines below use `w`, which refers to the window.
        ASSERT_TRUE(rt::ui::isValid("w_dfjhxx"));
        EXPECT_TRUE(w.unsaved());
        EXPECT_EQ(w.chosenCode(), "03");
        // In the second case the user has already picked 05, so the list has to be set back to 03
        // to match the rows still shown.
        EXPECT_EQ(w.ddlb_1.selectedIndex(), itemOf(w, "03"));
        EXPECT_EQ(w.dw_1.getItemString(2, "xxmc").toString(), "改名");
        EXPECT_EQ(stored("03"), (std::vector<std::string>{"031\tA", "032\tB"}));
        // Answer 2 drops the change and lets the window close, so that the next case can open a
        // new one.
        ui.expectMessage("系统信息", kAsk, 2, Icon::Question, Buttons::YesNo);
        w.cb_exit.userClick();
        EXPECT_FALSE(rt::ui::isValid("w_dfjhxx"));
    }
}

TEST_F(DfjhxxTest, ChangingTheSourceWithUnsavedRows) {
    store("03", {"A"});
    store("05", {"X", "Y"});
    auto& w = openWindow();

    // Yes: the rows shown are stored under the former source, then the new one shows.
    chooseSource(w, "03");
    w.cb_add.userClick();
    type(w, 2, "B");
    ui.expectMessage("系统信息", kAsk, 1, Icon::Question, Buttons::YesNo);
    ui.expectMessage("系统信息", kSaved);
    chooseSource(w, "05");
    ASSERT_GE(ui.messages().size(), 2u);
    // The last message is the one about the save, so the question is the last but one. Its default
    // button is No.
    EXPECT_EQ(ui.messages()[ui.messages().size() - 2].defaultButton, 2);
    EXPECT_EQ(stored("03"), (std::vector<std::string>{"031\tA", "032\tB"}));
    EXPECT_EQ(w.chosenCode(), "05");
    // X and Y, the stored classes of 05; the row typed for 03 must not be carried over.
    EXPECT_EQ(w.dw_1.rowCount(), 2);
    EXPECT_FALSE(w.unsaved());

    // No: the unsaved rows are gone and the flag stays, so the next change asks again.
    w.cb_add.userClick();
    ui.expectMessage("系统信息", kAsk, 2, Icon::Question, Buttons::YesNo);
    chooseSource(w, "03");
    // Source 03 has two classes by now, because the Yes above stored B.
    EXPECT_EQ(w.dw_1.rowCount(), 2);
    EXPECT_EQ(stored("05").size(), 2u);
    EXPECT_TRUE(w.unsaved());
    // The rows shown are unchanged at this point, yet the exit asks because the flag survived the
    // answer No.
    ui.expectMessage("系统信息", kAsk, 2, Icon::Question, Buttons::YesNo);
    w.cb_exit.userClick();
    EXPECT_FALSE(rt::ui::isValid("w_dfjhxx"));
}

TEST_F(DfjhxxTest, Exit) {
    store("03", {"A"});
    struct Case {
        bool changed;
        // Otherwise 1 is Yes, which stores the added class, and 2 is No, which drops it.
        int answer;  // 0: no question
        std::vector<std::string> stored;
    } cases[] = {{false, 0, {"031\tA"}}, {true, 1, {"031\tA", "032\tB"}}, {true, 2, {"031\tA"}}};
    for (const auto& c : cases) {
        auto& w = openWindow();
        chooseSource(w, "03");
        if (c.changed) {
            w.cb_add.userClick();
            type(w, 2, "B");
        }
        if (c.answer) ui.expectMessage("系统信息", kAsk, c.answer, Icon::Question, Buttons::YesNo);
        if (c.answer == 1) ui.expectMessage("系统信息", kSaved);
        w.cb_exit.userClick();
        // The window closes in each of the three cases; only the stored rows differ.
        EXPECT_FALSE(rt::ui::isValid("w_dfjhxx"));
        EXPECT_EQ(stored("03"), c.stored);
        // Takes away the class that the Yes case stored, so that the next case again starts with A
        // alone.
        exec("DELETE FROM dfjhxx WHERE item_41_1 = '032'");
    }
}

TEST_F(DfjhxxTest, ExportAndImportButtonsOpenTheirWindows) {
    auto& w = openWindow();
    w.cb_export.userClick();
    EXPECT_TRUE(rt::ui::isValid("w_dfjhxxdc"));
    // The export window is still open at this click, so the three windows must be able to stand
    // open together.
    w.cb_import.userClick();
    EXPECT_TRUE(rt::ui::isValid("w_dfjhxxdr"));
    EXPECT_TRUE(rt::ui::isValid("w_dfjhxx"));
}

}  // namespace
}  // namespace maint2
