/*
 * Drives a transaction object against a SQLite file whose unit table starts with two rows, 000001
 * and 000002, and checks what the caller sees after each step. Statements, reads and cursors share
 * one set of codes: 0 for done, 100 for no row and -1 for failure, with the reason in SQLErrText.
 * The middle tests follow units of work through begin, commit, rollback and disconnect, often
 * reconnecting to see what reached the file. The later ones make their own folders to check how a
 * connection finds, refuses or creates its file, and the last runs batches.
 */
#include <sys/stat.h>

#include <filesystem>

#include "tests/runtime/db/db_fixture.h"

using namespace rt;
using namespace rt::db;
using dbtest::DbTest;

namespace {

// What one statement is to leave behind in SQLCode and SQLNRows; errText says only whether there
// is a text, since its wording comes from elsewhere.
struct CodeCase {
    const char* what;
    const char* sql;
    int code;
    long rows;
    bool errText;
};

// Joins the database fixture with a parameter, so each statement runs as a test of its own and the
// changes of one do not count in the next.
class ResultCodes : public DbTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ResultCodes, AfterEachStatement) {
    const auto& c = GetParam();
    tr.execute(c.sql);
    EXPECT_EQ(tr.SQLCode, c.code) << c.what << ": " << tr.SQLErrText;
    EXPECT_EQ(tr.SQLNRows, c.rows) << c.what;
    EXPECT_EQ(!tr.SQLErrText.empty(), c.errText) << c.what << ": " << tr.SQLErrText;
}

// An update or delete that matches no row gives 100 without an error text, so it can be told from
// a failure. DDL gives 0 with 0 rows: having touched no row is not "not found" there.
INSTANTIATE_TEST_SUITE_P(
    Statements, ResultCodes,
    ::testing::Values(
        CodeCase{"insert", "INSERT INTO unit (code, name) VALUES ('000003', '复旦大学')", 0, 1, false},
        CodeCase{"duplicate key", "INSERT INTO unit (code, name) VALUES ('000001', '重复')", -1, 0, true},
        CodeCase{"update one", "UPDATE unit SET name = 'x' WHERE code = '000001'", 0, 1, false},
        CodeCase{"update all", "UPDATE unit SET name = 'x'", 0, 2, false},
        CodeCase{"update no row", "UPDATE unit SET name = 'x' WHERE code = '999999'", 100, 0, false},
        CodeCase{"delete no row", "DELETE FROM unit WHERE code = '999999'", 100, 0, false},
        CodeCase{"delete one", "DELETE FROM unit WHERE code = '000002'", 0, 1, false},
        CodeCase{"syntax error", "UPDATE unit SET WHERE", -1, 0, true},
        CodeCase{"unknown table", "DELETE FROM nosuch", -1, 0, true},
        CodeCase{"ddl", "CREATE TABLE other (a integer)", 0, 0, false}));

TEST_F(DbTest, ErrorTextClearedBySuccess) {
    tr.execute("INSERT INTO unit (code) VALUES ('000001')");
    ASSERT_EQ(tr.SQLCode, -1);
    // The row exists, so this succeeds; the text of the duplicate key before it must not linger
    // beside a code of 0.
    tr.execute("UPDATE unit SET name = 'y' WHERE code = '000001'");
    EXPECT_EQ(tr.SQLCode, 0);
    EXPECT_EQ(tr.SQLErrText, "");
}

TEST_F(DbTest, SelectIntoFoundSetsTargets) {
    Value name, amount, born;
    ASSERT_EQ(tr.selectInto("SELECT name, amount, born FROM unit WHERE code = ?", {Value("000001")},
                            {&name, &amount, &born}),
              0);
    EXPECT_EQ(name.toString(), "北京大学");
    EXPECT_DOUBLE_EQ(amount.toNumber(), 10.5);
    EXPECT_EQ(born.toString(), "1998-05-04");
    EXPECT_EQ(tr.SQLNRows, 1);
}

