// The schema as a new database holds it: columns in order, types, keys and indexes.
#include "maintenance/schema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "maintenance/database.h"
#include "tests/maintenance/new_database.h"

namespace fs = std::filesystem;
using namespace maintenance;
using maintest::NewDatabase;

namespace {

// Bytes of a UTF-8 text in GBK: one for ASCII, two for each other character.
size_t gbkBytes(const std::string& s) {
    // Counts by lead byte and skips continuation bytes (10xxxxxx), so a character adds its width
    // once. "A成" is the bytes 41 E6 88 90 and gives 1 + 2 + 0 + 0 = 3.
    size_t n = 0;
    for (unsigned char c : s)
        if (c < 0x80)
            n += 1;
        else if ((c & 0xC0) != 0x80)
            n += 2;
    return n;
}

// Declared types come back upper-cased for the standard names (INTEGER).
std::string lower(std::string s) {
    // The cast to unsigned char comes first because tolower is undefined for negative values,
    // which bytes above 0x7F would be where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// What a record table must look like. The key lists its columns in key order, which need not be
// their order in the table.
struct Expected {
    const char* table;
    int columns;
    std::vector<std::string> key;
};

const Expected kRecordTables[] = {
    {"vorn", 154, {"item_4", "item_dqdm"}},
    {"cgwcr", 11, {"item_4", "item_dqdm", "item_187"}},
    {"jdwyhmd", 12, {"item_4", "item_dqdm", "item_190"}},
    {"cgwcdw", 9, {"item_4", "item_dqdm", "item_176"}},
    {"zlqk", 7, {"item_4", "item_dqdm", "item_no"}},
    {"hjqk", 9, {"item_4", "item_dqdm", "item_no"}},
    {"dcqkk", 8, {"dcpc", "nf", "item_4", "item_dqdm"}},
    {"vorn_dmtj", 5, {"year", "cglb", "dqdm"}},
};

}  // namespace

// Compares three sources for each table: the expectations above, the TableDef and what SQLite
// reports through table_info. A column changed in the definition alone or in the database alone
// fails here.
TEST_F(NewDatabase, RecordTablesHaveTheirColumnsInOrderWithKeysAndNotNullOnlyOnKeys) {
    for (const Expected& e : kRecordTables) {
        SCOPED_TRACE(e.table);
        const TableDef* def = findTable(e.table);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->group, TableGroup::Record);
        auto info = rows(std::string("PRAGMA table_info(") + e.table + ")");
        ASSERT_EQ(static_cast<int>(info.size()), e.columns);
        // Filled by key position rather than by column order. SQLite's pk is 0 outside the key and
        // otherwise counts from 1, so item_4 of vorn (pk 1) lands in slot 0 and item_dqdm (pk 2)
        // in slot 1.
        std::vector<std::string> key(e.key.size());
        for (size_t i = 0; i < info.size(); ++i) {
            // cid, name, type, notnull, dflt_value, pk
            EXPECT_EQ(info[i][1], def->columns[i].name);
            EXPECT_EQ(lower(info[i][2]), def->columns[i].type);
            EXPECT_EQ(info[i][4], "") << "no defaults";
            int pk = std::stoi(info[i][5]);
            // SQLite does not imply NOT NULL for the columns of such a primary key, so the table
            // definition has to state it for each key part.
            EXPECT_EQ(info[i][3], pk ? "1" : "0") << info[i][1];
            if (pk) key[static_cast<size_t>(pk - 1)] = info[i][1];
        }
        EXPECT_EQ(key, e.key);
    }
}

TEST_F(NewDatabase, VornColumnsMatchTheDefinitionAtTheEdges) {
    auto info = rows("PRAGMA table_info(vorn)");
    // Must stop the test on a mismatch, because the probes below index rows up to 153.
    ASSERT_EQ(info.size(), 154u);
    struct {
        int pos;
        const char* name;
        const char* type;
    } probes[] = {
        {0, "item_1", "char(1)"},           {11, "item_13", "long varchar"},  {22, "item_4", "char(10)"},
        {44, "item_45", "integer"},         {57, "item_151", "numeric(9,2)"}, {77, "item_dqdm", "char(3)"},
        {89, "item_xh", "numeric(6,0)"},    {102, "TLinkMan", "char(50)"},    {146, "zhfs", "varchar(2)"},
        {153, "zhfs_qt_sm", "varchar(50)"}, {5, "item_121", "date"},
    };
    for (auto& p : probes) {
        // pos counts from zero, as SQLite's cid does, so 153 is the last of the 154 columns.
        EXPECT_EQ(info[p.pos][1], p.name);
        EXPECT_EQ(lower(info[p.pos][2]), p.type);
    }
    auto dcqkk = rows("PRAGMA table_info(dcqkk)");
    EXPECT_EQ(dcqkk[6][1], "item_120");
    EXPECT_EQ(dcqkk[6][2], "char(20)");
}

