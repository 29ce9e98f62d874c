// A statement asked about a list of values goes through the one list test of the connection: on
// the file a slice of the list a statement, whole or not at all; on a server one array. No other
// code builds an IN list of marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "runtime/db/sqltext.h"
#include "tests/runtime/db/db_fixture.h"

namespace dbtest {
namespace {

namespace fs = std::filesystem;
using rt::Value;
using rt::db::sqltext::inList;
using rt::db::sqltext::listTest;

TEST(ListTest, TheMarkIsSpelledForTheListAndSaysWhereItsValuesBind) {
    const std::string mark = inList("item_4");
    EXPECT_EQ(mark, "item_4 IN (?*)");
    const struct {
        std::string sql;
        size_t count;
        bool array;
        const char* spelled;  // "" refused
        size_t at;
    } cases[] = {
        {"SELECT a FROM t WHERE " + mark, 3, false, "SELECT a FROM t WHERE item_4 IN (?, ?, ?)", 0},
        {"SELECT a FROM t WHERE " + mark, 1, false, "SELECT a FROM t WHERE item_4 IN (?)", 0},
        {"SELECT a FROM t WHERE " + mark, 0, false, "SELECT a FROM t WHERE item_4 IN (NULL)", 0},
        {"SELECT a FROM t WHERE " + mark, 0, true,
         "SELECT a FROM t WHERE item_4 IN (SELECT unnest(?::text[]))", 0},
        // The list binds after the marks before it; a mark inside a literal or a comment is none.
        {"UPDATE t SET b = '?' WHERE c = ? AND " + mark + " AND d < ?", 2, false,
         "UPDATE t SET b = '?' WHERE c = ? AND item_4 IN (?, ?) AND d < ?", 1},
        {"SELECT \"?\" FROM t /* ? */ WHERE c = ? -- ?\n AND " + mark, 1, true,
         "SELECT \"?\" FROM t /* ? */ WHERE c = ? -- ?\n AND item_4 IN (SELECT unnest(?::text[]))", 1},
        {"SELECT a FROM t WHERE a = 'IN (?*)'", 1, false, "", 0},
        {"SELECT a FROM t WHERE a IN (?)", 1, false, "", 0},
        {"SELECT a FROM t WHERE " + mark + " OR " + inList("b"), 1, false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        size_t at = 99;
        EXPECT_EQ(listTest(c.sql, c.count, c.array, at), c.spelled);
        if (*c.spelled) EXPECT_EQ(at, c.at);
    }
}

class ListOnFile : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Codes 100000 to 101499, each its own name.
        rt::db::Params rows;
        for (int i = 0; i < 1500; ++i)
            for (const Value& v :
                 {Value(std::to_string(100000 + i)), Value("单位" + std::to_string(i)), Value(i)})
                rows.push_back(v);
        ASSERT_EQ(tr.insertRows("unit", {"code", "name", "amount"}, rows), 0) << tr.SQLErrText;
    }
    // Every `step`th code from `from` below `to`, and the names not stored.
    static rt::db::Params codes(int from, int to, int step) {
        rt::db::Params list;
        for (int i = from; i < to; i += step) list.emplace_back(std::to_string(100000 + i));
        list.emplace_back("未存");
        list.push_back(Value::null());
        return list;
    }
    std::vector<std::string> read(rt::db::Rows& rows) {
        std::vector<std::string> out;
        std::vector<Value> row;
        int rc;
        while ((rc = rows->fetch(row)) == rt::db::kOk) out.push_back(row[0].toString());
        EXPECT_EQ(rc, rt::db::kNotFound) << rows.errorText();
        return out;
    }
};

TEST_F(ListOnFile, ARowOfEverySliceIsReadWithTheStatementsOtherValues) {
    // 1,502 values: four slices; the amounts bound before and after the list keep some of each.
    auto rows = tr.openList(
        "SELECT code FROM unit WHERE amount >= ? AND " + inList("code") + " AND amount < ? ORDER BY code",
        {Value(3), Value(1203)}, codes(0, 1500, 1));
    ASSERT_TRUE(rows) << tr.SQLErrText;
    std::vector<std::string> want;
    for (int i = 3; i < 1203; ++i) want.push_back(std::to_string(100000 + i));
    EXPECT_EQ(read(rows), want);

    // No values: no row, and one statement still run.
    auto none = tr.openList("SELECT code FROM unit WHERE " + inList("code"), {}, {});
    ASSERT_TRUE(none);
    EXPECT_TRUE(read(none).empty());
    // A statement without the list test is refused.
    EXPECT_FALSE(tr.openList("SELECT code FROM unit WHERE code IN (?)", {}, {Value("1")}));
    EXPECT_EQ(tr.SQLCode, rt::db::kError);
}

TEST_F(ListOnFile, AChangeOfManySlicesCountsThemAllAndGoesWholeOrNotAtAll) {
    for (const bool inUnit : {false, true}) {
        SCOPED_TRACE(inUnit ? "in a unit of work" : "outside");
        if (inUnit) ASSERT_EQ(tr.begin(), 0);
        EXPECT_EQ(tr.executeList("UPDATE unit SET name = ? WHERE " + inList("code"), {Value("改")},
                                 codes(0, 1500, 2)),
                  0)
            << tr.SQLErrText;
        EXPECT_EQ(tr.SQLNRows, 750);
        EXPECT_EQ(tr.inTransaction(), inUnit);
        if (inUnit) ASSERT_EQ(tr.commit(), 0);
        EXPECT_EQ(count("name = '改'"), 750);
        ASSERT_EQ(tr.execute("UPDATE unit SET name = 'x'"), 0);
    }
    // Nothing of the list found: not found, as a single UPDATE says.
    EXPECT_EQ(tr.executeList("DELETE FROM unit WHERE " + inList("code"), {}, {Value("无")}),
              rt::db::kNotFound);
    EXPECT_EQ(tr.executeList("DELETE FROM unit WHERE " + inList("code"), {}, {}), rt::db::kNotFound);

    // A slice that fails takes the earlier ones back with it.
    ASSERT_EQ(tr.execute("CREATE TRIGGER no_last BEFORE DELETE ON unit WHEN OLD.code = '101499' BEGIN "
                         "SELECT RAISE(ABORT, 'refused'); END"),
              0);
    const long before = count();
    EXPECT_EQ(tr.executeList("DELETE FROM unit WHERE " + inList("code"), {}, codes(0, 1500, 1)),
              rt::db::kError);
    EXPECT_NE(tr.SQLErrText.find("refused"), std::string::npos) << tr.SQLErrText;
    EXPECT_FALSE(tr.inTransaction());
    EXPECT_EQ(count(), before);
}

// An IN list whose values are spliced in at run time: a text ending at "IN (" that goes on with
// code, not with a literal of the next line.
const std::regex kListAppended(R"(\bIN\s*\(\s*"\s*[;+])", std::regex::icase);

std::vector<std::string> scan(const std::string& path, const std::string& text) {
    return linesOutsideTheConnection(path, text, kListAppended);
}

TEST(ListOfValues, NoCodeOutsideTheConnectionBuildsAnInListOfMarks) {
    const fs::path root = VORN_SOURCE_DIR;
    ASSERT_TRUE(fs::exists(root / "runtime/db/connection.h")) << root;
    const std::string listed = treeLinesOutsideTheConnection(root.string(), kListAppended);
    EXPECT_TRUE(listed.empty()) << "an IN list built of marks (sqltext::inList with Transaction::openList or "
                                   "executeList serves):\n"
                                << listed;
}

TEST(ListOfValues, TheScanFlagsListsSplicedAtRunTimeOnly) {
    const struct {
        const char* line;
        bool flagged;
    } cases[] = {
        {"std::string sql = \"SELECT a FROM t WHERE item_4 IN (\";", true},
        {"open(\"SELECT a FROM t WHERE trim(item_3) IN (\" + marks + \")\", values);", true},
        {"sql = \"DELETE FROM t WHERE b in(\"+marks;", true},
        {"open(\"SELECT a FROM t WHERE \" + sqltext::inList(\"item_4\"), {}, list);", false},
        {"open(\"SELECT a FROM t WHERE b IN (?, ?)\", p);", false},
        {"\"UPDATE t SET a = 1 WHERE b IN (\"", false},  // a literal going on in the next line
        {"\"WHERE item_4 IN (SELECT old FROM renumbering)\"", false},
        {"const std::string join = \"JOIN t ON (\" + on;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(scan("exchange/x.cpp", c.line).size(), c.flagged ? 1u : 0u);
    }
    EXPECT_TRUE(scan("runtime/db/transaction.cpp", "sql = \"a IN (\" + marks;").empty());
    EXPECT_TRUE(scan("tests/x/y_test.cpp", "sql = \"a IN (\" + marks;").empty());
}

}  // namespace
}  // namespace dbtest