TEST_F(DbTest, SelectIntoNotFoundKeepsTargets) {
    // Decimal takes the digits and then the number of decimals, so Decimal(123, 1) is 12.3.
    Value name("旧值"), amount = Value(Decimal(123, 1));
    ASSERT_EQ(
        tr.selectInto("SELECT name, amount FROM unit WHERE code = ?", {Value("nosuch")}, {&name, &amount}),
        100);
    // Finding no row must leave the caller's values as they were, not set them to null, so that
    // defaults set before the read survive it.
    EXPECT_TRUE(name.same(Value("旧值")));
    EXPECT_TRUE(amount.same(Value(Decimal(123, 1))));
}

TEST_F(DbTest, SelectIntoErrorKeepsTargets) {
    Value name("旧值");
    EXPECT_EQ(tr.selectInto("SELECT nosuch FROM unit", {&name}), -1);
    EXPECT_FALSE(tr.SQLErrText.empty());
    EXPECT_TRUE(name.same(Value("旧值")));
}

// Further rows are no error: two match, the first in the statement's order is taken and the code
// is still 0.
TEST_F(DbTest, SelectIntoManyRowsTakesFirst) {
    Value code;
    EXPECT_EQ(tr.selectInto("SELECT code FROM unit ORDER BY code", {&code}), 0);
    EXPECT_EQ(code.toString(), "000001");
}

TEST_F(DbTest, SelectIntoConvertsToTargetType) {
    // The type a target has before the read decides the type it has afterwards. amount starts as a
    // null decimal and receives 20 as a decimal; nullBorn starts as a date and ends as a null that
    // is still a date.
    Value amount = Value::null(Type::Decimal), nullBorn = Value(Date{2000, 1, 1});
    ASSERT_EQ(tr.selectInto("SELECT amount, born FROM unit WHERE code = '000002'", {&amount, &nullBorn}), 0);
    EXPECT_EQ(amount.type(), Type::Decimal);
    EXPECT_EQ(amount.toDecimal(), Decimal(20, 0));
    EXPECT_TRUE(nullBorn.isNull());
    EXPECT_EQ(nullBorn.type(), Type::Date);
}

TEST_F(DbTest, SelectIntoMoreTargetsThanColumnsIsError) {
    Value a("a"), b("b");
    EXPECT_EQ(tr.selectInto("SELECT code FROM unit", {&a, &b}), -1);
    // The first target could have been filled from the one column there is; that it keeps "a"
    // shows nothing is assigned when the counts differ.
    EXPECT_EQ(a.toString(), "a");
}

// Values from outside arrive intact only as bound parameters.
TEST_F(DbTest, BoundTextWithQuotesAndChinese) {
    // Pasted into the statement, the single quote would end the literal early. Bound, the text is
    // only a value, and the count of 3 below shows the table is still there with one row more.
    const std::string tricky = "O'Brien \"张三\"; DROP TABLE unit; --";
    ASSERT_EQ(tr.execute("INSERT INTO unit (code, name) VALUES (?, ?)", {Value("000009"), Value(tricky)}), 0)
        << tr.SQLErrText;
    Value back;
    ASSERT_EQ(tr.selectInto("SELECT name FROM unit WHERE name = ?", {Value(tricky)}, {&back}), 0);
    EXPECT_EQ(back.toString(), tricky);
    EXPECT_EQ(count(), 3);
}

TEST_F(DbTest, NamedParametersReusedAndExtraIgnored) {
    NamedParams p{{"code", Value("000007")}, {"name", Value("中国科学院")}, {"unused", Value(1)}};
    // :code stands twice and gets the same value both times, so the name becomes the given one
    // followed by 000007. The entry "unused" has no placeholder and is passed over, which lets one
    // set of values serve several statements.
    ASSERT_EQ(tr.execute("INSERT INTO unit (code, name) VALUES (:code, :name || :code)", p), 0)
        << tr.SQLErrText;
    Value name;
    tr.selectInto("SELECT name FROM unit WHERE code = '000007'", {&name});
    EXPECT_EQ(name.toString(), "中国科学院000007");
}

