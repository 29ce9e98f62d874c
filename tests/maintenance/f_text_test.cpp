/*
 * Checks the helpers that trim a text and turn stored codes into names. The trimming test needs no
 * database; the others work on rows the fixture puts into cdxx_zd, where zddm is the key of a
 * list, xxdm the code and xxmc the name. They cover single codes, lists of codes each ended by
 * ";", a closed connection, and calling the same functions by their names through rt::fn.
 */
#include "maintenance/f_text.h"

#include <gtest/gtest.h>

#include "runtime/app.h"
#include "tests/shell/shell_fixture.h"

using maintenance::f_findxxmc;
using maintenance::f_ntrim;
using maintenance::findname;
using maintenance::findxxmc;
using rt::Value;

TEST(FNtrim, NullAndBlanks) {
    struct Case {
        Value in;
        const char* out;
    };
    // Only the plain blank is trimmed: a leading tab and a leading full-width blank stay. Null
    // gives an empty text.
    for (const auto& c : {Case{Value(), ""}, Case{Value("  a b  "), "a b"}, Case{Value("   "), ""},
                          Case{Value("\tx "), "\tx"}, Case{Value("　y"), "　y"}, Case{Value(""), ""}}) {
        EXPECT_EQ(f_ntrim(c.in), c.out) << c.in.toString();
    }
}

// Code 01 exists under two keys, so a lookup that ignored the key could return the wrong name.
// Code " 2 " is stored with blanks, and 99 has a null name.
class Lookup : public shelltest::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // Members in display order 3, 1, 2 so that the read order differs from the code order.
        exec(
            "INSERT INTO cdxx_zd (zddm, xxdm, xxmc, endlevel, xh) VALUES "
            "('gjkjjh', '03', ' 星火计划 ', 1, 1), ('gjkjjh', '01', '攻关计划', 1, 2),"
            "('gjkjjh', '11', '火炬计划', 1, 3), ('gjkjjh', ' 2 ', '863计划', 1, 4),"
            "('item_21', '01', '别的键', 1, 1), ('gjkjjh', '99', NULL, 1, 5)");
    }
};

TEST_F(Lookup, FindxxmcByKeyAndCode) {
    struct Case {
        const char* key;
        Value code;
        Value name;
    };
    // A code that is not there (77) and a null code give an empty text, unlike the null name of
    // 99. The key with quotes is compared as plain data and matches no row.
    for (const auto& c :
         {Case{"gjkjjh", Value("01"), Value("攻关计划")}, Case{"item_21", Value("01"), Value("别的键")},
          Case{"gjkjjh", Value("03"), Value(" 星火计划 ")},  // untrimmed
          Case{"gjkjjh", Value("77"), Value("")}, Case{"gjkjjh", Value(), Value("")},
          Case{"gjkjjh", Value("99"), Value()},  // a stored null comes back null
          Case{"' OR '1'='1", Value("01"), Value("")}}) {
        // Both names must give the same answers, so each case runs through both.
        for (auto fn : {&findxxmc, &f_findxxmc}) {
            Value got = fn(c.key, c.code);
            EXPECT_TRUE(got.same(c.name)) << c.key << "/" << c.code.toString() << " -> " << got.toString();
        }
    }
}

TEST_F(Lookup, FindnameJoinsInReadOrder) {
    struct Case {
        Value codes;
        const char* names;
    };
    // The names follow the order of xh, not of the list: "01;03;01;" gives the name of 03 first,
    // and that of 01 once although it is listed twice.
    for (const auto& c : {
             Case{Value(), ""},
             Case{Value(""), ""},
             Case{Value("   "), ""},
             Case{Value("01;"), "攻关计划"},
             Case{Value("01;03;01;"), "星火计划、攻关计划"},
             Case{Value("11;"), "火炬计划"},  // "01" is not inside "11;", "11" is
             Case{Value("01;03;11;"), "星火计划、攻关计划、火炬计划"},
             Case{Value("2;"), "863计划"},  // stored code " 2 " is trimmed before the search
             Case{Value("55;66;"), ""},
         }) {
        EXPECT_EQ(findname("gjkjjh", c.codes), c.names) << c.codes.toString();
    }
}

TEST_F(Lookup, FindnameWithBlankListReadsNothing) {
    shelltest::sqlca().disconnect();  // a database access would fail; the blank list must not need one
    EXPECT_EQ(findname("gjkjjh", Value("  ")), "");
    EXPECT_EQ(findname("gjkjjh", Value("01;")), "");  // a failing cursor gives ""
}

#include "runtime/functions.h"

TEST_F(Lookup, OfferedByNameToTheOtherLibrary) {
    auto ntrim = rt::fn::function<std::string(const Value&)>("f_ntrim");
    auto name = rt::fn::function<Value(const Value&, const Value&)>("findxxmc");
    auto names = rt::fn::function<std::string(const Value&, const Value&)>("findname");
    // Stops the test before the calls below if one of the names is not found.
    ASSERT_TRUE(ntrim && name && names);
    EXPECT_EQ(ntrim(Value(" a ")), "a");
    EXPECT_TRUE(name(Value("gjkjjh"), Value("01")).same(Value("攻关计划")));
    EXPECT_EQ(names(Value("gjkjjh"), Value("01;11;")), "攻关计划、火炬计划");
    // For these only the presence of the name is checked, not the arguments or what a call does.
    for (const char* f : {"f_findxxmc", "f_open_title", "f_help", "f_deldwline", "f_select_current_row",
                          "f_set_column_select", "f_set_table_select"})
        EXPECT_NE(rt::fn::findAny(f), nullptr) << f;
}
