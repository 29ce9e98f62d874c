// The audit of the statistics table: rule grammar, report lines and the buttons it switches.
#include "statistics/audit.h"

#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "tests/statistics/fixture.h"
#include "tests/support/files.h"

namespace statstest {
namespace {

using rt::Value;
using statistics::AuditRule;
using statistics::auditTable;

// A table of rows (bh, hj, dlkyjg, dzyx, qy, kyzzqy, yljg, qt); "" is a null cell.
std::unique_ptr<rt::dw::DataStore> table(const std::vector<std::vector<std::string>>& rows) {
    // Value c of a row goes to column c + 2, so hj is column 3 and qt column 9, the numbers that
    // appear in the report lines. Values left out at the end of a row stay null.
    auto t = std::make_unique<rt::dw::DataStore>("d_tjbb");
    for (const auto& r : rows) {
        // Row 0 appends, and the result is the number of the new row.
        const long n = t->insertRow(0);
        t->setItem(n, "bh", Value(r[0]));
        for (int c = 1; c < static_cast<int>(r.size()); ++c)
            if (!r[c].empty()) t->setItem(n, c + 2, Value(*rt::Decimal::parse(r[c])));
    }
    return t;
}

TEST(Audit, RowRulesColumnRulesAndSums) {
    // A rule consists of its kind, its condition and the text to report. "H" compares columns
    // within each row, "Z" compares rows named by bh within each column, and "*" compares sums of
    // rows on both sides. An unknown sign drops its term: "hj = dlkyjg * dzyx" with 3, 3, 2 is
    // checked as 3 = 3 and holds.
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> rows;
        AuditRule rule;
        bool failed;
    } cases[] = {
        {"row holds", {{"A", "4", "2", "2"}}, {"H", "hj = dlkyjg + dzyx", "t"}, false},
        {"row fails", {{"A", "5", "2", "2"}}, {"H", "hj = dlkyjg + dzyx", "t"}, true},
        {"nulls are 0", {{"A", "", "", ""}}, {"H", "hj = dlkyjg + dzyx", "t"}, false},
        {"no tolerance", {{"A", "4.01", "2", "2"}}, {"H", "hj = dlkyjg + dzyx", "t"}, true},
        {"minus", {{"A", "1", "3", "2"}}, {"H", "hj = dlkyjg - dzyx", "t"}, false},
        {"unknown sign drops the term", {{"A", "3", "3", "2"}}, {"H", "hj = dlkyjg * dzyx", "t"}, false},
        {"unknown operator never fails", {{"A", "9", "3", "2"}}, {"H", "hj == dlkyjg", "t"}, false},
        {"trailing blank", {{"A", "5", "5"}}, {"H", "hj >= dlkyjg ", "t"}, false},
        {">= fails", {{"A", "1", "0", "0", "1", "2"}}, {"H", "qy >= kyzzqy", "t"}, true},
        {"column holds", {{"S", "3"}, {"X", "1"}, {"Y", "2"}}, {"Z", "S = X + Y", "t"}, false},
        {"column fails", {{"S", "4"}, {"X", "1"}, {"Y", "2"}}, {"Z", "S = X + Y", "t"}, true},
        {"sums hold", {{"X", "1"}, {"Y", "2"}, {"Z", "3"}}, {"*", "X + Y = Z", "t"}, false},
        {"sums fail", {{"X", "1"}, {"Y", "2"}, {"Z", "4"}}, {"*", "X + Y = Z", "t"}, true},
        {"other kinds skipped", {{"A", "5", "2", "2"}}, {"Q", "hj = dlkyjg + dzyx", "t"}, false},
    };
    for (const Case& c : cases) {
        auto t = table(c.rows);
        EXPECT_EQ(auditTable(*t, {c.rule}).failed, c.failed) << c.name;
    }
}

TEST(Audit, ReportLinesOfEveryKind) {
    // S and X differ in hj (4 and 1) and in qt (1 and 0), so a rule S = X fails in columns 3 and 9
    // and holds in the rest.
    auto t = table({{"S", "4", "0", "0", "0", "0", "0", "1"}, {"X", "1", "0", "0", "0", "0", "0", "0"}});
    // The last rule holds in both rows (4 >= 1 and 1 >= 0) and must leave no line. The other three
    // fail, each with a heading of its own, although the first and the third are both vertical.
    const auto report = auditTable(*t, {{"Z", "S = X", "列规则"},
                                        {"H", "hj = dlkyjg", "行规则"},
                                        {"*", "S = X", "和规则"},
                                        {"H", "hj >= qt", "又一行规则"}});
    const std::vector<std::string> expected = {
        "审核未通过！",
        " ",
        "纵向条件审核未通过记录如下：",
        "  第3栏：合计 不满足如下条件:",
        "    列规则",
        "  第9栏：其他 不满足如下条件:",
        "    列规则",
        "审核未通过！",
        " ",
        "横向条件审核未通过记录如下：",
        "  第1行不满足如下条件:",
        "    行规则",
        "  第2行不满足如下条件:",
        "    行规则",
        "审核未通过！",
        " ",
        "纵向条件审核未通过记录如下：",
        "  第3栏：合计 不满足如下条件:",
        "    和规则",
        "  第9栏：其他 不满足如下条件:",
        "    和规则",
    };
    // Compares everything, including the order of the rules and the line that is a single blank.
    EXPECT_EQ(report.lines, expected);
}

// Runs the audit through the window. Stored rows and the year in the ini file come first, because
// the window loads its table from them as it opens.
class AuditWindow : public StatisticsTest {};

TEST_F(AuditWindow, PassingAuditEnablesSaveAndWritesAnEmptyReport) {
    storeRows("2024");
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
    auto& w = openTjbb();
    // Old content shows that a passing audit empties the report instead of leaving the previous
    // one.
    folder.write("tjbbshjg.txt", "old");
    ui.expectMessage("", "审核通过! 符合全国科技成果年度统计要求。");
    click(w.cb_sh);
    EXPECT_TRUE(w.cb_save.enabled());
    EXPECT_TRUE(w.cb_sb.enabled());
    EXPECT_TRUE(w.cb_print.enabled());
    // After a pass the audit button is off and the outputs are on; a failure leaves it the other
    // way round.
    EXPECT_FALSE(w.cb_sh.enabled());
    EXPECT_EQ(folder.read("tjbbshjg.txt"), "");
}

TEST_F(AuditWindow, FailingVerticalRuleWritesTheReportAndDisablesTheOutputs) {
    storeRows("2024");
    // CJB01 is a total and CJB011 one of its parts, so both are raised together. What then breaks
    // is the rule that splits the total by kind of result, and the report stays at five lines.
    exec("UPDATE vorn_report_result SET hj = 5 WHERE bh IN ('CJB01', 'CJB011')");
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
    auto& w = openTjbb();
    // No message is announced, since a failed audit shows its report in w_show_shjg.
    click(w.cb_sh);
    rt::ui::Window* viewer = rt::ui::find("w_show_shjg");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->control<rt::ui::DataWindowControl>("dw_1").rowCount(), 5);
    EXPECT_EQ(viewer->control<rt::ui::DataWindowControl>("dw_1").describe("line_t.text"), "统计报表审核结果");
    const std::string gbk = vorn::test::readFile(folder.file("tjbbshjg.txt"));
    // The report is written in GBK, while the literals here are not, so it is converted before the
    // comparison.
    const std::string text = rt::gbk::fromGbk(gbk);
    // rfind from position 0 yields 0 only if the text begins with this passage; whatever follows
    // is left open.
    EXPECT_EQ(
        text.rfind("审核未通过！\r\n \r\n纵向条件审核未通过记录如下：\r\n  第3栏：合计 不满足如下条件:\r\n"
                   "    成果总数应等于应用技术、软科学、基础理论成果之和\r\n",
                   0),
        0u)
        << text;
    for (auto* b : {&w.cb_save, &w.cb_saveas, &w.cb_sb, &w.cb_print}) EXPECT_FALSE(b->enabled()) << b->name();
    EXPECT_TRUE(w.cb_sh.enabled());
}

TEST_F(AuditWindow, UnreadableRulesFailTheAudit) {
    storeRows("2024");
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
    auto& w = openTjbb();
    // Dropped after the window has opened, so that the click on the audit button is what meets the
    // missing table.
    exec("DROP TABLE vorn_shgz");
    ui.expectAnyMessage();
    click(w.cb_sh);
    ASSERT_TRUE(ui.lastMessage());
    // Only the beginning is compared; the text after the line break is left open.
    EXPECT_EQ(ui.lastMessage()->text.rfind("审核规则读取失败!\n", 0), 0u);
    // Rules that cannot be read count as a failure, so the table can be neither saved nor
    // reported.
    EXPECT_FALSE(w.cb_save.enabled());
    EXPECT_FALSE(w.cb_sb.enabled());
}

}  // namespace
}  // namespace statstest
