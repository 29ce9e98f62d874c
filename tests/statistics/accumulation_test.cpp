// The accumulation functions of the report windows on the row definitions of each set.
#include "tests/statistics/fixture.h"

namespace statstest {
namespace {

using rt::Decimal;
using rt::Value;

// Calls the accumulation functions directly on a table filled with the row definitions and reads
// the cells back, so no records are needed.
class Accumulation : public StatisticsTest {
protected:
    // Turns a null cell into -1, which keeps a cell that was not touched apart from one holding 0.
    double num(statistics::tjbb_window& w, long row, const char* col) {
        const Value v = w.dw_1.getItemDecimal(row, col);
        return v.isNull() ? -1 : v.toNumber();
    }
    // Rows count from 1; 0 means that no row carries the condition.
    long row(statistics::tjbb_window& w, const std::string& cond) { return w.conditionRow(cond); }
};

TEST_F(Accumulation, AddValueAndAmountKeepKyzzqyOutOfTheTotal) {
    auto& w = openTjbb();
    fillFromDefinitions(w);
    // Row 0 is what a failed search for a condition yields, so adding there has to be harmless.
    w.wf_add_value(0, "qy", Decimal::fromInt(1));
    w.wf_add_value(-3, "qy", Decimal::fromInt(1));
    EXPECT_EQ(num(w, 1, "qy"), -1) << "row 0 changes nothing";
    w.wf_add_value(1, "qy", Decimal::fromInt(1));
    EXPECT_EQ(num(w, 1, "qy"), 1);
    EXPECT_EQ(num(w, 1, "hj"), 1);
    // Decimal(25, 1) is 25 with one decimal place, so 2.5. The total of the row stays null, hence
    // the -1 below.
    w.wf_add_amount(2, "kyzzqy", Decimal(25, 1));
    EXPECT_EQ(num(w, 2, "kyzzqy"), 2.5);
    EXPECT_EQ(num(w, 2, "hj"), -1);
    w.wf_add_amount(2, "qy", Decimal(25, 1));
    EXPECT_EQ(num(w, 2, "qy"), 2.5);
    EXPECT_EQ(num(w, 2, "hj"), 2.5);
    // Amounts stay exact: ten additions of 0.1 make 1.
    for (int i = 0; i < 10; ++i) w.wf_add_value(3, "dzyx", Decimal(1, 1));
    // Compared as Decimal, since ten additions of 0.1 in binary floating point give
    // 0.9999999999999999. The cell starts as null, which the first addition takes as 0.
    EXPECT_EQ(w.dw_1.getItemDecimal(3, "dzyx").toDecimal(), Decimal::fromInt(1));
}

TEST_F(Accumulation, EarlierSetCountsConvertedInstitutesOnceInTheTotal) {
    auto& w = openTjbbC();
    fillFromDefinitions(w);
    w.wf_add_count(1, "qy", Decimal::fromInt(1));
    // The same institute enters two columns, and hj must still be 1 and not 2.
    w.wf_add_count(1, "kyzzqy", Decimal::fromInt(1));
    EXPECT_EQ(num(w, 1, "qy"), 1);
    EXPECT_EQ(num(w, 1, "kyzzqy"), 1);
    EXPECT_EQ(num(w, 1, "hj"), 1);
}

TEST_F(Accumulation, CountCodesCountsEachListedCodeOnce) {
    auto& w = openTjbb();
    fillFromDefinitions(w);
    // codes lists count codes of length characters, each closed by a semicolon: 13 codes of 2
    // characters make 39 characters. value is what a record holds. In "1;1;" the code stands twice
    // and is still counted once; null and empty text count nothing.
    struct Case {
        const char* codes;
        const char* field;
        int count, length;
        Value value;
        std::vector<std::string> counted, notCounted;
    } cases[] = {
        {"1;2;3;9;", "zytj", 4, 1, Value("1;9;"), {"zytj=1", "zytj=9"}, {"zytj=2", "zytj=3"}},
        {"01;02;03;04;05;06;07;08;09;10;11;12;99;",
         "wyytyyy",
         13,
         2,
         Value("03;99;"),
         {"wyytyyy=03", "wyytyyy=99"},
         {"wyytyyy=01", "wyytyyy=09"}},
        {"01;02;03;04;05;06;07;08;09;10;11;12;99;",
         "wyytyyy",
         13,
         2,
         Value("10;"),
         {"wyytyyy=10"},
         {"wyytyyy=01"}},
        {"1;2;3;4;", "yyxg", 4, 1, Value("1;1;"), {"yyxg=1"}, {"yyxg=2"}},
        {"1;2;3;4;", "yyxg", 4, 1, Value(), {}, {"yyxg=1"}},
        {"1;2;3;4;5;9;", "zhzfzc", 6, 1, Value(""), {}, {"zhzfzc=1", "zhzfzc=9"}},
    };
    for (const Case& c : cases) {
        // Filling again sets the cells back to null, so counts of the previous case do not add up.
        fillFromDefinitions(w);
        w.wf_count_codes("dzyx", c.codes, c.field, c.value, c.count, c.length);
        for (const std::string& cond : c.counted) {
            // Without this check a condition missing from the definitions would lead to a read at
            // row 0.
            ASSERT_GT(row(w, cond), 0) << cond;
            EXPECT_EQ(num(w, row(w, cond), "dzyx"), 1) << cond;
            EXPECT_EQ(num(w, row(w, cond), "hj"), 1) << cond;
        }
        for (const std::string& cond : c.notCounted) EXPECT_EQ(num(w, row(w, cond), "dzyx"), -1) << cond;
    }
    // A code without a row of its own (zytj has no 5) is skipped silently.
    fillFromDefinitions(w);
    w.wf_count_codes("qt", "5;", "zytj", Value("5;"), 1, 1);
    EXPECT_EQ(row(w, "zytj=5"), 0);
}

TEST_F(Accumulation, CountCodeAddsKyzzqyOnlyAsSecondColumn) {
    auto& w = openTjbb();
    fillFromDefinitions(w);
    // The window's own fields hold the codes to be counted, so they are set before the call.
    w.is_yyxg = Value("2;");
    w.is_zytj = Value();
    w.is_zhzfzc = Value("9;");
    w.wf_count_transfer_codes("qy", "kyzzqy");
    const long r = row(w, "yyxg=2");
    EXPECT_EQ(num(w, r, "qy"), 1);
    EXPECT_EQ(num(w, r, "kyzzqy"), 1);
    // Both columns were raised, but kyzzqy stays out of the total.
    EXPECT_EQ(num(w, r, "hj"), 1);
    EXPECT_EQ(num(w, row(w, "zhzfzc=9"), "qy"), -1) << "code 9 is not in the transfer list";
    fillFromDefinitions(w);
    w.wf_count_transfer_codes("qy", "qt");
    // A second column other than kyzzqy is ignored. r is still valid, as the same definitions were
    // filled in again.
    EXPECT_EQ(num(w, r, "qt"), -1);
    EXPECT_EQ(num(w, r, "hj"), 1);
}

TEST_F(Accumulation, FirstOfTwoRowsWithOneConditionIsCounted) {
    auto& w = openTjbb();
    fillFromDefinitions(w);
    const long first = row(w, "zytj=1");
    // Gives the following row the same condition; the count must go to the upper of the two.
    w.dw_1.setItem(first + 1, "tjtj", Value("zytj=1"));
    w.wf_count_codes("qt", "1;", "zytj", Value("1;"), 1, 1);
    EXPECT_EQ(num(w, first, "qt"), 1);
    EXPECT_EQ(num(w, first + 1, "qt"), -1);
    // A condition changed in the table is found at its new row.
    w.dw_1.setItem(first, "tjtj", Value("x"));
    // Any remembered position has to be checked against the table, or the search would still
    // return the old row.
    EXPECT_EQ(row(w, "zytj=1"), first + 1);
}

}  // namespace
}  // namespace statstest