TEST_F(DbTest, MissingNamedParameterIsError) {
    EXPECT_EQ(tr.execute("DELETE FROM unit WHERE code = :code", NamedParams{{"other", Value("x")}}), -1);
    // The text has to name the missing parameter, and the count that follows shows the delete did
    // not run with a null or an empty value in its place.
    EXPECT_NE(tr.SQLErrText.find("code"), std::string::npos);
    EXPECT_EQ(count(), 2);
}

// Too few and too many values are both refused before any row is touched.
TEST_F(DbTest, PositionalParameterCountMustMatch) {
    EXPECT_EQ(tr.execute("DELETE FROM unit WHERE code = ?", Params{}), -1);
    EXPECT_EQ(tr.execute("DELETE FROM unit WHERE code = ?", {Value("1"), Value("2")}), -1);
    EXPECT_EQ(count(), 2);
}

TEST_F(DbTest, NullBindingStoresNull) {
    // An untyped null and a null of decimal type are both stored as SQL NULL; the type of the
    // value does not matter then.
    ASSERT_EQ(tr.execute("INSERT INTO unit (code, name, amount) VALUES (?, ?, ?)",
                         {Value("000005"), Value(), Value::null(Type::Decimal)}),
              0);
    EXPECT_EQ(count("code = '000005' AND name IS NULL AND amount IS NULL"), 1);
    // A null parameter compares with nothing, as in SQL.
    EXPECT_EQ(tr.execute("DELETE FROM unit WHERE name = ?", {Value()}), 100);
}

// One value to bind, with the storage class and the text SQLite should hold for it.
struct BindCase {
    const char* what;
    Value v;
    const char* typeOf;  // SQLite's typeof() of the stored value in a typeless column
    const char* text;
};

TEST_F(DbTest, BindsEachTypeAsDocumented) {
    const BindCase cases[] = {
        {"string", Value("甲"), "text", "甲"},
        {"integer", Value(42), "integer", "42"},
        {"number", Value(2.5), "real", "2.5"},
        {"decimal", Value(Decimal(1250, 2)), "text", "12.50"},
        {"date", Value(Date{2024, 3, 9}), "text", "2024-03-09"},
        {"datetime", Value(DateTime{{2024, 3, 9}, 8, 5, 0}), "text", "2024-03-09 08:05:00"},
        {"true", Value(true), "integer", "1"},
        {"false", Value(false), "integer", "0"},
    };
    // The column has no declared type, so SQLite applies no affinity and keeps the storage class
    // the value was bound with. A numeric column would turn the text 12.50 into a number and hide
    // how it was bound.
    ASSERT_EQ(tr.execute("CREATE TABLE b (v)"), 0);
    for (const auto& c : cases) {
        // Empties the table so that the read below can find only this case's row; on the first
        // pass there is nothing to delete, and the code is not looked at.
        tr.execute("DELETE FROM b");
        ASSERT_EQ(tr.execute("INSERT INTO b VALUES (?)", {c.v}), 0) << c.what;
        Value t, s;
        ASSERT_EQ(tr.selectInto("SELECT typeof(v), CAST(v AS TEXT) FROM b", {&t, &s}), 0) << c.what;
        EXPECT_EQ(t.toString(), c.typeOf) << c.what;
        EXPECT_EQ(s.toString(), c.text) << c.what;
    }
}

