// Retrieve and Update round trips against SQLite.
#include <algorithm>

#include "tests/runtime/dw/dw_fixture.h"

using namespace rt::dw;
using rt::Value;

namespace {

// Runs retrieve and update against a SQLite table and checks both sides: the buffer with its row
// and column statuses, and the stored rows as table() prints them. A test usually retrieves, edits
// through setItem, insertRow or deleteRow, calls update, and compares the table. Failing cases
// check in addition that the table is unchanged and that the buffer keeps its changes, so that the
// update can be repeated. Callbacks such as dbError and retrieveRow are set on dw and refer to
// locals of the test. The later tests cover changed selects, definitions built from SQL and
// drop-down children.
class UpdateTest : public dwtest::DwTest {
protected:
    void SetUp() override {
        DwTest::SetUp();
        ASSERT_EQ(dw.setDataObject("d_test_items"), 1);
        // Retrieve and update run through this transaction; drop-down children are given it too.
        dw.setTransObject(tr);
    }
    DataWindow dw;
};

TEST_F(UpdateTest, RetrieveWithAnArgumentGivesTypedRowsInOrder) {
    EXPECT_EQ(dw.retrieve("2020%"), 3);
    EXPECT_EQ(dw.getItemString(1, "name").toString(), "甲一");
    EXPECT_EQ(dw.getItem(1, "amount").type(), rt::Type::Decimal);
    EXPECT_EQ(dw.getItem(1, "amount").toString(), "10.50");
    EXPECT_EQ(dw.getItem(2, "amount").toString(), "20.00");
    EXPECT_TRUE(dw.getItem(3, "amount").isNull());
    EXPECT_EQ(dw.getItemDate(1, "made").toString(), "2020-01-02");
    EXPECT_EQ(dw.getItemNumber(3, "seq").toNumber(), 5);
    EXPECT_TRUE(dw.getItem(1, "note").isNull());  // display-only column
    // label is a computed field, made of the name, a slash and the kind of the row.
    EXPECT_EQ(dw.getItem(1, "label").toString(), "甲一/A");
    EXPECT_EQ(dw.getRow(), 1);
    // Column 0 asks for the status of the row as a whole, here and in setItemStatus.
    EXPECT_EQ(dw.getItemStatus(1, 0), RowStatus::NotModified);
    EXPECT_EQ(dw.retrieve("2021%"), 1);
    EXPECT_EQ(dw.retrieve("none"), 0);
    // A retrieve without rows has no current row, which is told by 0.
    EXPECT_EQ(dw.getRow(), 0);
}

TEST_F(UpdateTest, RetrieveFailsWithMinusOneAndKeepsTheErrorText) {
    // The select is set while the table still exists, so the only thing left to fail is the
    // retrieve.
    ASSERT_EQ(dw.setSqlSelect(
                  "SELECT reg_no, seq, name, amount, made, kind, flag FROM items WHERE reg_no LIKE :prefix"),
              1);
    exec("DROP TABLE items");
    std::string reported;
    dw.dbError = [&](int, const std::string& text, const std::string&, Buffer, long) {
        reported = text;
        // Returning 1 says that the error has been handled, which keeps the default reporter out
        // of it.
        return 1;
    };
    EXPECT_EQ(dw.retrieve("%"), -1);
    EXPECT_FALSE(reported.empty());
    EXPECT_EQ(dw.lastError(), reported);
}

TEST_F(UpdateTest, RetrieveEventsRunAndRetrieveRowCanStop) {
    std::vector<std::string> events;
    dw.retrieveStart = [&] {
        events.push_back("start");
        return 0;
    };
    dw.retrieveRow = [&](long row) {
        events.push_back("row" + std::to_string(row));
        // Returning 1 stops after the row just announced, and that row is kept: of three matching
        // rows, two remain and retrieveEnd is told 2.
        return row == 2 ? 1 : 0;
    };
    dw.retrieveEnd = [&](long rows) { events.push_back("end" + std::to_string(rows)); };
    EXPECT_EQ(dw.retrieve("2020%"), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "row1", "row2", "end2"}));

    dw.retrieveStart = [] { return 1; };  // do not retrieve
    dw.retrieveRow = nullptr;
    // The pattern matches one row, so the answer 2 can only be the count of the rows still held: a
    // retrieve refused by retrieveStart neither clears the buffer nor reports a failure.
    EXPECT_EQ(dw.retrieve("2021%"), 2);
    EXPECT_EQ(dw.getItemString(1, "reg_no").toString(), "2020A");
}