TEST_F(NewDatabase, VornHasItsFiveSingleColumnIndexesTheTrimmedNameAndUnitAndKindAndRegionToNumber) {
    // The index SQLite makes by itself for the primary key has a NULL sql, so this filter leaves
    // only the indexes created by a statement.
    auto list = rows(
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'vorn' AND sql IS NOT NULL "
        "ORDER BY name");
    std::map<std::string, std::string> got;
    for (auto& r : list) got[r[0]] = r[1];
    std::map<std::string, std::string> want = {
        {"vorn_cglb", "item_cglb"}, {"vorn_dqdm", "item_dqdm"}, {"vorn_item_3", "item_3"},
        {"vorn_item_4", "item_4"},  {"vorn_sjdc", "item_sjdc"},
    };
    // Five single-column indexes plus vorn_trim_3_9, vorn_cglb_4 and vorn_dqdm_4 make eight, the
    // number the definition is also held to below.
    ASSERT_EQ(got.size(), want.size() + 3);
    // The duplicate checks compare the name and the first completing unit without their blanks.
    EXPECT_EQ(got["vorn_trim_3_9"], "CREATE INDEX vorn_trim_3_9 ON vorn (trim(item_3) , trim(item_9) )");
    // An index on expressions serves a query only when the query writes the same expressions. The
    // last column of a plan row is its description, which names the index chosen; a duplicate
    // check without trim could not use this one.
    EXPECT_EQ(
        rows("EXPLAIN QUERY PLAN SELECT item_4 FROM vorn WHERE trim(item_3) = 'a' AND trim(item_9) = 'b'")
                .at(0)
                .back()
                .find("vorn_trim_3_9") != std::string::npos,
        true);
    for (auto& [name, col] : want) {
        SCOPED_TRACE(name);
        // One row in index_info means one indexed column, and its third field is the column name.
        // An index that does not exist gives no rows and stops the test here.
        auto cols = rows("PRAGMA index_info(" + name + ")");
        ASSERT_EQ(cols.size(), 1u);
        EXPECT_EQ(cols[0][2], col);
        auto il = rows("PRAGMA index_list(vorn)");
        for (auto& r : il)
            if (r[1] == name) EXPECT_EQ(r[2], "0") << "not unique";
    }
    const TableDef* vorn = findTable("vorn");
    ASSERT_EQ(vorn->indexes.size(), 8u);
    // The records of a data year of one kind or region code, a range of numbers, are found
    // through these, whatever the planner knows of the data.
    EXPECT_EQ(got["vorn_cglb_4"], "CREATE INDEX vorn_cglb_4 ON vorn (item_cglb , item_4 )");
    EXPECT_EQ(got["vorn_dqdm_4"], "CREATE INDEX vorn_dqdm_4 ON vorn (item_dqdm , item_4 )");
    // The text is compared exactly, blanks included. UNIQUE stands between the two blanks after
    // CREATE when an index is unique, as the vorn_report_x case below shows.
    EXPECT_EQ(createIndexSql(*vorn, vorn->indexes[0]), "CREATE  INDEX vorn_dqdm ON vorn (item_dqdm )");
    const TableDef* rr = findTable("vorn_report_result");
    EXPECT_EQ(createIndexSql(*rr, rr->indexes[0]),
              "CREATE UNIQUE INDEX vorn_report_x ON vorn_report_result (xh , year )");
    // No indexes on the other record tables beyond their keys.
    auto others = rows(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name IN "
        "('cgwcr','jdwyhmd','cgwcdw','zlqk','hjqk','dcqkk','vorn_dmtj')");
    EXPECT_TRUE(others.empty());
}

TEST_F(NewDatabase, ReportResultHasItsUniqueIndex) {
    // Unlike the sqlite_master query for vorn, index_list also reports automatic key indexes, so a
    // size of one rules those out too.
    auto il = rows("PRAGMA index_list(vorn_report_result)");
    ASSERT_EQ(il.size(), 1u);
    EXPECT_EQ(il[0][1], "vorn_report_x");
    EXPECT_EQ(il[0][2], "1");
    auto cols = rows("PRAGMA index_info(vorn_report_x)");
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0][2], "xh");
    EXPECT_EQ(cols[1][2], "year");
}

