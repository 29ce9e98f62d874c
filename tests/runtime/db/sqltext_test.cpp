#include <gtest/gtest.h>

#include "runtime/db/sqltext.h"

using namespace rt::db::sqltext;

namespace {

struct PlaceholderCase {
    const char* sql;
    const char* out;
    std::vector<std::string> names;
    int positional;
};

TEST(SqlText, NamedToPositional) {
    const PlaceholderCase cases[] = {
        {"SELECT a FROM t WHERE x = :x AND y = :y_2", "SELECT a FROM t WHERE x = ? AND y = ?", {"x", "y_2"}, 0},
        {"UPDATE t SET a = ':no' WHERE b = :b", "UPDATE t SET a = ':no' WHERE b = ?", {"b"}, 0},
        {"SELECT 'it''s :no', \":col\" FROM t WHERE c = :c", "SELECT 'it''s :no', \":col\" FROM t WHERE c = ?", {"c"}, 0},
        {"SELECT a -- :comment\nFROM t WHERE a = ?", "SELECT a -- :comment\nFROM t WHERE a = ?", {}, 1},
        {"SELECT /* :c */ a::text FROM t WHERE a=:a", "SELECT /* :c */ a::text FROM t WHERE a=?", {"a"}, 0},
        {"SELECT :a, :a", "SELECT ?, ?", {"a", "a"}, 0},
        {"SELECT '10:30'", "SELECT '10:30'", {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        int positional = -1;
        EXPECT_EQ(namedToPositional(c.sql, names, positional), c.out) << c.sql;
        EXPECT_EQ(names, c.names) << c.sql;
        EXPECT_EQ(positional, c.positional) << c.sql;
    }
}

TEST(SqlText, LeadingKeyword) {
    const std::pair<const char*, const char*> cases[] = {
        {"  update t set a=1", "UPDATE"},
        {"-- note\n/* x */ (SELECT 1)", "SELECT"},
        {"Delete from t", "DELETE"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [sql, kw] : cases) EXPECT_EQ(leadingKeyword(sql), kw) << sql;
    EXPECT_TRUE(reportsNotFound("delete from t"));
    EXPECT_FALSE(reportsNotFound("insert into t select * from u"));
}

TEST(SqlText, ConnectStringFromDbParm) {
    const std::pair<const char*, const char*> cases[] = {
        {"ConnectString='DSN=vorn;UID=dba;PWD=x'", "DSN=vorn;UID=dba;PWD=x"},
        {"connectstring = \"DSN=a\",DisableBind=1", "DSN=a"},
        {"DisableBind=1,ConnectString='DSN=b'", "DSN=b"},
        {"ConnectString=DSN=c,Other=1", "DSN=c"},
        {"  DSN=plain;UID=u ", "DSN=plain;UID=u"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(connectStringFromDbParm(in), out) << in;
}

}  // namespace