TEST_F(DbTest, DecimalComparesNumericallyInNumericColumn) {
    // Decimal(99990, 2) is 999.90 and the other row holds 20, so one amount lies above 100, one
    // below 21, and the sum is 1019.9.
    ASSERT_EQ(tr.execute("UPDATE unit SET amount = ? WHERE code = '000001'", {Value(Decimal(99990, 2))}), 0);
    EXPECT_EQ(count("amount > 100"), 1);
    EXPECT_EQ(count("amount < 21"), 1);
    Value sum;
    tr.selectInto("SELECT sum(amount) FROM unit", {&sum});
    EXPECT_DOUBLE_EQ(sum.toNumber(), 1019.9);
    Value n;
    // Decimal(9999, 1) is 999.9 and was stored as 999.90. The two differ as text, so the match
    // shows that the comparison is made between numbers.
    tr.selectInto("SELECT count(*) FROM unit WHERE amount = ?", {Value(Decimal(9999, 1))}, {&n});
    EXPECT_EQ(n.toInteger(), 1);
}

TEST_F(DbTest, ReadsStorageClasses) {
    // One column for each SQLite storage class; the blob's bytes 41, 42 and 43 read back as the
    // text ABC.
    auto c = tr.open("SELECT 1, 2.5, 'x', NULL, x'414243'");
    ASSERT_TRUE(c) << tr.SQLErrText;
    std::vector<Value> row;
    ASSERT_EQ(c->fetch(row), 0);
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0].type(), Type::Integer);
    EXPECT_EQ(row[1].type(), Type::Number);
    EXPECT_EQ(row[2].type(), Type::String);
    EXPECT_TRUE(row[3].isNull());
    EXPECT_EQ(row[4].toString(), "ABC");
    EXPECT_EQ(c->fetch(row), 100);
    // Fetching again after the end keeps answering 100; it neither fails nor starts the query
    // over.
    EXPECT_EQ(c->fetch(row), 100);
}

// Columns read into a sink: a column named as text gives the same texts and nulls without its
// type being asked, whatever the value (text, empty, null, bytes).
TEST_F(DbTest, ASinkReadsTextColumnsAsTheyAre) {
    // Writes down which of the three calls each column arrives by, with its index. A null passed
    // to value() is noted like one passed to null(), so the two ways of reading can be compared by
    // their lists.
    struct Sink : rt::db::ColumnSink {
        std::vector<std::string> seen;
        void value(int i, const Value& v) override {
            seen.push_back(std::to_string(i) + (v.isNull() ? " null" : " value " + v.toString()));
        }
        void null(int i) override { seen.push_back(std::to_string(i) + " null"); }
        void text(int i, std::string_view v) override {
            seen.push_back(std::to_string(i) + " text " + std::string(v));
        }
    };
    const std::string sql =
        "SELECT code, name FROM (SELECT 1 AS code, '科技' AS name UNION ALL SELECT 2, '' UNION ALL SELECT 3, "
        "NULL "
        "UNION ALL SELECT 4, x'414243') ORDER BY code";
    auto read = [&](std::vector<bool> textColumns) {
        Sink sink;
        sink.textColumns = std::move(textColumns);
        auto c = tr.open(sql);
        // An EXPECT and not an ASSERT, since an ASSERT returns without a value and this lambda
        // returns one; the loop therefore tests c again.
        EXPECT_TRUE(c) << tr.SQLErrText;
        while (c && c->fetch(sink) == 0) {
        }
        return sink.seen;
    };
    // Column 0 holds integers and arrives through value(); column 1 arrives through text(), except
    // for its null. The empty string stays a text of no length and is not turned into a null.
    const std::vector<std::string> want = {"0 value 1", "1 text 科技", "0 value 2", "1 text ",
                                           "0 value 3", "1 null",      "0 value 4", "1 text ABC"};
    EXPECT_EQ(read({}), want);
    // Naming column 1 as text must change nothing in what the sink sees, only how the reader gets
    // there.
    EXPECT_EQ(read({false, true}), want);
}

