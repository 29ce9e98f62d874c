// The backup and restore windows on a real database file: good copies, refusals and failures,
// each failure leaving the database in use byte for byte as it was, and connected.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "maintenance/w_sjbf.h"
#include "maintenance/w_sjhf.h"
#include "maintenance/w_sjhf1.h"
#include "maintenance/w_sjhf2.h"
#include "runtime/files.h"
#include "tests/maintenance/populated_fixture.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using maintenance::w_sjbf;
using maintenance::w_sjhf;
using rt::ui::Icon;

namespace maint3 {
namespace {

const char* kFailed = "数据库恢复失败，当前数据库未作改动。\n";

// Writes beyond `bytes` fail (EFBIG) while it lives: a medium that fills up half way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, SIG_IGN);
        rlimit l = saved_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_;
};

class BackupRestoreTest : public MaintTest {
protected:
    std::string db() const { return folder.dbFile(); }
    // Backs up into `target` through the window; returns the message shown.
    std::string backup(const std::string& target) {
        auto& w = openGuarded<w_sjbf>("w_sjbf");
        w.sle_1.setText(target);
        ui.expectAnyMessage();
        w.cb_3.userClick();
        rt::ui::close(w);
        return ui.lastMessage()->text;
    }
    // Chooses `file` in the restore window and confirms; then `after` is expected.
    void restore(const std::string& file, const std::string& after) {
        auto& w = openGuarded<w_sjhf>("w_sjhf");
        ui.expectFileOpen(file);
        w.cb_1.userClick();
        ASSERT_TRUE(w.cb_3.enabled());
        ui.expectMessage("提示信息", "备份库即将覆盖当前库，继续吗?", 1, Icon::Question,
                         rt::ui::Buttons::OkCancel);
        ui.expectMessage("系统提示信息", after, 1, Icon::Information);
        w.cb_3.userClick();
        EXPECT_FALSE(w.st_1.visible());
        rt::ui::close(w);
    }
    bool writable() {
        return sqlca().connected() && sqlca().execute("INSERT INTO vorn_pwd (pwd_hash) VALUES ('x')") == 0 &&
               sqlca().execute("DELETE FROM vorn_pwd WHERE pwd_hash = 'x'") == 0;
    }
};

TEST_F(BackupRestoreTest, BackupIsByteIdenticalAndReplacesAReadOnlyCopy) {
    addRecord("2024000001", "310");
    const std::string target = dir("bak");
    EXPECT_EQ(backup(target), "数据库备份完成");
    EXPECT_TRUE(readFile(target + "/vorn11.db") == readFile(db()));
    EXPECT_TRUE(sqlca().connected());

    addRecord("2024000002", "310");
    rt::files::setReadOnly(target + "/vorn11.db");
    EXPECT_EQ(backup(target), "数据库备份完成");
    EXPECT_TRUE(readFile(target + "/vorn11.db") == readFile(db()));
    // Nothing left behind but the copy; the log is neither copied nor touched.
    EXPECT_EQ(rt::files::listFiles(target), std::vector<std::string>{"vorn11.db"});
}

// A named pipe under the backup's name: refused at once with its name, nothing written, the
// database connected as before.
TEST_F(BackupRestoreTest, APipeUnderTheBackupsNameIsRefusedAtOnce) {
    const std::string target = dir("bak");
    ASSERT_EQ(::mkfifo((target + "/vorn11.db").c_str(), 0666), 0);
    const std::string shown = vorn::test::inChild([&] { return backup(target); }, 1000);
    EXPECT_NE(shown.find(target + "/vorn11.db"), std::string::npos) << shown;
    EXPECT_NE(shown.find("不是普通文件，而是一个命名管道（FIFO）"), std::string::npos) << shown;
    EXPECT_EQ(rt::files::listFiles(target), std::vector<std::string>{});
    EXPECT_TRUE(sqlca().connected());
}

// The backup copy has the database's own file mode, and a restore keeps it.
TEST_F(BackupRestoreTest, CopiesKeepTheDatabasesFileMode) {
    addRecord("2024000001", "310");
    auto mode = [](const std::string& f) { return fs::status(f).permissions() & fs::perms::all; };
    const auto privateMode = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(db(), privateMode);
    const std::string target = dir("bak");
    ASSERT_EQ(backup(target), "数据库备份完成");
    EXPECT_EQ(mode(target + "/vorn11.db"), privateMode);
    fs::permissions(target + "/vorn11.db",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    restore(target + "/vorn11.db", "数据库恢复完成！");
    EXPECT_EQ(mode(db()), privateMode);
    EXPECT_TRUE(writable());
}

TEST_F(BackupRestoreTest, BackupRefusals) {
    addRecord("2024000001", "310");
    const std::string before = readFile(db());
    folder.write("vorn11.log", "log");
    const std::string full = dir("full");
    writeFile(full + "/vorn11.db", "earlier copy");

    auto& w = openGuarded<w_sjbf>("w_sjbf");
    ui.expectMessage("警告", "请输入传输目录");
    w.cb_3.userClick();
    w.sle_1.setText(folder.path() + "nowhere");
    ui.expectMessage("警告", "非法路径");
    w.cb_3.userClick();

    // The database's own folder, with or without its trailing "/".
    for (std::string f : {folder.path(), folder.path().substr(0, folder.path().size() - 1)}) {
        w.sle_1.setText(f);
        ui.expectAnyMessage();
        w.cb_3.userClick();
        EXPECT_EQ(ui.lastMessage()->text.rfind("数据库备份失败！\n", 0), 0u) << ui.lastMessage()->text;
    }
    // A medium that fills up half way: the earlier copy stays, nothing else is left there.
    w.sle_1.setText(full);
    {
        FileSizeLimit limit(static_cast<rlim_t>(before.size() / 2));
        ui.expectAnyMessage();
        w.cb_3.userClick();
    }
    EXPECT_EQ(ui.lastMessage()->text.rfind("数据库备份失败！\n", 0), 0u) << ui.lastMessage()->text;
    EXPECT_EQ(readFile(full + "/vorn11.db"), "earlier copy");
    EXPECT_EQ(rt::files::listFiles(full).size(), 1u);

    // A connection without a database file of its own.
    sqlca().DBMS = "ODBC";
    ui.expectAnyMessage();
    w.cb_3.userClick();
    sqlca().DBMS = "SQLite";
    EXPECT_NE(ui.lastMessage()->text.find("ODBC"), std::string::npos);

    EXPECT_TRUE(readFile(db()) == before);
    EXPECT_EQ(folder.read("vorn11.log"), "log");
    EXPECT_TRUE(writable());
}

TEST_F(BackupRestoreTest, RestoreBringsTheBackupBack) {
    addRecord("2024000001", "310");
    const std::string target = dir("bak");
    ASSERT_EQ(backup(target), "数据库备份完成");
    addRecord("2024000002", "310");
    folder.write("vorn11.log", "log");
    rt::files::setReadOnly(db());

    restore(target + "/vorn11.db", "数据库恢复完成！");
    EXPECT_EQ(count("vorn"), 1);
    EXPECT_EQ(count("vorn", "item_4 = '2024000002'"), 0);
    EXPECT_FALSE(fs::exists(folder.file("vorn11.log")));
    EXPECT_FALSE(rt::files::isReadOnly(db()));
    EXPECT_TRUE(writable());
    // No temporary or old file stays beside the database.
    for (const std::string& f : rt::files::listFiles(folder.path()))
        EXPECT_TRUE(f == "vorn11.db" || f == "vorn11.ini") << f;
}

// Each bad source leaves the database in use as it was, connected and writable.
TEST_F(BackupRestoreTest, BadSourcesChangeNothing) {
    addRecord("2024000001", "310");
    const std::string good = dir("good");
    ASSERT_EQ(backup(good), "数据库备份完成");
    addRecord("2024000002", "310");

    const std::string text = dir("text") + "/vorn11.db";
    writeFile(text, "这不是数据库\n");
    const std::string other = dir("other") + "/vorn11.db";
    {
        sqlite3* o = nullptr;
        sqlite3_open(other.c_str(), &o);
        sqlite3_exec(o, "CREATE TABLE notes (id integer, body text); INSERT INTO notes VALUES (1, 'x');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(o);
    }
    const std::string cut = dir("cut") + "/vorn11.db";
    const std::string whole = readFile(good + "/vorn11.db");
    writeFile(cut, whole.substr(0, whole.size() / 2));
    const std::string vanished = dir("vanished") + "/vorn11.db";
    writeFile(vanished, whole);

    struct Case {
        const char* what;
        std::string file;
        bool vanish = false;
        bool fullTarget = false;
    } cases[] = {
        {"a text file named vorn11.db", text},
        {"a database of another application", other},
        {"a copy cut in half", cut},
        {"a file that vanished after the choice", vanished, true},
        {"a target that fills up half way", good + "/vorn11.db", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = readFile(db());
        auto& w = openGuarded<w_sjhf>("w_sjhf");
        ui.expectFileOpen(c.file);
        w.cb_1.userClick();
        if (c.vanish) fs::remove(c.file);
        ui.expectMessage("提示信息", "备份库即将覆盖当前库，继续吗?", 1);
        ui.expectAnyMessage();
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.fullTarget) limit = std::make_unique<FileSizeLimit>(whole.size() / 2);
            w.cb_3.userClick();
        }
        rt::ui::close(w);
        EXPECT_EQ(ui.lastMessage()->text.rfind(kFailed, 0), 0u) << ui.lastMessage()->text;
        EXPECT_TRUE(readFile(db()) == before);
        EXPECT_TRUE(writable());
        for (const std::string& f : rt::files::listFiles(folder.path()))
            EXPECT_TRUE(f == "vorn11.db" || f == "vorn11.ini") << f;
    }
}

TEST_F(BackupRestoreTest, RefusedOrCancelledChoicesDisableTheRestore) {
    const std::string good = dir("bak");
    ASSERT_EQ(backup(good), "数据库备份完成");
    const std::string before = readFile(db());
    const std::string upper = dir("upper") + "/VORN11.DB";
    writeFile(upper, readFile(good + "/vorn11.db"));

    auto& w = openGuarded<w_sjhf>("w_sjhf");
    EXPECT_FALSE(w.cb_3.enabled());
    ui.expectFileOpen(good + "/vorn11.db");
    w.cb_1.userClick();
    EXPECT_EQ(w.sle_1.text(), good + "/vorn11.db");
    EXPECT_TRUE(w.cb_3.enabled());
    // Another name (case counts): refused, shown, and the restore is off again.
    ui.expectFileOpen(upper);
    ui.expectMessage("系统信息", "您选择的文件非数据库备份文件！", 1, Icon::Information);
    w.cb_1.userClick();
    EXPECT_EQ(w.sle_1.text(), upper);
    EXPECT_FALSE(w.cb_3.enabled());
    // Cancel: no message, empty text, still off.
    ui.expectFileOpen(good + "/vorn11.db");
    w.cb_1.userClick();
    ui.expectFileOpen(std::nullopt);
    w.cb_1.userClick();
    EXPECT_EQ(w.sle_1.text(), "");
    EXPECT_FALSE(w.cb_3.enabled());
    // The database in use itself.
    ui.expectFileOpen(db());
    ui.expectAnyMessage();
    w.cb_1.userClick();
    EXPECT_FALSE(w.cb_3.enabled());
    // Cancel at the question.
    ui.expectFileOpen(good + "/vorn11.db");
    w.cb_1.userClick();
    ui.expectMessage("提示信息", "备份库即将覆盖当前库，继续吗?", 2);
    w.cb_3.userClick();
    EXPECT_TRUE(readFile(db()) == before);
    EXPECT_TRUE(writable());
}

TEST_F(BackupRestoreTest, EarlierRestoreWindowsTakeVornDb) {
    addRecord("2024000001", "310");
    const std::string bak = dir("bak");
    ASSERT_EQ(backup(bak), "数据库备份完成");
    fs::rename(bak + "/vorn11.db", bak + "/vorn.db");
    addRecord("2024000002", "310");

    // By file: "vorn11.db" and a cancel are refused with the message; vorn.db restores, silently.
    auto& w1 = openGuarded<maintenance::w_sjhf1>("w_sjhf1");
    EXPECT_EQ(w1.gb_1, nullptr);
    for (std::optional<std::string> refused :
         {std::optional<std::string>(db()), std::optional<std::string>()}) {
        ui.expectFileOpen(refused);
        ui.expectMessage("系统信息", "您选择的文件非数据库份文件！");
        w1.cb_1.userClick();
        EXPECT_FALSE(w1.cb_3.enabled());
    }
    ui.expectFileOpen(bak + "/vorn.db");
    w1.cb_1.userClick();
    ASSERT_TRUE(w1.cb_3.enabled());
    ui.expectMessage("提示信息", "备份库即将覆盖当前库，继续吗?", 1);
    w1.cb_3.userClick();
    EXPECT_EQ(count("vorn"), 1);
    rt::ui::close(w1);

    // By folder: the folder test first, then vorn.db in the folder.
    addRecord("2024000003", "310");
    auto& w2 = openGuarded<maintenance::w_sjhf2>("w_sjhf2");
    EXPECT_FALSE(w2.cb_2.enabled());
    w2.cb_3.setEnabled(true);
    ui.expectMessage("警告", "请输入传输目录");
    w2.cb_3.userClick();
    w2.sle_1.setText(bak);
    ui.expectMessage("提示信息", "备份库即将覆盖当前库，继续吗?", 1);
    w2.cb_3.userClick();
    EXPECT_EQ(count("vorn"), 1);
    EXPECT_TRUE(writable());
}

}  // namespace
}  // namespace maint3
