// The units window with the detail beside the list: showing, saving, adding and deleting.
#include <gtest/gtest.h>

#include "runtime/ui/registry.h"
#include "shell/w_help.h"
#include "tests/units/units_fixture.h"
#include "units/w_unit_filltxt.h"
#include "units/w_unit_old.h"

namespace unitstest {
namespace {

// Drives the units window through typing, clicks and scripts, then checks its controls and the
// rows left in the database. dw_1 is the list and dw_2 shows the detail of the list's current row.
// changed_flag is 1 while an edit waits to be saved, and in that state moving to another unit is
// refused. Messages and modal dialogs are announced to ui before the action that raises them,
// because the action runs them to their end before it returns. The tests start from the units and
// experts the fixture constructor stores.
const char* kTitle = "系统提示信息";
// The delete question for a first-level unit, answered 1 to delete and 2 to keep. The ownership
// check comes before it, so a unit refused for its achievements is not asked about.
const char* kConfirm = "删除本单位信息将同时其二级单位信息及所属所有学科带头人信息，确认吗？";

class InlineDetail : public UnitsTest {
protected:
    InlineDetail() { twoUnitsWithExperts(); }
    units::w_unit_old& openWindow() { return openAs<units::w_unit_old>("w_unit_old"); }
    // Reads row 1 of the detail as text. A null gives "~", the mark the expected row strings also
    // use, so a null column and an empty one stay distinct.
    static std::string detail(units::w_unit_old& w, const char* column) {
        const rt::Value v = w.dw_2.getItemString(1, column);
        return v.isNull() ? "~" : v.toString();
    }
};

TEST_F(InlineDetail, OpensWithTheFirstUnitAndTheDetailFollowsTheList) {
    // Two terminated codes fill the first two slots: sxkfl1 gets 110 and sxkfl2 gets 120.
    exec("UPDATE unit SET item_15 = '110;120;' WHERE unitcode = 'A010001000'");
    auto& w = openWindow();
    EXPECT_EQ(w.sle_2.text(), units::rowCounter(1, 2));
    EXPECT_EQ(detail(w, "unitcode"), "A010001000");
    EXPECT_EQ(detail(w, "sxkfl2"), "120");
    // Spreading the stored codes over the slots while opening must not count as an edit, or the
    // click on row 2 below would be refused.
    EXPECT_EQ(w.changed_flag, 0);
    w.dw_1.userClickItem(2, 2);
    EXPECT_EQ(detail(w, "unitcode"), "A010002000");
    EXPECT_EQ(w.sle_2.text(), units::rowCounter(2, 2));
}

TEST_F(InlineDetail, AnEditedUnitKeepsTheListAndTheLocate) {
    auto& w = openWindow();
    // The edit is made in the list, and the detail shows it at once, before anything is saved.
    type(w.dw_1, 1, "item_9", "省农科院");
    EXPECT_EQ(detail(w, "item_9"), "省农科院");
    EXPECT_FALSE(w.cb_add.enabled());
    ui.expectMessage("系统提示", "当前记录已经修改，但未存盘，请存盘后再移动！");
    w.dw_1.userClickItem(2, 2);
    EXPECT_EQ(w.dw_1.getRow(), 1);
    EXPECT_EQ(detail(w, "unitcode"), "A010001000");
    // The locate is guarded like the click. The same search text is used again after the save,
    // where it does move to the second unit, so the refusal comes from the pending edit and not
    // from the text.
    w.sle_1.setText("林业");
    ui.expectMessage("系统提示", "当前记录已经修改，但未存盘，请存盘后再移动！");
    click(w.cb_loca);
    EXPECT_EQ(detail(w, "unitcode"), "A010001000");
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT item_9 FROM unit WHERE unitcode = 'A010001000'"),
              (std::vector<std::string>{"省农科院"}));
    click(w.cb_loca);
    EXPECT_EQ(detail(w, "unitcode"), "A010002000");
}

TEST_F(InlineDetail, SaveRefusesATakenNameAndKeepsTenCodesPerList) {
    // Ten terminated codes fill ten slots. Clearing slot 3 in the detail must drop just the code 3
    // from item_15, while item_124_2 comes back with its ten codes unchanged.
    const std::string ten = "1;2;3;4;5;6;7;8;9;10;";
    exec("UPDATE unit SET item_15 = ?, item_124_2 = ? WHERE unitcode = 'A010001000'",
         {rt::Value(ten), rt::Value(ten)});
    auto& w = openWindow();
    type(w.dw_1, 1, "item_9", "作物所");
    ui.expectMessage("系统提示", "所输入的单位名称库中已经存在，请重新修改！");
    click(w.cb_save);
    // The refused save leaves the edit pending, so the name can be corrected and saved again in
    // the same window.
    EXPECT_EQ(w.changed_flag, 1);
    type(w.dw_1, 1, "item_9", "省农科院");
    w.dw_2.setItem(1, "sxkfl3", rt::Value(""));
    click(w.cb_save);
    EXPECT_EQ(w.changed_flag, 0);
    EXPECT_EQ(rows("SELECT item_9, item_15, item_124_2 FROM unit WHERE unitcode = 'A010001000'"),
              (std::vector<std::string>{"省农科院|1;2;4;5;6;7;8;9;10;|" + ten}));
}

TEST_F(InlineDetail, SlotsOneAndThreeStoreWithoutTheGap) {
    auto& w = openWindow();
    type(w.dw_1, 1, "item_9", "省农科院");
    w.dw_2.setItem(1, "sxkfl1", rt::Value("A"));
    w.dw_2.setItem(1, "sxkfl3", rt::Value("B"));
    click(w.cb_save);
    // Slot 2 stays empty between A and B, and packing skips it: the stored list is "A;B;" and not
    // "A;;B;", which would be read back only as far as A. item_15_1 is stored as empty text; a
    // null would show as "~".
    EXPECT_EQ(rows("SELECT item_15, item_15_1 FROM unit WHERE unitcode = 'A010001000'"),
              (std::vector<std::string>{"A;B;|"}));
}

// With nothing changed the button is off; the save raised by a script still packs the slots.
TEST_F(InlineDetail, AScriptedSaveWithoutAChangeStillPacksTheSlots) {
    auto& w = openWindow();
    EXPECT_FALSE(w.cb_save.enabled());
    w.dw_2.setItem(1, "sxkfl1", rt::Value("A"));
    w.dw_2.setItem(1, "sxkfl3", rt::Value("B"));
    // The handler is called directly, so the disabled state checked above does not stand in its
    // way.
    rt::ui::runScript([&] { w.cb_save.clicked(); });
    EXPECT_EQ(rows("SELECT item_15, item_15_1 FROM unit WHERE unitcode = 'A010001000'"),
              (std::vector<std::string>{"A;B;|"}));
}

// A code picked and a long text typed land in the unit the window shows, the one in the list.
TEST_F(InlineDetail, PickersAndLongTextsWorkOnTheWindowsOwnUnit) {
    // Only the second unit gets an old text, so finding it in the dialog proves that the dialog
    // was filled from the row chosen in the list and not from the first one.
    exec("UPDATE unit SET unitintroduce = '旧简介' WHERE unitcode = 'A010002000'");
    auto& w = openWindow();
    w.dw_1.userClickItem(2, 2);
    std::string title;
    // The picker answers with blanks around the code, and the slot must hold it trimmed. Entering
    // xkfl3 opens the picker, the code lands in sxkfl3, and the focus moves on to item_61.
    answerPicker(" 120 ", &title);
    enter(w.dw_2, "xkfl3");
    EXPECT_EQ(title, "学科分类");
    EXPECT_EQ(detail(w, "sxkfl3"), "120");
    EXPECT_EQ(w.dw_2.getColumnName(), "item_61");
    EXPECT_EQ(w.changed_flag, 1);
    EXPECT_TRUE(w.cb_save.enabled());
    answerPicker("05", &title);
    enter(w.dw_2, "gxjs12");
    EXPECT_EQ(title, "高新技术领域");
    // The handler runs while the dialog is open, inside the enter() on unitintroduce below, so it
    // has to be registered first. The text confirmed with cb_1 is then found in the detail.
    ui.expectModal("w_unit_filltxt", [](rt::ui::Window& win) {
        auto& d = dynamic_cast<units::w_unit_filltxt&>(win);
        EXPECT_EQ(d.st_1.text(), "请输入单位简介");
        EXPECT_EQ(d.mle_1.text(), "旧简介");
        d.mle_1.setText("省属林业科研机构");
        d.cb_1.userClick();
    });
    enter(w.dw_2, "unitintroduce");
    EXPECT_EQ(detail(w, "unitintroduce"), "省属林业科研机构");
    EXPECT_EQ(w.dw_2.getColumnName(), "item_61");
    click(w.cb_save);
    // The code picked for slot 3 is stored as the first entry, "120;", because the empty slots
    // before it are skipped. The other two units keep their nulls, so the save wrote to the
    // current unit alone.
    EXPECT_EQ(rows("SELECT unitcode, item_15, item_124_2, unitintroduce FROM unit ORDER BY unitcode"),
              (std::vector<std::string>{"A010001000|~|~|~", "A010001010|~|~|~",
                                        "A010002000|120;|05;|省属林业科研机构"}));
}

// The two windows of the current unit get code%name; the help shows the window's own text.
TEST_F(InlineDetail, OpenersPassTheCurrentUnitAndTheHelpShowsItsText) {
    // A null name must not make the whole parameter null: the opened window still gets the code
    // and the percent sign, "A010002000%".
    exec("UPDATE unit SET item_9 = NULL WHERE unitcode = 'A010002000'");
    exec(
        "INSERT INTO vorn_help (helpkey, helptitle, helptext) VALUES ('w_unit_old', '单位', "
        "'单位维护的用法')");
    auto& w = openWindow();
    struct Case {
        long row;
        rt::ui::CommandButton& button;
        const char* window;
        const char* parm;
    } cases[] = {
        {1, w.cb_1, "w_unit_2", "A010001000%省农业科学院"},
        {1, w.cb_2, "w_unitexpert", "A010001000%省农业科学院"},
        {2, w.cb_2, "w_unitexpert", "A010002000%"},
    };
    for (const Case& c : cases) {
        w.dw_1.userClickItem(c.row, 2);
        std::string parm;
        // The handler copies the parameter out and closes the window from inside. Without the
        // close the modal call would not return to the click, and parm is filled by the time the
        // click is over.
        ui.expectModal(c.window, [&parm](rt::ui::Window& win) {
            parm = win.stringParm().toString();
            rt::ui::close(win.className());
        });
        click(c.button);
        EXPECT_EQ(parm, c.parm) << c.window;
    }
    click(w.cb_3);
    auto* help = rt::ui::find<shell::w_help>("w_help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->mle_1.text(), "单位维护的用法");
    click(help->cb_1);
    // With the last unit gone there is none to pass on.
    for (int i = 0; i < 2; ++i) {
        ui.expectMessage("系统信息", kConfirm, 1);
        click(w.cb_del);
    }
    // Two confirmed deletes empty the list of two units, and the current row falls to 0. Both
    // openers must then ask for a unit instead of passing a parameter on.
    EXPECT_EQ(w.current_row, 0);
    ui.expectMessage(kTitle, "请选择单位！！！");
    click(w.cb_1);
    ui.expectMessage(kTitle, "请选择单位！！！");
    click(w.cb_2);
}

// The close button asks only for a change; Yes saves first, and a refused save keeps the window.
TEST_F(InlineDetail, TheCloseButtonAsksOnlyForAChange) {
    // The cases share one database, so the order matters: the first three leave the stored name as
    // it was, and the one that really saves a new name comes last.
    struct Case {
        const char* typed;  // nullptr: nothing typed
        int answer;         // 0: no question
        bool refused;
        bool staysOpen;
        const char* stored;
    } cases[] = {
        {nullptr, 0, false, false, "省农业科学院"},
        {"省农科院", 2, false, false, "省农业科学院"},
        {"省林业科学院", 1, true, true, "省农业科学院"},
        {"省农科院", 1, false, false, "省农科院"},
    };
    for (const Case& c : cases) {
        auto& w = openWindow();
        if (c.typed) type(w.dw_1, 1, "item_9", c.typed);
        if (c.answer) ui.expectMessage(kTitle, "已做改动,希望存储所做的更新吗?", c.answer);
        if (c.refused) ui.expectMessage("系统提示", "所输入的单位名称库中已经存在，请重新修改！");
        click(w.cb_exit);
        EXPECT_EQ(rt::ui::isValid("w_unit_old"), c.staysOpen) << (c.typed ? c.typed : "");
        EXPECT_EQ(rows("SELECT item_9 FROM unit WHERE unitcode = 'A010001000'"),
                  (std::vector<std::string>{c.stored}));
        if (!c.staysOpen) continue;
        EXPECT_EQ(w.changed_flag, 1);
        // The refused case still has its window open with the edit pending. Answering 2 drops the
        // edit and closes it, so the next case starts with a fresh window.
        ui.expectMessage(kTitle, "已做改动,希望存储所做的更新吗?", 2);
        click(w.cb_exit);
    }
}

TEST_F(InlineDetail, AnAddStoresTheNextCodeWithItsLevel) {
    auto& w = openWindow();
    click(w.cb_add);
    EXPECT_FALSE(w.cb_1.enabled());
    // The new row has no name yet, so a second add is refused and the list stays at three rows.
    ui.expectMessage(kTitle, "必须填入单位名称！！！");
    click(w.cb_add);
    EXPECT_EQ(w.dw_1.rowCount(), 3);
    type(w.dw_1, 3, "item_9", "省水产研究所");
    EXPECT_EQ(detail(w, "item_9"), "省水产研究所");
    click(w.cb_save);
    // The highest first-level serial is 0002 in A010002000, so the new unit gets 0003 and the code
    // A010003000. A first-level unit has level 1 and no upper unit.
    EXPECT_EQ(rows("SELECT unitcode, item_9, unitlevel, endlevel, upunitcode FROM unit WHERE unitcode = "
                   "'A010003000'"),
              (std::vector<std::string>{"A010003000|省水产研究所|1|1|~"}));
}

TEST_F(InlineDetail, DeleteRefusesAnOwnedUnitOtherwiseRemovesExactlyItsRows) {
    // The achievement belongs to the second-level unit A010001010, yet it blocks the delete of
    // A010001000, because that delete would take the second-level unit along.
    exec(
        "INSERT INTO vorn (item_4, item_dqdm, item_3, outcomebelong) VALUES ('2024000001', 'A01', '新品种', "
        "'A010001010')");
    auto& w = openWindow();
    ui.expectMessage("系统信息", "有成果归属到该单位，必须改变成果的归属后方可删除该单位！！！");
    click(w.cb_del);
    exec("DELETE FROM vorn");
    ui.expectMessage("系统信息", kConfirm, 2);
    click(w.cb_del);
    EXPECT_EQ(rows("SELECT count(*) FROM unit"), (std::vector<std::string>{"3"}));
    ui.expectMessage("系统信息", kConfirm, 1);
    click(w.cb_del);
    // Both A010001000 and A010001010 are gone with their experts. The remaining unit moves up to
    // row 1, and the detail has to follow it there.
    EXPECT_EQ(rows("SELECT unitcode FROM unit"), (std::vector<std::string>{"A010002000"}));
    EXPECT_EQ(rows("SELECT item_180 FROM expert"), (std::vector<std::string>{"王五"}));
    EXPECT_EQ(w.dw_1.rowCount(), 1);
    EXPECT_EQ(detail(w, "unitcode"), "A010002000");
    EXPECT_EQ(w.current_row, 1);
}

TEST_F(InlineDetail, FailedSaveAndDeleteChangeNothing) {
    auto& w = openWindow();
    type(w.dw_1, 1, "item_9", "省农科院");
    // From here writes to the unit table fail, which hits both the save and the delete below. The
    // delete must leave the experts in place too, so that no unit is left stripped of them.
    failWrites("unit");
    ui.expectMessage("系统信息", "数据存盘失败!\n磁盘已满");
    click(w.cb_save);
    EXPECT_EQ(w.changed_flag, 1);
    ui.expectMessage("系统信息", kConfirm, 1);
    ui.expectMessage("系统信息", "删除单位失败!\n磁盘已满");
    click(w.cb_del);
    EXPECT_EQ(rows("SELECT count(*) FROM unit"), (std::vector<std::string>{"3"}));
    EXPECT_EQ(rows("SELECT count(*) FROM expert"), (std::vector<std::string>{"3"}));
    EXPECT_EQ(rows("SELECT item_9 FROM unit WHERE unitcode = 'A010001000'"),
              (std::vector<std::string>{"省农业科学院"}));
    // The row taken for the delete is back in the list after the failure.
    EXPECT_EQ(w.dw_1.rowCount(), 2);
}

}  // namespace
}  // namespace unitstest