TEST_F(DbTest, TwoCursorsAtOnce) {
    auto outer = tr.open("SELECT code FROM unit ORDER BY code");
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->columnCount(), 1);
    EXPECT_EQ(outer->columnName(0), "code");
    std::vector<Value> o, i;
    std::vector<std::string> seen;
    while (outer->fetch(o) == 0) {
        // The inner cursor is opened while the outer one stands on a row, and takes its argument
        // from that row.
        auto inner = tr.open("SELECT name FROM unit WHERE code = :code", NamedParams{{"code", o[0]}});
        ASSERT_TRUE(inner) << tr.SQLErrText;
        ASSERT_EQ(inner->fetch(i), 0);
        seen.push_back(o[0].toString() + i[0].toString());
        // Writing while a cursor is open on the same connection.
        EXPECT_EQ(tr.execute("UPDATE unit SET amount = 1 WHERE code = ?", {o[0]}), 0) << tr.SQLErrText;
    }
    // Both rows appear once and in order, so neither the inner query nor the update disturbed the
    // outer cursor.
    EXPECT_EQ(seen, (std::vector<std::string>{"000001北京大学", "000002清华大学"}));
}

TEST_F(DbTest, CursorOpenFailureReportsError) {
    EXPECT_EQ(tr.open("SELECT * FROM nosuch"), nullptr);
    EXPECT_EQ(tr.SQLCode, -1);
    EXPECT_FALSE(tr.SQLErrText.empty());
}

TEST_F(DbTest, CursorOutlivesDisconnect) {
    // The cursor is still unfetched when its connection is closed below.
    auto c = tr.open("SELECT code FROM unit");
    ASSERT_TRUE(c);
    EXPECT_EQ(tr.disconnect(), 0);
    // The cursor keeps what it needs: fetching after the disconnect is safe.
    std::vector<Value> row;
    int n = 0;
    while (c->fetch(row) == 0) ++n;
    // How many rows still come is left open; the test asks only that the loop ends and yields no
    // more than the two rows of the table.
    EXPECT_LE(n, 2);
}

// Undoes one delete, one update and one insert together, and checks the old names as well as the
// count: the count alone would be 2 even if nothing had been undone.
TEST_F(DbTest, BeginRollbackRestoresFormerRows) {
    ASSERT_EQ(tr.begin(), 0);
    EXPECT_TRUE(tr.inTransaction());
    tr.execute("DELETE FROM unit WHERE code = '000001'");
    tr.execute("UPDATE unit SET name = '改' WHERE code = '000002'");
    tr.execute("INSERT INTO unit (code, name) VALUES ('000003', '新')");
    ASSERT_EQ(tr.rollback(), 0);
    EXPECT_FALSE(tr.inTransaction());
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(count("code = '000001' AND name = '北京大学'"), 1);
    EXPECT_EQ(count("code = '000002' AND name = '清华大学'"), 1);
}

TEST_F(DbTest, BeginCommitKeepsRows) {
    ASSERT_EQ(tr.begin(), 0);
    tr.execute("DELETE FROM unit WHERE code = '000001'");
    ASSERT_EQ(tr.commit(), 0);
    // A disconnect rolls back open work, so finding one row after connecting again shows that the
    // commit had reached the file.
    tr.disconnect();
    ASSERT_EQ(tr.connect(), 0);
    EXPECT_EQ(count(), 1);
}

// With each statement committed by itself there is nothing to undo: rollback and commit answer 0
// and the deleted row stays away.
TEST_F(DbTest, AutoCommitRollbackUndoesNothing) {
    tr.execute("DELETE FROM unit WHERE code = '000001'");
    EXPECT_EQ(tr.rollback(), 0);
    EXPECT_EQ(tr.commit(), 0);
    EXPECT_EQ(count(), 1);
}

// With AutoCommit off no begin is needed: the first statement opens the unit of work, and so does
// the next one after a rollback.
TEST_F(DbTest, ManualCommitModeOpensTransactionPerStatement) {
    tr.AutoCommit = false;
    tr.execute("DELETE FROM unit WHERE code = '000001'");
    EXPECT_TRUE(tr.inTransaction());
    ASSERT_EQ(tr.rollback(), 0);
    EXPECT_EQ(count(), 2);
    tr.execute("DELETE FROM unit WHERE code = '000001'");
    ASSERT_EQ(tr.commit(), 0);
    tr.AutoCommit = true;
    tr.disconnect();
    ASSERT_EQ(tr.connect(), 0);
    EXPECT_EQ(count(), 1);
}