TEST_F(NewDatabase, EveryTableOfTheSchemaExists) {
    std::set<std::string> present;
    for (auto& r : rows("SELECT name FROM sqlite_master WHERE type = 'table'")) present.insert(r[0]);
    for (const TableDef& t : tables()) EXPECT_TRUE(present.count(t.name)) << t.name;
    // With every defined table found above, equal sizes mean there are no others. SQLite's own
    // bookkeeping tables would be counted as well, for example sqlite_sequence once a column used
    // AUTOINCREMENT.
    EXPECT_EQ(present.size(), tables().size());
}

TEST_F(NewDatabase, KeysRefuseDuplicatesButNothingElseIsConstrained) {
    // The inserts go through a separate connection to the database file. Each statement commits by
    // itself, so a refused one leaves the earlier rows in place for the next check.
    sqlite3* w = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &w), SQLITE_OK);
    auto exec = [&](const char* sql) { return sqlite3_exec(w, sql, nullptr, nullptr, nullptr); };
    EXPECT_EQ(exec("INSERT INTO vorn (item_4, item_dqdm) VALUES ('2024000001', 'A01')"), SQLITE_OK);
    EXPECT_NE(exec("INSERT INTO vorn (item_4, item_dqdm) VALUES ('2024000001', 'A01')"), SQLITE_OK);
    // The number repeats but the region code differs, and the key is the pair of both.
    EXPECT_EQ(exec("INSERT INTO vorn (item_4, item_dqdm) VALUES ('2024000001', 'B02')"), SQLITE_OK);
    // Without a WHERE this gives both rows the same name, which a unique index on item_3 would
    // refuse.
    EXPECT_EQ(exec("UPDATE vorn SET item_3 = '同名成果'"), SQLITE_OK) << "names need not be unique";
    EXPECT_NE(exec("INSERT INTO vorn (item_4) VALUES ('2024000002')"), SQLITE_OK) << "key part is NOT NULL";
    EXPECT_EQ(exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187) VALUES ('1999000001', 'ZZZ', 1)"),
              SQLITE_OK)
        << "no foreign key";
    EXPECT_EQ(exec("INSERT INTO vorn_dmtj (year, cglb, dqdm) VALUES ('2024', '1', 'A01')"), SQLITE_OK);
    // xh is no part of the key, so a different xh does not make this a new row.
    EXPECT_NE(exec("INSERT INTO vorn_dmtj (year, cglb, dqdm, xh) VALUES ('2024', '1', 'A01', 2)"), SQLITE_OK);
    sqlite3_close(w);
}

TEST_F(NewDatabase, StarterCodeTablesHoldTheTopLevelsOfTheStandards) {
    struct {
        const char* table;
        int count;
        const char* code;
        const char* name;
    } probes[] = {
        {"cdxx_ztfl", 22, "T", "工业技术"},
        {"cdxx_xkfl", 62, "520", "计算机科学技术"},
        {"cdxx_hy", 20, "23", "科学研究和技术服务业"},
        {"cdxx_dqdm", 31, "440000", "广东省"},
        {"cdxx_gxjs", 11, "01", "电子信息"},
        {"cdxx_ktly", 10, "01", "国家科技计划"},
    };
    for (auto& p : probes) {
        SCOPED_TRACE(p.table);
        // Counts the top level only; a table may hold deeper levels without failing here.
        EXPECT_EQ(rows(std::string("SELECT count(*) FROM ") + p.table + " WHERE xxjb = 1")[0][0],
                  std::to_string(p.count));
        // The lookup is not limited to the top level, so the single row and its xxjb together show
        // that the code occurs once and at level 1.
        auto r = rows(std::string("SELECT xxmc, xxjb FROM ") + p.table + " WHERE xxdm = '" + p.code + "'");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0][0], p.name);
        EXPECT_EQ(r[0][1], "1");
    }
    for (const char* t : {"cdxx_shjjmb", "cdxx_lsbw"})
        EXPECT_NE(rows(std::string("SELECT count(*) FROM ") + t)[0][0], "0") << t;
    // Text fits the declared widths as GBK bytes.
    for (const TableDef& t : tables()) {
        // SQLite does not enforce declared lengths, so text that is too long would be stored
        // without an error. The width is measured in GBK because UTF-8 needs more room: 广东省 takes
        // 6 bytes in GBK and 9 in UTF-8.
        for (const ColumnDef& c : t.columns) {
            int limit = c.byteLimit();
            // A limit of 0 means the type sets no width, as for long varchar, and not that the
            // column must be empty.
            if (!limit) continue;
            for (auto& r : rows("SELECT " + c.name + " FROM " + t.name + " WHERE " + c.name + " IS NOT NULL"))
                EXPECT_LE(gbkBytes(r[0]), static_cast<size_t>(limit))
                    << t.name << "." << c.name << " " << r[0];
        }
    }
}

