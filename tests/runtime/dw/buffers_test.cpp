// Buffers, status, current row, selection, moving and sharing rows, filter/sort/find, paging.
#include <algorithm>
#include <functional>

#include "tests/runtime/dw/dw_fixture.h"

using namespace rt::dw;
using rt::Value;

namespace {

// The expected values in the tests rest on the four rows retrieved here: names 甲一, 乙二, 丙五, other
// with seq 1, 2, 5, 1, kind A, B, A, B and amount 10.5, 20, null, 1. Two rows share seq 1, so seq
// alone does not identify a row.
class BuffersTest : public dwtest::DwTest {
protected:
    void SetUp() override {
        DwTest::SetUp();
        // A fatal assertion in SetUp keeps the test body from running, so no test goes on with
        // fewer rows than it counts on.
        ASSERT_EQ(dw.setDataObject("d_test_items"), 1);
        dw.setTransObject(tr);
        ASSERT_EQ(dw.retrieve("%"), 4);
    }
    // The column's values of the primary buffer joined by ","
    std::string col(DataWindow& d, const char* name) {
        std::string s;
        for (long i = 1; i <= d.rowCount(); ++i) {
            if (i > 1) s += ",";
            // Number and date columns are read as text too, so one helper serves for seq as well
            // as name. A null shows as the word null, which keeps an unset value apart from an
            // empty string.
            Value v = d.getItemString(i, name);
            s += v.isNull() ? "null" : v.toString();
        }
        return s;
    }
    DataWindow dw;
};

TEST_F(BuffersTest, ReadingOutsideTheBufferGivesNullNeverACrash) {
    // Rows count from 1, so with four rows these are the two sides just outside the buffer (0 and
    // 5), a negative row and one far beyond the end.
    for (long row : {0L, -1L, 5L, 1000000L}) {
        EXPECT_TRUE(dw.getItemString(row, "name").isNull()) << row;
        EXPECT_TRUE(dw.getItemNumber(row, 2).isNull()) << row;
        EXPECT_EQ(dw.setItem(row, "name", Value("x")), -1) << row;
        // Row 0 means the current row to deleteRow, so it is swapped for 99 here; passing 0 would
        // delete row 1 and leave later checks with three rows.
        EXPECT_EQ(dw.deleteRow(row == 0 ? 99 : row), -1) << row;
    }
    EXPECT_TRUE(dw.getItemString(1, "nosuch").isNull());
    EXPECT_TRUE(dw.getItem(1, 0).isNull());
    EXPECT_TRUE(dw.getItem(1, 99).isNull());
    // The range is that of the buffer asked for: row 1 exists in the primary buffer, but the
    // delete buffer is still empty.
    EXPECT_TRUE(dw.getItemString(1, "name", Buffer::Delete).isNull());
    EXPECT_EQ(dw.setItem(1, "nosuch", Value("x")), -1);
    EXPECT_EQ(dw.setItem(1, 99, Value("x")), -1);
    // Without a data object there are no columns to make a row from, so insertRow fails. The
    // failed setDataObject leaves the window in that state, and retrieve is refused too.
    DataWindow empty;
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_TRUE(empty.getItemString(1, 1).isNull());
    EXPECT_EQ(empty.insertRow(0), -1);
    EXPECT_EQ(empty.setDataObject("d_nosuch"), -1);
    EXPECT_EQ(empty.retrieve(), -1);
}

TEST_F(BuffersTest, ItemsByNameAndNumberConvertToTheColumnType) {
    EXPECT_EQ(dw.getItemString(1, 3).toString(), dw.getItemString(1, "name").toString());
    // Column 2 is seq. The text is converted on the way in, so the item reads back as an Integer
    // and not as the string that was set.
    EXPECT_EQ(dw.setItem(1, 2, Value("7")), 1);
    EXPECT_EQ(dw.getItem(1, "seq").type(), rt::Type::Integer);
    EXPECT_EQ(dw.getItem(1, "seq").toInteger(), 7);
    // A value that does not convert is refused. That goes for the date below as well: 2021-13-01
    // has the shape of a date, but no month 13 exists.
    EXPECT_EQ(dw.setItem(1, "seq", Value("seven")), -1);
    EXPECT_EQ(dw.setItem(1, "made", Value("2021-13-01")), -1);
    EXPECT_EQ(dw.setItem(1, "made", Value(rt::Date{2021, 3, 1})), 1);
    EXPECT_EQ(dw.getItemString(1, "made").toString(), "2021-03-01");
    EXPECT_EQ(dw.setItem(1, "amount", Value(3)), 1);
    // The column's two decimals are applied to the whole number 3, hence 3.00.
    EXPECT_EQ(dw.getItemDecimal(1, "amount").toString(), "3.00");
    EXPECT_EQ(dw.setItem(1, "name", Value::null()), 1);
    EXPECT_TRUE(dw.getItemString(1, "name").isNull());
    EXPECT_EQ(dw.setItem(1, "note", Value("备注")), 1);  // display-only columns hold values too
    EXPECT_EQ(dw.getItemString(1, "note").toString(), "备注");
}

TEST_F(BuffersTest, InsertAndDeletePositions) {
    EXPECT_EQ(dw.insertRow(0), 5);
    EXPECT_EQ(dw.insertRow(1), 1);
    // Six rows stand here, so 7 is one past the end and still appends. With seven rows, the 9 on
    // the next line leaves a gap and is refused.
    EXPECT_EQ(dw.insertRow(7), 7);
    EXPECT_EQ(dw.insertRow(9), -1);
    EXPECT_EQ(dw.insertRow(-1), -1);
    EXPECT_EQ(dw.rowCount(), 7);
    // From 1,2,5,1 the three inserts put a null at the end, one at the front and one more at the
    // end.
    EXPECT_EQ(col(dw, "seq"), "null,1,2,5,1,null,null");
    // deleting new rows leaves nothing to delete in the database
    dw.deleteRow(1);
    EXPECT_EQ(dw.deletedCount(), 0);
    // With the new first row gone, row 2 is 乙二 again, a retrieved row, so deleting it does fill
    // the delete buffer.
    dw.setRow(2);
    EXPECT_EQ(dw.deleteRow(0), 1);  // the current row
    EXPECT_EQ(dw.deletedCount(), 1);
    EXPECT_EQ(dw.getItemString(1, "name", Buffer::Delete).toString(), "乙二");
    EXPECT_EQ(col(dw, "seq"), "1,5,1,null,null");
    // The row after the deleted one moves up into place 2, so the current row keeps its number
    // though it is now another row.
    EXPECT_EQ(dw.getRow(), 2);
    EXPECT_EQ(dw.reset(), 1);
    // reset empties the delete buffer too, so deletions not yet written are forgotten along with
    // the rows.
    EXPECT_EQ(dw.rowCount() + dw.deletedCount() + dw.filteredCount(), 0);
    EXPECT_EQ(dw.getRow(), 0);
}

// One pass deleting several rows leaves the buffers and the current row as deleting each of
// them in turn does; discarding keeps nothing for the database.
TEST_F(BuffersTest, DeleteRowsInOnePassIsDeleteRowForEach) {
    dw.insertRow(3);  // a new row: nothing to delete in the database
    const std::string before = col(dw, "name");
    struct Case {
        std::vector<long> rows;
        // The cases put the current row on a row that stays, on a deleted one, after deleted ones
        // and on a deleted last row; the first deletes nothing and the last empties the buffer.
        long current;
    } cases[] = {{{}, 2}, {{1}, 1}, {{2, 4}, 4}, {{2, 4}, 5}, {{3, 5}, 5}, {{1, 2, 3, 4, 5}, 3}};
    for (const Case& c : cases) {
        for (bool discard : {false, true}) {
            SCOPED_TRACE(std::to_string(c.rows.size()) + " rows, current " + std::to_string(c.current) +
                         (discard ? ", discarded" : ""));
            DataWindow one("d_test_items"), each("d_test_items");
            for (DataWindow* d : {&one, &each}) {
                // Copied rows arrive as NewModified, which would make them rows the database does
                // not know. resetUpdate clears that, and row 3 is then marked New to match the row
                // inserted above, so both kinds of row are deleted in the cases that reach row 3.
                dw.rowsCopy(1, dw.rowCount(), Buffer::Primary, *d, 1, Buffer::Primary);
                d->resetUpdate();
                d->setItemStatus(3, 0, Buffer::Primary, RowStatus::New);
                d->setRow(c.current);
            }
            ASSERT_EQ(col(one, "name"), before);
            std::vector<long> asked;
            // The callback gets the row numbers from before the pass. With {2, 4} it is still
            // asked for 4 after row 2 was chosen, so it can look rows up in a list made
            // beforehand.
            const long n = one.deleteRows(
                [&](long row) {
                    asked.push_back(row);
                    return std::find(c.rows.begin(), c.rows.end(), row) != c.rows.end();
                },
                discard);
            EXPECT_EQ(asked, (std::vector<long>{1, 2, 3, 4, 5}));
            EXPECT_EQ(n, static_cast<long>(c.rows.size()));
            // Each in turn, from the first: a deleted row's place is looked at again.
            for (long i = 1, row = 1; i <= each.rowCount(); ++row)
                if (std::find(c.rows.begin(), c.rows.end(), row) == c.rows.end())
                    ++i;
                else
                    discard ? each.rowsDiscard(i, i, Buffer::Primary) : each.deleteRow(i);
            // For {2, 4} the loop deletes at place 2 and then at place 3, because the old row 4
            // has moved up by one. Both ways leave the old rows 1, 3 and 5.
            EXPECT_EQ(col(one, "name"), col(each, "name"));
            EXPECT_EQ(one.getRow(), each.getRow());
            // Asserted, not just expected, because the loop below uses the count of one window to
            // read both. It also compares the order in which deleted rows are kept.
            ASSERT_EQ(one.deletedCount(), each.deletedCount());
            for (long i = 1; i <= one.deletedCount(); ++i)
                EXPECT_EQ(one.getItemString(i, "name", Buffer::Delete).toString(),
                          each.getItemString(i, "name", Buffer::Delete).toString());
        }
    }
}

TEST_F(BuffersTest, RowAndItemStatusTransitions) {
    EXPECT_EQ(dw.modifiedCount(), 0);
    dw.setItem(2, "name", Value("x"));
    // Column 0 asks for the status of the row as a whole; setting one item marks the row as well.
    EXPECT_EQ(dw.getItemStatus(2, 0), RowStatus::DataModified);
    EXPECT_EQ(dw.setItemStatus(2, "name", Buffer::Primary, RowStatus::NotModified), 1);
    // The name was the one modified item, so clearing its mark takes the row back to NotModified.
    EXPECT_EQ(dw.getItemStatus(2, 0), RowStatus::NotModified);
    // Setting the row's status also reaches its items, in both directions, as the name column
    // shows here and after the next call.
    EXPECT_EQ(dw.setItemStatus(3, 0, Buffer::Primary, RowStatus::DataModified), 1);
    EXPECT_EQ(dw.getItemStatus(3, "name"), RowStatus::DataModified);
    EXPECT_EQ(dw.setItemStatus(3, 0, Buffer::Primary, RowStatus::NotModified), 1);
    EXPECT_EQ(dw.getItemStatus(3, "name"), RowStatus::NotModified);
    long r = dw.insertRow(0);
    EXPECT_EQ(dw.getItemStatus(r, 0), RowStatus::New);
    // A new row with no value set does not count as modified; the first setItem turns New into
    // NewModified and it counts from then on.
    EXPECT_EQ(dw.modifiedCount(), 0);
    dw.setItem(r, "name", Value("n"));
    EXPECT_EQ(dw.getItemStatus(r, 0), RowStatus::NewModified);
    EXPECT_EQ(dw.modifiedCount(), 1);
    EXPECT_EQ(dw.setItemStatus(99, 0, Buffer::Primary, RowStatus::New), -1);
    // The search begins after the row given, so 0 starts at the top and passing the last hit goes
    // on from there. An answer of 0 means there are no more.
    EXPECT_EQ(dw.getNextModified(0), r);
    EXPECT_EQ(dw.getNextModified(r), 0);
    EXPECT_EQ(dw.resetUpdate(), 1);
    EXPECT_EQ(dw.modifiedCount(), 0);
}

TEST_F(BuffersTest, CurrentRowColumnAndScrolling) {
    EXPECT_EQ(dw.getRow(), 1);
    EXPECT_EQ(dw.setRow(3), 1);
    EXPECT_EQ(dw.setRow(9), -1);
    EXPECT_EQ(dw.getRow(), 3);
    dw.insertRow(1);  // the current row moves down with its row
    EXPECT_EQ(dw.getRow(), 4);
    // scrollToRow stops at the last row when asked for one beyond it, where setRow refuses and
    // leaves the current row alone.
    EXPECT_EQ(dw.scrollToRow(99), 1);
    EXPECT_EQ(dw.getRow(), 5);
    EXPECT_EQ(dw.setColumn("amount"), 1);
    EXPECT_EQ(dw.getColumn(), 4);
    EXPECT_EQ(dw.getColumnName(), "amount");
    EXPECT_EQ(dw.setColumn(0), -1);
    EXPECT_EQ(dw.setColumn("nosuch"), -1);
    // A refused setColumn keeps the earlier column, amount, which is number 4.
    EXPECT_EQ(dw.getColumn(), 4);
}

TEST_F(BuffersTest, SelectionOfRows) {
    EXPECT_EQ(dw.getSelectedRow(0), 0);
    dw.selectRow(2, true);
    dw.selectRow(4, true);
    EXPECT_TRUE(dw.isSelected(2));
    EXPECT_FALSE(dw.isSelected(1));
    EXPECT_FALSE(dw.isSelected(99));
    // Like getNextModified, this looks after the row given: 0 finds 2, 2 finds 4, and 4 finds
    // nothing and gives 0.
    EXPECT_EQ(dw.getSelectedRow(0), 2);
    EXPECT_EQ(dw.getSelectedRow(2), 4);
    EXPECT_EQ(dw.getSelectedRow(4), 0);
    EXPECT_EQ(dw.find("isselected()", 1, dw.rowCount()), 2);
    // Row 0 stands for the whole buffer, both to clear the selection and, below, to select every
    // row.
    dw.selectRow(0, false);
    EXPECT_EQ(dw.getSelectedRow(0), 0);
    dw.selectRow(0, true);
    EXPECT_EQ(dw.getSelectedRow(3), 4);
    EXPECT_EQ(dw.selectRow(9, true), -1);
}

TEST_F(BuffersTest, FilterMovesRowsToTheFilterBufferAndBack) {
    // Rows 1 and 3 have kind A, but 丙五 has seq 5 and fails the second condition, so 甲一 alone stays
    // and the other three are kept in the filter buffer.
    EXPECT_EQ(dw.setFilter("kind = 'A' and seq < 5"), 1);
    EXPECT_EQ(dw.filter(), 1);
    EXPECT_EQ(col(dw, "name"), "甲一");
    EXPECT_EQ(dw.filteredCount(), 3);
    EXPECT_EQ(dw.getItemString(1, "name", Buffer::Filter).toString(), "乙二");
    // a malformed filter changes nothing
    EXPECT_EQ(dw.setFilter("kind = "), -1);
    EXPECT_EQ(dw.setFilter("nosuch = 1"), -1);
    EXPECT_EQ(dw.getFilter(), "kind = 'A' and seq < 5");
    // The refused strings did not replace the accepted filter, so applying it again still leaves
    // one row.
    dw.filter();
    EXPECT_EQ(dw.rowCount(), 1);
    // An empty filter is valid and lets every row pass; the rows come back when filter() runs, not
    // when it is set.
    EXPECT_EQ(dw.setFilter(""), 1);
    dw.filter();
    EXPECT_EQ(dw.rowCount(), 4);
    EXPECT_EQ(dw.filteredCount(), 0);
    EXPECT_EQ(dw.setFilter("label like '%/B'"), 1);  // computed fields filter too
    dw.filter();
    EXPECT_EQ(col(dw, "name"), "乙二,other");
}

TEST_F(BuffersTest, FiltersAsTheWindowsWriteThem) {
    dw.selectRow(2, true);
    dw.selectRow(4, true);
    // Function names are taken in any case, with spaces before and inside the parentheses.
    ASSERT_EQ(dw.setFilter("IsSelected ( ) "), 1);
    dw.filter();
    EXPECT_EQ(col(dw, "name"), "乙二,other");
    // Strings may be in double quotes. 乙二 passes by its name and other by its reg_no 2021B, so
    // both sides of the Or are needed for this result.
    ASSERT_EQ(dw.setFilter("POS(name,\"二\")>0 Or Mid(reg_no,1,4)=\"2021\""), 1);
    dw.filter();
    EXPECT_EQ(col(dw, "name"), "乙二,other");
    ASSERT_EQ(dw.setFilter("made>=date(\"2020-02-01\") And Not kind='B'"), 1);
    dw.filter();
    EXPECT_EQ(col(dw, "name"), "");
    // The previous filter left the primary buffer empty, so 乙二 can come back only because filter()
    // also tests the rows in the filter buffer.
    ASSERT_EQ(dw.setFilter("flag = '1'"), 1);
    dw.filter();
    EXPECT_EQ(col(dw, "name"), "乙二");
}

TEST_F(BuffersTest, SortStringsInEveryForm) {
    struct Case {
        const char* sort;
        const char* seqs;
    };
    // Commas between the keys are optional, directions may be lower case and default to ascending,
    // and #6 names a column by number. For kind A, seq D the A rows come first as 5,1 and then the
    // B rows as 2,1. With amount D the null amount goes last.
    for (const Case& c :
         {Case{"kind A, seq D", "5,1,2,1"}, Case{"kind A,seq D", "5,1,2,1"}, Case{"kind A seq D", "5,1,2,1"},
          Case{"kind a, seq d", "5,1,2,1"}, Case{"#6 D #2 A", "1,2,1,5"}, Case{"seq", "1,1,2,5"},
          Case{"amount D", "2,1,1,5"}, Case{"name A", "1,5,1,2"}}) {  // GBK order: other, 丙, 甲, 乙
        ASSERT_EQ(dw.setSort(c.sort), 1) << c.sort;
        dw.sort();
        EXPECT_EQ(col(dw, "seq"), c.seqs) << c.sort;
    }
}

TEST_F(BuffersTest, InvalidSortIsRefusedAndTheOrderStays) {
    ASSERT_EQ(dw.setSort("seq D"), 1);
    dw.sort();
    std::string before = col(dw, "seq");
    // A bare number, an unknown column, column numbers outside the range, an unknown direction and
    // two directions for one column.
    for (const char* bad : {"0", "nosuch A", "#0 A", "#99 D", "seq X", "seq A D"}) {
        EXPECT_EQ(dw.setSort(bad), -1) << bad;
        // Sorting after the refusal uses the criteria kept from before, so a half-accepted string
        // would show as a changed order.
        dw.sort();
        EXPECT_EQ(col(dw, "seq"), before) << bad;
    }
    EXPECT_EQ(dw.getSort(), "seq D");
}

TEST_F(BuffersTest, RetrieveListsInRetrievalOrderAfterAScriptsSort) {
    const std::string retrieved = col(dw, "seq");
    ASSERT_EQ(dw.setSort("seq D"), 1);
    dw.sort();
    // Makes sure the sort really changed the order; otherwise the comparison after the second
    // retrieve would prove nothing.
    ASSERT_NE(col(dw, "seq"), retrieved);
    ASSERT_EQ(dw.retrieve("%"), 4);
    EXPECT_EQ(col(dw, "seq"), retrieved);
    dw.sort();  // the criteria stay for the script's next sort
    EXPECT_EQ(col(dw, "seq"), "5,2,1,1");
}

// A row the database lost leaves the rows as retrieving again gives them, only while they are
// still those of the last retrieval.
TEST_F(BuffersTest, RetrievedWithoutARowIsTheRetrievalAgainOrRefused) {
    struct Case {
        const char* change;
        std::function<void(DataWindow&)> run;
        // What retrievedWithout must give: 1 when the row is taken out, 0 when the rows no longer
        // stand as retrieved, -1 when there is no such row.
        int answer;
    };
    const Case cases[] = {
        {"nothing", [](DataWindow&) {}, 1},
        {"the current row, a scroll and a selection",
         [](DataWindow& d) {
             d.setRow(3);
             d.scrollToRow(4);
             d.selectRow(2, true);
         },
         1},
        {"an item set", [](DataWindow& d) { d.setItem(1, "name", Value("新")); }, 0},
        {"an item set and marked unchanged",
         [](DataWindow& d) {
             d.setItem(1, "name", Value("新"));
             // The status is back to NotModified but the value still differs from the retrieved
             // one, so the status alone cannot decide the answer.
             d.setItemStatus(1, 0, Buffer::Primary, RowStatus::NotModified);
         },
         0},
        {"a row inserted", [](DataWindow& d) { d.insertRow(0); }, 0},
        {"a row deleted", [](DataWindow& d) { d.deleteRow(4); }, 0},
        {"a row discarded", [](DataWindow& d) { d.rowsDiscard(4, 4, Buffer::Primary); }, 0},
        {"rows moved", [](DataWindow& d) { d.rowsMove(1, 1, Buffer::Primary, d, 99, Buffer::Primary); }, 0},
        {"a sort",
         [](DataWindow& d) {
             d.setSort("seq D");
             d.sort();
         },
         0},
        {"criteria set, no sort", [](DataWindow& d) { d.setSort("seq D"); }, 1},
        {"a filter set, not applied", [](DataWindow& d) { d.setFilter("seq < 5"); }, 0},
        {"a filter applied",
         [](DataWindow& d) {
             // Each of the four rows passes this filter, and the answer is still 0: having applied
             // a filter is enough, whatever it leaves.
             d.setFilter("seq < 9");
             d.filter();
         },
         0},
        {"a reset", [](DataWindow& d) { d.reset(); }, -1},
        {"an item set through a shared window",
         [](DataWindow& d) {
             // The sharing window is destroyed when the lambda returns, so the change made through
             // it has to be remembered with the shared rows.
             DataWindow other;
             other.setDataObject("d_test_items");
             d.shareData(other);
             other.setItem(2, "name", Value("新"));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Puts back the row that the previous case deleted; in the first case it is still there
        // and is replaced, so each case starts from four rows.
        exec("INSERT OR REPLACE INTO items VALUES ('2020A', 2, '乙二', 20, '2020-02-03', 'B', '1')");
        DataWindow d;
        ASSERT_EQ(d.setDataObject("d_test_items"), 1);
        d.setTransObject(tr);
        ASSERT_EQ(d.retrieve("%"), 4);
        c.run(d);
        // The database loses the row after the change has run, so the window still holds it as row
        // 2 when it is asked to drop it.
        exec("DELETE FROM items WHERE seq = 2");
        ASSERT_EQ(d.retrievedWithout(2), c.answer);
        if (c.answer != 1) continue;
        DataWindow again;
        again.setDataObject("d_test_items");
        again.setTransObject(tr);
        // A fresh window gives the standard to compare with. In the case that scrolls and selects,
        // the current row, the page and the selection must also be those of a new retrieval.
        ASSERT_EQ(again.retrieve("%"), 3);
        EXPECT_EQ(col(d, "name"), col(again, "name"));
        EXPECT_EQ(d.getRow(), again.getRow());
        EXPECT_EQ(d.firstRowOnPage(), again.firstRowOnPage());
        EXPECT_EQ(d.getSelectedRow(0), 0);
        // Three rows are left, so row 3 can be dropped in the same way, while row 9 does not
        // exist.
        EXPECT_EQ(d.retrievedWithout(3), 1) << "the rows stand for a retrieval again";
        EXPECT_EQ(d.retrievedWithout(9), -1);
    }
    DataWindow failed;
    failed.setDataObject("d_test_items");
    failed.setTransObject(tr);
    ASSERT_EQ(failed.retrieve("%"), 3);
    // Renaming the table makes the next retrieve fail. The three rows of the earlier retrieval do
    // not survive that, so even row 1 is missing afterwards.
    exec("ALTER TABLE items RENAME TO gone");
    EXPECT_EQ(failed.retrieve("%"), -1);
    EXPECT_EQ(failed.retrievedWithout(1), -1) << "no rows";
    exec("ALTER TABLE gone RENAME TO items");
}

TEST_F(BuffersTest, SortKeepsTheCurrentRowOnItsRowAndNullsFirst) {
    dw.setRow(3);  // 丙五, amount null
    dw.setSort("amount A");
    // Amounts 10.5, 20, null, 1 become null, 1, 10.5, 20. 丙五 goes from row 3 to row 1 and takes
    // the current row with it.
    dw.sort();
    EXPECT_EQ(dw.getRow(), 1);
    EXPECT_EQ(dw.getItemString(1, "name").toString(), "丙五");
}

TEST_F(BuffersTest, FindForwardBackwardAndMalformed) {
    EXPECT_EQ(dw.find("kind = 'A'", 1, dw.rowCount()), 1);
    EXPECT_EQ(dw.find("kind = 'A'", 2, dw.rowCount()), 3);
    // A start greater than the end searches backwards, both ends included: from row 4 the first
    // hit is 3, and from row 2 down to 1 it is 1.
    EXPECT_EQ(dw.find("kind = 'A'", dw.rowCount(), 1), 3);
    EXPECT_EQ(dw.find("kind = 'A'", 2, 1), 1);
    EXPECT_EQ(dw.find("kind = 'Z'", 1, dw.rowCount()), 0);
    // An end beyond the last row is accepted. No hit gives 0, as above, while an expression that
    // cannot be used, such as an unknown function, gives -1.
    EXPECT_EQ(dw.find("reg_no = \"2021B\"", 1, 999), 4);
    EXPECT_EQ(dw.find("kind = ", 1, 4), -1);
    EXPECT_EQ(dw.find("frob(1)", 1, 4), -1);
    // Inside an expression getrow() is the row being tested, not the current row, which is 1 here.
    EXPECT_EQ(dw.find("getrow() = 3", 1, 4), 3);
    EXPECT_EQ(dw.find("isnull(amount)", 1, 4), 3);
}

TEST_F(BuffersTest, RowsCopyMatchesColumnsByPositionAndMakesNewRows) {
    DataWindow other("d_test_form");
    ASSERT_EQ(dw.rowsCopy(1, 2, Buffer::Primary, other, 1, Buffer::Primary), 1);
    // The end of the source range is cut to the last row, so 3 to 99 copies rows 3 and 4. A start
    // beyond the last row is refused, as is a start after the end.
    ASSERT_EQ(dw.rowsCopy(3, 99, Buffer::Primary, other, 99, Buffer::Primary), 1);  // past the end appends
    EXPECT_EQ(col(other, "name"), "甲一,乙二,丙五,other");
    EXPECT_EQ(other.getItemStatus(1, 0), RowStatus::NewModified);
    EXPECT_EQ(dw.rowCount(), 4);
    EXPECT_EQ(dw.rowsCopy(5, 6, Buffer::Primary, other, 1, Buffer::Primary), -1);
    EXPECT_EQ(dw.rowsCopy(2, 1, Buffer::Primary, other, 1, Buffer::Primary), -1);
    // copies into the same DataWindow, before row 1
    ASSERT_EQ(dw.rowsCopy(4, 4, Buffer::Primary, dw, 1, Buffer::Primary), 1);
    EXPECT_EQ(col(dw, "name"), "other,甲一,乙二,丙五,other");
}

TEST_F(BuffersTest, RowsMoveKeepsStatusAndRowsDiscardForgets) {
    DataWindow other("d_test_items");
    dw.setItem(2, "name", Value("动"));
    // Unlike a copy, a move takes the status along: 动 arrives as DataModified and 丙五 as
    // NotModified, so a later update knows what to write.
    ASSERT_EQ(dw.rowsMove(2, 3, Buffer::Primary, other, 1, Buffer::Primary), 1);
    EXPECT_EQ(col(dw, "name"), "甲一,other");
    EXPECT_EQ(col(other, "name"), "动,丙五");
    EXPECT_EQ(other.getItemStatus(1, 0), RowStatus::DataModified);
    EXPECT_EQ(other.getItemStatus(2, 0), RowStatus::NotModified);
    // into the delete buffer: deleted at the next update
    ASSERT_EQ(dw.rowsMove(1, 1, Buffer::Primary, dw, 1, Buffer::Delete), 1);
    EXPECT_EQ(dw.deletedCount(), 1);
    // Discarding from the delete buffer drops the pending deletion, which is why 甲一 is still in
    // the table after the update below.
    ASSERT_EQ(dw.rowsDiscard(1, 1, Buffer::Delete), 1);
    EXPECT_EQ(dw.deletedCount(), 0);
    ASSERT_EQ(dw.rowsDiscard(1, 1, Buffer::Primary), 1);
    EXPECT_EQ(dw.rowCount(), 0);
    EXPECT_EQ(dw.rowsDiscard(1, 1, Buffer::Primary), -1);
    // With no rows left and nothing pending, update still succeeds and leaves the table as it was;
    // moving or discarding rows is no deletion in the database.
    ASSERT_EQ(dw.update(), 1);
    EXPECT_EQ(table(), "2020A/1/甲一/10.5\n2020A/2/乙二/20\n2020A/5/丙五/null\n2021B/1/other/1\n");
    // the moved modified row updates from its new home
    other.setTransObject(tr);
    ASSERT_EQ(other.update(), 1) << other.lastError();
    EXPECT_EQ(table("seq = 2"), "2020A/2/动/20\n");
}

TEST_F(BuffersTest, RowsMoveWithinOneBufferReorders) {
    ASSERT_EQ(dw.rowsMove(3, 4, Buffer::Primary, dw, 1, Buffer::Primary), 1);
    EXPECT_EQ(col(dw, "name"), "丙五,other,甲一,乙二");
    ASSERT_EQ(dw.rowsMove(1, 1, Buffer::Primary, dw, 99, Buffer::Primary), 1);
    EXPECT_EQ(col(dw, "name"), "other,甲一,乙二,丙五");
    // The target row is counted before the rows are taken out: rows 1 and 2 go in front of 丙五,
    // which is row 4 at that moment.
    ASSERT_EQ(dw.rowsMove(1, 2, Buffer::Primary, dw, 4, Buffer::Primary), 1);
    EXPECT_EQ(col(dw, "name"), "乙二,other,甲一,丙五");
    // Reordering is not a change to the data, so there is nothing to update.
    EXPECT_EQ(dw.modifiedCount(), 0);
}

TEST_F(BuffersTest, ShareDataSharesRowsAndStatus) {
    DataWindow form("d_test_form"), page("d_test_form");
    ASSERT_EQ(dw.shareData(form), 1);
    ASSERT_EQ(dw.shareData(page), 1);
    EXPECT_EQ(form.rowCount(), 4);
    form.setItem(1, "name", Value("共享"));
    EXPECT_EQ(dw.getItemString(1, "name").toString(), "共享");
    EXPECT_EQ(dw.getItemStatus(1, 0), RowStatus::DataModified);
    EXPECT_EQ(page.getItemString(1, "name").toString(), "共享");
    // A row inserted through a secondary goes into the shared rows, so the primary counts it as
    // well.
    page.insertRow(0);
    EXPECT_EQ(dw.rowCount(), 5);
    // each keeps its own current row
    form.setRow(3);
    EXPECT_EQ(dw.getRow(), 1);
    // the primary's update writes what the secondaries edited
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    EXPECT_EQ(form.getItemStatus(1, 0), RowStatus::NotModified);
    EXPECT_EQ(table("seq = 1 AND reg_no = '2020A'"), "2020A/1/共享/10.5\n");
    // a retrieve of the primary shows in the secondaries
    dw.retrieve("2021%");
    EXPECT_EQ(form.rowCount(), 1);
    EXPECT_EQ(form.getRow(), 1);
    // Ending the share from the primary leaves the secondaries without rows, while the primary
    // keeps its own.
    ASSERT_EQ(dw.shareDataOff(), 1);
    EXPECT_EQ(form.rowCount(), 0);
    EXPECT_EQ(dw.rowCount(), 1);
}

TEST_F(BuffersTest, ShareDataIsRefusedWhenResultSetsDiffer) {
    // Refused in turn are a different result set, a window with no data object and the window
    // itself. A refusal leaves the target without rows.
    DataWindow kinds("d_test_kinds");
    EXPECT_EQ(dw.shareData(kinds), -1);
    EXPECT_EQ(kinds.rowCount(), 0);
    DataWindow none;
    EXPECT_EQ(dw.shareData(none), -1);
    EXPECT_EQ(dw.shareData(dw), -1);
    DataWindow form("d_test_form"), third("d_test_form");
    ASSERT_EQ(dw.shareData(form), 1);
    EXPECT_EQ(form.shareData(third), -1);  // a secondary does not share onwards
}

TEST_F(BuffersTest, ShareDataSurvivesTheSecondaryGoingAway) {
    {
        // The block ends this secondary's life while it is still sharing, so the insert after it
        // must not reach a window that is gone.
        DataWindow form("d_test_form");
        ASSERT_EQ(dw.shareData(form), 1);
    }
    dw.insertRow(0);
    EXPECT_EQ(dw.rowCount(), 5);
    auto form = std::make_unique<DataWindow>("d_test_form");
    ASSERT_EQ(dw.shareData(*form), 1);
    // Allocated by hand so that the primary can be destroyed while its secondary is still alive,
    // the reverse of the case above.
    DataWindow* primary = new DataWindow("d_test_items");
    DataWindow sec("d_test_form");
    ASSERT_EQ(primary->shareData(sec), 1);
    delete primary;
    // The secondary still takes rows after its primary is deleted. Neither held rows before, so
    // the new one is number 1.
    EXPECT_EQ(sec.insertRow(0), 1);
}

TEST_F(BuffersTest, PagingByTheViewsRowsPerPage) {
    for (int i = 0; i < 6; ++i) dw.insertRow(0);  // 10 rows
    // Ten rows at four a page make pages 1 to 4, 5 to 8 and 9 to 10. The scroll calls return the
    // first row of the page they land on, and the last page ends at 10, not 12.
    dw.setRowsPerPage(4);
    EXPECT_EQ(dw.firstRowOnPage(), 1);
    EXPECT_EQ(dw.lastRowOnPage(), 4);
    EXPECT_EQ(dw.scrollNextPage(), 5);
    EXPECT_EQ(dw.describe("DataWindow.FirstRowOnPage"), "5");
    EXPECT_EQ(dw.describe("DataWindow.LastRowOnPage"), "8");
    EXPECT_EQ(dw.scrollNextPage(), 9);
    EXPECT_EQ(dw.lastRowOnPage(), 10);
    EXPECT_EQ(dw.scrollNextPage(), 9);  // the last page stays
    EXPECT_EQ(dw.scrollPriorPage(), 5);
    EXPECT_EQ(dw.scrollPriorPage(), 1);
    EXPECT_EQ(dw.scrollPriorPage(), 1);
    EXPECT_EQ(dw.getRow(), 1);
    dw.scrollToRow(7);
    // Scrolling to a row promises just that it is on the page; where on the page it lands is left
    // open.
    EXPECT_LE(dw.firstRowOnPage(), 7);
    EXPECT_GE(dw.lastRowOnPage(), 7);
    dw.reset();
    // With no rows there is no page to go to, so scrolling fails and the last row is described as
    // 0.
    EXPECT_EQ(dw.scrollNextPage(), -1);
    EXPECT_EQ(dw.describe("DataWindow.LastRowOnPage"), "0");
}

// Writes each notification as a short text with its row and column or count, so a test can compare
// the order, the arguments and the absence of calls in one go.
struct Recorder : DataWindowListener {
    std::vector<std::string> log;
    void rowsInserted(long r, long n) override {
        log.push_back("ins " + std::to_string(r) + "," + std::to_string(n));
    }
    void rowsDeleted(long r, long n) override {
        log.push_back("del " + std::to_string(r) + "," + std::to_string(n));
    }
    void rowsReset() override { log.push_back("reset"); }
    void itemChanged(long r, int c) override {
        log.push_back("item " + std::to_string(r) + "," + std::to_string(c));
    }
    void currentChanged(long r, int c) override {
        log.push_back("cur " + std::to_string(r) + "," + std::to_string(c));
    }
    void selectionChanged(long r) override { log.push_back("sel " + std::to_string(r)); }
    void definitionChanged() override { log.push_back("def"); }
};

TEST_F(BuffersTest, ViewsAreToldOfChangesIncludingThoseOfSharedWindows) {
    // Declared before form so that b outlives the window that holds a pointer to it.
    Recorder a, b;
    DataWindow form("d_test_form");
    // Sharing comes before the listeners are added, so whatever it reports does not appear in the
    // logs.
    dw.shareData(form);
    dw.addListener(&a);
    form.addListener(&b);
    form.setItem(2, "name", Value("x"));
    // Inserting above the current row shifts it, yet the log holds no cur entry for this or the
    // delete; the view learns of the shift from ins and del.
    dw.insertRow(1);
    dw.deleteRow(1);
    // The current row belongs to one window, so b has no cur entry. The selection on the next line
    // is shared and reaches both.
    dw.setRow(2);
    dw.selectRow(3, true);
    // Setting a filter reports nothing; applying it comes as one reset to both views instead of a
    // message per row.
    dw.setFilter("seq = 1");
    dw.filter();
    // The definition is dw's own, so b hears nothing of it.
    dw.setObjectVisible("title", true);
    EXPECT_EQ(a.log, (std::vector<std::string>{"item 2,3", "ins 1,1", "del 1,1", "cur 2,1", "sel 3", "reset",
                                               "def"}));
    EXPECT_EQ(b.log, (std::vector<std::string>{"item 2,3", "ins 1,1", "del 1,1", "sel 3", "reset"}));
    dw.removeListener(&a);
    dw.insertRow(0);
    EXPECT_EQ(a.log.size(), 7u);
}

TEST_F(BuffersTest, AcceptTextRunsTheViewsHandlerBeforeUpdate) {
    int calls = 0;
    // Plays the part of a view with typed text still pending. update calls it before writing, so
    // the new name reaches the table in the same update; the result of setItem tells whether the
    // text was accepted.
    dw.acceptTextHandler = [&] {
        ++calls;
        return dw.setItem(1, "name", Value("键入"));
    };
    ASSERT_EQ(dw.update(), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(table("seq = 1 AND reg_no = '2020A'"), "2020A/1/键入/10.5\n");
    // Replacing the handler also drops the reference to calls, a local that dw outlives. A handler
    // that answers -1 stops the update.
    dw.acceptTextHandler = [] { return -1; };
    EXPECT_EQ(dw.update(), -1);
    // Passing false leaves the handler out, so the update succeeds although the handler would
    // still refuse.
    EXPECT_EQ(dw.update(false), 1);
}

}  // namespace