// A unit of work left open is never committed half-done by a disconnect, in either mode.
TEST_F(DbTest, DisconnectRollsBackOpenWork) {
    // Open work comes about in two ways: by begin with AutoCommit on, or by the first statement
    // with it off. Both must be dropped by the disconnect, so the count is 2 again each time.
    for (bool autoCommit : {true, false}) {
        tr.AutoCommit = autoCommit;
        if (autoCommit) tr.begin();
        tr.execute("DELETE FROM unit WHERE code = '000001'");
        ASSERT_TRUE(tr.inTransaction());
        ASSERT_EQ(tr.disconnect(), 0);
        EXPECT_FALSE(tr.connected());
        // Back to auto-commit before connecting, so that the count is not read under the manual
        // mode of the second pass.
        tr.AutoCommit = true;
        ASSERT_EQ(tr.connect(), 0);
        EXPECT_EQ(count(), 2) << (autoCommit ? "begin on auto-commit" : "manual commit");
    }
}

TEST_F(DbTest, StatementsWithoutConnectionFail) {
    tr.disconnect();
    EXPECT_EQ(tr.execute("DELETE FROM unit"), -1);
    EXPECT_FALSE(tr.SQLErrText.empty());
    EXPECT_EQ(tr.open("SELECT 1"), nullptr);
    // Without a connection commit fails, unlike a commit on a connection with no open work, which
    // answers 0.
    EXPECT_EQ(tr.commit(), -1);
}

// Reads the settings back from the connection itself: foreign keys are not enforced, the rollback
// journal is deleted at the end of a transaction, and writes are synced in full.
TEST_F(DbTest, SettingsAreSafe) {
    Value fk, journal, sync;
    tr.selectInto("PRAGMA foreign_keys", {&fk});
    tr.selectInto("PRAGMA journal_mode", {&journal});
    tr.selectInto("PRAGMA synchronous", {&sync});
    EXPECT_EQ(fk.toInteger(), 0);
    EXPECT_EQ(journal.toString(), "delete");
    EXPECT_EQ(sync.toInteger(), 2);  // FULL
}

TEST_F(DbTest, DbmsNameIsCaseInsensitive) {
    // Letter case and blanks around the name are ignored. The object is connected already when the
    // loop starts, so each pass also connects again without a disconnect before it.
    for (const char* name : {"sqlite", "SQLITE", " SQLite "}) {
        tr.DBMS = name;
        EXPECT_EQ(tr.connect(), 0) << name << ": " << tr.SQLErrText;
    }
}

TEST_F(DbTest, AbsoluteDatabasePathIgnoresBaseFolder) {
    tr.Database = folder + "t.db";
    // This folder does not exist, so putting it in front of the absolute path would make the
    // connect fail.
    tr.baseFolder = "/nonexistent/";
    EXPECT_EQ(tr.connect(), 0) << tr.SQLErrText;
}

// Settings that cannot connect, with a part of the text that must tell the user why.
struct ConnectFailure {
    const char* what;
    const char* dbms;
    const char* database;
    const char* expectInText;
};

class ConnectFailures : public ::testing::TestWithParam<ConnectFailure> {};

TEST_P(ConnectFailures, FailWithoutCreatingAFile) {
    const auto& c = GetParam();
    std::string folder = dbtest::makeTempFolder();
    Transaction tr;
    tr.DBMS = c.dbms;
    tr.Database = c.database;
    tr.baseFolder = folder;
    EXPECT_EQ(tr.connect(), -1) << c.what;
    EXPECT_EQ(tr.SQLCode, -1);
    EXPECT_FALSE(tr.connected());
    EXPECT_NE(tr.SQLErrText.find(c.expectInText), std::string::npos) << tr.SQLErrText;
    // SQLite creates a missing file by default when it opens one. An empty folder shows that a
    // mistyped name does not leave a new, empty database behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.what;
    std::filesystem::remove_all(folder);
}

