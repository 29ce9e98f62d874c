// The computation of the current indicator set reconciled cell by cell with an independent
// aggregate in SQL over the same records, and the derived rows with their formulas.
#include <map>
#include <set>

#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "statistics/run_frame.h"
#include "tests/statistics/facts_sql.h"
#include "tests/statistics/fixture.h"
#include "tests/support/db_rows.h"

namespace statstest {
namespace {

using rt::Value;

// The columns that add up to hj. kyzzqy is a value column too, but is left out here and checked
// separately.
const char* const kUnits[] = {"dlkyjg", "dzyx", "qy", "yljg", "qt"};

class Computation : public StatisticsTest {
protected:
    // Fixes the current year, so results do not depend on the day of the run. The setting is
    // global, which is why the destructor takes it back.
    Computation() { statistics::setCurrentYearForTests(2026); }
    ~Computation() override { statistics::setCurrentYearForTests(0); }

    // The order matters: the year is in the ini file before the window opens, and the closing
    // message is announced before the click that raises it.
    statistics::w_tjbb& computeYear(const std::string& year) {
        rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", year);
        auto& w = openTjbb();
        ui.expectMessage("提示", "统计完成！");
        click(w.cb_tj);
        return w;
    }
    // Takes null as 0, so an empty cell and a counted zero compare as equal.
    static long long whole(const Value& v) { return v.isNull() ? 0 : v.toDecimal().toInt(); }
};

TEST_F(Computation, EveryCellReconcilesWithTheSqlAggregate) {
    makeRecords(300, "2024", 7);
    // Records of another year that must not be counted; the progress text below therefore says 300
    // and not 330.
    makeRecords(30, "2023", 8);
    auto& w = computeYear("2024");
    ASSERT_EQ(w.dw_1.rowCount(), 165);
    EXPECT_EQ(w.is_computed, "1");
    EXPECT_TRUE(w.cb_saveas.enabled());
    EXPECT_TRUE(w.cb_sh.enabled());
    EXPECT_EQ(statistics::lastProgress, "已统计记录：300");
    EXPECT_FALSE(rt::ui::isValid("w_prompt")) << "the progress window is closed";

    std::map<std::pair<std::string, std::string>, std::string> facts;
    for (const std::string& line : rows(kFacts)) {
        // A line holds condition, unit and value separated by tabs: "zytj=1", "qy" and "12.00"
        // become the key {zytj=1, qy} with the value 12.00.
        const auto a = line.find('\t'), b = line.find('\t', a + 1);
        facts[{line.substr(0, a), line.substr(a + 1, b - a - 1)}] = line.substr(b + 1);
    }
    // Guards against an aggregate that returns next to nothing, in which case nearly every
    // expected value would be 0.00.
    ASSERT_GT(facts.size(), 300u);
    // These rows are calculated from other rows instead of being counted by a condition, so they
    // are checked by formula further down.
    const std::set<std::string> derived = {"CZS00", "CJF00", "CRY021", "CRY036", "CJB019", "CSP06", "CJD03"};
    std::set<std::string> seen;
    for (long r = 1; r <= w.dw_1.rowCount(); ++r) {
        const std::string bh = w.dw_1.getItemString(r, "bh").toString();
        const std::string tjtj = w.dw_1.getItemString(r, "tjtj").toString();
        EXPECT_EQ(num(w, r, "kyzzqy"), "0.00") << bh;
        // If two rows share a condition, only the first is counted, so later ones are skipped.
        // Derived rows leave the test early and do not enter their condition into seen.
        if (derived.count(bh) || !seen.insert(tjtj).second) continue;
        rt::Decimal total;
        for (const char* unit : kUnits) {
            auto it = facts.find({tjtj, unit});
            // A pair absent from the aggregate means that no record matched, which the table shows
            // as 0.00.
            const std::string expected = it == facts.end() ? "0.00" : it->second;
            EXPECT_EQ(num(w, r, unit), expected) << bh << " " << tjtj << " " << unit;
            total = total + *rt::Decimal::parse(expected);
        }
        // The total is built from the SQL values and not from the cells of the table, so a wrong
        // hj cannot confirm itself.
        EXPECT_EQ(num(w, r, "hj"), total.rescaled(2).toString()) << bh;
    }
    // The derived rows by their formulas, on the computed table.
    auto rowOf = [&](const std::string& code) { return w.codeRow(code); };
    auto cellOf = [&](const std::string& code, const char* col) {
        return whole(w.dw_1.getItem(rowOf(code), col));
    };
    // The formulas must hold in each value column, hj and kyzzqy included.
    for (const char* col : statistics::kValueColumns) {
        long long ip = 0, funds = 0;
        for (const char* c : {"CZS01", "CZS02", "CZS03", "CZS04", "CZS05"}) ip += cellOf(c, col);
        for (const char* c : {"CJF01", "CJF02", "CJF03", "CJF04", "CJF05", "CJF06", "CJF07", "CJF08"})
            funds += cellOf(c, col);
        EXPECT_EQ(cellOf("CZS00", col), ip) << col;
        EXPECT_EQ(cellOf("CJF00", col), funds) << col;
        long long educated = 0, titled = 0, aged = 0, forms = 0, levels = 0, stages = 0;
        for (int i = 1; i <= 6; ++i) educated += cellOf("CRY01" + std::to_string(i), col);
        for (int i = 2; i <= 4; ++i) titled += cellOf("CRY02" + std::to_string(i), col);
        for (int i = 1; i <= 5; ++i) aged += cellOf("CRY03" + std::to_string(i), col);
        for (int i = 1; i <= 8; ++i) forms += cellOf("CJB01" + std::to_string(i), col);
        for (int i = 1; i <= 5; ++i) levels += cellOf("CSP0" + std::to_string(i), col);
        for (int i = 1; i <= 2; ++i) stages += cellOf("CJD0" + std::to_string(i), col);
        // The first title row is what remains of all persons: with 10 persons in CRY011 to CRY016
        // and 7 in CRY022 to CRY024, CRY021 is 3. The four rows below are remainders of the same
        // kind.
        EXPECT_EQ(cellOf("CRY021", col), educated - titled) << col;
        EXPECT_EQ(cellOf("CRY036", col), educated - aged) << col;
        EXPECT_EQ(cellOf("CJB019", col), cellOf("CJB01", col) - forms) << col;
        EXPECT_EQ(cellOf("CSP06", col), cellOf("CLB01", col) - levels) << col;
        EXPECT_EQ(cellOf("CJD03", col), cellOf("CLB01", col) - stages) << col;
    }
    // A second run gives the same table.
    const auto first = table(w);
    ui.expectMessage("提示", "统计完成！");
    // A run that added to the existing cells instead of starting afresh would double the values
    // here.
    click(w.cb_tj);
    EXPECT_EQ(table(w), first);
    EXPECT_EQ(vorn::test::countRows(rt::app().sqlca, "vorn_report_result"), 0)
        << "nothing is stored by the run";
}

TEST_F(Computation, AYearWithoutRecordsGivesTheDefinitions) {
    makeRecords(5, "2023", 3);
    auto& w = computeYear("2022");
    ASSERT_EQ(w.dw_1.rowCount(), 165);
    EXPECT_EQ(statistics::lastProgress, "已统计记录：0");
    for (long r = 1; r <= w.dw_1.rowCount(); ++r) {
        EXPECT_EQ(w.dw_1.getItemString(r, "year").toString(), "2022");
        EXPECT_EQ(w.dw_1.getItemString(r, "glbmdm").toString(), "A01");
        // Through whole(), null and 0 are both accepted for a year that has no records.
        for (const char* col : statistics::kValueColumns) EXPECT_EQ(whole(w.dw_1.getItem(r, col)), 0);
    }
}

TEST_F(Computation, AFailingCursorReportsAndLeavesTheTableAsItWas) {
    makeRecords(5, "2024", 3);
    // Gives the table stored content, so that there is something to lose when the run fails.
    storeRows("2024", "1", 4);
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
    auto& w = openTjbb();
    const auto before = table(w);
    // Renamed after the window has opened and its table has been noted, so the failure falls into
    // the run itself.
    exec("ALTER TABLE zlqk RENAME TO zlqk_gone");
    ui.expectAnyMessage();
    click(w.cb_tj);
    ASSERT_TRUE(ui.lastMessage());
    EXPECT_EQ(ui.lastMessage()->title, "错误");
    EXPECT_EQ(ui.lastMessage()->text.rfind("统计失败!\n", 0), 0u);
    EXPECT_EQ(table(w), before);
    EXPECT_EQ(w.is_computed, "0");
    // The pointer must return to the arrow on the failing path as well.
    EXPECT_EQ(rt::ui::ui().pointer(), rt::ui::Pointer::Arrow);
    // The table must also not count as edited, since equal cells alone would not show that.
    EXPECT_EQ(w.dw_1.modifiedCount(), 0);
}

}  // namespace
}  // namespace statstest
