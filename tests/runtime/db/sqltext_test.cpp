/*
 * Checks the rewriting and reading of SQL text that happens before a statement reaches a driver:
 * placeholders, the leading keyword, the connect string, the order of nulls and the meaning of
 * LIKE. Each test runs a table of input and exact output through one function that keeps no state
 * between calls. The outputs are compared character for character, so blanks, comments and letter
 * case outside the rewritten words have to survive.
 */
#include "runtime/db/sqltext.h"

#include <gtest/gtest.h>

using namespace rt::db::sqltext;

namespace {

// names lists a name once for each "?" written for it, in order, so ":a, :a" gives a twice;
// positional counts the "?" marks the text already had.
struct PlaceholderCase {
    const char* sql;
    const char* out;
    std::vector<std::string> names;
    int positional;
};

// A colon starts a name only in plain SQL: inside quotes, inside comments and in a cast such as
// a::text it is left alone.
TEST(SqlText, NamedToPositional) {
    const PlaceholderCase cases[] = {
        {"SELECT a FROM t WHERE x = :x AND y = :y_2",
         "SELECT a FROM t WHERE x = ? AND y = ?",
         {"x", "y_2"},
         0},
        {"UPDATE t SET a = ':no' WHERE b = :b", "UPDATE t SET a = ':no' WHERE b = ?", {"b"}, 0},
        {"SELECT 'it''s :no', \":col\" FROM t WHERE c = :c",
         "SELECT 'it''s :no', \":col\" FROM t WHERE c = ?",
         {"c"},
         0},
        {"SELECT a -- :comment\nFROM t WHERE a = ?", "SELECT a -- :comment\nFROM t WHERE a = ?", {}, 1},
        {"SELECT /* :c */ a::text FROM t WHERE a=:a", "SELECT /* :c */ a::text FROM t WHERE a=?", {"a"}, 0},
        {"SELECT :a, :a", "SELECT ?, ?", {"a", "a"}, 0},
        {"SELECT '10:30'", "SELECT '10:30'", {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        // Starting from -1 shows that the function sets the count itself, also when it is 0.
        int positional = -1;
        EXPECT_EQ(namedToPositional(c.sql, names, positional), c.out) << c.sql;
        EXPECT_EQ(names, c.names) << c.sql;
        EXPECT_EQ(positional, c.positional) << c.sql;
    }
}

// Blanks, both kinds of comment and an opening parenthesis are passed over before the word is
// read, and the word comes back in capitals. Text with no word gives an empty string.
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

// A quoted value ends at its closing quote and an unquoted one at the comma, so
// "ConnectString=DSN=c,Other=1" gives "DSN=c". Without the ConnectString key the whole text is
// taken, trimmed.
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

namespace {
// SQLite sorts nulls below every value and PostgreSQL above, so an ascending key gets NULLS FIRST
// and a descending one NULLS LAST. A key that already states its nulls is kept, and the comma
// inside trim(a, 'x') does not end a key.
TEST(SqlText, NullsOrderedAsFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT a FROM t ORDER BY a", "SELECT a FROM t ORDER BY a NULLS FIRST"},
        {"SELECT a FROM t ORDER BY a DESC, b asc , c",
         "SELECT a FROM t ORDER BY a DESC NULLS LAST, b asc NULLS FIRST , c NULLS FIRST"},
        {"SELECT a FROM t ORDER BY a NULLS LAST", "SELECT a FROM t ORDER BY a NULLS LAST"},
        {"SELECT a FROM t ORDER BY trim(a, 'x'), b LIMIT 3",
         "SELECT a FROM t ORDER BY trim(a, 'x') NULLS FIRST, b NULLS FIRST LIMIT 3"},
        {"SELECT * FROM (SELECT a FROM t ORDER BY a) x WHERE 'order by' <> '' ORDER BY 1 desc",
         "SELECT * FROM (SELECT a FROM t ORDER BY a NULLS FIRST) x WHERE 'order by' <> '' ORDER BY 1 desc "
         "NULLS LAST"},
        {"SELECT a FROM t ORDER BY a\n", "SELECT a FROM t ORDER BY a NULLS FIRST\n"},
        {"SELECT a FROM t WHERE b = 'ORDER BY c'", "SELECT a FROM t WHERE b = 'ORDER BY c'"},
        {"SELECT a FROM t ORDER BY a UNION SELECT 1",
         "SELECT a FROM t ORDER BY a NULLS FIRST UNION SELECT 1"},
        {"SELECT a, row_number() OVER (ORDER BY b DESC) FROM t",
         "SELECT a, row_number() OVER (ORDER BY b DESC NULLS LAST) FROM t"},
        {"SELECT recorder FROM t", "SELECT recorder FROM t"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(nullsOrderedAsFile(in), out) << in;
}
}  // namespace

namespace {
// SQLite's LIKE ignores ASCII case and has no escape character unless one is named, while
// PostgreSQL's minds case and escapes with a backslash. ILIKE with ESCAPE '' bridges both; an
// escape already written is kept. In "LIKE :end" the name is not the keyword END, so the pattern
// does not stop before it.
TEST(SqlText, LikeAsFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT a FROM t WHERE a LIKE ?", "SELECT a FROM t WHERE a ILIKE ? ESCAPE ''"},
        {"SELECT a FROM t WHERE a not like 'x%' ESCAPE '\\'",
         "SELECT a FROM t WHERE a not ILIKE 'x%' ESCAPE '\\'"},
        {"SELECT 'LIKE', \"like\", alike, likes FROM t", "SELECT 'LIKE', \"like\", alike, likes FROM t"},
        {"SELECT a FROM t WHERE a ILIKE ?", "SELECT a FROM t WHERE a ILIKE ? ESCAPE ''"},
        // The escape goes after the whole pattern, wherever the pattern ends.
        {"SELECT a FROM t WHERE a LIKE :p OR b LIKE :p ORDER BY a",
         "SELECT a FROM t WHERE a ILIKE :p ESCAPE '' OR b ILIKE :p ESCAPE '' ORDER BY a"},
        {"SELECT a FROM t WHERE (a LIKE '%' || trim(?) || '%') AND b = 1",
         "SELECT a FROM t WHERE (a ILIKE '%' || trim(?) || '%' ESCAPE '') AND b = 1"},
        {"SELECT CASE WHEN a LIKE 'x%' THEN 1 END, b FROM t",
         "SELECT CASE WHEN a ILIKE 'x%' ESCAPE '' THEN 1 END, b FROM t"},
        {"SELECT a LIKE b, c FROM t", "SELECT a ILIKE b ESCAPE '', c FROM t"},
        {"SELECT a FROM t WHERE a LIKE (SELECT p FROM u WHERE q LIKE ?) -- note",
         "SELECT a FROM t WHERE a ILIKE (SELECT p FROM u WHERE q ILIKE ? ESCAPE '') ESCAPE '' -- note"},
        {"SELECT a FROM t WHERE a LIKE :end AND b LIKE :from",
         "SELECT a FROM t WHERE a ILIKE :end ESCAPE '' AND b ILIKE :from ESCAPE ''"},
        {"SELECT a FROM t WHERE a LIKE ? escape '!'", "SELECT a FROM t WHERE a ILIKE ? escape '!'"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(likeAsFile(in), out) << in;
}
}  // namespace