// The name "." resolves to the base folder itself, which exists but is not a file, so it gets a
// text other than the one for a missing file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFailures,
    ::testing::Values(ConnectFailure{"empty dbms", "", "vorn11.db", "数据库接口"},
                      ConnectFailure{"unknown dbms", "Oracle", "vorn11.db", "Oracle"},
                      ConnectFailure{"missing file", "SQLite", "vorn11.db", "数据库文件不存在: "},
                      ConnectFailure{"empty database", "SQLite", "", "数据库文件"},
                      ConnectFailure{"folder as file", "SQLite", ".", "是一个文件夹，不是文件"},
                      ConnectFailure{"odbc without connect string", "ODBC", "", "ConnectString"}));

TEST(Connect, MissingFileNamesTheResolvedPath) {
    std::string folder = dbtest::makeTempFolder();
    Transaction tr;
    tr.DBMS = "SQLite";
    tr.Database = "vorn11.db";
    tr.baseFolder = folder;
    tr.connect();
    // The whole path is given, base folder included, so the user can see where the file was looked
    // for.
    EXPECT_EQ(tr.SQLErrText, "数据库文件不存在: " + folder + "vorn11.db");
    EXPECT_FALSE(std::filesystem::exists(folder + "vorn11.db"));
    std::filesystem::remove_all(folder);
}

// SQLite looks at a file's header only when it first reads from it, so a failure already at
// connect shows that connecting reads the file and does not merely open it.
TEST(Connect, NotADatabaseFails) {
    std::string folder = dbtest::makeTempFolder();
    {
        FILE* f = fopen((folder + "junk.db").c_str(), "w");
        fputs("this is not a database file at all, just some text padding it out", f);
        fclose(f);
    }
    Transaction tr;
    tr.DBMS = "SQLite";
    tr.Database = "junk.db";
    tr.baseFolder = folder;
    EXPECT_EQ(tr.connect(), -1);
    EXPECT_FALSE(tr.SQLErrText.empty());
    std::filesystem::remove_all(folder);
}

TEST(Connect, RelativePathInSubfolderOfBase) {
    std::string folder = dbtest::makeTempFolder();
    std::filesystem::create_directory(folder + "data");
    // A relative name may contain folders; the two rows counted below show that it was resolved
    // from baseFolder.
    dbtest::createDatabase(folder + "data/x.db");
    Transaction tr;
    tr.DBMS = "SQLite";
    tr.Database = "data/x.db";
    tr.baseFolder = folder;
    ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText;
    Value n;
    EXPECT_EQ(tr.selectInto("SELECT count(*) FROM unit", {&n}), 0);
    EXPECT_EQ(n.toInteger(), 2);
    tr.disconnect();
    std::filesystem::remove_all(folder);
}

// A FIFO or a device under the name is refused for what it is, never opened (a FIFO would
// hang the read of its header), with or without the create flag.
TEST(OpenSqlite, AFifoOrADeviceIsSaidForWhatItIs) {
    std::string folder = dbtest::makeTempFolder();
    ASSERT_EQ(::mkfifo((folder + "fifo.db").c_str(), 0600), 0);
    // The create flag must make no difference: something is already there under the name, and it
    // is not a regular file.
    for (const bool create : {false, true}) {
        std::string err;
        EXPECT_EQ(openSqlite(folder + "fifo.db", create, err), nullptr);
        EXPECT_EQ(err, "数据库文件 " + folder + "fifo.db 是一个命名管道（FIFO），不是普通文件");
        EXPECT_EQ(openSqlite("/dev/null", create, err), nullptr);
        EXPECT_EQ(err, "数据库文件 /dev/null 是一个设备文件，不是普通文件");
    }
    std::filesystem::remove_all(folder);
}