TEST_F(UpdateTest, RetrieveEndRunsWhenTheCursorOrAFetchFails) {
    std::vector<long> ended;
    dw.retrieveEnd = [&](long rows) { ended.push_back(rows); };
    dw.dbError = [](int, const std::string&, const std::string&, Buffer, long) { return 1; };
    // the third row's value overflows while it is fetched: the two before it stay
    ASSERT_EQ(dw.setSqlSelect("SELECT reg_no, seq, name, amount, made, kind,"
                              " CASE WHEN seq = 5 THEN abs(-9223372036854775807 - 1) ELSE flag END"
                              " FROM items WHERE reg_no = '2020A' AND reg_no LIKE :prefix"),
              1);
    EXPECT_EQ(dw.retrieve("2020%"), -1);
    EXPECT_EQ(dw.rowCount(), 2);
    EXPECT_EQ(ended, std::vector<long>{2});
    // the cursor does not open
    exec("DROP TABLE items");
    EXPECT_EQ(dw.retrieve("2020%"), -1);
    // The second end reports 0 rows, not the 2 held before, although this retrieve failed before
    // its first row.
    EXPECT_EQ(ended, (std::vector<long>{2, 0}));
}

TEST_F(UpdateTest, FilterInForceAppliesToRetrievedRows) {
    ASSERT_EQ(dw.setFilter("kind = 'A'"), 1);
    // retrieve returns the rows that passed the filter. Of the three fetched, seq 1 and 5 are of
    // kind A, and the one of kind B goes to the filter buffer.
    EXPECT_EQ(dw.retrieve("2020%"), 2);
    EXPECT_EQ(dw.filteredCount(), 1);
    // A sort a script set is no rule of retrieval: the rows come in the order of the select,
    // and the script's next sort applies it.
    ASSERT_EQ(dw.setSort("seq D"), 1);
    EXPECT_EQ(dw.retrieve("2020%"), 2);
    EXPECT_EQ(dw.filteredCount(), 1);
    EXPECT_EQ(dw.getItem(1, "seq").toInteger(), 1);
    // Now the descending order applies, and seq 5 changes places with seq 1.
    dw.sort();
    EXPECT_EQ(dw.getItem(1, "seq").toInteger(), 5);
}

TEST_F(UpdateTest, EditInsertDeleteUpdateAndRetrieveAgain) {
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    ASSERT_EQ(dw.setItem(1, "name", Value("改名")), 1);
    ASSERT_EQ(dw.setItem(1, "amount", Value("99.9")), 1);
    EXPECT_EQ(dw.getItemStatus(1, 0), RowStatus::DataModified);
    EXPECT_EQ(dw.getItemStatus(1, "name"), RowStatus::DataModified);
    // Changes are marked by column; this mark is what keeps made out of the UPDATE checked further
    // down.
    EXPECT_EQ(dw.getItemStatus(1, "made"), RowStatus::NotModified);
    // The last argument asks for the original value in place of the current one.
    EXPECT_EQ(dw.getItemString(1, "name", Buffer::Primary, true).toString(), "甲一");
    long r = dw.insertRow(0);
    // Row 0 appends; with three rows retrieved the new one is row 4.
    ASSERT_EQ(r, 4);
    EXPECT_EQ(dw.getItemStatus(r, 0), RowStatus::New);
    // An initial value does not count as a change, and the row is still New with this flag already
    // in place.
    EXPECT_EQ(dw.getItemString(r, "flag").toString(), "0");  // initial value
    dw.setItem(r, "reg_no", Value("2020A"));
    dw.setItem(r, "seq", Value(9));
    dw.setItem(r, "name", Value("新行"));
    EXPECT_EQ(dw.getItemStatus(r, 0), RowStatus::NewModified);
    dw.insertRow(0);  // a new row never touched is not written
    ASSERT_EQ(dw.deleteRow(2), 1);
    EXPECT_EQ(dw.deletedCount(), 1);
    // Counts row 1 and the filled new row, but not the untouched one.
    EXPECT_EQ(dw.modifiedCount(), 2);

    // Starting at -1 makes a missing updateEnd differ from a count of zero.
    long ins = -1, upd = -1, del = -1;
    dw.updateEnd = [&](long i, long u, long d) { ins = i, upd = u, del = d; };
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    EXPECT_EQ(ins, 1);
    EXPECT_EQ(upd, 1);
    EXPECT_EQ(del, 1);
    EXPECT_EQ(dw.deletedCount(), 0);
    EXPECT_EQ(dw.modifiedCount(), 0);
    EXPECT_EQ(dw.getItemStatus(1, 0), RowStatus::NotModified);
    // deletes come first
    ASSERT_FALSE(dw.lastStatements().empty());
    // rfind with position 0 tests whether the text starts with the word.
    EXPECT_EQ(dw.lastStatements().front().rfind("DELETE", 0), 0u);
    // only changed columns are written
    EXPECT_EQ(dw.lastStatements()[1], "UPDATE items SET name = ?, amount = ? WHERE reg_no = ? AND seq = ?");
    EXPECT_EQ(table("reg_no = '2020A'"), "2020A/1/改名/99.9\n2020A/5/丙五/null\n2020A/9/新行/null\n");

    EXPECT_EQ(dw.retrieve("2020%"), 3);
    EXPECT_EQ(dw.getItemString(3, "name").toString(), "新行");
    EXPECT_EQ(dw.getItemString(3, "flag").toString(), "0");
}

