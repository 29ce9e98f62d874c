// The unit lists of both levels: adding, naming, saving, locating and deleting.
#include <gtest/gtest.h>

#include "runtime/ui/registry.h"
#include "tests/units/units_fixture.h"
#include "units/w_unit.h"
#include "units/w_unit_2.h"

namespace unitstest {
namespace {

// Exercises the first-level list window w_unit and the second-level window w_unit_2 that it opens
// for the current unit. A row is added, named and saved in that order, and an unsaved row holds
// back further adds and moves. Names are compared with the whole unit table, and a first-level
// delete works on the code stem, so it reaches the second-level units and their experts. Most
// tests store their own units before opening the window, because the list is read when it opens.
const char* kTitle = "系统提示信息";

// Unlike the tests of the window with the inline detail, these start without units, so each test
// names the rows it depends on.
class UnitList : public UnitsTest {
protected:
    // Opens the window by its registered name and casts it to the concrete type, which gives the
    // tests direct access to its controls.
    units::w_unit& openList() {
        auto* w = dynamic_cast<units::w_unit*>(rt::ui::open("w_unit"));
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // Adds a unit with a name and saves it.
    void addUnit(units::UnitList& w, const std::string& name) {
        // Takes the common base of both windows, so it serves first-level and second-level lists
        // alike. The new row is the last one, hence rowCount() as the row to type in. The save
        // ends the pending change; without it the next add would be refused.
        click(w.cb_add);
        type(w.dw_1, w.dw_1.rowCount(), "item_9", name);
        click(w.cb_save);
    }
    // Sorting by code puts second-level units right behind their parent, since A010002010 follows
    // A010002000. A null upper unit shows as "~".
    std::vector<std::string> units() {
        return rows("SELECT unitcode, item_9, unitlevel, upunitcode, endlevel FROM unit ORDER BY unitcode");
    }
};

TEST_F(UnitList, AddsNumberFirstAndSecondLevelUnitsUnderTheAgencyCode) {
    // Registers the agency A01, the value the first-level units must carry in item_64 at the end
    // of the test.
    exec("INSERT INTO cdxx_lsbw (xxdm, xxmc) VALUES ('A01', '某部')");
    auto& w = openList();
    EXPECT_EQ(w.sle_2.text(), units::rowCounter(0, 0));
    addUnit(w, "省农业科学院");
    addUnit(w, "省林业科学院");
    EXPECT_EQ(w.sle_2.text(), units::rowCounter(2, 2));
    EXPECT_EQ(w.changed_flag, 0);

    // The unit added last, A010002000, is the current one, and its first seven characters become
    // parent_code. In this window sle_2 shows the parent's name, and the row counter is in sle_3.
    ui.expectModal("w_unit_2", [this](rt::ui::Window& win) {
        auto& w2 = dynamic_cast<units::w_unit_2&>(win);
        EXPECT_EQ(w2.parent_code, "A010002");
        EXPECT_EQ(w2.sle_2.text(), "省林业科学院");
        addUnit(w2, "林木育种研究所");
        addUnit(w2, "森林保护研究所");
        click(w2.cb_exit);
    });
    click(w.cb_1);
    // First-level serials go up by one in the four digits after the prefix (0001, 0002),
    // second-level ones by ten in the last three (010, 020). A second-level unit stores the full
    // ten-character code of its parent and has endlevel 0.
    EXPECT_EQ(units(),
              (std::vector<std::string>{"A010001000|省农业科学院|1|~|1", "A010002000|省林业科学院|1|~|1",
                                        "A010002010|林木育种研究所|2|A010002000|0",
                                        "A010002020|森林保护研究所|2|A010002000|0"}));
    EXPECT_EQ(rows("SELECT DISTINCT item_64 FROM unit WHERE unitlevel = '1'"),
              (std::vector<std::string>{"A01"}));
}

TEST_F(UnitList, AddRefusesWhileARowHasNoName) {
    unit("A010001000", "省农业科学院");
    auto& w = openList();
    type(w.dw_1, 1, "item_9", "省农科院");
    // A pending edit switches the add button off; after the save the add goes through and leaves a
    // row without a name.
    EXPECT_FALSE(w.cb_add.enabled());
    click(w.cb_save);
    click(w.cb_add);
    ui.expectMessage(kTitle, "必须填入单位名称！！！");
    click(w.cb_add);
    EXPECT_EQ(w.dw_1.rowCount(), 2);
    // The unnamed row is not yet something to save, so the button stays off until a name is typed.
    EXPECT_FALSE(w.cb_save.enabled());
}

TEST_F(UnitList, ARefusedCodeAddsNoRow) {
    // With no agency registered there is no prefix to build a code from. The add must stop before
    // it leaves a row or a pending change behind.
    exec("DELETE FROM gljg");
    auto& w = openList();
    ui.expectMessage(kTitle, "尚未注册管理机构代码，无法生成单位代码！");
    click(w.cb_add);
    EXPECT_EQ(w.dw_1.rowCount(), 0);
    EXPECT_EQ(w.changed_flag, 0);
}

TEST_F(UnitList, SaveRefusesDuplicateAndBlankNames) {
    unit("A010001000", "省农业科学院");
    unit("A010002000", "省林业科学院");
    // The name to collide with belongs to a second-level unit, which the first-level list does not
    // show. The check therefore has to ask the table and not the rows on display.
    unit("A010002010", "林木育种研究所", "A010002000");
    auto& w = openList();
    // A name anywhere in the unit table, twice; then the change is still pending.
    type(w.dw_1, 1, "item_9", "林木育种研究所");
    ui.expectMessage("系统提示", "所输入的单位名称库中已经存在，请重新修改！");
    click(w.cb_save);
    ui.expectMessage("系统提示", "所输入的单位名称库中已经存在，请重新修改！");
    click(w.cb_save);
    EXPECT_EQ(w.changed_flag, 1);
    // Ordinary blanks count as an empty name, and this gives a different message from the one for
    // a taken name.
    type(w.dw_1, 1, "item_9", "   ");
    ui.expectMessage(kTitle, "单位名称不能为空");
    click(w.cb_save);
    // Full-width blanks are a name.
    type(w.dw_1, 1, "item_9", "　");
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT item_9 FROM unit WHERE unitcode = 'A010001000'"),
              (std::vector<std::string>{"　"}));
}

TEST_F(UnitList, ThePendingRowKeepsTheFocusAndTheCloseKeepsARefusedChange) {
    unit("A010001000", "省农业科学院");
    unit("A010002000", "省林业科学院");
    auto& w = openList();
    // The typed name is already taken by the second unit, so this edit can be pending but cannot
    // be saved. That is what makes the close with Yes fail further down.
    type(w.dw_1, 1, "item_9", "省林业科学院");
    ui.expectMessage("系统提示", "当前记录已经修改，但未存盘，请存盘后再移动！");
    w.dw_1.userClickItem(2, 2);
    EXPECT_EQ(w.dw_1.getRow(), 1);
    EXPECT_EQ(w.current_row, 1);
    // A double click asks for the unit's details, which is refused until the row has been saved.
    ui.expectMessage(kTitle, "请先存盘，再输入单位详细信息");
    w.dw_1.userDoubleClickItem(1, 2);
    // Yes, and the save refuses: the window stays with its change.
    ui.expectMessage(kTitle, "已做改动,希望存储所做的更新吗?", 1);
    ui.expectMessage("系统提示", "所输入的单位名称库中已经存在，请重新修改！");
    click(w.cb_exit);
    EXPECT_TRUE(rt::ui::isValid("w_unit"));
    EXPECT_EQ(w.changed_flag, 1);
    // Answering 2 closes the window without a save, and the table still holds both original names.
    ui.expectMessage(kTitle, "已做改动,希望存储所做的更新吗?", 2);
    click(w.cb_exit);
    EXPECT_FALSE(rt::ui::isValid("w_unit"));
    EXPECT_EQ(rows("SELECT item_9 FROM unit ORDER BY unitcode"),
              (std::vector<std::string>{"省农业科学院", "省林业科学院"}));
}

TEST_F(UnitList, LocateFindsTheFirstMatchQuotesIncluded) {
    unit("A010001000", "O'Brien Institute");
    unit("A010002000", "省林业科学院");
    unit("A010003000", "市林业局");
    auto& w = openList();
    w.sle_1.setText("林业");
    click(w.cb_loca);
    EXPECT_EQ(w.current_row, 2);
    // The search starts at the top again and does not go on from the current row: "林业" fits rows 2
    // and 3, and a second click still gives row 2.
    click(w.cb_loca);
    EXPECT_EQ(w.dw_1.getRow(), 2);
    // The match ignores case and takes the quote as plain text, and it may also move back to a row
    // above the current one.
    w.sle_1.setText("o'b");
    click(w.cb_loca);
    EXPECT_EQ(w.current_row, 1);
    // A search without a result reports it and leaves the current row where it was.
    w.sle_1.setText("草原");
    ui.expectMessage(kTitle, "没有您要查找的单位信息！！！");
    click(w.cb_loca);
    EXPECT_EQ(w.current_row, 1);
    // An empty search text is passed over, with no message announced for it.
    w.sle_1.setText("");
    click(w.cb_loca);
}

TEST_F(UnitList, DeletingAFirstLevelUnitTakesItsSecondLevelUnitsAndAllTheirExperts) {
    unit("A010001000", "省农业科学院");
    unit("A010001010", "作物所", "A010001000");
    unit("A010002000", "省林业科学院");
    unit("A010002010", "林木所", "A010002000");
    expert("A010001000", 1, "张三");
    expert("A010001010", 1, "李四");
    expert("A010002010", 1, "王五");
    auto& w = openList();
    // Answer 2 must leave the list alone. Answer 1 then removes what lies under the stem A010001:
    // both units and the experts 张三 and 李四. The units and the expert under A010002 stay.
    ui.expectMessage("系统信息", "删除本单位信息将同时其二级单位信息及所属所有学科带头人信息，确认吗？", 2);
    click(w.cb_del);
    EXPECT_EQ(w.dw_1.rowCount(), 2);
    ui.expectMessage("系统信息", "删除本单位信息将同时其二级单位信息及所属所有学科带头人信息，确认吗？", 1);
    click(w.cb_del);
    EXPECT_EQ(units(), (std::vector<std::string>{"A010002000|省林业科学院|1|~|1",
                                                 "A010002010|林木所|2|A010002000|0"}));
    EXPECT_EQ(rows("SELECT unitcode, item_180 FROM expert"), (std::vector<std::string>{"A010002010|王五"}));
    EXPECT_EQ(w.sle_2.text(), units::rowCounter(1, 1));
}

TEST_F(UnitList, AUnitWithAchievementsUnderItsStemIsNotDeleted) {
    unit("A010001000", "省农业科学院");
    unit("A010001010", "作物所", "A010001000");
    // The achievement hangs on the second-level unit, and the delete of its parent is refused
    // before any question is asked.
    exec("INSERT INTO vorn (item_4, item_dqdm, outcomebelong) VALUES ('2024000001', 'A01', 'A010001010')");
    auto& w = openList();
    ui.expectMessage("系统信息", "有成果归属到该单位，必须改变成果的归属后方可删除该单位！！！");
    click(w.cb_del);
    EXPECT_EQ(rows("SELECT count(*) FROM unit"), (std::vector<std::string>{"2"}));
}

TEST_F(UnitList, AUnitWithAShortCodeIsNotDeletedByStem) {
    // The code A01 is also the start of A010001000. A delete by that stem would take the complete
    // unit and its expert along, so an incomplete code is refused outright.
    unit("A01", "代码不全的单位");
    unit("A010001000", "省农业科学院");
    expert("A010001000", 1, "张三");
    auto& w = openList();
    ui.expectMessage("系统信息", "单位代码不完整，不能删除该单位！");
    click(w.cb_del);
    EXPECT_EQ(rows("SELECT count(*) FROM unit"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(rows("SELECT count(*) FROM expert"), (std::vector<std::string>{"1"}));
}

TEST_F(UnitList, AFailedDeletionLeavesEverythingAsItWas) {
    unit("A010001000", "省农业科学院");
    unit("A010002000", "省林业科学院");
    expert("A010001000", 1, "张三");
    // The failure is placed in the expert table, yet the unit rows have to survive as well: the
    // deletion is done as a whole or not at all.
    failWrites("expert");
    auto& w = openList();
    ui.expectMessage("系统信息", "删除本单位信息将同时其二级单位信息及所属所有学科带头人信息，确认吗？", 1);
    // The message joins a fixed text and the database's own error text with a line break.
    ui.expectMessage("系统信息", "删除单位失败!\n磁盘已满");
    click(w.cb_del);
    EXPECT_EQ(rows("SELECT unitcode FROM unit ORDER BY unitcode"),
              (std::vector<std::string>{"A010001000", "A010002000"}));
    EXPECT_EQ(w.dw_1.rowCount(), 2);
    EXPECT_EQ(w.dw_1.getItemString(1, "unitcode").toString(), "A010001000");
    // The row is back as a stored row: a later save writes nothing of it.
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT count(*) FROM unit"), (std::vector<std::string>{"2"}));
}

TEST_F(UnitList, AFailedSaveSaysSoAndKeepsTheChange) {
    unit("A010001000", "省农业科学院");
    failWrites("unit");
    auto& w = openList();
    type(w.dw_1, 1, "item_9", "省农科院");
    ui.expectMessage("系统信息", "数据存盘失败!\n磁盘已满");
    click(w.cb_save);
    // The edit stays pending and the button stays on, so the user can try the save again without
    // typing the name a second time.
    EXPECT_EQ(w.changed_flag, 1);
    EXPECT_TRUE(w.cb_save.enabled());
}

TEST_F(UnitList, DeletingASecondLevelUnitTakesOnlyItsExperts) {
    unit("A010002000", "省林业科学院");
    unit("A010002010", "林木所", "A010002000");
    unit("A010002020", "森保所", "A010002000");
    expert("A010002000", 1, "张三");
    expert("A010002010", 1, "李四");
    expert("A010002020", 1, "王五");
    auto& w = openList();
    ui.expectModal("w_unit_2", [this](rt::ui::Window& win) {
        auto& w2 = dynamic_cast<units::w_unit_2&>(win);
        // The question differs from the first-level one, since there are no units below this level
        // to mention. It is announced inside the handler, just before the click that raises it.
        ui.expectMessage("系统信息", "删除本单位信息将同时其所属所有学科带头人信息，确认吗？", 1);
        click(w2.cb_del);
        EXPECT_EQ(w2.sle_3.text(), units::rowCounter(1, 1));
        click(w2.cb_exit);
    });
    click(w.cb_1);
    EXPECT_EQ(rows("SELECT unitcode FROM unit ORDER BY unitcode"),
              (std::vector<std::string>{"A010002000", "A010002020"}));
    // The expert of the parent (张三) and the one of the sibling unit (王五) remain, so this delete
    // goes by the exact code and not by the parent's stem.
    EXPECT_EQ(rows("SELECT item_180 FROM expert ORDER BY unitcode"),
              (std::vector<std::string>{"张三", "王五"}));
}

TEST_F(UnitList, TheSecondLevelWindowTakesItsParentFromTheTextBeforeTheFirstPercent) {
    unit("A010002000", "省林业科学院");
    unit("A010002010", "林木所", "A010002000");
    // The text before the first percent sign is the code, cut to seven characters, and the rest is
    // the name, which may contain percent signs itself. "A010002%" is long enough as it stands and
    // has an empty name. "A01" is kept but finds no rows, and a parameter without a percent sign
    // gives neither parent nor name.
    struct Case {
        const char* parm;
        const char* parent;
        const char* name;
        long rows;
    } cases[] = {
        {"A010002000%省林业%科学院", "A010002", "省林业%科学院", 1},
        {"A010002%", "A010002", "", 1},
        {"A01%短代码", "A01", "短代码", 0},
        {"A010002000", "", "", 0},
    };
    for (const auto& c : cases) {
        // The checks run while the window is open, inside the openWithParm call below, so the
        // reference to the loop's case is still valid.
        ui.expectModal("w_unit_2", [&c](rt::ui::Window& win) {
            auto& w2 = dynamic_cast<units::w_unit_2&>(win);
            EXPECT_EQ(w2.parent_code, c.parent) << c.parm;
            EXPECT_EQ(w2.sle_2.text(), c.name) << c.parm;
            EXPECT_EQ(w2.dw_1.rowCount(), c.rows) << c.parm;
            w2.cb_exit.userClick();
        });
        rt::ui::openWithParm("w_unit_2", rt::Value(c.parm));
    }
}

TEST_F(UnitList, OpenersNeedAChosenUnit) {
    // The list is empty here, so neither opener has a current unit to pass on.
    auto& w = openList();
    ui.expectMessage(kTitle, "请选择单位！！！");
    click(w.cb_2);
    ui.expectMessage(kTitle, "请选择单位！！！");
    click(w.cb_1);
}

}  // namespace
}  // namespace unitstest

namespace unitstest {
namespace {

// The title bar's close asks as the close button does; with nothing changed it closes at once.
TEST_F(UnitList, TheTitleBarCloseAsksForAChange) {
    unit("A010001000", "省农业科学院");
    unit("A010002000", "省林业科学院");
    auto& w = openList();
    type(w.dw_1, 1, "item_9", "省林业科学院");
    ui.expectMessage(kTitle, "已做改动,希望存储所做的更新吗?", 1);
    ui.expectMessage("系统提示", "所输入的单位名称库中已经存在，请重新修改！");
    // The window is closed by name from a script and not through cb_exit, so the question must
    // come from the closing itself.
    rt::ui::runScript([] { rt::ui::close("w_unit"); });
    EXPECT_TRUE(rt::ui::isValid("w_unit"));
    ui.expectMessage(kTitle, "已做改动,希望存储所做的更新吗?", 2);
    rt::ui::runScript([] { rt::ui::close("w_unit"); });
    EXPECT_FALSE(rt::ui::isValid("w_unit"));
    // The window opened anew has nothing pending, although the one before was closed with an
    // unsaved name.
    openList();
    rt::ui::runScript([] { rt::ui::close("w_unit"); });
    EXPECT_FALSE(rt::ui::isValid("w_unit"));
}

}  // namespace
}  // namespace unitstest
