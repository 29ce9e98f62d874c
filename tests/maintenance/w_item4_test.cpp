// The renumbering: records of one year and region code get consecutive numbers down to the
// typed maximum, in every table that carries the record key, or nothing changes.
#include <gtest/gtest.h>

#include "maintenance/w_item4.h"
#include "tests/maintenance/populated_fixture.h"

using maintenance::w_item4;

namespace maint3 {
namespace {

class RenumberTest : public MaintTest {
protected:
    void SetUp() override {
        addRecord("2024000001", "310", "甲");
        addRecord("2024000002", "310", "乙");
        addRecord("2024000003", "310", "丙");
        addRecord("2024000002", "320", "别的地区");
        addRecord("2023000001", "310", "别的年份");
    }
    // Every table's keys of region 310, year 2024, as "table:item_4".
    std::vector<std::string> keys() {
        std::vector<std::string> all;
        for (const char* t : {"vorn", "cgwcr", "jdwyhmd", "cgwcdw", "zlqk", "hjqk", "dcqkk"})
            for (const std::string& k :
                 rows(std::string("SELECT item_4 FROM ") + t +
                      " WHERE item_dqdm = '310' AND item_4 LIKE '2024%' ORDER BY item_4"))
                all.push_back(std::string(t) + ":" + k);
        return all;
    }
    static std::vector<std::string> expected(std::initializer_list<const char*> numbers) {
        std::vector<std::string> r;
        for (const char* t : {"vorn", "cgwcr", "jdwyhmd", "cgwcdw", "zlqk", "hjqk", "dcqkk"})
            for (const char* n : numbers) r.push_back(std::string(t) + ":" + n);
        return r;
    }
    w_item4& run(const std::string& max, const std::string& region = "310") {
        auto& w = openGuarded<w_item4>("w_item4");
        w.sle_2.userType(max);
        w.sle_3.userType(region);
        w.cb_1.userClick();
        return w;
    }
};

TEST_F(RenumberTest, ThreeRecordsCountDownToTheMaximumInAllSevenTables) {
    auto& w = run("2024000007");
    EXPECT_EQ(rows("SELECT item_4, item_3 FROM vorn WHERE item_dqdm = '310' AND item_4 LIKE '2024%' ORDER BY "
                   "item_4"),
              (std::vector<std::string>{"2024000007\t丙", "2024000008\t乙", "2024000009\t甲"}));
    EXPECT_EQ(keys(), expected({"2024000007", "2024000008", "2024000009"}));
    EXPECT_EQ(w.st_1.text(), "2024000007");
    EXPECT_EQ(w.st_2.text(), "2024000003/310");
    // Other years and regions are untouched.
    EXPECT_EQ(count("vorn", "item_4 = '2024000002' AND item_dqdm = '320'"), 1);
    EXPECT_EQ(count("cgwcr", "item_4 = '2023000001'"), 1);
    EXPECT_TRUE(ui.messages().empty());
}

// New numbers that the list itself still holds on the way do not collide.
TEST_F(RenumberTest, OverlappingNumbersWithinTheList) {
    run("2024000002");
    EXPECT_EQ(rows("SELECT item_4, item_3 FROM vorn WHERE item_dqdm = '310' AND item_4 LIKE '2024%' ORDER BY "
                   "item_4"),
              (std::vector<std::string>{"2024000002\t丙", "2024000003\t乙", "2024000004\t甲"}));
    EXPECT_EQ(keys(), expected({"2024000002", "2024000003", "2024000004"}));
}

TEST_F(RenumberTest, RefusalsChangeNothing) {
    // A leftover export-log row holds a number the renumbering would give.
    exec("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('0002', '2024', '2024000008', '310')");
    const auto before = keys();
    struct Case {
        const char* max;
        const char* region;
        const char* message;
    } cases[] = {
        {"", "310", "'最大值'及'地区码'不能为空"},
        {"2024000007", "", "'最大值'及'地区码'不能为空"},
        {"20240000x7", "310", "'最大值'必须是十位数字：四位年份加六位序号。"},
        {"2024007", "310", "'最大值'必须是十位数字：四位年份加六位序号。"},
        {"2024999998", "310", "重新编号后的序号将超过999999，未作任何改动。"},
        {"2024000007", "310", "登记号 2024000008 已被库中其他记录使用，未作任何改动。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.max) + "/" + c.region);
        ui.expectMessage("系统提示信息", c.message);
        run(c.max, c.region);
        rt::ui::close("w_item4");
        EXPECT_EQ(keys(), before);
    }
    // No record of that year and region: nothing, silently.
    run("2030000001");
    EXPECT_EQ(keys(), before);
}

// A long renumbering names, at each turn the window gets, the slice it is about to write: its last
// record's old number while the slice is parked, the new number beside it while it is numbered.
TEST_F(RenumberTest, EachSliceStandsInTheProgressBeforeItIsWritten) {
    exec(
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 1200) "
        "INSERT INTO vorn (item_4, item_dqdm, item_3, item_cglb) SELECT '2025' || substr('00000' || i, -6), "
        "'310', '成果' || i, '1' FROM s");
    struct Turn {
        std::string fresh, old;
        long parked;
        bool operator==(const Turn&) const = default;
    };
    std::vector<Turn> turns;
    bool working = true;
    auto& w = openGuarded<w_item4>("w_item4");
    std::function<void()> look = [&] {
        if (!working) return;
        turns.push_back({w.st_1.text(), w.st_2.text(), count("vorn", "item_4 LIKE '#025%'")});
        ui.atYield(1, look);
    };
    ui.atYield(1, look);
    w.sle_2.userType("2025000001");
    w.sle_3.userType("310");
    w.cb_1.userClick();
    working = false;
    rt::ui::yield();  // the last look, unused
    const std::vector<Turn> expected = {
        {"", "", 0},  // the list stands
        {"", "2025000500/310", 0},
        {"", "2025001000/310", 500},
        {"", "2025001200/310", 1000},
        {"2025000701", "2025000500/310", 1200},
        {"2025000201", "2025001000/310", 700},
        {"2025000001", "2025001200/310", 200},
    };
    ASSERT_EQ(turns.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(turns[i].fresh, expected[i].fresh);
        EXPECT_EQ(turns[i].old, expected[i].old);
        EXPECT_EQ(turns[i].parked, expected[i].parked);
    }
    EXPECT_EQ(count("vorn", "item_4 = '2025001200' AND item_3 = '成果1'"), 1);
}

TEST_F(RenumberTest, AFailingStatementRollsBackTheWholeRun) {
    exec(
        "CREATE TRIGGER fail_hjqk BEFORE UPDATE ON hjqk WHEN NEW.item_4 = '2024000008' "
        "BEGIN SELECT RAISE(ABORT, 'hjqk refused'); END");
    const auto before = keys();
    ui.expectMessage("系统提示信息", "重新编号失败，数据库未作任何改动。\nhjqk: hjqk refused");
    run("2024000007");
    EXPECT_EQ(keys(), before);
}

}  // namespace
}  // namespace maint3