// Original values: the value before the first change of each column, unchanged columns as
// they are, through further changes, status changes and moves to another DataWindow.
TEST_F(UpdateTest, OriginalValuesAreThoseBeforeTheFirstChange) {
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    auto original = [](const DataWindow& d, long row, const char* col) {
        return d.getItemString(row, col, Buffer::Primary, true).toString();
    };
    ASSERT_EQ(dw.setItem(1, "name", Value("一改")), 1);
    ASSERT_EQ(dw.setItem(1, "name", Value("二改")), 1);
    EXPECT_EQ(original(dw, 1, "name"), "甲一");
    EXPECT_EQ(original(dw, 1, "kind"), "A");  // not changed
    ASSERT_EQ(dw.setItem(1, "kind", Value("B")), 1);
    EXPECT_EQ(original(dw, 1, "kind"), "A");
    // the column's flag taken back and set again: the original stays the first one
    ASSERT_EQ(dw.setItemStatus(1, "name", Buffer::Primary, RowStatus::NotModified), 1);
    ASSERT_EQ(dw.setItem(1, "name", Value("三改")), 1);
    EXPECT_EQ(original(dw, 1, "name"), "甲一");
    // the row's status taken back: the current values are the originals from now on
    ASSERT_EQ(dw.setItemStatus(1, 0, Buffer::Primary, RowStatus::NotModified), 1);
    EXPECT_EQ(original(dw, 1, "name"), "三改");
    ASSERT_EQ(dw.setItem(1, "name", Value("四改")), 1);
    EXPECT_EQ(original(dw, 1, "name"), "三改");
    // a new row has none; made an existing row, its values at that moment are
    long r = dw.insertRow(0);
    dw.setItem(r, "name", Value("新"));
    // Asking a new row for an original gives the current value and does not fail.
    EXPECT_EQ(original(dw, r, "name"), "新");
    // Turning the new row into an existing one fixes its values at this point, so the change that
    // follows has 新 as its original.
    ASSERT_EQ(dw.setItemStatus(r, 0, Buffer::Primary, RowStatus::DataModified), 1);
    dw.setItem(r, "name", Value("新改"));
    EXPECT_EQ(original(dw, r, "name"), "新");
    // moved rows keep theirs
    DataWindow other;
    ASSERT_EQ(other.setDataObject("d_test_items"), 1);
    ASSERT_EQ(dw.setItem(2, "name", Value("乙改")), 1);
    // Moves rows 2 to 2 in front of row 1 of the other DataWindow; the original and the changed
    // status must arrive with the value.
    ASSERT_EQ(dw.rowsMove(2, 2, Buffer::Primary, other, 1, Buffer::Primary), 1);
    EXPECT_EQ(other.getItemString(1, "name").toString(), "乙改");
    EXPECT_EQ(original(other, 1, "name"), "乙二");
    EXPECT_EQ(other.getItemStatus(1, 0), RowStatus::DataModified);
}

