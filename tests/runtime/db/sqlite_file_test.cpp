#include "runtime/db/sqlite_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "runtime/app.h"
#include "runtime/placement.h"
#include "tests/support/db_rows.h"
#include "tests/support/files.h"

namespace {

using vorn::test::readFile;
using vorn::test::writeFile;

// The database in the held application folder is reached through the folder held open: after
// another account renames the person's folder aside and makes its own, open to all, under the
// name, a write (its rollback journal included) on a connection opened before, and one opened
// afterwards by the folder's name, reach the person's database; nothing is made in the other's.
TEST(SqliteFile, ARenameAboveTheHeldFolderSendsNoJournalElsewhere) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    vorn::test::TempDir top;
    const std::string above = top.path() + "P/", app = above + "app/", aside = above + "app.person/";
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(above.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(app.c_str(), 0700), 0);
    const std::string saved = rt::app().appFolder;
    rt::app().appFolder = app;
    {
        rt::files::ApplicationFolderLock lock(app);
        ASSERT_FALSE(lock.refused());
        ASSERT_EQ(lock.unusable(), "");
        std::string error;
        std::unique_ptr<rt::db::Backend> before = rt::db::openSqlite(app + "vorn11.db", true, error);
        ASSERT_TRUE(before) << error;
        ASSERT_EQ(
            before->execute("CREATE TABLE gljg (unit_code text, unit_name text)", rt::db::Params{}).code, 0);
        ASSERT_EQ(::chmod(above.c_str(), 0777), 0);
        ASSERT_EQ(vorn::test::renameAsideAsOther(app, aside), "");
        struct Case {
            const char* what;
            std::function<std::unique_ptr<rt::db::Backend>()> open;
            const char* code;
        };
        const Case cases[] = {
            {"open before the rename", [&] { return std::move(before); }, "A01"},
            {"opened after it", [&] { return rt::db::openSqlite(app + "vorn11.db", false, error); }, "A02"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::unique_ptr<rt::db::Backend> b = c.open();
            ASSERT_TRUE(b) << error;
            ASSERT_EQ(b->begin().code, 0);
            const rt::db::Outcome o = b->execute(
                "INSERT INTO gljg VALUES ('" + std::string(c.code) + "', '北京大学')", rt::db::Params{});
            ASSERT_EQ(o.code, 0) << o.errorText;
            EXPECT_TRUE(vorn::test::exists(aside + "vorn11.db-journal"));
            EXPECT_EQ(vorn::test::filesIn(app), std::vector<std::string>{})
                << "journal in the other's folder";
            ASSERT_EQ(b->commit().code, 0);
            EXPECT_EQ(vorn::test::filesIn(app), std::vector<std::string>{});
        }
    }
    rt::app().appFolder = saved;
    rt::db::Transaction tr;
    tr.DBMS = "SQLite";
    tr.Database = "vorn11.db";
    tr.baseFolder = aside;
    ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText;
    EXPECT_EQ(vorn::test::queryRows(tr, "SELECT unit_code FROM gljg ORDER BY 1"),
              (std::vector<std::string>{"A01", "A02"}));
    tr.disconnect();
}

// A copy of the database in the held application folder is made of the file held: after the
// folder is renamed aside and another database put under its name, the copy holds the person's
// rows, never the other's.
TEST(SqliteFile, ACopyAfterARenameAboveTheHeldFolderIsOfTheDatabaseHeld) {
    vorn::test::TempDir top, out;
    const std::string app = top.path() + "app/", aside = top.path() + "app.person/";
    ASSERT_EQ(::mkdir(app.c_str(), 0700), 0);
    auto makeDb = [](const std::string& file, const std::string& name) {
        std::string error;
        auto b = rt::db::openSqlite(file, true, error);
        ASSERT_TRUE(b) << error;
        b->execute("CREATE TABLE gljg (unit_code text, unit_name text)", rt::db::Params{});
        b->execute("INSERT INTO gljg VALUES ('A01', '" + name + "')", rt::db::Params{});
    };
    makeDb(out.path() + "planted.db", "planted");
    const std::string saved = rt::app().appFolder;
    rt::app().appFolder = app;
    std::string error;
    bool copied = false;
    {
        rt::files::ApplicationFolderLock lock(app);
        ASSERT_FALSE(lock.refused());
        ASSERT_EQ(lock.unusable(), "");
        makeDb(app + "vorn11.db", "mine");
        ASSERT_EQ(std::rename(app.c_str(), aside.c_str()), 0);
        ASSERT_EQ(::mkdir(app.c_str(), 0700), 0);
        ASSERT_EQ(std::rename((out.path() + "planted.db").c_str(), (app + "vorn11.db").c_str()), 0);
        copied = rt::db::copySqliteFile(app + "vorn11.db", out.path() + "backup.db", {}, error);
    }
    rt::app().appFolder = saved;
    ASSERT_TRUE(copied) << error;
    rt::db::Transaction tr;
    tr.DBMS = "SQLite";
    tr.Database = "backup.db";
    tr.baseFolder = out.path();
    ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText;
    EXPECT_EQ(vorn::test::queryRows(tr, "SELECT unit_name FROM gljg"), std::vector<std::string>{"mine"});
    tr.disconnect();
}

// A file beside the database that SQLite would read before the database itself is taken only
// when it is a regular file of the user's own: a journal another account put there, a link
// or a pipe under a journal's name refuses every open, at once, the database as it was.
TEST(SqliteFile, AJournalThatIsNotTheUsersRefusesTheOpen) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another account's file";
    vorn::test::TempDir temp;
    const std::string db = temp.path() + "vorn11.db";
    {
        std::string error;
        auto b = rt::db::openSqlite(db, true, error);
        ASSERT_TRUE(b) << error;
        b->execute("CREATE TABLE gljg (unit_code text, unit_name text)", rt::db::Params{});
        b->execute("INSERT INTO gljg VALUES ('A01', 'mine')", rt::db::Params{});
    }
    const std::string before = readFile(db), journal = vorn::test::hotJournal(temp.path());
    const std::string elsewhere = temp.path() + "elsewhere";
    writeFile(elsewhere, journal);
    struct Case {
        const char* side;
        std::function<void(const std::string&)> make;
        const char* said;
    };
    const Case cases[] = {
        {"-journal",
         [&](const std::string& p) {
             writeFile(p, journal);
             ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
             ASSERT_EQ(::chown(p.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
         },
         "属于另一个用户（用户号 54321）"},
        {"-journal", [&](const std::string& p) { ASSERT_EQ(::symlink(elsewhere.c_str(), p.c_str()), 0); },
         "不是普通文件，而是一个链接"},
        {"-journal", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         "不是普通文件，而是一个命名管道（FIFO）"},
        {"-wal", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         "不是普通文件，而是一个命名管道（FIFO）"},
        {"-shm",
         [](const std::string& p) {
             writeFile(p, std::string(32768, '\0'));
             ASSERT_EQ(::chown(p.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
         },
         "属于另一个用户（用户号 54321）"},
    };
    for (const Case& c : cases) {
        const std::string side = db + c.side;
        SCOPED_TRACE(side + " " + c.said);
        c.make(side);
        const std::string said = "数据库的日志文件 " + side + " " + c.said;
        EXPECT_EQ(rt::db::foreignJournalFile(db), said);
        const std::string answer = vorn::test::inChild(
            [&] {
                std::string error;
                auto b = rt::db::openSqlite(db, false, error);
                std::string checked;
                rt::db::checkSqliteFile(db, {}, checked);
                return (b ? std::string("opened") : error) + "\n" + checked;
            },
            1000);
        EXPECT_EQ(answer, "无法打开数据库 " + db + ": " + said + "\n无法打开数据库 " + db + ": " + said);
        EXPECT_TRUE(readFile(db) == before);
        std::filesystem::remove(side);
    }

    // The user's own journal of a killed write is rolled back, as it must be.
    writeFile(db + "-journal", journal);
    EXPECT_EQ(rt::db::foreignJournalFile(db), "");
    std::string error;
    EXPECT_TRUE(rt::db::openSqlite(db, false, error)) << error;
    EXPECT_FALSE(readFile(db) == before);
}

}  // namespace
