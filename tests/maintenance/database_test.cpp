// Creation of a new database and the stored password.
#include "maintenance/database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "maintenance/password.h"
#include "maintenance/schema.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using namespace maintenance;

namespace {

// Each test works in a folder named after the process id and the test, so tests run in parallel
// processes do not meet in the same files. folder_ is the same path as dir_ with a slash at the
// end, because file names are appended to it directly.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vorn_db_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by a run that never reached TearDown would change the result: ensureDatabase
        // keeps a database it finds, and createDatabase refuses one.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        folder_ = dir_.string() + "/";
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the code under test finds the whole text on disk. Binary mode keeps tabs and line ends
        // as given.
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A data folder whose starter data is the given files only.
    std::string dataFolder(const std::map<std::string, std::string>& files) {
        fs::path d = dir_ / "data";
        fs::create_directories(d / "resources/starter");
        for (auto& [name, text] : files) write(d / "resources/starter" / name, text);
        return d.string() + "/";
    }
    fs::path dir_;
    std::string folder_;
};

// Opens a file the calling test has already made; the flag is true only in the test that starts
// without a file.
std::unique_ptr<rt::db::Transaction> connect(const std::string& path) {
    auto t = std::make_unique<rt::db::Transaction>();
    std::string err;
    auto b = rt::db::openSqlite(path, false, err);
    // An ASSERT cannot stand here, since it returns without a value and this function returns a
    // pointer.
    EXPECT_TRUE(b) << err;
    t->attach(std::move(b));
    t->AutoCommit = true;
    return t;
}

}  // namespace