TEST_F(UpdateTest, AWideRowWritesExactlyTheColumnsMarkedChanged) {
    // 150 columns, so that the flags of a row reach well past the first 64
    std::string create = "CREATE TABLE wide (k integer PRIMARY KEY", all = "k", fill = "1";
    for (int c = 1; c <= 150; ++c) {
        create += ", c" + std::to_string(c) + " char(4)";
        all += ", c" + std::to_string(c);
        fill += ", 'a'";
    }
    exec(create + ")");
    exec("INSERT INTO wide (" + all + ") VALUES (" + fill + ")");
    std::string err;
    const std::string syntax = syntaxFromSql(tr, "SELECT " + all + " FROM wide", "grid", &err);
    ASSERT_FALSE(syntax.empty()) << err;
    // which columns the database holds as the window wrote them
    auto written = [&] {
        auto c = tr.open("SELECT " + all + " FROM wide");
        std::vector<Value> r;
        std::string out;
        if (c && c->fetch(r) == 0)
            for (size_t i = 1; i < r.size(); ++i)
                if (r[i].toString() == "w") out += "c" + std::to_string(i) + " ";
        return out;
    };
    struct Case {
        const char* what;
        bool wholeRow;            // the row's status set to DataModified first
        std::vector<int> change;  // with wholeRow: columns taken back; else columns set
        std::string expected;     // columns written (all others: none)
    };
    std::string everyOther;
    // The expected text for the second case: every column but the three whose marks are taken
    // back.
    for (int c = 1; c <= 150; ++c)
        if (c != 64 && c != 65 && c != 140) everyOther += "c" + std::to_string(c) + " ";
    const std::vector<Case> cases = {
        {"a few set", false, {1, 64, 65, 130, 150}, "c1 c64 c65 c130 c150 "},
        {"every column, three taken back", true, {64, 65, 140}, everyOther},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Both cases use the same table row, so the "w" left by the first has to be overwritten
        // before the second.
        std::string reset = "UPDATE wide SET c1 = 'a'";
        for (int c = 2; c <= 150; ++c) reset += ", c" + std::to_string(c) + " = 'a'";
        exec(reset);
        DataWindow d;
        ASSERT_EQ(d.create(syntax, &err), 1) << err;
        d.setTransObject(tr);
        ASSERT_EQ(d.retrieve(), 1);
        // The key is column 1, so c1 is column 2 and each number is one higher here.
        for (int c = 1; c <= 150; ++c) ASSERT_EQ(d.setItem(1, c + 1, Value("w")), 1);
        // Clears every mark but leaves "w" in all the columns. From here on the marks alone decide
        // what is written: a column written without a mark would show up as "w" in the table.
        ASSERT_EQ(d.setItemStatus(1, 0, Buffer::Primary, RowStatus::NotModified), 1);
        if (k.wholeRow) {
            // Setting the whole row to DataModified marks all its columns, and the loop then takes
            // single ones back. c64 and c65 are columns 65 and 66, right behind the first 64
            // marks.
            ASSERT_EQ(d.setItemStatus(1, 0, Buffer::Primary, RowStatus::DataModified), 1);
            for (int c : k.change)
                ASSERT_EQ(d.setItemStatus(1, c + 1, Buffer::Primary, RowStatus::NotModified), 1);
        } else {
            // Marking a column also makes its row DataModified, as the check after this branch
            // confirms; without that the update would pass the row by.
            for (int c : k.change)
                ASSERT_EQ(d.setItemStatus(1, c + 1, Buffer::Primary, RowStatus::DataModified), 1);
        }
        EXPECT_EQ(d.getItemStatus(1, 0), RowStatus::DataModified);
        ASSERT_EQ(d.update(), 1) << d.lastError();
        EXPECT_EQ(written(), k.expected);
        EXPECT_EQ(d.getItemStatus(1, "c65"), RowStatus::NotModified);
    }
}

TEST_F(UpdateTest, EachInsertNamesTheColumnsItsRowFills) {
    // rows of the same, another and again the first set of filled columns
    struct Case {
        int seq;
        const char* name;
        const char* amount;  // null when absent
    };
    // The third row has no amount and the fourth has one again, so a statement kept from the row
    // before would be wrong in one direction or the other.
    const Case cases[] = {{11, "一", "1.5"}, {12, "二", "2"}, {13, "三", nullptr}, {14, "四", "4"}};
    for (const Case& c : cases) {
        long r = dw.insertRow(0);
        dw.setItem(r, "reg_no", Value("2022C"));
        dw.setItem(r, "seq", Value(c.seq));
        dw.setItem(r, "name", Value(c.name));
        // A column that is not set at all, and not one set to null, is what the insert leaves out.
        if (c.amount) dw.setItem(r, "amount", Value(c.amount));
    }
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    const auto& sql = dw.lastStatements();
    ASSERT_EQ(sql.size(), 4u);
    EXPECT_NE(sql[0].find("amount"), std::string::npos);
    // Rows that fill the same columns get the same statement text, with only the bound values
    // differing.
    EXPECT_EQ(sql[1], sql[0]);
    EXPECT_EQ(sql[2].find("amount"), std::string::npos);
    EXPECT_EQ(sql[3], sql[0]);
    EXPECT_EQ(table("reg_no = '2022C'"), "2022C/11/一/1.5\n2022C/12/二/2\n2022C/13/三/null\n2022C/14/四/4\n");
}

