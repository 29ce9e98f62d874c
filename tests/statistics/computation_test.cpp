// The computation of the current indicator set reconciled cell by cell with an independent
// aggregate in SQL over the same records, and the derived rows with their formulas.
#include <map>
#include <random>
#include <set>

#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "statistics/run_frame.h"
#include "tests/statistics/fixture.h"
#include "tests/support/db_rows.h"

namespace statstest {
namespace {

using rt::Value;

const char* const kUnits[] = {"dlkyjg", "dzyx", "qy", "yljg", "qt"};

// Every count and amount of the records of 2024 as (condition, unit column, value), in SQL.
const char* const kFacts = R"SQL(
WITH r AS (
  SELECT v.*, CASE item_62 WHEN '1' THEN 'dlkyjg' WHEN '2' THEN 'dzyx' WHEN '3' THEN 'qy'
                           WHEN '4' THEN 'yljg' ELSE 'qt' END AS unit,
         CASE WHEN item_cglb IN ('2', '3') THEN '' ELSE item_123 END AS form,
         CASE WHEN item_cglb IN ('2', '3') THEN '' ELSE item_51 END AS forms,
         CASE WHEN trim(coalesce(item_126, '')) = '' THEN '19'
              ELSE substr(trim(item_126), 1, 2) END AS source,
         coalesce(item_32, '3') AS status
  FROM vorn v WHERE substr(item_4, 1, 4) = '2024'),
codes(field, code) AS (VALUES
  ('wyytyyy','01'),('wyytyyy','02'),('wyytyyy','03'),('wyytyyy','04'),('wyytyyy','05'),('wyytyyy','06'),
  ('wyytyyy','07'),('wyytyyy','08'),('wyytyyy','09'),('wyytyyy','10'),('wyytyyy','11'),('wyytyyy','12'),
  ('wyytyyy','99'),('yyxg','1'),('yyxg','2'),('yyxg','3'),('yyxg','4'),('zytj','1'),('zytj','2'),
  ('zytj','3'),('zytj','9'),('zhzfzc','1'),('zhzfzc','2'),('zhzfzc','3'),('zhzfzc','4'),('zhzfzc','5'),
  ('zhzfzc','9'),('dwzhzczc','1'),('dwzhzczc','2'),('dwzhzczc','3'),('dwzhzczc','4'),('dwzhzczc','5'),
  ('dwzhzczc','6')),
facts(tjtj, unit, value) AS (
  SELECT 'item_cglb=HJ', unit, 1 FROM r
  UNION ALL SELECT 'item_21=' || item_21, unit, 1 FROM r WHERE item_21 IS NOT NULL
  UNION ALL SELECT 'item_51_3', unit, item_51_3 FROM r WHERE item_51_3 IS NOT NULL
  UNION ALL SELECT 'item_123=' || substr(form, 1, 1), unit, 1 FROM r WHERE substr(form, 1, 1) IN ('A','B','C','D','E','F')
  UNION ALL SELECT 'item_123=HJ', unit, 1 FROM r WHERE substr(form, 1, 1) IN ('A','B','C','D','E','F')
  UNION ALL SELECT 'item_cglb=' || item_cglb, unit, 1 FROM r WHERE item_cglb IS NOT NULL
  UNION ALL SELECT CASE WHEN EXISTS (SELECT 1 FROM vorn_report d WHERE d.zbtx = '1' AND d.tjtj = 'item_126=' || source)
                        THEN 'item_126=' || source ELSE 'item_126=19' END, unit, 1 FROM r WHERE source <> '01'
  UNION ALL SELECT 'gjkjjh_135=' || CASE WHEN coalesce(gjkjjh_135, '') = '' THEN '9' ELSE gjkjjh_135 END, unit, 1
            FROM r WHERE source = '01'
  UNION ALL SELECT 'gjkjjh_135=HJ', unit, 1 FROM r WHERE source = '01'
  UNION ALL SELECT 'item_149', unit, item_149 FROM r WHERE item_149 IS NOT NULL
  UNION ALL SELECT 'item_141', unit, item_141 FROM r WHERE item_141 IS NOT NULL
  UNION ALL SELECT 'item_148', unit, item_148 FROM r WHERE item_148 IS NOT NULL
  UNION ALL SELECT 'item_142', unit, CAST(item_142 AS INTEGER) FROM r WHERE item_142 IS NOT NULL
  UNION ALL SELECT 'item_143', unit, item_143 FROM r WHERE item_143 IS NOT NULL
  UNION ALL SELECT 'item_144', unit, item_144 FROM r WHERE item_144 IS NOT NULL
  UNION ALL SELECT 'item_243', unit, item_243 FROM r WHERE item_243 IS NOT NULL
  UNION ALL SELECT 'item_244', unit, item_244 FROM r WHERE item_244 IS NOT NULL
  UNION ALL SELECT 'item_145', unit, item_145 FROM r WHERE item_145 IS NOT NULL
  UNION ALL SELECT 'item_125_1=' || item_125_1, unit, 1 FROM r WHERE item_cglb = '1' AND item_125_1 IS NOT NULL
  UNION ALL SELECT 'item_2=' || item_2, unit, 1 FROM r WHERE item_cglb = '1' AND item_2 IS NOT NULL
  UNION ALL SELECT 'item_16=' || item_16, unit, 1 FROM r WHERE item_cglb = '1' AND item_16 IS NOT NULL
  UNION ALL SELECT 'item_125=' || substr(item_125, 1, 2), unit, 1 FROM r WHERE item_cglb = '1' AND item_125 IS NOT NULL
  UNION ALL SELECT 'item_124_1=' || substr(item_124_1, 1, 2), unit, 1 FROM r WHERE item_cglb = '1' AND item_124_1 IS NOT NULL
  UNION ALL SELECT 'item_32=' || status, unit, 1 FROM r WHERE item_cglb = '1'
  UNION ALL SELECT c.field || '=' || c.code, r.unit, 1 FROM r JOIN codes c ON c.field = 'wyytyyy'
            WHERE r.item_cglb = '1' AND r.status IN ('2', '3') AND instr(r.wyytyyy, c.code) > 0
  UNION ALL SELECT c.field || '=' || c.code, r.unit, 1 FROM r JOIN codes c ON c.field <> 'wyytyyy'
            WHERE r.item_cglb = '1' AND instr(CASE c.field WHEN 'yyxg' THEN r.yyxg WHEN 'zytj' THEN r.zytj
                      WHEN 'zhzfzc' THEN r.zhzfzc ELSE r.dwzhzczc END, c.code) > 0
  UNION ALL SELECT 'zhfs=HJ', unit, 1 FROM r WHERE item_cglb = '1' AND status = '1' AND
            (zwzhxyzsr > 0 OR hzzhsr > 0 OR jszrsr > 0 OR jsxksr > 0 OR jszjsr > 0 OR item_151_1 > 0 OR
             item_152_1 > 0 OR item_153 > 0 OR item_154 > 0)
  UNION ALL SELECT 'zhjlbc=' || zhjlbc, unit, 1 FROM r WHERE item_cglb = '1' AND zhjlbc IS NOT NULL
  UNION ALL SELECT 'jjxyxms', unit, (coalesce(item_151_1,0) + coalesce(item_152_1,0) + coalesce(item_153,0) +
                   coalesce(zwzhxyzsr,0) + coalesce(item_154,0) > 0) + (coalesce(hzzhsr,0) > 0) +
                   (coalesce(jszrsr,0) > 0) + (coalesce(jsxksr,0) > 0) + (coalesce(jszjsr,0) > 0)
            FROM r WHERE item_cglb = '1'
  UNION ALL SELECT 'zwzhxyzsr', unit, zwzhxyzsr FROM r WHERE item_cglb = '1' AND zwzhxyzsr > 0
  UNION ALL SELECT 'item_151_1', unit, item_151_1 FROM r WHERE item_cglb = '1' AND item_151_1 > 0
  UNION ALL SELECT 'item_152_1', unit, item_152_1 FROM r WHERE item_cglb = '1' AND item_152_1 > 0
  UNION ALL SELECT 'item_153', unit, item_153 FROM r WHERE item_cglb = '1' AND item_153 > 0
  UNION ALL SELECT 'item_154', unit, item_154 FROM r WHERE item_cglb = '1' AND item_154 > 0
  UNION ALL SELECT 'hzzhsr', unit, hzzhsr FROM r WHERE item_cglb = '1' AND hzzhsr > 0
  UNION ALL SELECT 'jszrsr', unit, jszrsr FROM r WHERE item_cglb = '1' AND jszrsr > 0
  UNION ALL SELECT 'jsxksr', unit, jsxksr FROM r WHERE item_cglb = '1' AND jsxksr > 0
  UNION ALL SELECT 'zscqzrsr', unit, zscqzrsr FROM r WHERE item_cglb = '1' AND zscqzrsr > 0
  UNION ALL SELECT 'zscqxksr', unit, zscqxksr FROM r WHERE item_cglb = '1' AND zscqxksr > 0
  UNION ALL SELECT 'jszjsr', unit, jszjsr FROM r WHERE item_cglb = '1' AND jszjsr > 0
  UNION ALL SELECT 'jirgzj', unit, jirgzj FROM r WHERE item_cglb = '1' AND jirgzj > 0
  UNION ALL SELECT 'item_184=' || p.item_184, r.unit, 1 FROM r JOIN cgwcr p USING (item_4, item_dqdm)
            WHERE p.item_184 IS NOT NULL
  UNION ALL SELECT 'item_182=' || CASE WHEN a <= 35 THEN '1' WHEN a <= 45 THEN '2' WHEN a <= 55 THEN '3'
                                       WHEN a <= 65 THEN '4' ELSE '5' END, unit, 1
            FROM (SELECT r.unit, 2026 - CAST(substr(p.item_182, 1, 4) AS INTEGER) AS a
                  FROM r JOIN cgwcr p USING (item_4, item_dqdm) WHERE p.item_182 IS NOT NULL)
  UNION ALL SELECT 'item_183=' || CASE WHEN p.item_183 IN ('a','b','c') THEN '1' ELSE p.item_183 END, r.unit, 1
            FROM r JOIN cgwcr p USING (item_4, item_dqdm) WHERE p.item_183 IS NOT NULL
  UNION ALL SELECT 'patent_ty=' || z.patent_ty, r.unit, 1 FROM r JOIN zlqk z USING (item_4, item_dqdm)
            WHERE z.patent_ty IS NOT NULL
  UNION ALL SELECT 'item_51=3', unit, 1 FROM r WHERE instr(forms, '3') > 0
  UNION ALL SELECT 'item_51=9', unit, 1 FROM r WHERE instr(forms, '9') > 0)
SELECT tjtj, unit, printf('%.2f', sum(value)) FROM facts GROUP BY tjtj, unit
)SQL";

class Computation : public StatisticsTest {
protected:
    Computation() { statistics::setCurrentYearForTests(2026); }
    ~Computation() override { statistics::setCurrentYearForTests(0); }

