// Rows held by a data object definition (catalogues without a SELECT).
#include <gtest/gtest.h>

#include "tests/runtime/dw/dw_fixture.h"
#include "runtime/dw/datawindow.h"

using namespace rt::dw;

namespace {

// Checks data objects whose rows stand in the definition itself. The tests build a window or store
// from the library that the fixture loads, compare its rows as text through rowsOf, and then edit,
// retrieve, sort, filter or re-create it. A second, parameterized group feeds faulty rows to the
// YAML loader and looks for the faulty entry in the message.
class DefinitionRows : public dwtest::DwTest {};

// Rows and columns count from 1. Values are joined by "/", a null is written as "null", and each
// row ends in a newline, so one string comparison covers content and order.
std::string rowsOf(const DataWindow& dw) {
    std::string out;
    for (long r = 1; r <= dw.rowCount(); ++r) {
        for (int c = 1; c <= dw.columnCount(); ++c) {
            rt::Value v = dw.getItem(r, c);
            out += (c > 1 ? "/" : "") + (v.isNull() ? std::string("null") : v.toString());
        }
        out += "\n";
    }
    return out;
}

TEST_F(DefinitionRows, TheObjectBringsItsRowsAndRetrieveBringsThemBack) {
    DataStore ds("d_test_sortcols");
    // No retrieve has been called yet: constructing the store is enough to bring the rows in.
    ASSERT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(rowsOf(ds), "item_4/登记号/1\nitem_3/成果名称/2\nitem_9/完成单位/null\n");
    EXPECT_EQ(ds.getItem(1, "seq").type(), rt::Type::Integer);
    EXPECT_EQ(ds.getItemStatus(1, 0), RowStatus::NotModified);
    EXPECT_EQ(ds.modifiedCount(), 0);
    EXPECT_EQ(ds.getRow(), 1);

    // edits and deletions are undone by a retrieval; Reset empties it as any other
    ds.setItem(1, "coltitle", rt::Value("改"));
    ds.deleteRow(2);
    // Starts at -1 so that a callback that never ran cannot pass for one that reported 3 rows.
    int ended = -1;
    ds.retrieveEnd = [&](long n) { ended = static_cast<int>(n); };
    EXPECT_EQ(ds.retrieve(), 3);
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(ds.deletedCount(), 0);
    EXPECT_EQ(rowsOf(ds), "item_4/登记号/1\nitem_3/成果名称/2\nitem_9/完成单位/null\n");
    ds.reset();
    EXPECT_EQ(ds.rowCount(), 0);
    EXPECT_EQ(ds.retrieve(), 3);

    // sort and filter of the definition apply as to retrieved rows
    ASSERT_EQ(ds.setSort("colname D"), 1);
    // Descending by colname gives item_9, item_4, item_3.
    ds.sort();
    EXPECT_EQ(ds.getItemString(1, "colname").toString(), "item_9");
    ds.setFilter("seq > 1");
    // Of the three rows only item_3, with seq 2, passes: item_4 has seq 1, and the null seq of
    // item_9 makes the comparison null, which does not count as true.
    ds.filter();
    EXPECT_EQ(rowsOf(ds), "item_3/成果名称/2\n");
}

TEST_F(DefinitionRows, ADropDownChildHoldingRowsShowsItsDisplayValues) {
    DataWindow dw("d_test_sortpick");
    ASSERT_EQ(dw.rowCount(), 1);
    DataWindow* child = dw.getChild("sortcol");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->rowCount(), 3);
    EXPECT_EQ(dw.getItemDisplay(1, 1), "成果名称");
}

TEST_F(DefinitionRows, CreateKeepsTheRows) {
    auto d = findDataObject("d_test_sortcols");
    ASSERT_TRUE(d);
    DataStore ds;
    std::string err;
    // The rows reach the new store through the YAML text alone, so toYaml has to write them out as
    // well.
    ASSERT_EQ(ds.create(d->toYaml(), &err), 1) << err;
    EXPECT_EQ(rowsOf(ds), "item_4/登记号/1\nitem_3/成果名称/2\nitem_9/完成单位/null\n");
}

// The rows member is a YAML fragment placed under the "rows:" key, and mustMention is a piece of
// text the error has to contain.
struct BadRows {
    const char* name;
    const char* rows;
    const char* mustMention;
};

class BadDefinitionRows : public ::testing::TestWithParam<BadRows> {};

TEST_P(BadDefinitionRows, AreRefusedNamingTheRow) {
    // Both columns are fixed here, a char(4) and an integer, so a fragment can be wrong by count,
    // name, type or length.
    std::string yaml = std::string("columns:\n  - {name: a, type: char(4)}\n  - {name: n, type: integer}\nrows:\n") +
                       GetParam().rows;
    try {
        DataObject::fromYaml(yaml, "d_bad.yaml", "d_bad");
        FAIL() << GetParam().name << " was accepted";
    } catch (const DefinitionError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("d_bad.yaml"), std::string::npos) << m;
        EXPECT_NE(m.find(GetParam().mustMention), std::string::npos) << GetParam().name << ": " << m;
    }
}

// Positions in messages count from 0: "rows[0][1]" is the second value of the first row. Three
// Chinese characters are refused for char(4), so the limit does not count characters.
INSTANTIATE_TEST_SUITE_P(Cases, BadDefinitionRows,
                         ::testing::Values(BadRows{"more values than columns", "  - [x, 1, 2]\n", "rows[0]"},
                                           BadRows{"unknown column", "  - [x, 1]\n  - {zz: 1}\n", "zz"},
                                           BadRows{"not a number", "  - [x, abc]\n", "rows[0][1]"},
                                           BadRows{"too long for char(4)", "  - [甲乙丙]\n", "rows[0][0]"},
                                           BadRows{"a scalar row", "  - x\n", "rows[0]"}));

}  // namespace