// Many new rows sent one at a time (the file) say how far they have come every 2000 rows, with
// every row before written, and not once more when the last one is.
TEST_F(UpdateTest, ManyRowsSentOneAtATimeSayHowFarTheyHaveCome) {
    // 4500 rows pass 2000 twice and leave 500 over, which must not cause a third report.
    for (int i = 0; i < 4500; ++i) {
        long r = dw.insertRow(0);
        dw.setItem(r, "reg_no", Value("2023D"));
        dw.setItem(r, "seq", Value(i));
    }
    std::vector<std::pair<long, long>> said;
    std::vector<long> stored;
    dw.updateRows = [&](long written, long total) {
        said.emplace_back(written, total);
        // The table is read during the update, inside the callback, so this counts the rows really
        // written when the progress is told.
        const std::string rows = table("reg_no = '2023D'");
        stored.push_back(static_cast<long>(std::count(rows.begin(), rows.end(), '\n')));
    };
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    EXPECT_EQ(said, (std::vector<std::pair<long, long>>{{2000, 4500}, {4000, 4500}}));
    EXPECT_EQ(stored, (std::vector<long>{2000, 4000}));
}

TEST_F(UpdateTest, ValuesFromOutsideAreBoundNotSpliced) {
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    std::string nasty = "x'); DROP TABLE items; --";
    // The name column holds 8 bytes, so the text is cut to x'); DRO. The quote and bracket are
    // still in it, and they would end a value pasted into the statement.
    ASSERT_EQ(dw.setItem(1, "name", Value(nasty.substr(0, 8))), 1);
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    // The whole text is one pattern for LIKE, which matches no row; pasted into the select it
    // would match all of them.
    EXPECT_EQ(dw.retrieve("' OR 1=1 --"), 0);
    EXPECT_EQ(dw.retrieve("2020%"), 3);
    EXPECT_EQ(dw.getItemString(1, "name").toString(), nasty.substr(0, 8));
}

TEST_F(UpdateTest, RenumberingSequenceKeysSucceeds) {
    // rows 1, 2, 5 become 1, 2, 3
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    // The first two rows get the seq they already have; only the third changes, from 5 to 3.
    for (long i = 1; i <= dw.rowCount(); ++i) dw.setItem(i, "seq", Value(static_cast<int>(i)));
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    EXPECT_EQ(table("reg_no = '2020A'"), "2020A/1/甲一/10.5\n2020A/2/乙二/20\n2020A/3/丙五/null\n");

    // delete row 1, so row 2 moves to 1 and 3 to 2
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    dw.deleteRow(1);
    // After the deletion the keys 2 and 3 become 1 and 2. Each new key is free only when the row
    // before has given it up, so the deletion must be written first and then the rows in order.
    for (long i = 1; i <= dw.rowCount(); ++i) dw.setItem(i, "seq", Value(static_cast<int>(i)));
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    EXPECT_EQ(table("reg_no = '2020A'"), "2020A/1/乙二/20\n2020A/2/丙五/null\n");

    // swap: 1 -> 2 and 2 -> 1
    ASSERT_EQ(dw.retrieve("2020%"), 2);
    // No order of two plain updates can do this, since the first one would take a key the other
    // row still has. The table below shows names and amounts following their new numbers.
    dw.setItem(1, "seq", Value(2));
    dw.setItem(2, "seq", Value(1));
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    EXPECT_EQ(table("reg_no = '2020A'"), "2020A/1/丙五/null\n2020A/2/乙二/20\n");
}

TEST_F(UpdateTest, ChangedRegistrationNumberMovesTheRow) {
    ASSERT_EQ(dw.retrieve("2021%"), 1);
    dw.setItem(1, "reg_no", Value("2021C"));
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    // One row under the new number and none under the old: the row was found by its original key
    // and changed in place.
    EXPECT_EQ(table("reg_no LIKE '2021%'"), "2021C/1/other/1\n");
}