TEST(OpenSqlite, CreateFlag) {
    std::string folder = dbtest::makeTempFolder();
    std::string err;
    EXPECT_EQ(openSqlite(folder + "n.db", false, err), nullptr);
    EXPECT_EQ(err, "数据库文件不存在: " + folder + "n.db");
    // A umask of 022 leaves new files readable by others, so the 0600 checked below has to come
    // from the code and not from the umask the test happens to run under.
    const mode_t old = ::umask(022);
    EXPECT_NE(openSqlite(folder + "n.db", true, err), nullptr) << err;
    ::umask(old);
    EXPECT_TRUE(std::filesystem::exists(folder + "n.db"));
    // the user's alone, whatever the umask gives other files
    struct stat st {};
    ASSERT_EQ(::stat((folder + "n.db").c_str(), &st), 0);
    // The mask 07777 also covers the set-id and sticky bits, so the mode must be exactly 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::filesystem::remove_all(folder);
}

}  // namespace

// The statements of a batch run in turn; the first failure ends it with its reason and nothing
// of the batch stays when it ran alone; in a unit of work the unit is left to roll back.
TEST_F(DbTest, ABatchRunsInTurnAndAFailureLeavesNothingOfIt) {
    // The first statement works, the second repeats the key 000002, and the third would work if it
    // were reached.
    const Batch failing{{"UPDATE unit SET name = ? WHERE code = ?", {Value("改"), Value("000001")}},
                        {"INSERT INTO unit (code, name) VALUES (?, ?)", {Value("000002"), Value("重复")}},
                        {"INSERT INTO unit (code, name) VALUES (?, ?)", {Value("000003"), Value("后")}}};
    // Alone, the batch has to undo its own first update. Within a unit of work it leaves that to
    // the caller, so the rollback below comes from the test.
    for (bool inUnit : {false, true}) {
        SCOPED_TRACE(inUnit ? "in a unit of work" : "alone");
        if (inUnit) ASSERT_EQ(tr.begin(), 0);
        EXPECT_EQ(tr.executeBatch(failing), kError);
        EXPECT_EQ(tr.SQLErrText, "与已有的记录重复");
        EXPECT_EQ(count("code = '000003'"), 0) << "nothing after the failure ran";
        if (inUnit) tr.rollback();
        EXPECT_FALSE(tr.inTransaction());
        EXPECT_EQ(count("name = '改'"), 0);
    }
    // A failure names the statement that failed, when the statements are named.
    Batch named = failing;
    // A name given in what is put before the reason, so the failure of the second statement reads
    // as its name, a colon and the same text as before.
    named[0].what = "第一条";
    named[1].what = "第二条";
    named[2].what = "第三条";
    EXPECT_EQ(tr.executeBatch(named), kError);
    EXPECT_EQ(tr.SQLErrText, "第二条: 与已有的记录重复");
    EXPECT_EQ(
        tr.executeBatch({{"UPDATE unit SET name = ? WHERE code > ?", {Value("改"), Value("")}},
                         {"INSERT INTO unit (code, name) VALUES (?, ?)", {Value("000003"), Value("新")}},
                         {"DELETE FROM unit WHERE code = ?", {Value("000001")}}}),
        kOk);
    // The rows of all three statements are added up: the update matches both codes, since each is
    // greater than the empty string, then one insert and one delete make 4.
    EXPECT_EQ(tr.SQLNRows, 4);
    EXPECT_EQ(count(), 2);
    // The update renamed both rows, but the delete then removed 000001, and 000003 came in under a
    // name of its own; only 000002 is left with the new name.
    EXPECT_EQ(count("name = '改'"), 1);
    // A batch without statements is a success, so a caller with nothing to write needs no test of
    // its own.
    EXPECT_EQ(tr.executeBatch({}), kOk);
}
