// The trimmed copy of the units window: its save, delete and add, and what it leaves out.
#include <gtest/gtest.h>

#include "runtime/ui/registry.h"
#include "tests/units/units_fixture.h"
#include "units/w_unit_copy.h"

namespace unitstest {
namespace {

const char* kConfirm = "删除本单位信息将同时其二级单位信息及所属所有学科带头人信息，确认吗？";

class TrimmedUnits : public UnitsTest {
protected:
    TrimmedUnits() { twoUnitsWithExperts(); }
    units::w_unit_copy& openWindow() { return openAs<units::w_unit_copy>("w_unit_copy"); }
};

// The name is looked up at every save, but never finds the unit itself; a blank name is refused.
TEST_F(TrimmedUnits, AnUnchangedUnitSavesATakenOrBlankNameDoesNot) {
    auto& w = openWindow();
    EXPECT_TRUE(w.cb_save.enabled());
    click(w.cb_save);
    EXPECT_FALSE(w.cb_save.enabled());
    w.dw_2.userEdit(1, "item_37", "农科路1号");
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT item_9, item_37 FROM unit WHERE unitcode = 'A010001000'"),
              (std::vector<std::string>{"省农业科学院|农科路1号"}));
    type(w.dw_1, 1, "item_9", "省林业科学院");
    ui.expectMessage("系统提示", "所输入的单位名称库中已经存在，请重新修改！");
    click(w.cb_save);
    type(w.dw_1, 1, "item_9", "省农业科学院");
    click(w.cb_save);
    click(w.cb_add);
    ui.expectMessage("系统提示信息", "单位名称不能为空");
    click(w.cb_save);
    EXPECT_EQ(w.changed_flag, 1);
    EXPECT_EQ(rows("SELECT count(*) FROM unit"), (std::vector<std::string>{"3"}));
}

// The question comes first; a unit whose second-level unit owns a record is still kept.
TEST_F(TrimmedUnits, TheDeleteAsksFirstAndKeepsTheOwnershipCheck) {
    exec(
        "INSERT INTO vorn (item_4, item_dqdm, item_3, outcomebelong) VALUES ('2024000001', 'A01', '新品种', "
        "'A010001010')");
    auto& w = openWindow();
    ui.expectMessage("系统信息", kConfirm, 2);
    click(w.cb_del);
    ui.expectMessage("系统信息", kConfirm, 1);
    ui.expectMessage("系统信息", "有成果归属到该单位，必须改变成果的归属后方可删除该单位！！！");
    click(w.cb_del);
    EXPECT_EQ(rows("SELECT count(*) FROM unit"), (std::vector<std::string>{"3"}));
    exec("DELETE FROM vorn");
    ui.expectMessage("系统信息", kConfirm, 1);
    click(w.cb_del);
    EXPECT_EQ(rows("SELECT unitcode FROM unit"), (std::vector<std::string>{"A010002000"}));
    EXPECT_EQ(rows("SELECT item_180 FROM expert"), (std::vector<std::string>{"王五"}));
    EXPECT_EQ(w.dw_2.getItemString(1, "unitcode").toString(), "A010002000");
}

// No picker, dialog or other window opens, a locate that finds nothing is silent, a found unit
// stays highlighted, and an add takes the prefix as its department without looking it up.
TEST_F(TrimmedUnits, NothingOpensAndTheLocateIsSilent) {
    exec("UPDATE unit SET item_15 = '1;2;3;4;5;6;7;8;9;10;' WHERE unitcode = 'A010002000'");
    auto& w = openWindow();
    for (const char* column : {"xkfl1", "gxjs1", "unitintroduce"}) {
        enter(w.dw_2, column);
        EXPECT_EQ(w.dw_2.getColumnName(), column);
    }
    click(w.cb_1);
    click(w.cb_2);
    w.sle_1.setText("水产");
    click(w.cb_loca);
    w.sle_1.setText("林业");
    click(w.cb_loca);
    EXPECT_EQ(w.dw_2.getItemString(1, "sxkfl10").toString(), "10");
    EXPECT_TRUE(w.dw_1.isSelected(2));
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT item_15 FROM unit WHERE unitcode = 'A010002000'"),
              (std::vector<std::string>{"1;2;3;4;5;6;7;8;9;10;"}));
    click(w.cb_add);
    EXPECT_TRUE(w.dw_1.isSelected(2));
    type(w.dw_1, 3, "item_9", "省水产研究所");
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT unitcode, item_64, unitlevel, endlevel FROM unit WHERE item_9 = '省水产研究所'"),
              (std::vector<std::string>{"A010003000|A01|1|1"}));
}

}  // namespace
}  // namespace unitstest