TEST_F(UpdateTest, TooLongGbkTextFailsAndLeavesBufferAndTableAsTheyWere) {
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    std::string before = table();
    dw.deleteRow(3);
    dw.setItem(1, "seq", Value(7));
    // SetItem refuses the text; a row copied in by position brings it all the same.
    EXPECT_EQ(dw.setItem(2, "name", Value("五个汉字啊")), -1);  // 10 GBK bytes in char(8)
    // This store has the same first three columns, but a name of 40 bytes, which accepts the text
    // that dw refuses.
    DataStore wide;
    ASSERT_EQ(
        wide.create(
            "style: grid\ncolumns:\n  - {name: reg_no, type: char(10)}\n  - {name: seq, type: integer}\n"
            "  - {name: name, type: char(40)}\n"),
        1);
    wide.insertRow(0);
    wide.setItem(1, "reg_no", Value("2020A"));
    wide.setItem(1, "seq", Value(9));
    wide.setItem(1, "name", Value("五个汉字啊"));
    // With row 3 deleted, dw has two rows, so the copy becomes its third; this is the row number
    // the error must name.
    ASSERT_EQ(wide.rowsCopy(1, 1, Buffer::Primary, dw, 3, Buffer::Primary), 1);
    long r = dw.insertRow(0);
    dw.setItem(r, "reg_no", Value("2020A"));
    dw.setItem(r, "seq", Value(8));
    std::string reported;
    dw.dbError = [&](int, const std::string& text, const std::string&, Buffer, long) {
        reported = text;
        return 1;
    };
    EXPECT_EQ(dw.update(), -1);
    // The message is meant for the user: it gives the row, the column's Chinese label and both
    // byte counts. The checks below make sure that neither the column type nor the internal column
    // name gets into it.
    EXPECT_NE(reported.find("第 3 行“名称”"), std::string::npos) << reported;
    EXPECT_NE(reported.find("最多 8 个字节"), std::string::npos) << reported;
    EXPECT_NE(reported.find("10 个字节"), std::string::npos) << reported;
    EXPECT_EQ(reported.find("char("), std::string::npos) << reported;
    EXPECT_EQ(reported.find("name"), std::string::npos) << reported;
    EXPECT_EQ(tr.SQLCode, -1);
    EXPECT_EQ(table(), before);
    EXPECT_EQ(dw.deletedCount(), 1);
    // The edited row 1, the copied row 3 and the new row 4. Row 2 does not count, because its
    // setItem was refused.
    EXPECT_EQ(dw.modifiedCount(), 3);
    EXPECT_EQ(dw.getItemStatus(1, 0), RowStatus::DataModified);
    EXPECT_EQ(dw.getItemStatus(r, 0), RowStatus::NewModified);
    EXPECT_EQ(dw.getItemString(3, "name").toString(), "五个汉字啊");

    // once fixed, the same buffer updates
    dw.setItem(3, "name", Value("四个汉字"));
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    EXPECT_EQ(table("reg_no = '2020A'"),
              "2020A/2/乙二/20\n2020A/7/甲一/10.5\n2020A/8//null\n2020A/9/四个汉字/null\n");
}

TEST_F(UpdateTest, DatabaseFailureRollsBackTheWholeUpdate) {
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    std::string before = table();
    dw.setItem(1, "name", Value("先改"));
    // The key 2020A and 2 belongs to a row already stored, so the database itself refuses this
    // insert.
    long r = dw.insertRow(0);  // duplicate key: fails after the update ran
    dw.setItem(r, "reg_no", Value("2020A"));
    dw.setItem(r, "seq", Value(2));
    int codes = 0;
    dw.dbError = [&](int code, const std::string&, const std::string& sql, Buffer b, long row) {
        codes = code;
        // The event is given the failing statement with the buffer and row it was made for, here
        // the inserted row and not the edit that succeeded before it.
        EXPECT_EQ(sql.rfind("INSERT", 0), 0u);
        EXPECT_EQ(b, Buffer::Primary);
        EXPECT_EQ(row, r);
        return 1;
    };
    EXPECT_EQ(dw.update(), -1);
    EXPECT_EQ(codes, -1);
    EXPECT_FALSE(dw.lastError().empty());
    EXPECT_EQ(table(), before);
    // The statement for this row had succeeded, yet the row stays marked as changed because the
    // rollback took its effect away.
    EXPECT_EQ(dw.getItemStatus(1, 0), RowStatus::DataModified);
    EXPECT_EQ(dw.getItemStatus(r, 0), RowStatus::NewModified);
}

TEST_F(UpdateTest, UpdateInsideAnOpenTransactionLeavesItOpen) {
    // With AutoCommit off the COMMIT is left to the caller.
    tr.AutoCommit = false;
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    dw.setItem(1, "name", Value("事务"));
    // The second argument keeps the rows marked as changed, as they must be while the transaction
    // can still be rolled back.
    ASSERT_EQ(dw.update(true, false), 1) << dw.lastError();
    EXPECT_TRUE(tr.inTransaction());
    ASSERT_EQ(tr.rollback(), 0);
    // The old name is back, so the update had not committed on its own.
    EXPECT_EQ(table("seq = 1 AND reg_no = '2020A'"), "2020A/1/甲一/10.5\n");
}

TEST_F(UpdateTest, RowChangedSinceRetrieveFailsTheUpdate) {
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    // Stands for another user who removes the row after it was read.
    exec("DELETE FROM items WHERE seq = 1");
    dw.setItem(1, "name", Value("晚了"));
    dw.setItem(2, "name", Value("也改"));
    dw.dbError = [](int, const std::string&, const std::string&, Buffer, long) { return 1; };
    // An UPDATE that finds no row is no error for the database, but it counts as a failure here,
    // so the lost edit does not pass unnoticed.
    EXPECT_EQ(dw.update(), -1);
    // The edit of row 2 is not stored either, although its own row still exists.
    EXPECT_EQ(table("seq = 2"), "2020A/2/乙二/20\n");
}

