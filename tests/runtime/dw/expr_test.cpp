// The expression language on a fixed row: every operator and function, quotes, nulls, errors.
#include "runtime/dw/expr.h"

#include <gtest/gtest.h>

using rt::Date;
using rt::Decimal;
using rt::Value;
using rt::dw::expr::Expression;

namespace {

// Columns: name, code, amount, qty, made, empty (null text), zero (null number)
class Row : public rt::dw::expr::Symbols, public rt::dw::expr::Context {
public:
    // Kept in step with values: the position of a name here is the index that resolve returns and
    // value reads. The names must stay in lower case, because resolve lowers only the name it is
    // asked for.
    std::vector<std::string> names{"name", "code", "amount", "qty", "made", "empty", "zero"};
    std::vector<Value> values{Value("北京大学 "),      Value("AB12"), Value(Decimal(1050, 2)),       Value(3),
                              Value(Date{2020, 5, 4}), Value::null(), Value::null(rt::Type::Integer)};
    bool selected = true;

    int resolve(std::string_view n) const override {
        std::string l(n);
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which the bytes of Chinese text can be where char is signed.
        for (auto& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == l) return static_cast<int>(i);
        // Tells the parser that there is no such column; "nosuch = 1" is refused on this ground.
        return -1;
    }
    int columnCount() const override { return static_cast<int>(names.size()); }
    const Value& value(int i) const override { return values[static_cast<size_t>(i)]; }
    // Differs from the current row, 2, so that mixing up getrow() and currentrow() would show.
    long row() const override { return 7; }
    long currentRow() const override { return 2; }
    bool isSelected() const override { return selected; }
};

// The expression's value as text: "null" for a null, "true"/"false" for a boolean.
std::string eval(const std::string& text) {
    // The same Row serves twice: parse resolves column names through it, and evaluate reads the
    // values from it.
    Row r;
    Expression e;
    std::string err;
    // The message is returned as the result, so a case that fails to parse shows the reason in the
    // mismatch.
    if (!Expression::parse(text, r, e, &err)) return "error: " + err;
    Value v = e.evaluate(r);
    if (v.isNull()) return "null";
    return v.toString();
}

struct Case {
    const char* expr;
    const char* expected;
};

class Evaluates : public ::testing::TestWithParam<Case> {};

TEST_P(Evaluates, ToExpectedValue) {
    EXPECT_EQ(eval(GetParam().expr), GetParam().expected) << GetParam().expr;
}

// A tilde escapes a quote inside a text, so 'it~'s' equals "it's". Columns can also be named by
// position, counted from 1: #4 is qty, at index 3.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, Evaluates,
    ::testing::Values(Case{"code = 'AB12'", "true"}, Case{"code = \"AB12\"", "true"},
                      Case{"code = 'ab12'", "false"}, Case{"code <> 'AB12'", "false"},
                      Case{"code != 'X'", "true"}, Case{"qty < 4", "true"}, Case{"qty > 3", "false"},
                      Case{"qty <= 3", "true"}, Case{"qty >= 4", "false"}, Case{"amount = 10.5", "true"},
                      Case{"amount > 10.49", "true"}, Case{"#4 = 3", "true"},
                      Case{"made = date('2020-05-04')", "true"}, Case{"made < date('2020/06/01')", "true"},
                      Case{"code = 'it~'s'", "false"}, Case{"'it~'s' = \"it's\"", "true"}));

// The pattern must cover the whole text, so 'AB' does not match AB12. The keyword ignores case but
// the comparison does not. An underscore stands for one character, even one of several bytes,
// which is why '_京%' matches.
INSTANTIATE_TEST_SUITE_P(Like, Evaluates,
                         ::testing::Values(Case{"code like 'AB%'", "true"}, Case{"code LIKE '%12'", "true"},
                                           Case{"code like 'A_1_'", "true"}, Case{"code like 'a%'", "false"},
                                           Case{"name like '北京%'", "true"},
                                           Case{"name like '_京%'", "true"}, Case{"code like '%'", "true"},
                                           Case{"code not like 'X%'", "true"},
                                           Case{"code like 'AB'", "false"}));

