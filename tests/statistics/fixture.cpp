/*
 * Puts rows into the database for the statistics tests and turns dw_1 of a report window into text
 * they can compare. storeRows and makeRecords write through exec: the first copies the definitions
 * of vorn_report into vorn_report_result, the second generates records with their dependent rows
 * in cgwcr and zlqk. fillFromDefinitions works on the window alone, copying dw_2 into dw_1. cell,
 * num and table then read dw_1 and change nothing, and they differ in how they show a null.
 */
#include "tests/statistics/fixture.h"

#include <random>

namespace statstest {

// The values bind by position, so their order must stay year, value, set although the set belongs
// to the WHERE clause. One row is written per definition whose zbtx equals the set; a set without
// definitions stores nothing.
void StatisticsTest::storeRows(const std::string& year, const std::string& set, int value) {
    exec(
        "INSERT INTO vorn_report_result (xh, year, bh, tjtj, xmmc, hj, glbmdm) "
        "SELECT xh, ?, bh, tjtj, xmmc, ?, 'A01' FROM vorn_report WHERE zbtx = ?",
        {rt::Value(year), rt::Value(value), rt::Value(set)});
}

void StatisticsTest::fillFromDefinitions(statistics::tjbb_window& w) {
    // Without the reset, rows left from an earlier fill would stay in dw_1 beside the copied ones.
    w.dw_1.reset();
    w.dw_2.rowsCopy(1, w.dw_2.rowCount(), rt::dw::Buffer::Primary, w.dw_1, 1, rt::dw::Buffer::Primary);
}

// A null reads as "~", which keeps it apart from an empty string.
std::string StatisticsTest::cell(statistics::tjbb_window& w, long row, const std::string& column) {
    const rt::Value v = w.dw_1.getItem(row, column);
    return v.isNull() ? "~" : v.toString();
}

// Rescaling to two places makes equal numbers equal as text: 5 and 5.0 both read "5.00". A null
// can't be told from zero here; use cell for that.
std::string StatisticsTest::num(statistics::tjbb_window& w, long row, const char* column) {
    const rt::Value v = w.dw_1.getItemDecimal(row, column);
    return v.isNull() ? "0.00" : v.toDecimal().rescaled(2).toString();
}

// Each cell is followed by "|", so three columns give "a|b|c|" and two tables can be compared row
// by row. Rows and columns count from 1.
std::vector<std::string> StatisticsTest::table(statistics::tjbb_window& w) {
    std::vector<std::string> t;
    for (long r = 1; r <= w.dw_1.rowCount(); ++r) {
        std::string line;
        for (int c = 1; c <= w.dw_1.columnCount(); ++c) line += w.dw_1.getItem(r, c).toString() + "|";
        t.push_back(line);
    }
    return t;
}

// The same count, year and seed give the same records, because every choice comes from one
// generator and braced lists are evaluated left to right. Adding, removing or moving a draw
// changes the values drawn after it.
void StatisticsTest::makeRecords(int count, const std::string& year, unsigned seed) {
    using rt::Value;
    std::mt19937 g(seed);
    // Repeating an option raises its weight: "3" stands three times among the ten choices for
    // item_62 and so comes up in about 3 of 10 records. A nullptr becomes a null value, while ""
    // stays an empty string.
    auto pick = [&](std::initializer_list<const char*> options) -> Value {
        const char* s = *(options.begin() + g() % options.size());
        return s ? Value(s) : Value();
    };
    // Null, zero, a small negative and one constant each have one chance in six; the default
    // branch takes the remaining two.
    auto amount = [&]() -> Value {
        switch (g() % 6) {
            case 0:
                return Value();
            case 1:
                return Value(rt::Decimal::fromInt(0));
            case 2:
                // The generator returns an unsigned number, so the cast must come before the minus
                // sign; negating first would wrap to a huge value.
                return Value(rt::Decimal(-static_cast<long>(g() % 500), 2));
            case 3:
                return Value(rt::Decimal(1275, 2));
            default:
                return Value(rt::Decimal(static_cast<long>(g() % 100000), 2));
        }
    };
    const char* amounts[] = {"item_149", "item_141",  "item_148", "item_142",   "item_143",   "item_144",
                             "item_243", "item_244",  "item_145", "item_151_1", "item_152_1", "item_153",
                             "item_154", "zwzhxyzsr", "hzzhsr",   "jszrsr",     "jsxksr",     "jszjsr",
                             "zscqzrsr", "zscqxksr",  "jirgzj",   "item_162"};
    rt::app().sqlca.begin();
    for (int i = 1; i <= count; ++i) {
        // Ten characters and the terminator: a four-digit year and six digits, as in "2024000007".
        // A longer year or a count above 999999 would be cut off, and keys could repeat.
        char key[11];
        std::snprintf(key, sizeof key, "%s%06d", year.c_str(), i);
        // Drawn once per record and reused below, so that persons and patents carry the region of
        // their record.
        const Value dq = pick({"001", "002"});
        std::string sql =
            "INSERT INTO vorn (item_4, item_dqdm, item_62, item_cglb, item_21, item_51_3, item_123, "
            "item_126, gjkjjh_135, item_2, item_16, item_125_1, item_125, item_124_1, item_32, "
            "wyytyyy, yyxg, zytj, zhzfzc, dwzhzczc, zhjlbc, item_51, item_163, gjkjjh, item_32_1, tyyyfl, "
            "item_161, item_150";
        for (const char* a : amounts) sql += std::string(", ") + a;
        std::string marks = "?";
        // The first mark is already there, so the loop starts at 1. The 28 is the number of
        // columns written out in the text above; with the 22 amounts that makes 50 marks. A new
        // fixed column needs a new 28 and a value at the same place in p.
        for (std::size_t k = 1; k < 28 + std::size(amounts); ++k) marks += ", ?";
        sql += ") VALUES (" + marks + ")";
        rt::db::Params p = {
            Value(std::string(key)),
            dq,
            pick({"1", "2", "3", "3", "3", "4", "5", " 1", "", nullptr}),
            pick({"1", "1", "2", "3", nullptr}),
            pick({"1", "2", "3", "4", "5", "6", "8", "9", "'", nullptr}),
            g() % 4 ? Value(static_cast<int>(g() % 4)) : Value(),
            pick({"A", "B;", "C", "C;", "D", "E", "F", "G", "", nullptr}),
            pick({"01;", " 03;", "04;", "05;06;", "01;05;", "01;05;07;", "  10;", "", nullptr, "19;", "02"}),
            pick({"1", "2", "3", "9", "", nullptr}),
            pick({"1", "2", "3", "4", "5", "9", nullptr}),
            pick({"1", "2", "3", nullptr}),
            pick({"1", "2", "3", "9", nullptr}),
            pick({"01;", "05;07;", "30", nullptr, "99", ""}),
            pick({"01;", "03;", "13", "7", nullptr}),
            pick({"1", "2", "3", "", nullptr}),
            pick({"01;99;", "10;", "03;03;", "13;", nullptr, ""}),
            pick({"1;3;", "4;", nullptr, ""}),
            pick({"1;9;", "2;", "5;", nullptr}),
            pick({"1;2;3;4;5;9;", "9;", nullptr}),
            pick({"6;", "1;2;", nullptr}),
            pick({"1", "2", "3", "7", nullptr}),
            pick({"1;3;", "9;", "3;9;", "1;", "5;6;", "13;", "", nullptr}),
            pick({"1", "1", "0", nullptr}),
            pick({"01", "03", "26", "99", "5", "", nullptr}),
            pick({"BD", "A", "E", "", nullptr}),
            pick({"1", "2", "9", nullptr}),
            pick({"1;2;7;", "6;", "2;9;", "", nullptr}),
            g() % 3 ? Value(static_cast<int>(g() % 4)) : Value()};
        for (std::size_t k = 0; k < std::size(amounts); ++k) p.push_back(amount());
        exec(sql, p);
        // Counting down from n gives zero to three persons with distinct order numbers, the
        // highest inserted first: 3, 2, 1.
        for (unsigned n = g() % 4; n > 0; --n)
            exec(
                "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_184, item_182, item_183) VALUES "
                "(?, ?, ?, ?, ?, ?)",
                {Value(std::string(key)), dq, Value(static_cast<int>(n)),
                 pick({"1", "2", "3", "4", "5", "9", nullptr}),
                 pick({"1991.01", "1990", "1981", "1980", "1971", "1970", "1961", "1960", "2030", "abcd", "",
                       nullptr}),
                 pick({"a", "b", "c", "1", "2", "3", "9", "A", nullptr})});
        for (unsigned n = g() % 3; n > 0; --n)
            exec("INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_ty) VALUES (?, ?, ?, ?)",
                 {Value(std::string(key)), dq, Value(static_cast<int>(n)), pick({"1", "2", "3", nullptr})});
    }
    rt::app().sqlca.commit();
}

}  // namespace statstest