TEST_F(UpdateTest, DefaultReporterIsCalledUnlessTheEventHandlesTheError) {
    std::string shown;
    // The reporter is shared by all DataWindows and refers to a local of this test, so it has to
    // be removed before the test returns.
    DataWindow::setDefaultDbErrorReporter(
        [&](const DataWindow&, int, const std::string& text) { shown = text; });
    dw.setSqlSelect(
        "SELECT reg_no, seq, name, amount, made, kind, flag FROM items WHERE reg_no LIKE :prefix");
    exec("DROP TABLE items");
    // No dbError is set yet, so the error goes to the default reporter.
    EXPECT_EQ(dw.retrieve("x"), -1);
    EXPECT_FALSE(shown.empty());
    shown.clear();
    dw.dbError = [](int, const std::string&, const std::string&, Buffer, long) { return 1; };
    // The retrieve fails as before; only the showing of the error is suppressed by the event's 1.
    EXPECT_EQ(dw.retrieve("x"), -1);
    EXPECT_TRUE(shown.empty());
    DataWindow::setDefaultDbErrorReporter(nullptr);
}

TEST_F(UpdateTest, UpdatesRowsInTheFilterBufferToo) {
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    dw.setItem(2, "name", Value("滤掉"));
    dw.setFilter("kind = 'A'");
    // setFilter only stores the condition; this call moves row 2, of kind B, out of the primary
    // buffer together with its unsaved change.
    dw.filter();
    ASSERT_EQ(dw.rowCount(), 2);
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    EXPECT_EQ(table("seq = 2"), "2020A/2/滤掉/20\n");
}

TEST_F(UpdateTest, SetSqlSelectBindsParametersAndKeepsColumns) {
    // Only a select is accepted, and one whose columns match the definition; otherwise the result
    // is -1.
    EXPECT_EQ(dw.setSqlSelect("DELETE FROM items"), -1);
    EXPECT_EQ(dw.setSqlSelect("SELECT reg_no FROM items"), -1);  // the columns differ
    ASSERT_EQ(dw.setSqlSelect("SELECT reg_no, seq, name, amount, made, kind, flag FROM items "
                              "WHERE kind = :prefix ORDER BY seq DESC, reg_no"),
              1);
    EXPECT_EQ(dw.retrieve("B"), 2);
    // Two rows are of kind B, 2020A with seq 2 and 2021B with seq 1, and the descending seq puts
    // 2020A first.
    EXPECT_EQ(dw.getItemString(1, "reg_no").toString(), "2020A");
    EXPECT_EQ(dw.describe("DataWindow.Table.Select").find("kind = :prefix") != std::string::npos, true);
    // through Modify too
    EXPECT_EQ(
        dw.modify("DataWindow.Table.Select='SELECT reg_no, seq, name, amount, made, kind, flag FROM items'"),
        "");
    // The new select has no argument, so retrieve is called without one and gives all four rows.
    EXPECT_EQ(dw.retrieve(), 4);
}

TEST_F(UpdateTest, SyntaxFromSqlAndCreateBuildAWorkingDefinition) {
    // Filled beforehand, so the check below shows that success empties the error text.
    std::string err = "preset";
    std::string syntax =
        syntaxFromSql(tr, "SELECT reg_no, seq, name, amount FROM items", "style(type=grid)", &err);
    ASSERT_FALSE(syntax.empty()) << err;
    EXPECT_TRUE(err.empty());
    DataWindow d;
    ASSERT_EQ(d.create(syntax, &err), 1) << err;
    d.setTransObject(tr);
    // Types and lengths come from the table's columns, as nothing else in the call states them.
    EXPECT_EQ(d.describe("reg_no.ColType"), "char(10)");
    EXPECT_EQ(d.describe("seq.ColType"), "long");
    EXPECT_EQ(d.describe("amount.ColType"), "decimal(2)");
    EXPECT_EQ(d.retrieve(), 4);
    ASSERT_EQ(d.setSqlSelect("SELECT reg_no, seq, name, amount FROM items WHERE seq = 5"), 1);
    EXPECT_EQ(d.retrieve(), 1);
    d.setItem(1, "name", Value("建"));
    // The update works because the built definition also carries the table and its key, not just
    // the select.
    ASSERT_EQ(d.update(), 1) << d.lastError();
    EXPECT_EQ(table("seq = 5"), "2020A/5/建/null\n");

    EXPECT_TRUE(syntaxFromSql(tr, "SELECT nosuch FROM items", "grid", &err).empty());
    EXPECT_FALSE(err.empty());
    // An unclosed list is not a valid definition: create gives -1 and a reason.
    EXPECT_EQ(d.create("columns: [", &err), -1);
    EXPECT_FALSE(err.empty());
}