    // A few hundred records of every kind, with persons and patents; some of another year.
    void makeRecords(int count, const std::string& year, unsigned seed) {
        std::mt19937 g(seed);
        auto pick = [&](std::initializer_list<const char*> options) -> Value {
            const char* s = *(options.begin() + g() % options.size());
            return s ? Value(s) : Value();
        };
        auto amount = [&]() -> Value {
            switch (g() % 5) {
                case 0:
                    return Value();
                case 1:
                    return Value(rt::Decimal::fromInt(0));
                case 2:
                    return Value(rt::Decimal(-static_cast<long>(g() % 500), 2));
                default:
                    return Value(rt::Decimal(static_cast<long>(g() % 100000), 2));
            }
        };
        const char* amounts[] = {"item_149", "item_141",  "item_148", "item_142",   "item_143",   "item_144",
                                 "item_243", "item_244",  "item_145", "item_151_1", "item_152_1", "item_153",
                                 "item_154", "zwzhxyzsr", "hzzhsr",   "jszrsr",     "jsxksr",     "jszjsr",
                                 "zscqzrsr", "zscqxksr",  "jirgzj"};
        rt::app().sqlca.begin();
        for (int i = 1; i <= count; ++i) {
            char key[11];
            std::snprintf(key, sizeof key, "%s%06d", year.c_str(), i);
            const Value dq = pick({"001", "002"});
            std::string sql =
                "INSERT INTO vorn (item_4, item_dqdm, item_62, item_cglb, item_21, item_51_3, item_123, "
                "item_126, gjkjjh_135, item_2, item_16, item_125_1, item_125, item_124_1, item_32, "
                "wyytyyy, yyxg, zytj, zhzfzc, dwzhzczc, zhjlbc, item_51";
            for (const char* a : amounts) sql += std::string(", ") + a;
            std::string marks = "?";
            for (std::size_t k = 1; k < 22 + std::size(amounts); ++k) marks += ", ?";
            sql += ") VALUES (" + marks + ")";
            rt::db::Params p = {Value(std::string(key)),
                                dq,
                                pick({"1", "2", "3", "4", "5", " 1", "", nullptr}),
                                pick({"1", "1", "2", "3", nullptr}),
                                pick({"1", "2", "3", "4", "5", "6", "8", "9", nullptr}),
                                g() % 4 ? Value(static_cast<int>(g() % 4)) : Value(),
                                pick({"A", "B;", "C", "D", "E", "F", "G", nullptr}),
                                pick({"01;", " 03;", "04;", "05;06;", "", nullptr, "19;", "02"}),
                                pick({"1", "2", "3", "9", "", nullptr}),
                                pick({"1", "2", "3", "4", "5", "9", nullptr}),
                                pick({"1", "2", "3", nullptr}),
                                pick({"1", "2", "3", "9", nullptr}),
                                pick({"01;", "05;07;", "30", nullptr, "99"}),
                                pick({"01;", "03;", "13", nullptr}),
                                pick({"1", "2", "3", "", nullptr}),
                                pick({"01;99;", "10;", "03;03;", "13;", nullptr, ""}),
                                pick({"1;3;", "4;", nullptr, ""}),
                                pick({"1;9;", "2;", "5;", nullptr}),
                                pick({"1;2;3;4;5;9;", "9;", nullptr}),
                                pick({"6;", "1;2;", nullptr}),
                                pick({"1", "2", "3", "7", nullptr}),
                                pick({"1;3;", "9;", "3;9;", "1;", "", nullptr})};
            for (std::size_t k = 0; k < std::size(amounts); ++k) p.push_back(amount());
            exec(sql, p);
            for (unsigned n = g() % 4; n > 0; --n)
                exec(
                    "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_184, item_182, item_183) VALUES "
                    "(?, ?, ?, ?, ?, ?)",
                    {Value(std::string(key)), dq, Value(static_cast<int>(n)),
                     pick({"1", "2", "3", "4", "5", "9", nullptr}),
                     pick({"1991.01", "1990", "1981", "1980", "1971", "1970", "1961", "1960", "2030", "abcd",
                           "", nullptr}),
                     pick({"a", "b", "c", "1", "2", "3", "9", "A", nullptr})});
            for (unsigned n = g() % 3; n > 0; --n)
                exec("INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_ty) VALUES (?, ?, ?, ?)",
                     {Value(std::string(key)), dq, Value(static_cast<int>(n)),
                      pick({"1", "2", "3", nullptr})});
        }
        rt::app().sqlca.commit();
    }