TEST_F(TempFolder, EnsureDatabaseCreatesOnlyWhenMissing) {
    std::string err;
    // With this mask a file made with the default mode 0666 would end as 0644, so the 0600
    // expected below has to come from the creation itself.
    vorn::test::Umask mask(022);
    ASSERT_TRUE(ensureDatabase(folder_, &err)) << err;
    ASSERT_TRUE(fs::exists(folder_ + "vorn11.db"));
    // The records carry secrecy levels: the new database is the user's alone, and an existing
    // one keeps the mode it has.
    EXPECT_EQ(vorn::test::modeOf(folder_ + "vorn11.db"), 0600);
    // Gives the file mode 0640, which differs from both 0600 and the 0644 of the mask, so a second
    // ensureDatabase that set the mode again would be noticed.
    fs::permissions(folder_ + "vorn11.db",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto t = connect(folder_ + "vorn11.db");
    ASSERT_EQ(t->execute("INSERT INTO vorn (item_4, item_dqdm) VALUES ('2024000001', 'A01')"), 0);
    // The connection goes before the second ensureDatabase, and a new one counts the rows, so the
    // 1 is read from the file and not from anything the old connection held.
    t.reset();
    ASSERT_TRUE(ensureDatabase(folder_, &err)) << err;
    t = connect(folder_ + "vorn11.db");
    rt::Value n;
    t->selectInto("SELECT count(*) FROM vorn", {&n});
    EXPECT_EQ(n.toInteger(), 1) << "an existing database is kept";
    EXPECT_EQ(vorn::test::modeOf(folder_ + "vorn11.db"), 0640);
}

// An empty file with a journal beside it (what a killed creation once left) or a text file is
// no database: refused by name and left as it is, never filled with empty tables.
TEST_F(TempFolder, EnsureDatabaseRefusesAFileThatIsNoWholeDatabase) {
    for (const std::string bytes : {std::string(), std::string("not a database")}) {
        SCOPED_TRACE(bytes);
        // Opening the stream cuts the file to nothing first, so the second pass replaces the bytes
        // of the first.
        write(dir_ / "vorn11.db", bytes);
        write(dir_ / "vorn11.db-journal", std::string(512, 'j'));
        std::string err;
        EXPECT_FALSE(ensureDatabase(folder_, &err));
        EXPECT_NE(err.find(folder_ + "vorn11.db"), std::string::npos) << err;
        EXPECT_EQ(read(dir_ / "vorn11.db"), bytes);
    }
}

// createDatabase takes the full path of the file and fails when it is there, while ensureDatabase
// takes the folder and succeeds on an existing database.
TEST_F(TempFolder, CreateRefusesAnExistingFileAndLeavesItAlone) {
    write(dir_ / "vorn11.db", "not a database");
    std::string err;
    EXPECT_FALSE(createDatabase(folder_ + "vorn11.db", &err));
    EXPECT_NE(err.find("已存在"), std::string::npos) << err;
    EXPECT_EQ(read(dir_ / "vorn11.db"), "not a database");
}

TEST_F(TempFolder, FaultyStarterDataLeavesNoFileAndNamesTheFile) {
    struct Case {
        const char* file;
        const char* text;
        const char* mentioned;
    } cases[] = {
        {"no_such_table.tsv", "a\tb\n1\t2\n", "no_such_table"},
        {"cdxx_hy.tsv", "xxdm\tbogus\nA\tx\n", "bogus"},
        {"cdxx_ktly.tsv", "xxdm\txxmc\n01\n", "cdxx_ktly.tsv 第 2 行"},
        {"cdxx_gxjs.tsv", "xxdm\tendlevel\n01\tone\n", "endlevel"},
        {"cdxx_dqdm.tsv", "xxdm\txxmc\n110000\t北京市\n110000\t重复\n", "cdxx_dqdm.tsv 第 3 行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The data folder is made anew for each case; otherwise the faulty file of the case before
        // would still be in it and could be the one reported.
        fs::remove_all(dir_ / "data");
        std::string data = dataFolder({{c.file, c.text}});
        std::string err;
        EXPECT_FALSE(createDatabase(folder_ + "vorn11.db", &err, data));
        EXPECT_NE(err.find(c.mentioned), std::string::npos) << err;
        // The next pass depends on this too, since createDatabase refuses a path that is taken.
        EXPECT_FALSE(fs::exists(folder_ + "vorn11.db"));
        EXPECT_FALSE(fs::exists(folder_ + "vorn11.db-journal"));
    }
}

// After the C++ escapes the third field holds a backslash and t, a backslash and n, and two
// backslashes; these must become a tab, a line break and one backslash. The real tabs that follow
// enclose an empty endlevel, and xh is 7.
TEST_F(TempFolder, StarterValuesAreTypedAndUnescaped) {
    std::string data =
        dataFolder({{"cdxx_zd.tsv", "zddm\txxdm\txxmc\tendlevel\txh\nk\t1\t甲\\t乙\\n丙\\\\\t\t7\n"}});
    std::string err;
    ASSERT_TRUE(createDatabase(folder_ + "vorn11.db", &err, data)) << err;
    auto t = connect(folder_ + "vorn11.db");
    rt::Value name, end, xh;
    ASSERT_EQ(t->selectInto("SELECT xxmc, endlevel, xh FROM cdxx_zd", {&name, &end, &xh}), 0);
    EXPECT_EQ(name.toString(), "甲\t乙\n丙\\");
    // An empty field is stored as null, not as an empty text or 0.
    EXPECT_TRUE(end.isNull());
    EXPECT_EQ(xh.toInteger(), 7);
    rt::Value typ;
    // SQLite is asked for the stored type itself, because a text '7' might read back as the same
    // number.
    t->selectInto("SELECT typeof(xh) FROM cdxx_zd", {&typ});
    EXPECT_EQ(typ.toString(), "integer");
}

// Blanks at both ends are dropped before hashing and before comparing, but inner blanks and letter
// case count: "  secret 1" matches, while "secret  1" with two blanks and "Secret 1" do not.
TEST(PasswordHash, VerifiesTrimmedTextOnly) {
    std::string h = hashPassword("  secret 1 ");
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.find("secret"), std::string::npos);
    // Both calls hash the same trimmed text, so two hashes of one password differ and can be
    // checked only through verifyPassword, not by comparing strings.
    EXPECT_NE(h, hashPassword("secret 1")) << "salted";
    struct {
        const char* typed;
        bool ok;
    } cases[] = {
        {"secret 1", true}, {"  secret 1", true}, {"secret 1   ", true}, {"secret  1", false},
        {"secret1", false}, {"", false},          {"Secret 1", false},
    };
    for (auto& c : cases) EXPECT_EQ(verifyPassword(h, c.typed), c.ok) << "[" << c.typed << "]";
    // An empty stored hash matches nothing, not even an empty entry.
    EXPECT_FALSE(verifyPassword("", ""));
    EXPECT_FALSE(verifyPassword("plain-text", "plain-text")) << "a stored clear text never matches";
}

TEST_F(TempFolder, StoredPasswordIsAHashAndNeverTheText) {
    std::string err;
    ASSERT_TRUE(ensureDatabase(folder_, &err)) << err;
    auto t = connect(folder_ + "vorn11.db");
    EXPECT_FALSE(passwordStored(*t));
    // With no password stored, the empty text is refused as well; "none stored" is not the same as
    // "empty password".
    EXPECT_FALSE(checkPassword(*t, ""));
    ASSERT_EQ(storePassword(*t, " Kouling-7788 "), 0);
    EXPECT_TRUE(passwordStored(*t));
    EXPECT_TRUE(checkPassword(*t, "Kouling-7788"));
    ASSERT_EQ(storePassword(*t, "second-9911"), 0);
    rt::Value rows;
    t->selectInto("SELECT count(*) FROM vorn_pwd", {&rows});
    EXPECT_EQ(rows.toInteger(), 1) << "one row, replaced";
    EXPECT_FALSE(checkPassword(*t, "Kouling-7788"));
    EXPECT_TRUE(checkPassword(*t, "second-9911"));
    // The connection is closed before the raw file is read. The search covers the replaced
    // password too, since SQLite can leave old content in freed space of the file.
    t.reset();
    std::string bytes = read(dir_ / "vorn11.db");
    EXPECT_EQ(bytes.find("Kouling-7788"), std::string::npos);
    EXPECT_EQ(bytes.find("second-9911"), std::string::npos);
}

TEST_F(TempFolder, PopulateFillsAnEmptyConnectedDatabaseOrLeavesItEmpty) {
    std::string err;
    // This file does not exist yet, so it is opened with true and has no tables when
    // populateDatabase gets the connection.
    auto b = rt::db::openSqlite(folder_ + "empty.db", true, err);
    ASSERT_TRUE(b) << err;
    rt::db::Transaction t;
    t.attach(std::move(b));
    t.AutoCommit = true;
    ASSERT_TRUE(populateDatabase(t, &err)) << err;
    rt::Value n;
    t.selectInto("SELECT count(*) FROM cdxx_ztfl", {&n});
    // The number of cdxx_ztfl rows a new database starts with; it has to follow any change to
    // those starter rows.
    EXPECT_EQ(n.toInteger(), 242);
    // A second run fails on the tables already there and changes nothing.
    EXPECT_FALSE(populateDatabase(t, &err));
    // The failed run must end its own transaction, or later statements on this connection would
    // become part of it.
    EXPECT_FALSE(t.inTransaction());
    t.selectInto("SELECT count(*) FROM cdxx_ztfl", {&n});
    EXPECT_EQ(n.toInteger(), 242);
}

// A database of an earlier version: a table it lacks is created and the columns it lacks are
// added; its rows stay. A database that lacks nothing is not touched.
TEST_F(TempFolder, UpgradeAddsMissingTablesAndColumnsAndKeepsTheRows) {
    std::string err;
    ASSERT_TRUE(ensureDatabase(folder_, &err)) << err;
    auto t = connect(folder_ + "vorn11.db");
    // The first upgrade meets a database that lacks nothing; it must succeed and leave no
    // transaction open.
    ASSERT_TRUE(upgradeSchema(*t, &err)) << err;
    EXPECT_FALSE(t->inTransaction());
    ASSERT_EQ(t->execute("DROP TABLE vorn_gbxm"), 0);
    ASSERT_EQ(t->execute("DROP TABLE unit"), 0);
    // unit comes back with only two of its columns and one row, which stands for the older layout.
    // The upgrade has to add the others without making the table anew.
    ASSERT_EQ(t->execute("CREATE TABLE unit (unitcode char(10), item_9 char(140))"), 0);
    ASSERT_EQ(t->execute("INSERT INTO unit (unitcode, item_9) VALUES ('A010001000', '省农业科学院')"), 0);
    ASSERT_TRUE(upgradeSchema(*t, &err)) << err;
    rt::Value n, name, bz;
    EXPECT_EQ(t->selectInto("SELECT count(*) FROM vorn_gbxm", {&n}), 0);
    EXPECT_EQ(t->selectInto("SELECT item_9, bz FROM unit WHERE unitcode = 'A010001000'", {&name, &bz}), 0);
    EXPECT_EQ(name.toString(), "省农业科学院");
    // bz was not in the shortened table, so the old row has null in the added column.
    EXPECT_TRUE(bz.isNull());
    const TableDef* unit = findTable("unit");
    ASSERT_TRUE(unit);
    auto c = t->open("SELECT * FROM unit");
    ASSERT_TRUE(c);
    // Comparing with the table definition keeps this check valid when columns are added to it, and
    // it catches a column too many as well as one missing.
    EXPECT_EQ(c->columnCount(), static_cast<int>(unit->columns.size()));
}

// The indexes a database of an earlier version lacks are made at the upgrade; one its rows do
// not allow is left out, and the database still opens.
TEST_F(TempFolder, UpgradeMakesTheIndexesAddedSince) {
    std::string err;
    ASSERT_TRUE(ensureDatabase(folder_, &err)) << err;
    auto t = connect(folder_ + "vorn11.db");
    // Two indexes are dropped: this one can be made again from the rows below, the other cannot.
    ASSERT_EQ(t->execute("DROP INDEX vorn_trim_3_9"), 0);
    ASSERT_EQ(t->execute("DROP INDEX vorn_report_x"), 0);
    ASSERT_EQ(
        t->execute("INSERT INTO vorn (item_4, item_dqdm, item_3) VALUES ('2015000001', 'A01', ' 成果 ')"), 0);
    // Two rows alike in xh and year can go in while vorn_report_x is gone, and they keep it from
    // being made again. The upgrade must still return true.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(t->execute("INSERT INTO vorn_report_result (xh, year) VALUES (1, '2024')"), 0);
    ASSERT_TRUE(upgradeSchema(*t, &err)) << err;
    EXPECT_FALSE(t->inTransaction());
    auto named = [&](const char* name) {
        rt::Value n;
        t->selectInto("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?",
                      {rt::Value(name)}, {&n});
        return n.toInteger();
    };
    EXPECT_EQ(named("vorn_trim_3_9"), 1);
    EXPECT_EQ(named("vorn_report_x"), 0);
    rt::Value n;
    // The stored name keeps its blanks and is found by its trimmed form once the index is back.
    t->selectInto("SELECT count(*) FROM vorn WHERE trim(item_3) = '成果'", {&n});
    EXPECT_EQ(n.toInteger(), 1);
}

// A statement that fails leaves the database as it was: the table created before it is gone.
TEST_F(TempFolder, AFailedUpgradeChangesNothing) {
    std::string err;
    ASSERT_TRUE(ensureDatabase(folder_, &err)) << err;
    auto t = connect(folder_ + "vorn11.db");
    // vorn_help is dropped so that the upgrade has a table to create besides the one that fails;
    // only then is there something to undo.
    ASSERT_EQ(t->execute("DROP TABLE vorn_help"), 0);
    ASSERT_EQ(t->execute("DROP TABLE vorn_gbxm"), 0);
    ASSERT_EQ(t->execute("CREATE VIEW vorn_gbxm AS SELECT 1 AS zddm"), 0);  // no column can be added
    EXPECT_FALSE(upgradeSchema(*t, &err));
    EXPECT_NE(err.find("vorn_gbxm"), std::string::npos) << err;
    EXPECT_FALSE(t->inTransaction());
    rt::Value n;
    // The query has to fail: vorn_help was missing before the upgrade and must be missing after
    // it.
    EXPECT_NE(t->selectInto("SELECT count(*) FROM vorn_help", {&n}), 0);
}