TEST_F(UpdateTest, GetChildRetrievesWithTheParentAndGivesDisplayValues) {
    DataWindow* child = nullptr;
    ASSERT_EQ(dw.getChild("kind", child), 1);
    ASSERT_NE(child, nullptr);
    // A column without a drop-down gives -1 and also sets the pointer to null, so a child found
    // earlier is not used by mistake.
    EXPECT_EQ(dw.getChild("name", child), -1);
    EXPECT_EQ(child, nullptr);
    child = dw.getChild("kind");
    EXPECT_EQ(child->dataObject(), "d_test_kinds");
    EXPECT_EQ(child->rowCount(), 0);
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    // The child was empty until now and has been filled by the parent's retrieve.
    EXPECT_EQ(child->rowCount(), 2);
    // The row stores the code B; the display text is looked up in the child's rows.
    EXPECT_EQ(dw.getItemDisplay(2, dw.columnNumber("kind")), "乙类");
    // retrieved by the window itself, the child keeps its rows
    child->setTransObject(tr);
    EXPECT_EQ(child->retrieve(), 2);
    // The same child comes back on each call, so pointers held by a script stay good across
    // retrieves.
    EXPECT_EQ(dw.getChild("kind"), child);
}

// A row inserted into a DataWindow never retrieved fills its empty drop-down children through
// the parent's transaction (given after the child was made); a child with arguments is left to
// the script, and neither the parent's inserts nor its retrievals replace what it holds.
TEST_F(UpdateTest, InsertIntoAnUnretrievedParentFillsItsChildren) {
    DataWindow parent;
    ASSERT_EQ(
        parent.create("style: freeform\ncolumns:\n"
                      "  - {name: kind, type: char(1), edit: {dddw: {name: d_test_kinds, display: title, "
                      "data: code}}}\n"
                      "  - {name: later, type: char(1), edit: {dddw: {name: d_test_kinds_from, display: "
                      "title, data: code}}}\n"),
        1);
    // Both children are fetched before the parent has a transaction, so they can get it only when
    // it is set on the parent.
    DataWindow* kinds = parent.getChild("kind");
    DataWindow* later = parent.getChild("later");
    ASSERT_TRUE(kinds && later);
    parent.setTransObject(tr);
    ASSERT_EQ(parent.insertRow(0), 1);
    EXPECT_EQ(kinds->rowCount(), 2);
    EXPECT_EQ(later->rowCount(), 0);
    // The child with an argument was not filled, but it has the transaction, so the script can
    // retrieve it directly.
    EXPECT_EQ(later->transObject(), &tr);
    EXPECT_EQ(later->retrieve("B"), 1);
    parent.setItem(1, "kind", Value("A"));
    parent.setItem(1, "later", Value("B"));
    EXPECT_EQ(parent.getItemDisplay(1, 1), "甲类");
    EXPECT_EQ(parent.getItemDisplay(1, 2), "乙类");
    // Leaves one row as a sign: if the next insert filled the child again there would be two.
    kinds->deleteRow(1);
    parent.insertRow(0);
    EXPECT_EQ(kinds->rowCount(), 1);
    EXPECT_EQ(later->rowCount(), 1);

    // with the parent's retrieval as well
    DataWindow* child = dw.getChild("kind");
    ASSERT_EQ(child->retrieve(), 2);
    // The same sign for the parent's retrieve, which must leave a child alone that already has
    // rows.
    child->deleteRow(2);
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    EXPECT_EQ(child->rowCount(), 1);
}

// Without a connection nothing is tried; once the parent has one, the next insert fills the child.
TEST_F(UpdateTest, ChildrenAreFilledOnceTheParentIsConnected) {
    // Declared before the parent, so it outlives the DataWindow that refers to it.
    rt::db::Transaction none;
    DataWindow parent("d_test_items");
    parent.setTransObject(none);
    parent.insertRow(0);
    // The insert itself goes through and just leaves the child empty.
    EXPECT_EQ(parent.getChild("kind")->rowCount(), 0);
    parent.setTransObject(tr);
    parent.insertRow(0);
    // The earlier insert without a connection must not have marked the child as filled, or this
    // one would pass it by.
    EXPECT_EQ(parent.getChild("kind")->rowCount(), 2);
}

}  // namespace
