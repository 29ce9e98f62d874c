// The units window with the detail beside the list: showing, saving, adding and deleting.
#include <gtest/gtest.h>

#include "runtime/ui/registry.h"
#include "tests/units/units_fixture.h"
#include "units/w_unit_old.h"

namespace unitstest {
namespace {

const char* kTitle = "系统提示信息";
const char* kConfirm = "删除本单位信息将同时其二级单位信息及所属所有学科带头人信息，确认吗？";

class InlineDetail : public UnitsTest {
protected:
    InlineDetail() {
        unit("A010001000", "省农业科学院");
        unit("A010001010", "作物所", "A010001000");
        unit("A010002000", "省林业科学院");
        expert("A010001000", 1, "张三");
        expert("A010001010", 1, "李四");
        expert("A010002000", 1, "王五");
    }
    units::w_unit_old& openWindow() {
        auto* w = dynamic_cast<units::w_unit_old*>(rt::ui::open("w_unit_old"));
        EXPECT_NE(w, nullptr);
        return *w;
    }
    static std::string detail(units::w_unit_old& w, const char* column) {
        const rt::Value v = w.dw_2.getItemString(1, column);
        return v.isNull() ? "~" : v.toString();
    }
};

TEST_F(InlineDetail, OpensWithTheFirstUnitAndTheDetailFollowsTheList) {
    exec("UPDATE unit SET item_15 = '110;120;' WHERE unitcode = 'A010001000'");
    auto& w = openWindow();
    EXPECT_EQ(w.sle_2.text(), units::rowCounter(1, 2));
    EXPECT_EQ(detail(w, "unitcode"), "A010001000");
    EXPECT_EQ(detail(w, "sxkfl2"), "120");
    EXPECT_EQ(w.changed_flag, 0);
    w.dw_1.userClickItem(2, 2);
    EXPECT_EQ(detail(w, "unitcode"), "A010002000");
    EXPECT_EQ(w.sle_2.text(), units::rowCounter(2, 2));
}

TEST_F(InlineDetail, AnEditedUnitKeepsTheListAndTheLocate) {
    auto& w = openWindow();
    type(w.dw_1, 1, "item_9", "省农科院");
    EXPECT_EQ(detail(w, "item_9"), "省农科院");
    EXPECT_FALSE(w.cb_add.enabled());
    ui.expectMessage("系统提示", "当前记录已经修改，但未存盘，请存盘后再移动！");
    w.dw_1.userClickItem(2, 2);
    EXPECT_EQ(w.dw_1.getRow(), 1);
    EXPECT_EQ(detail(w, "unitcode"), "A010001000");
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
    const std::string ten = "1;2;3;4;5;6;7;8;9;10;";
    exec("UPDATE unit SET item_15 = ?, item_124_2 = ? WHERE unitcode = 'A010001000'",
         {rt::Value(ten), rt::Value(ten)});
    auto& w = openWindow();
    type(w.dw_1, 1, "item_9", "作物所");
    ui.expectMessage("系统提示", "所输入的单位名称库中已经存在，请重新修改！");
    click(w.cb_save);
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
    EXPECT_EQ(rows("SELECT item_15, item_15_1 FROM unit WHERE unitcode = 'A010001000'"),
              (std::vector<std::string>{"A;B;|"}));
}

TEST_F(InlineDetail, AnAddStoresTheNextCodeWithItsLevel) {
    auto& w = openWindow();
    click(w.cb_add);
    EXPECT_FALSE(w.cb_1.enabled());
    ui.expectMessage(kTitle, "必须填入单位名称！！！");
    click(w.cb_add);
    EXPECT_EQ(w.dw_1.rowCount(), 3);
    type(w.dw_1, 3, "item_9", "省水产研究所");
    EXPECT_EQ(detail(w, "item_9"), "省水产研究所");
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT unitcode, item_9, unitlevel, endlevel, upunitcode FROM unit WHERE unitcode = "
                   "'A010003000'"),
              (std::vector<std::string>{"A010003000|省水产研究所|1|1|~"}));
}

TEST_F(InlineDetail, DeleteRefusesAnOwnedUnitOtherwiseRemovesExactlyItsRows) {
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
    EXPECT_EQ(rows("SELECT unitcode FROM unit"), (std::vector<std::string>{"A010002000"}));
    EXPECT_EQ(rows("SELECT item_180 FROM expert"), (std::vector<std::string>{"王五"}));
    EXPECT_EQ(w.dw_1.rowCount(), 1);
    EXPECT_EQ(detail(w, "unitcode"), "A010002000");
    EXPECT_EQ(w.current_row, 1);
}

TEST_F(InlineDetail, FailedSaveAndDeleteChangeNothing) {
    auto& w = openWindow();
    type(w.dw_1, 1, "item_9", "省农科院");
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
    EXPECT_EQ(w.dw_1.rowCount(), 2);
}

}  // namespace
}  // namespace unitstest
