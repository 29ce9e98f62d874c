// Many rows are written through the one insert of the connection: on the file all of them or none,
// as one statement; on a server as one array a column. No other code builds an INSERT of many rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "runtime/db/sqltext.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/files.h"

namespace dbtest {
namespace {

namespace fs = std::filesystem;
using rt::Value;

const std::vector<std::string> kColumns = {"code", "name", "amount"};

TEST_F(DbTest, ManyRowsGoWholeOrNotAtAllInAUnitOfWorkOrOutside) {
    for (const bool inUnit : {false, true}) {
        SCOPED_TRACE(inUnit ? "in a unit of work" : "outside");
        if (inUnit) {
            ASSERT_EQ(tr.begin(), 0);
            ASSERT_EQ(tr.execute("INSERT INTO unit (code) VALUES ('000009')"), 0);
        }
        // The second row clashes with a stored one: none of the three is written.
        EXPECT_EQ(tr.insertRows("unit", kColumns,
                                {Value("000003"), Value("复旦大学"), Value(5), Value("000001"), Value("重复"),
                                 Value(1), Value("000004"), Value(), Value()}),
                  rt::db::kError);
        EXPECT_FALSE(tr.SQLErrText.empty());
        EXPECT_EQ(count("code IN ('000003', '000004')"), 0);
        EXPECT_EQ(tr.inTransaction(), inUnit);
        EXPECT_EQ(
            tr.insertRows("unit", kColumns,
                          {Value("000003"), Value("复旦大学"), Value(5), Value("000004"), Value(), Value()}),
            0)
            << tr.SQLErrText;
        EXPECT_EQ(tr.SQLNRows, 2);
        if (inUnit) ASSERT_EQ(tr.commit(), 0) << tr.SQLErrText;
        EXPECT_EQ(count("code IN ('000003', '000004', '000009')"), inUnit ? 3 : 2);
        Value name("?");
        tr.selectInto("SELECT name FROM unit WHERE code = '000004'", {&name});
        EXPECT_TRUE(name.isNull());
        ASSERT_EQ(tr.execute("DELETE FROM unit WHERE code > '000002'"), 0);
    }
    // Values that do not fill whole rows are refused, nothing written.
    EXPECT_EQ(tr.insertRows("unit", kColumns, {Value("000005"), Value("半行")}), rt::db::kError);
    EXPECT_EQ(count(), 2);
}

TEST(ServerArray, EachValueIsAnElementTheServerReadsBackAsItWas) {
    const struct {
        Value value;
        const char* element;
    } cases[] = {
        {Value("成果"), "\"成果\""},
        {Value(""), "\"\""},
        {Value("NULL"), "\"NULL\""},  // the word, not a null
        {Value::null(), "NULL"},
        {Value::null(rt::Type::Decimal), "NULL"},
        {Value("a\"b\\c"), "\"a\\\"b\\\\c\""},
        {Value("{x,y} 'z'"), "\"{x,y} 'z'\""},
        {Value("  前后  "), "\"  前后  \""},
        {Value("一\n二\t三"), "\"一\n二\t三\""},
        {Value(42), "\"42\""},
        {Value(true), "\"1\""},
        {Value(0.1), "\"0.1\""},
        {Value(-1e300), "\"-1e+300\""},
        {Value(*rt::Decimal::parse("-0.50")), "\"-0.50\""},
        {Value(rt::Date{2024, 2, 29}), "\"2024-02-29\""},
        {Value(rt::DateTime{{2024, 3, 1}, 8, 5, 9}), "\"2024-03-01 08:05:09\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        EXPECT_EQ(rt::db::sqltext::pgArray({c.value}, 0, 1, 1), std::string("{") + c.element + "}");
    }
    // A column of rows: every `step`th value from `at`.
    const std::vector<Value> rows = {Value("a"), Value(1), Value("b"), Value::null(), Value("c"), Value(3)};
    EXPECT_EQ(rt::db::sqltext::pgArray(rows, 0, 2, 3), "{\"a\",\"b\",\"c\"}");
    EXPECT_EQ(rt::db::sqltext::pgArray(rows, 1, 2, 3), "{\"1\",NULL,\"3\"}");
    EXPECT_EQ(rt::db::sqltext::pgArray(rows, 0, 2, 0), "{}");
}

// An INSERT whose text ends at VALUES to have rows appended at run time: a statement that the
// server parses value by value, and that the file steps as one.
const std::regex kRowsAppended(R"(VALUES\s*"\s*[;+])");

std::vector<std::string> scan(const std::string& path, const std::string& text) {
    return linesOutsideTheConnection(path, text, kRowsAppended);
}

TEST(ManyRows, NoCodeOutsideTheConnectionBuildsAnInsertOfManyRows) {
    const fs::path root = VORN_SOURCE_DIR;
    ASSERT_TRUE(fs::exists(root / "runtime/db/connection.h")) << root;
    const std::string listed = treeLinesOutsideTheConnection(root.string(), kRowsAppended);
    EXPECT_TRUE(listed.empty()) << "rows appended to an INSERT (use Transaction::insertRows):\n" << listed;
}

TEST(ManyRows, TheScanFlagsRowsAppendedAtRunTimeOnly) {
    const struct {
        const char* line;
        bool flagged;
    } cases[] = {
        {"std::string sql = \"INSERT INTO renumbering (old, new) VALUES \";", true},
        {"head += \") VALUES \";", true},
        {"run(\"INSERT INTO \" + t + \" VALUES \" + values, p);", true},
        {"execute(\"INSERT INTO t (a, b) VALUES (?, ?)\", p);", false},
        {"\"INSERT INTO t (a, b) VALUES \"", false},  // a literal going on in the next line
        {"sql = \"INSERT INTO \" + table + \" DEFAULT VALUES\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(scan("exchange/x.cpp", c.line).size(), c.flagged ? 1u : 0u);
    }
    EXPECT_TRUE(scan("runtime/db/transaction.cpp", "head += \") VALUES \";").empty());
    EXPECT_TRUE(scan("tests/x/y_test.cpp", "head += \") VALUES \";").empty());
}

}  // namespace
}  // namespace dbtest
