// A child process killed at a chosen point of its work: the database opens afterwards, passes
// the integrity check and holds the old or the new state, never a mix; the next backup, restore
// and start work.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>

#include "maintenance/database.h"
#include "maintenance/dbfile.h"
#include "maintenance/w_item4.h"
#include "runtime/db/sqlite_file.h"
#include "runtime/files.h"
#include "runtime/placement.h"
#include "tests/maintenance/populated_fixture.h"

namespace fs = std::filesystem;

namespace maint3 {

namespace {

// In the child: the SQL statement at which it dies (the n-th whose text begins with `prefix`).
std::atomic<int> statementsLeft{0};
const char* statementPrefix = "";

int onStatement(unsigned, void*, void* p, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
    if (sql && std::strncmp(sql, statementPrefix, std::strlen(statementPrefix)) == 0 && --statementsLeft == 0)
        ::raise(SIGKILL);
    return 0;
}

int traceEveryConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
    return SQLITE_OK;
}

// Dies at the n-th statement beginning with `prefix` of any connection opened from now on.
void dieAtStatement(int n, const char* prefix = "") {
    statementsLeft = n;
    statementPrefix = prefix;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceEveryConnection));
}

// Runs `work` in a child process; true when the child was killed on the way (it never got to
// its end).
bool killedDuring(const std::function<void()>& work) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        work();
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// "ok" when the file is a sound database (opened as SQLite opens it, a hot journal rolled back).
std::string integrity(const std::string& file) {
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            verdict = sqlite3_errmsg(db);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return verdict;
}

// Files beside the database, and files staged in the program's private folder.
std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& f : rt::files::listFiles(folder))
        if (f != "vorn11.db" && f != "vorn11.ini") out.push_back(f);
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder + rt::files::kPrivateFolderName, ec))
        if (e.is_regular_file() && e.path().filename() != "lock") out.push_back(e.path().string());
    return out;
}

class CrashTest : public MaintTest {
protected:
    std::string db() const { return folder.dbFile(); }
    std::vector<std::string> numbers() {
        return rows(
            "SELECT item_4 FROM vorn UNION ALL SELECT item_4 FROM hjqk UNION ALL "
            "SELECT item_4 FROM dcqkk ORDER BY 1");
    }
    // Backup, restore and start on the database as the kill left it.
    void nextBackupRestoreAndStartWork(const std::vector<std::string>& state) {
        ASSERT_EQ(sqlca().connect(), 0) << sqlca().SQLErrText;
        const std::string bak = dir("after");
        maintenance::FileOutcome b = maintenance::backupDatabase(sqlca(), bak);
        ASSERT_TRUE(b.done) << b.error;
        EXPECT_EQ(integrity(bak + "/vorn11.db"), "ok");
        exec("DELETE FROM vorn");
        maintenance::FileOutcome r = maintenance::restoreDatabase(sqlca(), bak + "/vorn11.db");
        ASSERT_TRUE(r.done) << r.error;
        EXPECT_EQ(numbers(), state);
        sqlca().disconnect();
        rt::files::recoverPlacements(folder.path());
        maintenance::tidyDatabaseFolder(db());
        ASSERT_EQ(sqlca().connect(), 0) << sqlca().SQLErrText;
        std::string why;
        EXPECT_TRUE(maintenance::isSystemDatabase(sqlca(), &why)) << why;
        EXPECT_TRUE(maintenance::upgradeSchema(sqlca(), &why)) << why;
        EXPECT_TRUE(leftovers(folder.path()).empty());
    }
};

// The renumbering killed inside its unit of work, after the journal appeared (the numbers
// parked, before they are numbered): the old numbers in every table, none parked, none new.
TEST_F(CrashTest, RenumberingKilledInsideItsUnitLeavesTheOldNumbers) {
    for (const char* n : {"2024000001", "2024000002", "2024000003"}) addRecord(n, "310");
    const std::vector<std::string> before = numbers();
    for (int yieldAt : {3}) {
        SCOPED_TRACE(yieldAt);
        sqlca().disconnect();
        EXPECT_TRUE(killedDuring([&] {
            sqlca().connect();
            auto& w = openGuarded<maintenance::w_item4>("w_item4");
            w.sle_2.setText("2024000007");
            w.sle_3.setText("310");
            ui.atYield(yieldAt, [] { ::raise(SIGKILL); });
            w.cb_1.userClick();
        }));
        EXPECT_TRUE(fs::exists(rt::db::sqliteJournal(db())));
        EXPECT_EQ(integrity(db()), "ok");
        ASSERT_EQ(sqlca().connect(), 0);
        EXPECT_EQ(numbers(), before);
        sqlca().disconnect();
        nextBackupRestoreAndStartWork(before);
    }
}