// The case "qty = 3 or qty = 4 and code = 'x'" fixes the precedence: with "and" binding tighter it
// is true, while grouping the "or" first would give false.
INSTANTIATE_TEST_SUITE_P(
    Logic, Evaluates,
    ::testing::Values(Case{"qty = 3 and code = 'AB12'", "true"}, Case{"qty = 3 AND code = 'x'", "false"},
                      Case{"qty = 4 Or code = 'AB12'", "true"}, Case{"NOT qty = 3", "false"},
                      Case{"not (qty = 4 or qty = 5)", "true"},
                      Case{"qty = 3 and (code = 'x' or amount = 10.5)", "true"},
                      Case{"qty = 3 or qty = 4 and code = 'x'", "true"}, Case{"isselected()", "true"},
                      Case{"getrow()", "7"}, Case{"currentrow()", "2"}));

// A sum keeps the scale of its decimal, so 10.50 + 1 is 11.50, while two integers divide to a
// fraction, 1.5. The minus sign binds to qty alone: -3 + 1 is -2, not -(3 + 1). Division by zero
// gives null, not an error.
INSTANTIATE_TEST_SUITE_P(Arithmetic, Evaluates,
                         ::testing::Values(Case{"qty + 2", "5"}, Case{"qty - 5", "-2"}, Case{"qty * 2", "6"},
                                           Case{"qty / 2", "1.5"}, Case{"amount + 1", "11.50"},
                                           Case{"-qty + 1", "-2"}, Case{"(qty + 1) * 2", "8"},
                                           Case{"qty + 1 * 2", "5"}, Case{"code + '-' + 'x'", "AB12-x"},
                                           Case{"qty / 0", "null"}));

// Positions and lengths count a Chinese character as two: the four in name plus a blank make 9,
// and 大 starts at 5. A cut through the middle of a character drops it, so left(name, 3) is just 北.
// pos(code, 'B', 3) starts behind the B at 2 and finds nothing. A month of 13 makes date() null,
// not an error.
INSTANTIATE_TEST_SUITE_P(
    Functions, Evaluates,
    ::testing::Values(
        Case{"pos(code, '12')", "3"}, Case{"pos(name, '大学')", "5"}, Case{"pos(code, 'B', 3)", "0"},
        Case{"mid(code, 2, 2)", "B1"}, Case{"mid(code, 3)", "12"}, Case{"mid(name, 3, 2)", "京"},
        Case{"left(code, 2)", "AB"}, Case{"left(name, 3)", "北"}, Case{"right(code, 2)", "12"},
        Case{"len(code)", "4"}, Case{"len(name)", "9"}, Case{"upper('ab')", "AB"},
        Case{"lower(code)", "ab12"}, Case{"trim(name)", "北京大学"}, Case{"len(trim('  a  '))", "1"},
        Case{"isnull(empty)", "true"}, Case{"isnull(code)", "false"}, Case{"if(qty = 3, 'yes', 'no')", "yes"},
        Case{"if(empty = 'x', 'yes', 'no')", "no"}, Case{"string(qty)", "3"}, Case{"string(qty) + 'x'", "3x"},
        Case{"string(made, 'yyyy.mm.dd')", "2020.05.04"}, Case{"number('12.5') + 1", "13.5"},
        Case{"integer('42') + 1", "43"}, Case{"integer(amount)", "10"}, Case{"year(made)", "2020"},
        Case{"month(made)", "5"}, Case{"day(made)", "4"}, Case{"year(date('2021-01-02'))", "2021"},
        Case{"date('2021-13-01')", "null"}, Case{"date(2021, 2, 3)", "2021-02-03"},
        Case{"MID(CODE, 1, 1)", "A"}, Case{"year(today()) > 2000", "true"}));

// Null propagates through operators and functions; a comparison with null is not true.
INSTANTIATE_TEST_SUITE_P(
    Nulls, Evaluates,
    ::testing::Values(Case{"empty = 'x'", "null"}, Case{"empty <> 'x'", "null"}, Case{"empty + 'x'", "null"},
                      Case{"zero + 1", "null"}, Case{"len(empty)", "null"}, Case{"trim(empty)", "null"},
                      Case{"upper(empty)", "null"}, Case{"empty like '%'", "null"},
                      Case{"empty = 'x' and qty = 4", "false"}, Case{"empty = 'x' or qty = 3", "true"},
                      Case{"empty = 'x' or qty = 4", "null"}, Case{"not (empty = 'x')", "null"},
                      Case{"isnull(zero)", "true"}, Case{"year(empty)", "null"},
                      Case{"if(isnull(empty), 'none', empty)", "none"}));

class Malformed : public ::testing::TestWithParam<const char*> {};

