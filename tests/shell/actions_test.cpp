/*
 * Runs the shell's menu handlers for rebuilding the unit table, clearing the database log and
 * deleting records without a name, and checks the rows, message boxes and windows they leave
 * behind. A database test starts from the new folder of DbFixture, fills tables through exec or
 * record, queues the expected boxes in ScriptUi and then calls the handler inside act. The queue
 * has to be filled first, because a box nobody expects fails the test. The refusal and failure
 * cases compare the tables with what was there before the call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/ui/registry.h"
#include "shell/m_main.h"
#include "shell/unit_code.h"
#include "tests/shell/shell_fixture.h"

using namespace shelltest;
using rt::Value;

namespace {

const char* kTitle = "系统提示信息";
// The rebuild asks twice: kAsk1 before building units anew from the records, kAsk2 because the
// expert rows and the owning unit of the records are lost with it.
const char* kAsk1 = "将从成果库中重新生成单位库，继续吗？";
const char* kAsk2 = "生成单位库的同时，将删除所有学科带头人信息和所有成果归属信息，继续吗？";

// A code is three places of agency, four digits of serial and "000": agency 12 with serial 1 gives
// 012 + 0001 + 000. A short number is padded with zeros, and text that does not fill three places,
// such as X1, becomes 000. A Chinese character counts as two places, so 川1 fits as it stands while
// 川12 falls back to 000. Serial 10000 is not cut, which makes the code eleven characters long.
TEST(UnitCode, Form) {
    struct Case {
        const char* agency;
        long serial;
        const char* code;
    };
    for (const auto& c :
         {Case{"110", 1, "1100001000"}, Case{"110", 3, "1100003000"}, Case{"12", 1, "0120001000"},
          Case{"999", 9999, "9999999000"}, Case{"abc", 2, "abc0002000"}, Case{"", 1, "0000001000"},
          Case{"X1", 1, "0000001000"}, Case{"川1", 1, "川10001000"}, Case{" 川1 ", 12, "川10012000"},
          Case{"川12", 1, "0000001000"}, Case{"110", 10000, "11010000000"}}) {
        EXPECT_EQ(shell::unitCode(c.agency, c.serial), c.code) << c.agency << "/" << c.serial;
    }
    // The blanks around the point are trimmed before the comparison, so " . " still counts as the
    // completing unit.
    EXPECT_EQ(shell::agencyPrefix(" . "), "999");
    EXPECT_EQ(shell::agencyPrefix("110"), "110");
}

class Actions : public DbFixture {
protected:
    // The base SetUp has to come first, since it builds the folder and database that exec and
    // record write to.
    void SetUp() override {
        DbFixture::SetUp();
        rt::app().registeredLevel = Value("1");
    }
    // Inserts a record of region 110 that already has an owning unit, so a test can tell whether
    // outcomebelong was cleared or left alone. Name and unit are passed as Value to allow null as
    // well as blanks.
    void record(const char* no, const Value& name, const Value& unit, const char* addr = "地址") {
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_37, outcomebelong) VALUES (?, '110', "
            "?, ?, ?, "
            "'1100001000')",
            {Value(no), name, unit, Value(addr)});
    }
    // Returns the first column of each row as text. Null comes back as "(null)", which keeps it
    // apart from an empty string in the comparisons. A query that cannot be opened gives an empty
    // list, just like one without rows.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> r;
        auto c = sqlca().open(sql);
        std::vector<Value> row;
        while (c && c->fetch(row) == 0) r.push_back(row[0].isNull() ? "(null)" : row[0].toString());
        return r;
    }
    // As a fixture member it is installed before SetUp runs and stays until after TearDown, so
    // boxes raised in either are caught too.
    ScriptUi ui;
};

// An agency of nullopt stands for an empty gljg table, which differs from a row holding an
// unusable code, though both end in the prefix 000.
TEST_F(Actions, RebuildMakesOneUnitPerNameWithTheAgencyPrefix) {
    struct Case {
        const char* what;
        std::optional<const char*> agency;
        const char* prefix;
    };
    for (const auto& c :
         {Case{"three digits", "110", "110"}, Case{"completing unit", ".", "999"},
          Case{"two digits", "12", "012"}, Case{"not a number", "X1", "000"},
          Case{"a Chinese character", "川1", "川1"}, Case{"no registration", std::nullopt, "000"}}) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so the tables are emptied each time; otherwise the second
        // case would insert the same record numbers and units again.
        exec("DELETE FROM gljg");
        exec("DELETE FROM vorn");
        exec("DELETE FROM unit");
        if (c.agency) exec("INSERT INTO gljg (unit_code, unit_level) VALUES (?, '1')", {Value(*c.agency)});
        // Five records give three units: the first and third share a name, and the fifth has only
        // blanks for a unit and gets none. The two addresses of the shared name differ so that the
        // later check can tell which record supplied the attributes.
        record("2024000001", Value("甲"), Value("中国农业大学"), "北京市海淀区");
        record("2024000002", Value("乙"), Value("北京大学"));
        record("2024000003", Value("丙"), Value("中国农业大学"), "北京市海淀区圆明园西路");
        record("2024000004", Value("丁"), Value("清华大学"));
        record("2024000005", Value("戊"), Value("  "));
        exec("INSERT INTO expert (unitcode, item_187, item_180) VALUES ('1100001000', 1, '张三')");
        // The number after the text is the button the script answers with: 1 is OK and 2, used in
        // the cancelling test, is Cancel.
        ui.expectMessage(kTitle, kAsk1, 1, rt::ui::Icon::Question, rt::ui::Buttons::OkCancel);
        ui.expectMessage(kTitle, kAsk2, 1, rt::ui::Icon::Question, rt::ui::Buttons::OkCancel);
        act([] { shell::m_9_clicked(); });
        std::string p = c.prefix;
        // Code and name are joined in one string so that a right set of codes given to the wrong
        // names still fails.
        EXPECT_EQ(column("SELECT unitcode || ':' || item_9 FROM unit ORDER BY unitcode"),
                  (std::vector<std::string>{p + "0001000:中国农业大学", p + "0002000:北京大学",
                                            p + "0003000:清华大学"}));
        EXPECT_EQ(count("expert"), 0);
        EXPECT_EQ(count("vorn", "outcomebelong IS NOT NULL"), 0);
        // The attributes come from the newest record of the name.
        EXPECT_EQ(column("SELECT item_37 FROM unit WHERE item_9 = '中国农业大学'"),
                  std::vector<std::string>{"北京市海淀区圆明园西路"});
        // Both levels are expected to be 1 in the case without a gljg row as well, so they cannot
        // depend on that row being there.
        EXPECT_EQ(column("SELECT unitlevel || endlevel FROM unit WHERE item_9 = '北京大学'"),
                  std::vector<std::string>{"11"});
        EXPECT_FALSE(rt::ui::isValid("w_wait"));
        // The wait window must have been shown exactly once and, by the check above, be closed
        // again when the handler returns.
        EXPECT_EQ(ui.modelessShows(), std::vector<std::string>{"w_wait"});
        EXPECT_EQ(ui.messages().size(), 2u);  // no message at the end
        // The log keeps growing over the cases; without clearing it the second case would count
        // four messages instead of two.
        ui.clearLog();
    }
}

TEST_F(Actions, RebuildCancelledChangesNothing) {
    record("2024000001", Value("甲"), Value("中国农业大学"));
    exec("INSERT INTO unit (unitcode, item_9) VALUES ('1100009000', '旧单位')");
    exec("INSERT INTO expert (unitcode, item_187) VALUES ('1100009000', 1)");
    // One set of rows serves both rounds, because a cancelled rebuild must leave it as it was.
    for (int cancelAt : {1, 2}) {
        SCOPED_TRACE(cancelAt);
        // When the first box is cancelled the second is not queued, so a handler that asked again
        // regardless would fail here.
        ui.expectMessage(kTitle, kAsk1, cancelAt == 1 ? 2 : 1);
        if (cancelAt == 2) ui.expectMessage(kTitle, kAsk2, 2);
        act([] { shell::m_9_clicked(); });
        EXPECT_EQ(column("SELECT item_9 FROM unit"), std::vector<std::string>{"旧单位"});
        EXPECT_EQ(count("expert"), 1);
        EXPECT_EQ(count("vorn", "outcomebelong IS NOT NULL"), 1);
        // The wait window may only appear after both questions are answered with OK.
        EXPECT_TRUE(ui.modelessShows().empty());
    }
}

// With no records there are no names to number, yet the old unit still has to go, and no third box
// may appear.
TEST_F(Actions, RebuildWithoutRecordsEmptiesTheTables) {
    exec("INSERT INTO unit (unitcode, item_9) VALUES ('1100009000', '旧单位')");
    ui.expectMessage(kTitle, kAsk1).expectMessage(kTitle, kAsk2);
    act([] { shell::m_9_clicked(); });
    EXPECT_EQ(count("unit"), 0);
}

// 1234 needs four places where the code has three. The refusal comes after both questions, and the
// old unit must survive it.
TEST_F(Actions, RebuildRefusedForAnAgencyCodeOverThreePlaces) {
    exec("INSERT INTO gljg (unit_code, unit_level) VALUES ('1234', '1')");
    exec("INSERT INTO unit (unitcode, item_9) VALUES ('1100009000', '旧单位')");
    record("2024000001", Value("甲"), Value("中国农业大学"));
    ui.expectMessage(kTitle, kAsk1).expectMessage(kTitle, kAsk2);
    ui.expectMessage(kTitle, "管理机构代码超过三位，无法生成单位代码，单位库未改动。", 1,
                     rt::ui::Icon::StopSign);
    act([] { shell::m_9_clicked(); });
    EXPECT_EQ(column("SELECT item_9 FROM unit"), std::vector<std::string>{"旧单位"});
}

// The serial has four digits, so 9999 units are the limit; 10000 different names go one past it
// and the whole rebuild is refused instead of stopping at the last valid code.
TEST_F(Actions, RebuildRefusedPastTheLastSerial) {
    exec("INSERT INTO gljg (unit_code, unit_level) VALUES ('110', '1')");
    exec("INSERT INTO unit (unitcode, item_9) VALUES ('1100009000', '旧单位')");
    // One transaction around the inserts spares SQLite a commit for each of the 10000 rows.
    ASSERT_EQ(sqlca().begin(), 0);
    for (int i = 1; i <= 10000; ++i) {
        char no[16];
        // Four digits of year and six of counter fill ten characters, for example 2024000001, well
        // inside the buffer with its closing zero.
        std::snprintf(no, sizeof no, "2024%06d", i);
        exec("INSERT INTO vorn (item_4, item_dqdm, item_3, item_9) VALUES (?, '110', '成果', ?)",
             {Value(no), Value("单位" + std::to_string(i))});
    }
    ASSERT_EQ(sqlca().commit(), 0);
    ui.expectMessage(kTitle, kAsk1).expectMessage(kTitle, kAsk2);
    ui.expectMessage(kTitle, "单位超过9999个，无法生成单位代码，单位库未改动。", 1, rt::ui::Icon::StopSign);
    act([] { shell::m_9_clicked(); });
    EXPECT_EQ(column("SELECT item_9 FROM unit"), std::vector<std::string>{"旧单位"});
}

// Many records are cleared a slice of numbers at a time: a number held by two regions at the
// edge of a slice, and every other record, lose their owning unit; the unit takes the newest.
TEST_F(Actions, RebuildClearsEveryRecordOfALargeTable) {
    ASSERT_EQ(sqlca().begin(), 0);
    // Numbers 2000 and 4000 are stored for region 220 too, which makes 4502 rows out of 4500
    // numbers.
    for (int i = 1; i <= 4500; ++i) {
        char no[16];
        std::snprintf(no, sizeof no, "2015%06d", i);
        for (const char* region : {"110", "220"})
            if (region[0] == '1' || i % 2000 == 0)  // the 2,000th number is held twice
                exec(
                    "INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_37, outcomebelong) VALUES (?, "
                    "?, "
                    "'成果', ?, ?, '1100001000')",
                    {Value(no), Value(region), Value(i % 2 ? "北京大学" : "清华大学"),
                     Value(std::string(region) + ":" + no)});
    }
    ASSERT_EQ(sqlca().commit(), 0);
    ui.expectMessage(kTitle, kAsk1).expectMessage(kTitle, kAsk2);
    act([] { shell::m_9_clicked(); });
    EXPECT_EQ(count("vorn", "outcomebelong IS NOT NULL"), 0);
    // Odd numbers belong to one name and even ones to the other, so the newest records are 4499
    // and 4500. The address carries region and number, which shows exactly which record was taken.
    EXPECT_EQ(column("SELECT item_9 || ' ' || item_37 FROM unit ORDER BY unitcode"),
              (std::vector<std::string>{"北京大学 110:2015004499", "清华大学 110:2015004500"}));
}

// The trigger refuses one unit while the rebuild is under way. Old units and owning units must be
// back afterwards, the wait window closed and no transaction left open.
TEST_F(Actions, RebuildFailureLeavesEverythingAsItWas) {
    record("2024000001", Value("甲"), Value("中国农业大学"));
    exec("INSERT INTO unit (unitcode, item_9) VALUES ('1100009000', '旧单位')");
    // A unit row that the insert cannot take: the code is already there as a second key.
    exec(
        "CREATE TRIGGER unit_refuse BEFORE INSERT ON unit WHEN NEW.item_9 = '中国农业大学' "
        "BEGIN SELECT RAISE(ABORT, '拒绝写入'); END");
    // The third box carries the database's error, so its wording is left open here and only the
    // trigger's text is looked for in it.
    ui.expectMessage(kTitle, kAsk1).expectMessage(kTitle, kAsk2).expectAnyMessage();
    act([] { shell::m_9_clicked(); });
    ASSERT_EQ(ui.messages().size(), 3u);
    EXPECT_NE(ui.messages()[2].text.find("拒绝写入"), std::string::npos) << ui.messages()[2].text;
    EXPECT_EQ(column("SELECT item_9 FROM unit"), std::vector<std::string>{"旧单位"});
    EXPECT_EQ(count("vorn", "outcomebelong IS NOT NULL"), 1);
    EXPECT_FALSE(rt::ui::isValid("w_wait"));
    EXPECT_FALSE(sqlca().inTransaction());
}

TEST_F(Actions, LogClearing) {
    const std::string log = folder + "vorn11.log";
    // No log file: the connection stays as it is.
    const rt::db::Backend* before = sqlca().backend();
    ui.expectMessage(kTitle, "数据库日志清理完毕。", 1, rt::ui::Icon::Information);
    act([] { shell::m_clear_log_clicked(); });
    // The same backend object as before shows that no reconnection took place.
    EXPECT_EQ(sqlca().backend(), before);

    // A read-only log is deleted and the connection made again.
    std::ofstream(log) << "log";
    // Without this attribute the deletion below would prove nothing about read-only files, hence
    // the ASSERT.
    ASSERT_TRUE(rt::files::setAttributes(log, 33));
    ui.expectMessage(kTitle, "数据库日志清理完毕。");
    act([] { shell::m_clear_log_clicked(); });
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_TRUE(sqlca().connected());
    EXPECT_TRUE(sqlca().AutoCommit);
    // An insert shows that the new connection really accepts statements, beyond reporting itself
    // as connected.
    exec("INSERT INTO unit (unitcode) VALUES ('1')");

    // A reconnection that fails is reported instead of the success.
    std::ofstream(log) << "log";
    // The open connection does not notice the changed name; it counts when the handler connects
    // again after deleting the log.
    sqlca().Database = "missing.db";
    ui.expectAnyMessage();
    act([] { shell::m_clear_log_clicked(); });
    // The messages of all three calls are still in the log, so the failure is the third, at index
    // 2.
    ASSERT_EQ(ui.messages().size(), 3u);
    EXPECT_NE(ui.messages()[2].text, "数据库日志清理完毕。");
    EXPECT_NE(ui.messages()[2].text.find("missing.db"), std::string::npos) << ui.messages()[2].text;
    EXPECT_FALSE(sqlca().connected());
}

TEST_F(Actions, EmptyRecordDeletion) {
    record("2024000001", Value("成果一"), Value("单位"));
    record("2024000002", Value(), Value("单位"));
    record("2024000003", Value("   "), Value("单位"));
    // 2024000009 has no record in vorn at all. Its detail rows must disappear as well, so the
    // deletion covers details without a record, not just those of the records it removes.
    for (const char* no : {"2024000001", "2024000002", "2024000003", "2024000009"}) {
        exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187) VALUES (?, '110', 1)", {Value(no)});
        exec("INSERT INTO hjqk (item_4, item_dqdm, item_no) VALUES (?, '110', 1)", {Value(no)});
        exec("INSERT INTO zlqk (item_4, item_dqdm, item_no) VALUES (?, '110', 1)", {Value(no)});
        exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176) VALUES (?, '110', 1)", {Value(no)});
        exec("INSERT INTO jdwyhmd (item_4, item_dqdm, item_190) VALUES (?, '110', 1)", {Value(no)});
    }
    ui.expectMessage(kTitle, "删除完毕！！！", 1, rt::ui::Icon::Information);
    act([] { shell::m_delete_empty_clicked(); });
    EXPECT_EQ(column("SELECT item_4 FROM vorn"), std::vector<std::string>{"2024000001"});
    for (const char* t : {"cgwcr", "hjqk", "zlqk", "cgwcdw", "jdwyhmd"})
        EXPECT_EQ(column(std::string("SELECT item_4 FROM ") + t), std::vector<std::string>{"2024000001"})
            << t;
    // Nothing left to delete: it still ends with the message.
    ui.expectMessage(kTitle, "删除完毕！！！");
    act([] { shell::m_delete_empty_clicked(); });
    EXPECT_EQ(count("vorn"), 1);
}

// The trigger blocks the deletion in vorn, and the detail row in cgwcr must still be there at the
// end, whichever table the handler empties first.
TEST_F(Actions, EmptyRecordDeletionFailureUndoesAll) {
    record("2024000002", Value(), Value("单位"));
    exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187) VALUES ('2024000002', '110', 1)");
    exec("CREATE TRIGGER vorn_keep BEFORE DELETE ON vorn BEGIN SELECT RAISE(ABORT, '不许删除'); END");
    ui.expectAnyMessage();
    act([] { shell::m_delete_empty_clicked(); });
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].text.find("不许删除"), std::string::npos);
    EXPECT_EQ(count("cgwcr"), 1);
    EXPECT_EQ(count("vorn"), 1);
}

}  // namespace
