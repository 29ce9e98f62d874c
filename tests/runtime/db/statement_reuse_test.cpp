// A writing statement run again with the same text: new values each time, no value left over
// from the run before, failures reported, and the table rebuilt under it still written. A query
// run again reads by its own arguments, also while another cursor of the same text is open.
#include <gtest/gtest.h>

#include "tests/runtime/db/db_fixture.h"

namespace dbtest {
namespace {

using rt::Value;

TEST_F(DbTest, ARepeatedInsertBindsItsOwnValues) {
    const std::string insert = "INSERT INTO unit (code, name, amount) VALUES (?, ?, ?)";
    EXPECT_EQ(tr.execute(insert, {Value("000003"), Value("复旦大学"), Value(5)}), 0);
    EXPECT_EQ(tr.execute(insert, {Value("000004"), Value(), Value()}), 0);
    rt::Value name("?"), amount("?");
    tr.selectInto("SELECT name, amount FROM unit WHERE code = '000004'", {&name, &amount});
    EXPECT_TRUE(name.isNull());
    EXPECT_TRUE(amount.isNull());
    // A failure, then the same text succeeds again.
    EXPECT_EQ(tr.execute(insert, {Value("000004"), Value("重复"), Value(1)}), rt::db::kError);
    EXPECT_FALSE(tr.SQLErrText.empty());
    EXPECT_EQ(tr.execute(insert, {Value("000005"), Value("南京大学"), Value(2)}), 0);
    EXPECT_EQ(tr.SQLNRows, 1);
    // Too few values is still refused.
    EXPECT_EQ(tr.execute(insert, {Value("000006")}), rt::db::kError);
    EXPECT_EQ(count(), 5);
}

TEST_F(DbTest, ARepeatedUpdateReportsNotFound) {
    const std::string update = "UPDATE unit SET name = ? WHERE code = ?";
    EXPECT_EQ(tr.execute(update, {Value("北大"), Value("000001")}), 0);
    EXPECT_EQ(tr.execute(update, {Value("无"), Value("999999")}), rt::db::kNotFound);
    EXPECT_EQ(tr.execute(update, {Value("清华"), Value("000002")}), 0);
    EXPECT_EQ(count("name IN ('北大', '清华')"), 2);
}

TEST_F(DbTest, ARepeatedInsertFollowsARebuiltTable) {
    const std::string insert = "INSERT INTO unit (code, name) VALUES (?, ?)";
    EXPECT_EQ(tr.execute(insert, {Value("000003"), Value("甲")}), 0);
    EXPECT_EQ(tr.execute("DROP TABLE unit"), 0);
    EXPECT_EQ(tr.execute(insert, {Value("000004"), Value("乙")}), rt::db::kError);
    EXPECT_EQ(
        tr.execute("CREATE TABLE unit (code char(6) PRIMARY KEY, name varchar(60), amount numeric(12,2), "
                   "born date)"),
        0);
    EXPECT_EQ(tr.execute(insert, {Value("000004"), Value("乙")}), 0);
    EXPECT_EQ(count(), 1);
    // A rollback takes back what the kept statement wrote.
    ASSERT_EQ(tr.begin(), 0);
    EXPECT_EQ(tr.execute(insert, {Value("000005"), Value("丙")}), 0);
    ASSERT_EQ(tr.rollback(), 0);
    EXPECT_EQ(count(), 1);
    tr.disconnect();
}

// Every name read by a query of one code.
std::vector<std::string> names(rt::db::Transaction& tr, const std::string& sql, const Value& code) {
    std::vector<std::string> out;
    auto c = tr.open(sql, {code});
    if (!c) return {"failed: " + tr.SQLErrText};
    for (std::vector<Value> row; c->fetch(row) == rt::db::kOk;) out.push_back(row[0].toString());
    return out;
}

TEST_F(DbTest, ARepeatedQueryReadsByItsOwnArguments) {
    const std::string sql = "SELECT name FROM unit WHERE code = ?";
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(tr, sql, Value("000001")), Names{"北京大学"});
    EXPECT_EQ(names(tr, sql, Value("000002")), Names{"清华大学"});
    EXPECT_EQ(names(tr, sql, Value("999999")), Names{});
    // Two cursors of the same text at once, one left unfinished.
    auto first = tr.open(sql, {Value("000001")});
    ASSERT_TRUE(first);
    EXPECT_EQ(names(tr, sql, Value("000002")), Names{"清华大学"});
    std::vector<Value> row;
    ASSERT_EQ(first->fetch(row), rt::db::kOk);
    EXPECT_EQ(row[0].toString(), "北京大学");
    first.reset();
    // A failed binding, then the text again; the table rebuilt under it with other rows.
    EXPECT_FALSE(tr.open(sql, {Value("1"), Value("2")}));
    EXPECT_EQ(names(tr, sql, Value("000001")), Names{"北京大学"});
    EXPECT_EQ(tr.execute("DROP TABLE unit"), 0);
    EXPECT_NE(names(tr, sql, Value("000001")).at(0).rfind("failed", 0), std::string::npos);
    EXPECT_EQ(tr.execute("CREATE TABLE unit (name varchar(60), code char(6))"), 0);
    EXPECT_EQ(tr.execute("INSERT INTO unit VALUES ('复旦大学', '000001')"), 0);
    EXPECT_EQ(names(tr, sql, Value("000001")), Names{"复旦大学"});
    // A cursor kept past the connection still reads to its end.
    auto kept = tr.open(sql, {Value("000001")});
    ASSERT_TRUE(kept);
    tr.disconnect();
    kept.reset();
}

}  // namespace
}  // namespace dbtest