// A new database killed while its tables and starter data go in: nothing stands under its
// name, and the next creation makes it whole.
TEST_F(CrashTest, CreationKilledLeavesNoDatabaseUnderItsName) {
    const std::string app = dir("fresh") + "/";
    for (int at : {4, 60, 900}) {
        SCOPED_TRACE(at);
        EXPECT_TRUE(killedDuring([&] {
            dieAtStatement(at);
            std::string err;
            maintenance::ensureDatabase(app, &err);
        }));
        EXPECT_FALSE(fs::exists(app + "vorn11.db"));
    }
    std::string err;
    ASSERT_TRUE(maintenance::ensureDatabase(app, &err)) << err;
    EXPECT_EQ(integrity(app + "vorn11.db"), "ok");
    EXPECT_EQ(rt::files::listFiles(app), std::vector<std::string>{"vorn11.db"})
        << "what the kills left is gone";
    sqlca().disconnect();
    sqlca().baseFolder = app;
    ASSERT_EQ(sqlca().connect(), 0) << sqlca().SQLErrText;
    EXPECT_EQ(count("cdxx_ztfl"), 242);
    EXPECT_GT(count("vorn_bitian"), 0) << "the required fields are there";
}

// The backup killed inside the copy: the earlier copy stays whole and alone in its folder, the
// database is untouched; the next backup works.
TEST_F(CrashTest, BackupKilledInsideTheCopyLeavesTheEarlierCopy) {
    addRecord("2024000001", "310");
    const std::string bak = dir("bak");
    vorn::test::Umask mask(022);
    ASSERT_TRUE(maintenance::backupDatabase(sqlca(), bak).done);
    EXPECT_EQ(vorn::test::modeOf(bak + "/vorn11.db"), 0600) << "a backup is the user's alone";
    const std::string earlier = readFile(bak + "/vorn11.db");
    addRecord("2024000002", "310");
    const std::string live = readFile(db());
    ASSERT_GT(live.size(), 3u * 65536) << "the copy runs in several parts";
    EXPECT_TRUE(killedDuring([&] {
        int parts = 0;
        maintenance::backupDatabase(sqlca(), bak, [&] {
            if (++parts == 2) ::raise(SIGKILL);
        });
    }));
    EXPECT_TRUE(readFile(bak + "/vorn11.db") == earlier);
    EXPECT_EQ(rt::files::listFiles(bak), std::vector<std::string>{"vorn11.db"}) << "nothing beside the copy";
    EXPECT_FALSE(leftovers(folder.path()).empty()) << "the killed copy, staged privately";
    EXPECT_TRUE(readFile(db()) == live);
    EXPECT_EQ(integrity(db()), "ok");
    sqlca().disconnect();
    ASSERT_EQ(sqlca().connect(), 0);
    maintenance::FileOutcome b = maintenance::backupDatabase(sqlca(), bak);
    ASSERT_TRUE(b.done) << b.error;
    EXPECT_EQ(rt::files::listFiles(bak), std::vector<std::string>{"vorn11.db"});
    EXPECT_TRUE(readFile(bak + "/vorn11.db") == readFile(db()));
}

// The restore killed while it checks the incoming copy: the database in use stays as it was,
// and the next start removes the half-made copy staged in the private folder.
TEST_F(CrashTest, RestoreKilledBeforeTheSwapLeavesTheDatabase) {
    addRecord("2024000001", "310");
    const std::string bak = dir("bak");
    ASSERT_TRUE(maintenance::backupDatabase(sqlca(), bak).done);
    addRecord("2024000002", "310");
    const std::vector<std::string> state = numbers();
    const std::string live = readFile(db());
    EXPECT_TRUE(killedDuring([&] {
        dieAtStatement(1, "PRAGMA integrity_check");
        maintenance::restoreDatabase(sqlca(), bak + "/vorn11.db");
    }));
    EXPECT_TRUE(readFile(db()) == live);
    EXPECT_FALSE(leftovers(folder.path()).empty());
    sqlca().disconnect();
    nextBackupRestoreAndStartWork(state);
}

// A journal SQLite passes over (one whose header was never written) stands beside the database:
// backup and restore decide by SQLite's rule and work; the restore removes it.
TEST_F(CrashTest, AJournalSQLiteIgnoresStopsNeitherBackupNorRestore) {
    addRecord("2024000001", "310");
    const std::vector<std::string> state = numbers();
    sqlca().disconnect();
    writeFile(rt::db::sqliteJournal(db()), std::string(4096, '\0'));
    ASSERT_EQ(sqlca().connect(), 0);
    EXPECT_EQ(numbers(), state);
    sqlca().disconnect();
    nextBackupRestoreAndStartWork(state);
    EXPECT_FALSE(fs::exists(rt::db::sqliteJournal(db())));
}

}  // namespace
}  // namespace maint3