TEST_F(NewDatabase, HelpTextsExistForTheShellAndMaintenanceWindowsAndNoPasswordIsStored) {
    for (const char* key :
         {"w_login", "w_main", "w_ini", "w_changpw", "w_changpw_login", "w_glrz", "w_syst_import", "w_dfjhxx",
          "w_sjcl", "w_sjcl_yy_cggk", "w_unit", "w_query", "w_tjbb"}) {
        auto r = rows(std::string("SELECT helptext FROM vorn_help WHERE helpkey = '") + key + "'");
        // Stops on a missing key before r[0] is read, and refuses a key that is stored twice.
        ASSERT_EQ(r.size(), 1u) << key;
        EXPECT_FALSE(r[0][0].empty()) << key;
    }
    auto ini = rows("SELECT helptext FROM vorn_help WHERE helpkey = 'w_ini'");
    EXPECT_NE(ini[0][0].find('\n'), std::string::npos) << "escaped line breaks become real ones";
    // A new database starts without passwords, gljg rows or records; only reference data and help
    // texts may be shipped in it.
    EXPECT_EQ(rows("SELECT count(*) FROM vorn_pwd")[0][0], "0");
    EXPECT_EQ(rows("SELECT count(*) FROM gljg")[0][0], "0");
    for (const auto& t : tableNames(TableGroup::Record))
        EXPECT_EQ(rows("SELECT count(*) FROM " + t)[0][0], "0") << t;
}

// Works on the definitions alone, so it needs no database and is a plain TEST.
TEST(SchemaDefinition, FindTableIsCaseInsensitiveAndTypesParse) {
    ASSERT_NE(findTable("VORN"), nullptr);
    EXPECT_EQ(findTable("no_such_table"), nullptr);
    const TableDef* v = findTable("vorn");
    ASSERT_NE(v->column("ITEM_3"), nullptr);
    EXPECT_EQ(v->column("item_3")->byteLimit(), 140);
    EXPECT_EQ(v->column("item_13")->byteLimit(), 0);
    // Zero-based, the same position at which the probes above find item_4 in the database.
    EXPECT_EQ(v->columnIndex("item_4"), 22);
    // Length is filled for the char types only and precision and scale for numeric only; what does
    // not apply stays 0. So numeric(9,2) gives length 0, precision 9 and scale 2.
    struct {
        const char* text;
        ColumnType::Kind kind;
        int len, p, s;
    } cases[] = {
        {"char(10)", ColumnType::Kind::Char, 10, 0, 0},
        {"varchar(50)", ColumnType::Kind::Varchar, 50, 0, 0},
        {"long varchar", ColumnType::Kind::LongVarchar, 0, 0, 0},
        {"integer", ColumnType::Kind::Integer, 0, 0, 0},
        {"numeric(9,2)", ColumnType::Kind::Numeric, 0, 9, 2},
        {"numeric(5,0)", ColumnType::Kind::Numeric, 0, 5, 0},
        {"date", ColumnType::Kind::Date, 0, 0, 0},
    };
    for (auto& c : cases) {
        ColumnType t = ColumnType::parse(c.text);
        EXPECT_EQ(t.kind, c.kind) << c.text;
        EXPECT_EQ(t.length, c.len) << c.text;
        EXPECT_EQ(t.precision, c.p) << c.text;
        EXPECT_EQ(t.scale, c.s) << c.text;
    }
    // Every table and column name is unique, and keys name existing columns.
    std::set<std::string> names;
    for (const TableDef& t : tables()) {
        EXPECT_TRUE(names.insert(t.name).second) << t.name;
        // Created afresh for each table: a name such as item_4 may recur across tables but not
        // within one.
        std::set<std::string> cols;
        for (const ColumnDef& c : t.columns)
            EXPECT_TRUE(cols.insert(c.name).second) << t.name << "." << c.name;
        for (const std::string& k : t.primaryKey) EXPECT_NE(t.column(k), nullptr) << t.name << "." << k;
    }
    // The tables emptied by initialisation have to be Derived ones. A Record table in this list
    // would fail here.
    for (const std::string& n : initialisationEmptied()) {
        const TableDef* t = findTable(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->group, TableGroup::Derived) << n;
    }
    // The exact count makes a change to the list show up, even when the added table is Derived.
    EXPECT_EQ(initialisationEmptied().size(), 8u);
}
