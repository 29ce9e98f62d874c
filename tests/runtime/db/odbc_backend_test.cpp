/*
 * Drives a Transaction over ODBC through result codes, parameter binding, nested cursors, units of
 * work, bulk inserts and connect strings. The fixture lets its base build the database and connect
 * as SQLite, then reconnects the same `tr` over ODBC, so its tests start from the rows 000001 and
 * 000002 with AutoCommit on. Tests that need the driver skip when its library is absent; the
 * bad-driver test runs everywhere.
 */
#include <filesystem>

#include "tests/runtime/db/db_fixture.h"

using namespace rt;
using namespace rt::db;

namespace {

// Serves both as the file looked for and as the DRIVER value, so a machine that keeps the library
// elsewhere skips these tests rather than failing them.
const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The same database as the SQLite tests, reached through unixODBC and the SQLite ODBC driver.
class OdbcTest : public dbtest::DbTest {
protected:
    void SetUp() override {
        // The skip returns before anything is created. TearDown still runs then, and copes with an
        // unconnected `tr` and an empty folder.
        if (!std::filesystem::exists(kDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
        DbTest::SetUp();
        // The base left `tr` connected as SQLite; that connection is closed before the same object
        // takes its ODBC settings.
        tr.disconnect();
        tr.DBMS = "odbc";
        tr.Database = "";
        // The single quotes hold the ODBC string together, with its own semicolons and equals
        // signs, apart from the DisableBind option after the comma.
        tr.DBParm =
            std::string("ConnectString='DRIVER=") + kDriver + ";Database=" + folder + "t.db',DisableBind=0";
        ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText;
        ASSERT_NE(tr.backend()->dbmsName().find("ODBC"), std::string::npos);
    }
};

// A statement with the SQLCode and SQLNRows expected after it.
struct Step {
    const char* sql;
    std::vector<Value> params;
    int code;
    long rows;
};

TEST_F(OdbcTest, ResultCodes) {
    // The steps share one database, so their order matters: two rows become three with the first
    // insert, the duplicate adds none, and the UPDATE without WHERE therefore counts 3.
    const Step steps[] = {
        {"INSERT INTO unit (code, name) VALUES (?, ?)", {Value("000003"), Value("复旦'大学")}, 0, 1},
        {"INSERT INTO unit (code, name) VALUES (?, ?)", {Value("000003"), Value("重复")}, -1, 0},
        {"UPDATE unit SET name = ? WHERE code = ?", {Value("x"), Value("999999")}, 100, 0},
        {"UPDATE unit SET amount = ?", {Value(Decimal(5, 0))}, 0, 3},
        {"DELETE FROM unit WHERE code = ?", {Value("999999")}, 100, 0},
        {"DELETE FROM unit WHERE code = ?", {Value("000002")}, 0, 1},
        {"SELECT nosuch FROM unit", {}, -1, 0},
    };
    for (const auto& s : steps) {
        tr.execute(s.sql, Params(s.params));
        EXPECT_EQ(tr.SQLCode, s.code) << s.sql << ": " << tr.SQLErrText;
        EXPECT_EQ(tr.SQLNRows, s.rows) << s.sql;
        // Only -1 carries a text. A 100 has none, and the step after a failure must find the old
        // text cleared.
        EXPECT_EQ(tr.SQLErrText.empty(), s.code != -1) << s.sql;
    }
}

TEST_F(OdbcTest, SelectIntoAndNamedParameters) {
    const std::string tricky = "O'Brien \"张三\" :notaparam";
    ASSERT_EQ(tr.execute("INSERT INTO unit (code, name, amount, born) VALUES (:code, :name, :amount, :born)",
                         NamedParams{{"code", Value("000004")},
                                     {"name", Value(tricky)},
                                     {"amount", Value(Decimal(123456, 2))},
                                     {"born", Value(Date{2024, 2, 29})}}),
              0)
        << tr.SQLErrText;
    Value name, amount, born;
    // The ':x' inside the literal is not a parameter: the single value given binds to the one
    // question mark.
    ASSERT_EQ(tr.selectInto("SELECT name, amount, born FROM unit WHERE code = ? AND name <> ':x'",
                            {Value("000004")}, {&name, &amount, &born}),
              0)
        << tr.SQLErrText;
    EXPECT_EQ(name.toString(), tricky);
    EXPECT_EQ(amount.toDecimal(), Decimal(123456, 2));
    EXPECT_EQ(born.toDate(), (Date{2024, 2, 29}));

    // With no row found, the target keeps the value it had before the call.
    Value keep("旧值");
    EXPECT_EQ(tr.selectInto("SELECT name FROM unit WHERE code = ?", {Value("none")}, {&keep}), 100);
    EXPECT_TRUE(keep.same(Value("旧值")));
}

TEST_F(OdbcTest, NullBinding) {
    ASSERT_EQ(tr.execute("INSERT INTO unit (code, name) VALUES (?, ?)", {Value("000006"), Value()}), 0)
        << tr.SQLErrText;
    Value n;
    // The database itself tests IS NULL, which tells a bound null from an empty string.
    tr.selectInto("SELECT count(*) FROM unit WHERE code = '000006' AND name IS NULL", {&n});
    EXPECT_EQ(n.toInteger(), 1);
}

TEST_F(OdbcTest, TwoCursorsAtOnce) {
    auto outer = tr.open("SELECT code FROM unit ORDER BY code");
    ASSERT_TRUE(outer) << tr.SQLErrText;
    EXPECT_EQ(outer->columnName(0), "code");
    std::vector<Value> o, i;
    std::vector<std::string> seen;
    // Each inner cursor opens while the outer one still has its place, and must not disturb it.
    while (outer->fetch(o) == 0) {
        auto inner = tr.open("SELECT name FROM unit WHERE code = :c", NamedParams{{"c", o[0]}});
        ASSERT_TRUE(inner) << tr.SQLErrText;
        ASSERT_EQ(inner->fetch(i), 0) << inner->errorText();
        seen.push_back(o[0].toString() + i[0].toString());
        EXPECT_EQ(inner->fetch(i), 100);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"000001北京大学", "000002清华大学"}));
}

TEST_F(OdbcTest, UnitsOfWork) {
    ASSERT_EQ(tr.begin(), 0) << tr.SQLErrText;
    EXPECT_TRUE(tr.inTransaction());
    tr.execute("DELETE FROM unit");
    ASSERT_EQ(tr.rollback(), 0) << tr.SQLErrText;
    EXPECT_FALSE(tr.inTransaction());
    EXPECT_EQ(count(), 2);

    ASSERT_EQ(tr.begin(), 0);
    tr.execute("DELETE FROM unit WHERE code = '000001'");
    ASSERT_EQ(tr.commit(), 0) << tr.SQLErrText;
    EXPECT_EQ(count(), 1);
    // Committed for other connections too.
    std::string err;
    auto direct = openSqlite(folder + "t.db", false, err);
    ASSERT_TRUE(direct) << err;
    Outcome out;
    auto c = direct->query("SELECT count(*) FROM unit", Params{}, out);
    std::vector<Value> row;
    ASSERT_EQ(c->fetch(row), 0);
    EXPECT_EQ(row[0].toInteger(), 1);
}

// More rows than one statement carries go in several, all of them or none.
TEST_F(OdbcTest, ManyRowsGoWholeOrNotAtAll) {
    Params values;
    for (int i = 0; i < 1500; ++i)
        values.insert(values.end(), {Value(std::to_string(100000 + i)), Value("单位" + std::to_string(i)),
                                     i % 2 ? Value(Decimal(i, 1)) : Value()});
    Params clash = values;
    // The third value from the end is the code of the last row, so the clash with the stored
    // 000001 comes only after 1,499 good rows.
    clash[clash.size() - 3] = Value("000001");
    EXPECT_EQ(tr.insertRows("unit", {"code", "name", "amount"}, clash), -1);
    EXPECT_FALSE(tr.inTransaction());
    EXPECT_EQ(count(), 2);
    // The same codes go in now, which would clash had the failed call left any behind. Even values
    // of `i` carry a null amount, hence the 750 below.
    ASSERT_EQ(tr.insertRows("unit", {"code", "name", "amount"}, values), 0) << tr.SQLErrText;
    EXPECT_EQ(tr.SQLNRows, 1500);
    EXPECT_EQ(count("amount IS NULL"), 750);
    Value name;
    tr.selectInto("SELECT name FROM unit WHERE code = '101499'", {&name});
    EXPECT_EQ(name.toString(), "单位1499");
}

TEST_F(OdbcTest, ManualCommitMode) {
    // With AutoCommit off, the DELETE opens a transaction by itself, without begin().
    tr.AutoCommit = false;
    tr.execute("DELETE FROM unit WHERE code = '000001'");
    EXPECT_TRUE(tr.inTransaction());
    ASSERT_EQ(tr.rollback(), 0);
    EXPECT_EQ(count(), 2);
}

TEST(OdbcConnect, BadDriverFails) {
    Transaction tr;
    tr.DBMS = "ODBC";
    tr.DBParm = "ConnectString='DRIVER=/nonexistent/driver.so;Database=/tmp/none.db'";
    EXPECT_EQ(tr.connect(), -1);
    EXPECT_FALSE(tr.SQLErrText.empty());
    EXPECT_FALSE(tr.connected());
}

TEST(OdbcConnect, PlainConnectStringAccepted) {
    if (!std::filesystem::exists(kDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
    std::string folder = dbtest::makeTempFolder();
    dbtest::createDatabase(folder + "p.db");
    Transaction tr;
    tr.DBMS = "ODBC";
    // Without a ConnectString option, the whole DBParm is taken as the ODBC connection string.
    tr.DBParm = std::string("DRIVER=") + kDriver + ";Database=" + folder + "p.db";
    ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText;
    Value n;
    EXPECT_EQ(tr.selectInto("SELECT count(*) FROM unit", {&n}), 0);
    EXPECT_EQ(n.toInteger(), 2);
    // No fixture cleans up here, so the test closes its connection and then removes the folder
    // itself.
    tr.disconnect();
    std::filesystem::remove_all(folder);
}

}  // namespace
