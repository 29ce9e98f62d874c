/*
 * Table-driven checks of small helpers: two-digit date texts, null to zero, splitting a text into
 * an array, and names found by code. The first three groups call the functions on literal values
 * and need no database. The name lookups run on a fixture that inserts a few rows into three code
 * tables before each test, so hits, missing codes and stored null names are covered.
 */
#include "common/f_lookup.h"

#include <gtest/gtest.h>

#include "tests/common/common_fixture.h"

using common::date_s;
using common::f_rnullwith0;
using common::split;
using rt::Value;

TEST(DateS, TwoDigitTexts) {
    struct Case {
        Value in;
        Value out;
    };
    // The zero goes in front of the whole text, sign included, so -3 gives 0-3. Texts that don't
    // read as a number, such as ab or 十, count as zero and give 00.
    for (const auto& c : {Case{"5", "05"}, Case{"05", "05"}, Case{"9", "09"}, Case{"0", "00"}, Case{"", "00"},
                          Case{"ab", "00"}, Case{"-3", "0-3"}, Case{"10", "10"}, Case{"12", "12"},
                          Case{" 7", "07"}, Case{"31", "31"}, Case{"十", "00"}}) {
        EXPECT_TRUE(date_s(c.in).same(c.out))
            << "[" << c.in.toString() << "] gave " << date_s(c.in).toString();
    }
    // Null stays null; only the empty text turns into 00.
    EXPECT_TRUE(date_s(Value()).isNull());
}

TEST(FRnullwith0, NullIsZero) {
    EXPECT_EQ(f_rnullwith0(Value()), 0);
    EXPECT_EQ(f_rnullwith0(Value::null(rt::Type::Integer)), 0);
    EXPECT_EQ(f_rnullwith0(Value(-5)), -5);
    EXPECT_EQ(f_rnullwith0(Value(123456)), 123456);
}

TEST(Split, PiecesAndCount) {
    using V = std::vector<std::string>;
    struct Case {
        const char* source;
        const char* sep;
        V pieces;
    };
    // The count is one more than the separators found: "a,b," gives three pieces with an empty
    // last one, and an empty source still gives one empty piece. Separators of several bytes are
    // matched whole, and blanks in a piece are kept.
    for (const auto& c : {
             Case{"a,b,c", ",", {"a", "b", "c"}},
             Case{"a,b,", ",", {"a", "b", ""}},
             Case{",a", ",", {"", "a"}},
             Case{"a,,b", ",", {"a", "", "b"}},
             Case{"", ",", {""}},
             Case{"abc", ",", {"abc"}},
             Case{"成果概况,立项情况、评价情况, ", ",", {"成果概况", "立项情况、评价情况", " "}},
             Case{"甲、乙、丙", "、", {"甲", "乙", "丙"}},
             Case{"甲ab乙ab", "ab", {"甲", "乙", ""}},
             Case{"一二三二四", "二", {"一", "三", "四"}},
             Case{"数据处理", "处理", {"数据", ""}},
         }) {
        V got;
        EXPECT_EQ(split(Value(c.source), Value(c.sep), got), static_cast<int>(c.pieces.size())) << c.source;
        EXPECT_EQ(got, c.pieces) << c.source;
    }
}

// split overwrites from the front and never shortens the array: two pieces written over four
// entries leave z and w behind. Callers must go by the returned count, not by the size.
TEST(Split, KeepsEntriesBeyondTheAnswer) {
    std::vector<std::string> pieces{"x", "y", "z", "w"};
    EXPECT_EQ(split(Value("1|2"), Value("|"), pieces), 2);
    EXPECT_EQ(pieces, (std::vector<std::string>{"1", "2", "z", "w"}));
}

// An answer of 0 means that nothing was written, unlike an empty source text, which gives 1.
TEST(Split, NullOrEmptySeparatorLeavesTheArray) {
    for (const auto& [src, sep] : {std::pair{Value(), Value(",")}, std::pair{Value("a,b"), Value()},
                                   std::pair{Value("a,b"), Value("")}}) {
        std::vector<std::string> pieces{"keep"};
        EXPECT_EQ(split(src, sep, pieces), 0);
        EXPECT_EQ(pieces, std::vector<std::string>{"keep"});
    }
}

class NameLookup : public commontest::DbTest {
protected:
    void SetUp() override {
        exec("INSERT INTO cdxx_lsbw (xxdm, xxmc, endlevel) VALUES ('001', '教育部', 0), ('009', NULL, 0)");
        exec("INSERT INTO cdxx_dqdm (xxdm, xxmc, endlevel) VALUES ('110000', '北京市', 0)");
        exec("INSERT INTO cdxx_xkfl (xxdm, xxmc, endlevel) VALUES ('110', '数学', 0), ('120', NULL, 0)");
    }
};

TEST_F(NameLookup, NamesOfCodes) {
    struct Case {
        Value (*fn)(const Value&);
        Value code;
        Value answer;
    };
    // A province is found by a short code too: 110 hits the row 110000, with or without a trailing
    // blank. findxkflmc puts the code and a hyphen before the name and keeps them when there is no
    // name, so 999 gives "999-". The quoted text must match no row.
    for (const auto& c : {
             Case{common::findlsbwmc, "001", "教育部"},
             Case{common::findlsbwmc, "002", ""},
             Case{common::findlsbwmc, "009", ""},  // a stored null name
             Case{common::findlsbwmc, Value(), ""},
             Case{common::findlsbwmc, "' OR '1'='1", ""},
             Case{common::findprovincename, "110000", "北京市"},
             Case{common::findprovincename, "001", ""},
             Case{common::findprovincename, "110", "北京市"},
             Case{common::findprovincename, "110 ", "北京市"},
             Case{common::findxkflmc, "110", "110-数学"},
             Case{common::findxkflmc, "999", "999-"},
             Case{common::findxkflmc, "120", "120-"},
         }) {
        Value got = c.fn(c.code);
        EXPECT_TRUE(got.same(c.answer)) << c.code.toString() << " gave [" << got.toString() << "]";
    }
    // Here a null code gives null, where findlsbwmc answers an empty text.
    EXPECT_TRUE(common::findxkflmc(Value()).isNull());
}