TEST_P(Malformed, IsRefusedWithAMessage) {
    Row r;
    Expression e;
    std::string err;
    EXPECT_FALSE(Expression::parse(GetParam(), r, e, &err)) << GetParam();
    EXPECT_FALSE(err.empty());
    // After a refusal the expression must hold nothing that could still be evaluated.
    EXPECT_TRUE(e.empty());
}

// Unknown columns and functions, and wrong numbers of arguments, are found while parsing, before
// any row is read. The position after # must lie between 1 and the column count, here 7, so #0 and
// #99 are both refused.
INSTANTIATE_TEST_SUITE_P(Inputs, Malformed,
                         ::testing::Values("", "   ", "code =", "code = 'AB", "(qty = 3", "qty = 3)",
                                           "nosuch = 1", "#0 = 1", "#99 = 1", "qty = = 3", "frobnicate(qty)",
                                           "len()", "mid(code)", "if(qty = 3, 1)", "code = 'a' and", "qty 3",
                                           "3abc = 1", "code @ 'x'"));

// evaluate can return null, but test has to decide: null counts as false, the number 3 as true,
// and the text AB12 as false. A filter can therefore use the result directly.
TEST(ExpressionTest, TestIsFalseForNullAndTrueOnlyForTruth) {
    Row r;
    Expression e;
    ASSERT_TRUE(Expression::parse("empty = 'x'", r, e));
    EXPECT_FALSE(e.test(r));
    ASSERT_TRUE(Expression::parse("qty", r, e));
    EXPECT_TRUE(e.test(r));
    ASSERT_TRUE(Expression::parse("code", r, e));
    EXPECT_FALSE(e.test(r));
}

TEST(ExpressionTest, ReferencesListTheColumnsRead) {
    Row r;
    Expression e;
    ASSERT_TRUE(Expression::parse("code = 'x' or #4 > len(name)", r, e));
    // Indexes count from 0 and stand in the order of first use: code is 1, #4 is index 3, and name
    // is 0.
    EXPECT_EQ(e.references(), (std::vector<int>{1, 3, 0}));
}

TEST(ExpressionTest, DeepNestingAndGarbageAreRefusedWithoutACrash) {
    Row r;
    Expression e;
    // The parser has to limit its nesting depth: if it simply recursed once for each parenthesis,
    // 100000 of them could exhaust the stack.
    EXPECT_FALSE(Expression::parse(std::string(100000, '('), r, e));
    EXPECT_FALSE(Expression::parse(std::string(100000, '-') + "1", r, e));
    std::string notChain;
    // A chain of "not" nests without any parentheses, as does the run of minus signs above, so the
    // limit must cover these operators too.
    for (int i = 0; i < 50000; ++i) notChain += "not ";
    EXPECT_FALSE(Expression::parse(notChain + "qty = 3", r, e));
    // Keeps the limit from being set too low: 50 levels must still parse.
    EXPECT_TRUE(Expression::parse(std::string(50, '(') + "qty" + std::string(50, ')'), r, e));
    // random text: parse or refuse, never crash
    unsigned seed = 12345;
    const std::string alphabet = "qtyname'\"()=<>!+-*/#0123456789 ,.~%_andornotlike";
    for (int k = 0; k < 3000; ++k) {
        std::string t;
        int len = static_cast<int>(seed % 40);
        for (int i = 0; i < len; ++i) {
            // Unsigned arithmetic wraps around by definition, which this generator relies on.
            seed = seed * 1103515245 + 12345;
            // Takes the upper bits, because the low bits of such a generator repeat after a short
            // cycle.
            t += alphabet[(seed >> 16) % alphabet.size()];
        }
        // The value is ignored: what counts is that whatever parses can also be evaluated without
        // a crash.
        if (Expression::parse(t, r, e)) e.evaluate(r);
    }
}

TEST(LikeTest, BacktracksOverPercent) {
    // The first "ab" is followed by "c", so the match must go back and let the percent sign take
    // in "abc" before "abd" fits.
    EXPECT_TRUE(rt::dw::expr::like("abcabd", "%abd"));
    EXPECT_TRUE(rt::dw::expr::like("abcabd", "a%b%d"));
    EXPECT_FALSE(rt::dw::expr::like("abcabd", "a%b%e"));
    // A percent sign may stand for nothing at all, whereas an underscore needs one character.
    EXPECT_TRUE(rt::dw::expr::like("", "%"));
    EXPECT_FALSE(rt::dw::expr::like("", "_"));
    // Two underscores match two characters, although these take six bytes in UTF-8.
    EXPECT_TRUE(rt::dw::expr::like("成果", "__"));
}

}  // namespace