    statistics::w_tjbb& computeYear(const std::string& year) {
        rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", year);
        auto& w = openTjbb();
        ui.expectMessage("提示", "统计完成！");
        click(w.cb_tj);
        return w;
    }
    static long long whole(const Value& v) { return v.isNull() ? 0 : v.toDecimal().toInt(); }
    std::string num(statistics::tjbb_window& w, long row, const char* col) {
        const Value v = w.dw_1.getItemDecimal(row, col);
        return v.isNull() ? "0.00" : v.toDecimal().rescaled(2).toString();
    }
    std::vector<std::string> table(statistics::tjbb_window& w) {
        std::vector<std::string> t;
        for (long r = 1; r <= w.dw_1.rowCount(); ++r) {
            std::string line;
            for (int c = 1; c <= w.dw_1.columnCount(); ++c) line += w.dw_1.getItem(r, c).toString() + "|";
            t.push_back(line);
        }
        return t;
    }
};

TEST_F(Computation, EveryCellReconcilesWithTheSqlAggregate) {
    makeRecords(300, "2024", 7);
    makeRecords(30, "2023", 8);
    auto& w = computeYear("2024");
    ASSERT_EQ(w.dw_1.rowCount(), 165);
    EXPECT_EQ(w.is_computed, "1");
    EXPECT_TRUE(w.cb_saveas.enabled());
    EXPECT_TRUE(w.cb_sh.enabled());
    ASSERT_FALSE(ui.progressLog().empty());
    EXPECT_EQ(ui.progressLog().back().text, "已统计记录：300");

    std::map<std::pair<std::string, std::string>, std::string> facts;
    for (const std::string& line : rows(kFacts)) {
        const auto a = line.find('\t'), b = line.find('\t', a + 1);
        facts[{line.substr(0, a), line.substr(a + 1, b - a - 1)}] = line.substr(b + 1);
    }
    ASSERT_GT(facts.size(), 300u);
    const std::set<std::string> derived = {"CZS00", "CJF00", "CRY021", "CRY036", "CJB019", "CSP06", "CJD03"};
    std::set<std::string> seen;
    for (long r = 1; r <= w.dw_1.rowCount(); ++r) {
        const std::string bh = w.dw_1.getItemString(r, "bh").toString();
        const std::string tjtj = w.dw_1.getItemString(r, "tjtj").toString();
        EXPECT_EQ(num(w, r, "kyzzqy"), "0.00") << bh;
        if (derived.count(bh) || !seen.insert(tjtj).second) continue;
        rt::Decimal total;
        for (const char* unit : kUnits) {
            auto it = facts.find({tjtj, unit});
            const std::string expected = it == facts.end() ? "0.00" : it->second;
            EXPECT_EQ(num(w, r, unit), expected) << bh << " " << tjtj << " " << unit;
            total = total + *rt::Decimal::parse(expected);
        }
        EXPECT_EQ(num(w, r, "hj"), total.rescaled(2).toString()) << bh;
    }
    // The derived rows by their formulas, on the computed table.
    auto rowOf = [&](const std::string& code) { return w.codeRow(code); };
    auto cellOf = [&](const std::string& code, const char* col) {
        return whole(w.dw_1.getItem(rowOf(code), col));
    };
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
        EXPECT_EQ(cellOf("CRY021", col), educated - titled) << col;
        EXPECT_EQ(cellOf("CRY036", col), educated - aged) << col;
        EXPECT_EQ(cellOf("CJB019", col), cellOf("CJB01", col) - forms) << col;
        EXPECT_EQ(cellOf("CSP06", col), cellOf("CLB01", col) - levels) << col;
        EXPECT_EQ(cellOf("CJD03", col), cellOf("CLB01", col) - stages) << col;
    }
    // A second run gives the same table.
    const auto first = table(w);
    ui.expectMessage("提示", "统计完成！");
    click(w.cb_tj);
    EXPECT_EQ(table(w), first);
    EXPECT_EQ(vorn::test::countRows(rt::app().sqlca, "vorn_report_result"), 0)
        << "nothing is stored by the run";
}

