// The unit phase against an installation that has units: serials continue from the codes in
// use, a unit named twice in the package is stored once, and a unreadable unit member stops the
// load.
#include <gtest/gtest.h>

#include "runtime/ui/registry.h"
#include "tests/exchange/import_fixture.h"

namespace imp {
namespace {

// Replaces the two members by name in a copy of the agency's package, so the others keep their
// content and the order stays. An empty list still replaces the member.
Members withUnits(const std::vector<Fields>& units, const std::vector<Fields>& experts) {
    Members m = agencyPackage();
    for (auto& e : m) {
        if (e.first == "unitB02.TXT") e.second = member("unit", units);
        if (e.first == "expB02.TXT") e.second = member("expert", experts);
    }
    return m;
}

class UnitPhaseTest : public ImportTest {
protected:
    void SetUp() override {
        registerAgency();
        // The codes in use decide the next serials: under A010003000 the second level has reached
        // 010, so the next unit there gets 020.
        exec("INSERT INTO unit (unitcode, unitlevel, item_9) VALUES ('A010003000', '1', '市农业科学研究所')");
        exec("INSERT INTO unit (unitcode, unitlevel, item_9) VALUES ('A010003010', '2', '市农科所土肥室')");
        exec("INSERT INTO unit (unitcode, unitlevel, item_9) VALUES ('A010005000', '1', '省农业大学')");
        exec("INSERT INTO expert (unitcode, item_187, item_180) VALUES ('A010005000', 4, '孙专家')");
    }
};

TEST_F(UnitPhaseTest, SerialsContinueAndARepeatedNameIsStoredOnce) {
    // The third unit repeats the first one's name with blanks around it, under another code. The
    // fourth is of the second level, but no B020004000 stands above it in the package.
    const std::vector<Fields> units = {
        {{"unitcode", "B020001000"}, {"unitlevel", "1"}, {"item_9", "市农业科学研究所"}},
        {{"unitcode", "B020001010"}, {"unitlevel", "2"}, {"item_9", "市农科所植保室"}},
        {{"unitcode", "B020003000"}, {"unitlevel", "1"}, {"item_9", " 市农业科学研究所 "}},
        {{"unitcode", "B020004010"}, {"unitlevel", "2"}, {"item_9", "无上级的研究室"}},
        {{"unitcode", "B020002000"}, {"unitlevel", "1"}, {"item_9", "省农业大学"}},
    };
    // One expert hangs on the code of the repeated unit, the other on a unit the installation
    // already has, whose stored expert has number 4.
    const std::vector<Fields> experts = {
        {{"unitcode", "B020003000"}, {"item_187", "1"}, {"item_180", "周专家"}},
        {{"unitcode", "B020002000"}, {"item_187", "1"}, {"item_180", "吴专家"}},
    };
    pickAndLoad(writePackage("cgsbB02.zip", withUnits(units, experts)));
    ui.expectMessage("提示信息", "请进行存储!!!");
    click(window().cb_pc);
    click(window().cb_save);
    // A matched unit keeps its own code and notes the package's in unitcodenew, with bz '*'. For
    // the repeated name that is the first code, B020001000, not B020003000. The unit without a
    // superior keeps its package code.
    EXPECT_EQ(rows("SELECT unitcode, trim(item_9), unitcodenew, bz FROM unit ORDER BY unitcode"),
              (std::vector<std::string>{
                  "A010003000\t市农业科学研究所\tB020001000\t*", "A010003010\t市农科所土肥室\t<null>\t<null>",
                  "A010003020\t市农科所植保室\tB020001010\t", "A010005000\t省农业大学\tB020002000\t*",
                  "B020004010\t无上级的研究室\t<null>\t"}));
    // The expert of the repeated unit joins the unit it names; the matched unit's experts are
    // the package's, numbered anew.
    EXPECT_EQ(rows("SELECT unitcode, item_187, item_180 FROM expert ORDER BY unitcode"),
              (std::vector<std::string>{"A010003000\t1\t周专家", "A010005000\t1\t吴专家"}));
}

TEST_F(ImportTest, SecondLevelSerialsUnderAChineseCodeContinue) {
    registerAgency();
    // 川1 is two characters but three bytes in GBK, while A01 is three of either, so the serial
    // starts at another character position here.
    exec("UPDATE gljg SET unit_code = '川1'");
    exec("INSERT INTO unit (unitcode, unitlevel, item_9) VALUES ('川10003000', '1', '市农业科学研究所')");
    exec(
        "INSERT INTO unit (unitcode, unitlevel, upunitcode, item_9) "
        "VALUES ('川10003010', '2', '川10003000', '市农科所土肥室')");
    const std::vector<Fields> units = {
        {{"unitcode", "B020001000"}, {"unitlevel", "1"}, {"item_9", "市农业科学研究所"}},
        {{"unitcode", "B020001010"}, {"unitlevel", "2"}, {"item_9", "市农科所植保室"}},
    };
    auto& w = window();
    ui.expectFileOpen(writePackage("cgsbB02.zip", withUnits(units, {})));
    click(w.cb_1);
    chooseOwnAgency();
    ui.expectMessage("系统提示信息", "是否将代码为B02机构的成果归并到省科技厅(代码为：川1)", 1);
    ui.expectMessage("提示信息", "数据导入成功!请排重后，再进行存储!!!");
    click(w.cb_dr);
    ui.expectMessage("提示信息", "请进行存储!!!");
    click(w.cb_pc);
    click(w.cb_save);
    // The new second-level unit follows 010 with 020 under 川10003000; the matched unit is not
    // stored again.
    EXPECT_EQ(rows("SELECT unitcode, trim(item_9) FROM unit ORDER BY unitcode"),
              (std::vector<std::string>{"川10003000\t市农业科学研究所", "川10003010\t市农科所土肥室",
                                        "川10003020\t市农科所植保室"}));
}

TEST_F(UnitPhaseTest, AnUnreadableUnitMemberStopsTheLoad) {
    Members m = agencyPackage();
    // The line ends after the second field, so the unit has no name field.
    for (auto& e : m)
        if (e.first == "unitB02.TXT") e.second = vorn::test::gbkLines({"B020001000\t1"});
    const std::string before = dbBytes();
    auto& w = window();
    ui.expectFileOpen(writePackage("cgsbB02.zip", m));
    click(w.cb_1);
    chooseOwnAgency();
    ui.expectMessage("系统提示信息", "是否将代码为B02机构的成果归并到省科技厅(代码为：A01)", 1);
    ui.expectAnyMessage();
    click(w.cb_dr);
    ASSERT_NE(ui.lastMessage(), nullptr);
    // Only the first line is compared in full; the rest holds the details, of which just the
    // member's name is required.
    EXPECT_EQ(ui.lastMessage()->text.substr(0, ui.lastMessage()->text.find('\n')), "数据导入失败!");
    EXPECT_NE(ui.lastMessage()->text.find("unitB02.TXT"), std::string::npos) << ui.lastMessage()->text;
    // With this button off, the steps of removing duplicates and saving cannot follow a failed
    // load.
    EXPECT_FALSE(w.cb_pc.enabled());
    // The connection is closed before the bytes are compared, so that the comparison sees the
    // database as the load finally left it.
    rt::app().sqlca.disconnect();
    EXPECT_EQ(dbBytes(), before);
}

}  // namespace
}  // namespace imp
