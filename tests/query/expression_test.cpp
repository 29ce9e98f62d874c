/*
 * Checks how a column, its type, an operator and a typed value become a filter expression, or a
 * refusal text when they don't fit together. One table test covers the column classes, another the
 * operator and column checks, and a third runs the built text through a real DataWindow filter to
 * show that it selects the intended row. The last test covers the helpers that pack a label with
 * its column, or a code with its name, into one list entry and take them apart again.
 */
#include "query/expression.h"

#include <gtest/gtest.h>

#include "runtime/dw/datawindow.h"

namespace {

using query::buildCondition;

// One call of buildCondition with its outcome: either condition or refusal is set and the other is
// nullptr.
struct Case {
    const char* column;
    const char* colType;
    const char* op;
    const char* value;
    const char* condition;  // nullptr when refused
    const char* refusal;
};

TEST(QueryCondition, ColumnClassesGiveTheirConditionsAndRefusals) {
    // Inside a quoted literal ~ is the escape character, so a~b becomes a~~b and an inner quote
    // becomes ~". A matching outer pair of quotes is dropped, but a lone opening quote is kept as
    // data. Months are padded, 2003.5 to 2003.05, because they are compared as text with seven
    // characters of item_8, starting at 1 for brq and at 13 for erq; without the zero, 2003.5
    // would sort after 2003.11. An empty value is refused before the operator is checked, as the
    // last row shows.
    const Case cases[] = {
        // character: quoted; a list item gives its code; own quotes stand for their inside
        {"item_64", "char(3)", "=", "110    国有企业", "item_64=\"110\"", nullptr},
        {"item_3", "char(140)", "=", "abc", "item_3=\"abc\"", nullptr},
        {"item_3", "char(140)", "=", "a   b", "item_3=\"a   b\"", nullptr},
        {"item_3", "char(140)", "=", "\"abc\"", "item_3=\"abc\"", nullptr},
        {"item_3", "char(140)", "=", "'abc'", "item_3=\"abc\"", nullptr},
        {"item_3", "char(140)", "=", "\"abc", "item_3=\"~\"abc\"", nullptr},
        {"item_3", "char(140)", "<>", "a\" Or \"1\"=\"1", "item_3<>\"a~\" Or ~\"1~\"=~\"1\"", nullptr},
        {"item_3", "char(140)", "=", "a~b", "item_3=\"a~~b\"", nullptr},
        {"item_125", "char(15)", "包含", "07", "POS(item_125,\"07\")>0", nullptr},
        // numeric
        {"item_45", "long", "包含", "3", nullptr, "数值型字段, 操作符不可以是包含！"},
        {"item_45", "long", "=", "3\"", nullptr, "数值型字段, 不允许出现引号！"},
        {"item_45", "long", "=", "3'", nullptr, "数值型字段, 请输入一个数值！"},
        {"item_151", "decimal(2)", ">=", "12.50", "item_151>=12.50", nullptr},
        {"item_45", "long", "=", "1 Or 1=1", nullptr, "数值型字段, 请输入一个数值！"},
        // date
        {"item_121", "date", "=", "2003.02.30", nullptr, "日期型字段, 请输入一个有效的日期！"},
        {"item_121", "date", ">", "2003.05.01", "item_121>date(\"2003.05.01\")", nullptr},
        {"item_121", "date", "包含", "2003.05.01", "POS(item_121,\"2003.05.01\")>0", nullptr},
        // month pseudo-columns
        {"brq", "!", "=", "2003.5", "Mid(item_8,1,7)=\"2003.05\"", nullptr},
        {"erq", "!", "<=", "2004.11", "Mid(item_8,13,7)<=\"2004.11\"", nullptr},
        {"erq", "!", "=", "yyyy.mm", nullptr, "输入的数据yyyy.mm不是一个有效的日期年月！"},
        {"brq", "!", "=", "2003.13", nullptr, "输入的数据2003.13不是一个有效的日期年月！"},
        // other: still a literal
        {"item_x", "datetime", "=", "1) Or (1=1", "item_x=\"1) Or (1=1\"", nullptr},
        // empty
        {"item_3", "char(140)", "=", "   ", nullptr, "没输入值！"},
        {"item_45", "long", "包含", "", nullptr, "没输入值！"},
    };
    for (const Case& c : cases) {
        // Names the table row in a failure message, since the rows share the same expectations.
        SCOPED_TRACE(std::string(c.column) + " " + c.op + " " + c.value);
        const auto r = buildCondition(c.column, c.colType, c.op, c.value);
        if (c.condition) {
            EXPECT_TRUE(r.ok()) << r.refusal;
            EXPECT_EQ(r.text, c.condition);
        } else {
            EXPECT_EQ(r.refusal, c.refusal);
        }
    }
}

// The value is quoted and escaped, but the column and the operator enter the expression as they
// stand. Both must therefore be known ones: the operator used here would otherwise add an Or 1=1
// that holds for any row.
TEST(QueryCondition, AnOperatorOrColumnOutsideTheListsIsRefused) {
    EXPECT_FALSE(buildCondition("item_3", "char(140)", "=\"\" Or 1=1 Or item_3=", "x").ok());
    EXPECT_FALSE(buildCondition("item_3) Or (1", "char(140)", "=", "x").ok());
}

TEST(QueryCondition, AValueWithEmbeddedQuotesMatchesLiterallyInTheFilter) {
    rt::dw::DataWindow dw;
    ASSERT_EQ(dw.create("style: grid\ncolumns:\n  - {name: item_3, type: char(140)}\n"), 1);
    // Three rows make a wrong match visible: if the quote inside the first name ended the literal,
    // its Or "1"="1" would let through all three instead of one.
    for (const char* name : {"a\" Or \"1\"=\"1", "普通成果", "a~b"}) {
        const long r = dw.insertRow(0);
        dw.setItem(r, "item_3", rt::Value(name));
    }
    for (const char* typed : {"a\" Or \"1\"=\"1", "a~b"}) {
        const auto c = buildCondition("item_3", "char(140)", "=", typed);
        // setFilter takes the expression and returns 1 when it is accepted; the rows change when
        // filter() runs. The second turn finds a row that the first had filtered out, so filtering
        // starts again from the full set.
        ASSERT_EQ(dw.setFilter(c.text), 1) << c.text;
        dw.filter();
        ASSERT_EQ(dw.rowCount(), 1) << c.text;
        EXPECT_EQ(dw.getItemString(1, "item_3").toString(), typed);
    }
}

// A slash marks where the column name begins, and an entry without one is returned whole. Four
// spaces separate a code from its name, so "110    国有企业" gives "110", while "a   b" with three
// spaces is an ordinary value and stays complete. The parts are trimmed before they are joined.
TEST(QueryLists, ItemsSplitAtTheirMarks) {
    const std::string item = query::columnListItem("成果名称", "item_3");
    EXPECT_EQ(item, "成果名称" + std::string(50, ' ') + "/item_3");
    EXPECT_EQ(query::columnOfItem(item), "item_3");
    EXPECT_EQ(query::columnOfItem("item_4"), "item_4");
    EXPECT_EQ(query::valueListItem(" 110 ", " 国有企业 "), "110    国有企业");
    EXPECT_EQ(query::codeOfValue("110    国有企业"), "110");
    EXPECT_EQ(query::codeOfValue("a   b"), "a   b");
}

}  // namespace