TEST_F(Computation, AYearWithoutRecordsGivesTheDefinitions) {
    makeRecords(5, "2023", 3);
    auto& w = computeYear("2022");
    ASSERT_EQ(w.dw_1.rowCount(), 165);
    EXPECT_EQ(ui.progressLog().back().text, "已统计记录：0");
    for (long r = 1; r <= w.dw_1.rowCount(); ++r) {
        EXPECT_EQ(w.dw_1.getItemString(r, "year").toString(), "2022");
        EXPECT_EQ(w.dw_1.getItemString(r, "glbmdm").toString(), "A01");
        for (const char* col : statistics::kValueColumns) EXPECT_EQ(whole(w.dw_1.getItem(r, col)), 0);
    }
}

TEST_F(Computation, AFailingCursorReportsAndLeavesTheTableAsItWas) {
    makeRecords(5, "2024", 3);
    storeRows("2024", "1", 4);
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
    auto& w = openTjbb();
    const auto before = table(w);
    exec("ALTER TABLE zlqk RENAME TO zlqk_gone");
    ui.expectAnyMessage();
    click(w.cb_tj);
    ASSERT_TRUE(ui.lastMessage());
    EXPECT_EQ(ui.lastMessage()->title, "错误");
    EXPECT_EQ(ui.lastMessage()->text.rfind("统计失败!\n", 0), 0u);
    EXPECT_EQ(table(w), before);
    EXPECT_EQ(w.is_computed, "0");
    EXPECT_EQ(rt::ui::ui().pointer(), rt::ui::Pointer::Arrow);
    EXPECT_EQ(w.dw_1.modifiedCount(), 0);
}

}  // namespace
}  // namespace statstest
