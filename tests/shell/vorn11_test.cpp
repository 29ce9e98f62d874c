#include "shell/vorn11.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/ui/registry.h"
#include "shell/w_login.h"
#include "tests/shell/shell_fixture.h"

using namespace shelltest;

namespace {

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        folder = temp.path();
        registerStandIn("w_login");
        Opened::parms.clear();
        if (sqlca().connected()) sqlca().disconnect();
    }
    void TearDown() override {
        if (sqlca().connected()) sqlca().disconnect();
    }
    // Starts the application object from `start` (the current directory it sees).
    bool start(std::optional<std::string> startFolder) {
        shell::vorn11 app;
        app.currentDirectory = [startFolder] { return startFolder; };
        return app.open();
    }
    vorn::test::TempDir temp;
    std::string folder;  // ends in "/"
};

TEST_F(StartUp, ConnectFailuresShowTheDatabaseErrorAndOpenNoWindow) {
    struct Case {
        const char* what;
        const char* ini;
    };
    for (const auto& c :
         {Case{"no vorn11.ini", nullptr}, Case{"empty dbms", "[profile vorn11]\ndbms=\ndatabase=vorn11.db\n"},
          Case{"missing database file", kSqliteIni}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder + "vorn11.ini");
        if (c.ini) writeIni(folder, c.ini);
        ScriptUi ui;
        ui.expectAnyMessage();
        EXPECT_FALSE(start(folder));
        ASSERT_EQ(ui.messages().size(), 1u);
        const auto& m = ui.messages()[0];
        EXPECT_EQ(m.title, "Cannot Connect to Database");
        EXPECT_FALSE(m.text.empty());
        EXPECT_EQ(m.text, sqlca().SQLErrText);
        EXPECT_EQ(m.icon, rt::ui::Icon::Information);
        EXPECT_EQ(m.buttons, rt::ui::Buttons::Ok);
        EXPECT_TRUE(rt::ui::openWindows().empty());
        EXPECT_TRUE(Opened::parms.empty());
        EXPECT_FALSE(sqlca().connected());
        // A failed connect never leaves an empty database behind.
        EXPECT_FALSE(std::filesystem::exists(folder + "vorn11.db"));
    }
}

TEST_F(StartUp, ApplicationFolderEndsInOneSeparator) {
    writeIni(folder, kSqliteIni);
    createSchema(folder);
    const std::string bare = folder.substr(0, folder.size() - 1);
    for (const std::string& startFolder : {bare, folder, " " + bare + " "}) {
        SCOPED_TRACE(startFolder);
        ScriptUi ui;
        Opened::parms.clear();
        ASSERT_TRUE(start(startFolder));
        EXPECT_EQ(rt::app().appFolder, folder);
        EXPECT_TRUE(sqlca().AutoCommit);
        EXPECT_TRUE(sqlca().connected());
        EXPECT_TRUE(rt::ui::isValid("w_login"));
        ASSERT_EQ(Opened::parms.size(), 1u);
        EXPECT_TRUE(Opened::parms[0].isNull());  // opened with no parameter
        sqlca().disconnect();
    }
    EXPECT_EQ(shell::vorn11::applicationFolder("/"), "/");
    EXPECT_EQ(shell::vorn11::applicationFolder("/a/b"), "/a/b/");
}

TEST_F(StartUp, ProfileKeysReadUnchangedWithEmptyDefaults) {
    writeIni(folder,
             "[Profile Vorn11]\nDBMS=SQLite\ndatabase=vorn11.db\nuserid= dba \nLogPassWord=\n"
             "servername=srv\n[other]\ndbpass=never\n");
    createSchema(folder);
    ScriptUi ui;
    ASSERT_TRUE(start(folder));
    EXPECT_EQ(sqlca().DBMS, "SQLite");
    EXPECT_EQ(sqlca().ServerName, "srv");
    EXPECT_EQ(sqlca().DBPass, "");  // only its own section counts
    EXPECT_EQ(sqlca().LogPass, "");
    EXPECT_EQ(sqlca().LogId, "");
    EXPECT_EQ(sqlca().DBParm, "");
}

TEST_F(StartUp, UnreadableCurrentDirectoryRefusesToStart) {
    writeIni(folder, kSqliteIni);
    createSchema(folder);
    ScriptUi ui;
    ui.expectMessage("系统提示信息", "无法读取当前目录，系统不能启动。");
    EXPECT_FALSE(start(std::nullopt));
    EXPECT_FALSE(sqlca().connected());
    EXPECT_TRUE(rt::ui::openWindows().empty());
}

std::string bytesOf(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(StartUp, AMissingProfileIsNamedWithItsFolder) {
    ScriptUi ui;
    ui.expectAnyMessage();
    EXPECT_FALSE(start(folder));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].text.find("找不到配置文件 " + folder + "vorn11.ini（目录 " + folder + "）"),
              std::string::npos)
        << ui.messages()[0].text;
}

// A file under the database's name that is no whole database is refused, named, and left as it
// is: an empty one with a journal beside it (what a killed creation left), a text file.
TEST_F(StartUp, AFileThatIsNoWholeDatabaseIsRefusedByName) {
    writeIni(folder, kSqliteIni);
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {{"an empty file", "", "是空文件（0 字节）"},
                 {"a text file", "这不是数据库\n", "不是数据库文件"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(folder + "vorn11.db", c.bytes);
        writeBytes(folder + "vorn11.db-journal", std::string(512, '\x5a'));
        ScriptUi ui;
        ui.expectAnyMessage();
        EXPECT_FALSE(start(folder));
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].title, "Cannot Connect to Database");
        EXPECT_NE(ui.messages()[0].text.find(folder + "vorn11.db"), std::string::npos)
            << ui.messages()[0].text;
        EXPECT_NE(ui.messages()[0].text.find(c.says), std::string::npos) << ui.messages()[0].text;
        EXPECT_EQ(bytesOf(folder + "vorn11.db"), c.bytes);
        EXPECT_FALSE(sqlca().connected());
        EXPECT_TRUE(rt::ui::openWindows().empty());
    }
}

// Another program's SQLite file is refused with the restore's words and not changed by a byte.
TEST_F(StartUp, AnotherProgramsDatabaseIsLeftAsItWas) {
    writeIni(folder, kSqliteIni);
    {
        std::string err;
        auto b = rt::db::openSqlite(folder + "vorn11.db", true, err);
        ASSERT_TRUE(b) << err;
        b->execute("CREATE TABLE notes (id integer, body text)", rt::db::Params{});
        b->execute("INSERT INTO notes VALUES (1, 'x')", rt::db::Params{});
    }
    const std::string before = bytesOf(folder + "vorn11.db");
    ScriptUi ui;
    ui.expectAnyMessage();
    EXPECT_FALSE(start(folder));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].text.find("不是本系统的数据库"), std::string::npos) << ui.messages()[0].text;
    EXPECT_NE(ui.messages()[0].text.find(folder + "vorn11.db"), std::string::npos) << ui.messages()[0].text;
    EXPECT_TRUE(bytesOf(folder + "vorn11.db") == before);
    EXPECT_FALSE(sqlca().connected());
    EXPECT_TRUE(rt::ui::openWindows().empty());
}

// A database and a folder that cannot be written are said at start, naming them; the login opens
// all the same. (Run as another user than root, for whom no file is read-only.)
TEST_F(StartUp, AReadOnlyDatabaseIsSaidAtStart) {
    writeIni(folder, kSqliteIni);
    createSchema(folder);
    ::chmod(folder.c_str(), 0755);
    ::chmod((folder + "vorn11.db").c_str(), 0444);
    ::chmod((folder + "vorn11.ini").c_str(), 0644);
    auto check = [&]() -> std::string {
        ScriptUi ui;
        ui.expectAnyMessage();
        if (!start(folder)) return "the start failed";
        if (ui.messages().size() != 1u) return "no message";
        const std::string& text = ui.messages()[0].text;
        if (text.find(folder + "vorn11.db") == std::string::npos ||
            text.find("应用目录 " + folder + " 不能写入") == std::string::npos ||
            text.find("写入数据的命令将会失败") == std::string::npos)
            return text;
        return rt::ui::isValid("w_login") ? "" : "no login window";
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), "");
        return;
    }
    // The person's own state folder keeps the lock of the folder they cannot write.
    vorn::test::TempDir state;
    ASSERT_EQ(::chown(state.path().c_str(), 65534, 65534), 0);
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string why = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? check() : "cannot leave root";
        if (::write(out[1], why.data(), why.size()) < 0) ::_exit(2);
        ::_exit(why.empty() ? 0 : 1);
    }
    ::close(out[1]);
    std::string why;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) why.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << why;
}

// An application folder the person cannot write keeps its lock and journals in the person's
// state folder; where that folder cannot be had, the start ends with the folder, why, and what
// to do, before the database is opened, and nothing is made anywhere.
TEST_F(StartUp, AStateFolderThatCannotBeUsedRefusesTheStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user for whom the folder is read-only";
    const unsigned person = 65534;
    writeIni(folder, kSqliteIni);
    createSchema(folder);
    ::chmod(folder.c_str(), 0755);
    ::chmod((folder + "vorn11.ini").c_str(), 0644);
    const std::string db = folder + "vorn11.db";
    ::chmod(db.c_str(), 0644);
    const std::string bytes = *rt::files::readBytes(db);
    const std::string home = temp.path() + "home/";
    struct Case {
        const char* what;
        std::string stateHome;  // $XDG_STATE_HOME
        std::function<void()> make;
        std::string said;
        std::vector<std::string> left;  // what the folder holds after the start
    };
    const Case cases[] = {
        {"made first by another account, open to all",
         home,
         [&] {
             ASSERT_EQ(::mkdir((home + "vorn11").c_str(), 0777), 0);
             ::chmod((home + "vorn11").c_str(), 0777);
             ASSERT_EQ(::chown((home + "vorn11").c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
         },
         home + "vorn11 属于另一个用户（用户号 " + std::to_string(vorn::test::kOtherUid) + "）",
         {"home", "home/vorn11", "vorn11.db", "vorn11.ini"}},
        {"under a file",
         home + "file/state",
         [&] { writeBytes(home + "file", "x"); },
         home + "file/state 无法建立（路径中有一部分不是文件夹）",
         {"home", "home/file", "vorn11.db", "vorn11.ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(home);
        ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
        ASSERT_EQ(::chown(home.c_str(), person, person), 0);
        c.make();
        const std::string said = vorn::test::inChild(
            [&]() -> std::string {
                ::setenv("XDG_STATE_HOME", c.stateHome.c_str(), 1);
                ScriptUi ui;
                ui.expectAnyMessage();
                if (start(folder)) return "the start went on";
                if (sqlca().connected() || !rt::ui::openWindows().empty()) return "the database was opened";
                return ui.messages().size() == 1u ? ui.messages()[0].text : "no single message";
            },
            10000, person);
        EXPECT_NE(said.find("本系统的专用文件夹不能使用：" + c.said + "，系统不能启动，数据库没有打开。\n"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("应用目录 " + folder + " 不能写入（没有访问权限）"), std::string::npos) << said;
        EXPECT_NE(said.find("XDG_STATE_HOME"), std::string::npos) << said;
        // Nothing made in the other account's folder, beside the database, or for a lock.
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::recursive_directory_iterator(temp.path()))
            left.push_back(e.path().string().substr(temp.path().size()));
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(*rt::files::readBytes(db), bytes);
    }
}

// The program's private folder in the application folder that is not a folder of the user's
// own: the start says so with its path and ends before the database is opened, leaving it as
// it is.
TEST_F(StartUp, APrivateFolderNotOfTheUsersOwnRefusesTheStart) {
    writeIni(folder, kSqliteIni);
    createSchema(folder);
    const std::string own = folder + "own/";
    std::filesystem::create_directory(own);
    ::chmod(own.c_str(), 0700);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* said;
    };
    const Case cases[] = {
        {"a file", [](const std::string& p) { writeBytes(p, "x"); }, "是一个文件，不是文件夹"},
        {"a link to a folder of the user's",
         [&](const std::string& p) { ASSERT_EQ(::symlink(own.c_str(), p.c_str()), 0); }, "是一个链接"},
        {"another account's folder",
         [](const std::string& p) {
             ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
             ASSERT_EQ(::chown(p.c_str(), 12345, 12345), 0);
         },
         "属于另一个用户（用户号 12345）"},
        {"a folder others may write",
         [](const std::string& p) {
             ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
             ::chmod(p.c_str(), 0777);
         },
         "其他用户也可以写入"},
    };
    const std::string dir = folder + ".vorn11";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        c.make(dir);
        struct stat before {};
        ASSERT_EQ(::lstat(dir.c_str(), &before), 0);
        ScriptUi ui;
        ui.expectAnyMessage();
        EXPECT_FALSE(start(folder));
        ASSERT_EQ(ui.messages().size(), 1u);
        const auto& m = ui.messages()[0];
        EXPECT_NE(m.text.find("本系统的专用文件夹 " + dir + " " + c.said + "，系统不能启动"),
                  std::string::npos)
            << m.text;
        EXPECT_EQ(m.icon, rt::ui::Icon::StopSign);
        EXPECT_FALSE(sqlca().connected());
        EXPECT_TRUE(rt::ui::openWindows().empty());
        struct stat after {};
        ASSERT_EQ(::lstat(dir.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_TRUE(std::filesystem::is_empty(own)) << "nothing through the link";
}

// An application folder, a profile or a database of another account ends the start with its
// path, before the database is opened and before anything is made in the folder; each is left
// as it is.
TEST_F(StartUp, AFolderProfileOrDatabaseOfAnotherAccountRefusesTheStart) {
    writeIni(folder, kSqliteIni);
    createSchema(folder);
    ::chmod((folder + "vorn11.db").c_str(), 0666);
    const std::string elsewhere = temp.path() + "elsewhere.ini";
    writeBytes(elsewhere, kSqliteIni);
    struct Case {
        const char* what;
        std::string path;  // what is made another account's
        std::string said;
        bool link = false;  // vorn11.ini is a link to it
        std::string reason = "属于另一个用户（用户号 12345）";
    };
    const Case cases[] = {
        {"the application folder", folder, "应用目录 " + folder},
        {"the profile", folder + "vorn11.ini", "配置文件 " + folder + "vorn11.ini"},
        {"the profile through a link", elsewhere, "配置文件 " + folder + "vorn11.ini", true,
         "不是普通文件，而是一个链接"},
        {"the database", folder + "vorn11.db", "数据库文件 " + folder + "vorn11.db"},
    };
    const std::string db = folder + "vorn11.db";
    const std::string bytes = *rt::files::readBytes(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder + ".vorn11");
        if (c.link) {
            std::filesystem::remove(folder + "vorn11.ini");
            ASSERT_EQ(::symlink(c.path.c_str(), (folder + "vorn11.ini").c_str()), 0);
        }
        ASSERT_EQ(::chown(c.path.c_str(), 12345, 12345), 0);
        ScriptUi ui;
        ui.expectAnyMessage();
        EXPECT_FALSE(start(folder));
        ASSERT_EQ(ui.messages().size(), 1u);
        const auto& m = ui.messages()[0];
        EXPECT_NE(m.text.find(c.said + " " + c.reason + "，系统不能启动，数据库没有打开。"),
                  std::string::npos)
            << m.text;
        EXPECT_EQ(m.icon, rt::ui::Icon::StopSign);
        EXPECT_FALSE(sqlca().connected());
        EXPECT_TRUE(rt::ui::openWindows().empty());
        struct stat st {};
        ASSERT_EQ(::stat(db.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(*rt::files::readBytes(db), bytes);
        if (c.path != db) EXPECT_FALSE(std::filesystem::exists(folder + ".vorn11"));
        ASSERT_EQ(::chown(c.path.c_str(), ::geteuid(), ::getegid()), 0);
        if (c.link) {
            std::filesystem::remove(folder + "vorn11.ini");
            writeIni(folder, kSqliteIni);
        }
    }
}

// A database of the user's own that others may read or write is made the user's alone at the
// start; one that is already is left as it is.
TEST_F(StartUp, ADatabaseOthersMayReadOrWriteBecomesTheUsersAlone) {
    writeIni(folder, kSqliteIni);
    createSchema(folder);
    const std::string db = folder + "vorn11.db";
    for (const mode_t mode : {0644, 0666, 0604, 0600}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(db.c_str(), mode), 0);
        ScriptUi ui;
        ASSERT_TRUE(start(folder));
        struct stat st {};
        ASSERT_EQ(::stat(db.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        sqlca().disconnect();
        rt::ui::closeAll();
    }
}

// A profile naming the server's password under any key the driver takes is closed to another
// account at the start.
TEST_F(StartUp, AProfileWithAPasswordInAnySpellingIsClosedToAnotherAccount) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a second account";
    createSchema(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    for (const char* key : {"Password=", "PASSWORD =", "password= ", "PassWord\t=\t"}) {
        SCOPED_TRACE(key);
        std::filesystem::remove(folder + "vorn11.ini");
        writeIni(folder, std::string(kSqliteIni) + "dbparm=ConnectString='DSN=vorn;" + key + "geheim;'\n");
        ASSERT_EQ(::chmod((folder + "vorn11.ini").c_str(), 0644), 0);
        ScriptUi ui;
        ASSERT_TRUE(start(folder));
        const std::string read = vorn::test::inChild(
            [&] {
                return vorn::test::readFile(folder + "vorn11.ini").find("geheim") == std::string::npos
                           ? "no"
                           : "read";
            },
            5000, vorn::test::kOtherUid);
        EXPECT_EQ(read, "no");
        EXPECT_EQ(vorn::test::modeOf(folder + "vorn11.ini"), 0600);
        sqlca().disconnect();
        rt::ui::closeAll();
    }
}

// A database path the system cannot use is said in Chinese under the start's own failure
// text, before anything is made.
TEST_F(StartUp, ADatabasePathTheSystemCannotUseIsSaidInChinese) {
    struct Case {
        const char* what;
        std::string database;  // as the profile gives it
        std::string said;
        bool asPerson = false;  // run as an account that may not enter the folder
    };
    const std::string closed = folder + "closed/";
    const Case cases[] = {
        {"longer than the file system allows", std::string(300, 'a') + ".db", "文件名太长"},
        {"a folder name too long on the way", std::string(300, 'b') + "/vorn11.db", "文件名太长"},
        {"in a folder the person may not enter", closed + "vorn11.db", "没有访问权限", true},
    };
    std::filesystem::create_directory(closed);
    ::chmod(closed.c_str(), 0700);
    ::chmod(folder.c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asPerson && ::geteuid() != 0) continue;  // needs root to become an account that may not enter
        writeIni(folder, "[profile vorn11]\ndbms=SQLite\ndatabase=" + c.database + "\n");
        ::chmod((folder + "vorn11.ini").c_str(), 0644);
        const std::string file = c.database.front() == '/' ? c.database : folder + c.database;
        auto run = [&]() -> std::string {
            std::optional<vorn::test::TempDir> state;
            if (c.asPerson) ::setenv("XDG_STATE_HOME", (state.emplace().path() + "s").c_str(), 1);
            ScriptUi ui;
            ui.expectAnyMessage();
            try {
                if (start(folder)) return "the start went on";
            } catch (const std::exception& e) {
                return std::string("a throw: ") + e.what();
            }
            if (sqlca().connected()) return "connected";
            if (ui.messages().size() != 1u) return "no single message";
            const auto& m = ui.messages()[0];
            if (m.icon != rt::ui::Icon::StopSign) return "not a stop: " + m.text;
            if (m.title != "Cannot Connect to Database") return "titled " + m.title;
            return m.text;
        };
        const std::string said = c.asPerson ? vorn::test::inChild(run, 10000, 65534) : run();
        EXPECT_EQ(said, "数据库文件 " + file + " 无法使用，系统不能启动，数据库没有打开。\n" + c.said);
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename() != ".vorn11") left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"closed", "vorn11.ini"})) << "nothing made";
        EXPECT_TRUE(std::filesystem::is_empty(closed));
    }
}

// What stands under the database's name and is no file is said for what it is, at once.
TEST_F(StartUp, ADatabaseThatIsNoFileIsSaidForWhatItIs) {
    writeIni(folder, kSqliteIni);
    const std::string db = folder + "vorn11.db";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* said;
    };
    const Case cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(db); }, "是一个文件夹，不是文件"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(db.c_str(), 0600), 0); }, "是一个命名管道（FIFO），不是普通文件"},
        {"a device", [&] { ASSERT_EQ(::symlink("/dev/null", db.c_str()), 0); },
         "是一个设备文件，不是普通文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(db);
        c.make();
        ScriptUi ui;
        ui.expectAnyMessage();
        EXPECT_FALSE(start(folder));
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text, "数据库文件 " + db + " " + c.said);
        EXPECT_FALSE(sqlca().connected());
    }
    std::filesystem::remove_all(db);
}

// An application folder that others may write (root's 1777 folder as /tmp is, a folder shared
// with a group that holds another account) stops the start before anything in it is read,
// saying the folder, who may write it and what to do: another account's journal beside the
// database is never played into it.
TEST_F(StartUp, AnApplicationFolderOthersMayWriteRefusesTheStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    writeIni(folder, kSqliteIni);
    createSchema(folder);
    const std::string db = folder + "vorn11.db", journal = db + "-journal";
    const std::string before = bytesOf(db);
    vorn::test::TempDir scratch;
    writeBytes(journal, vorn::test::hotJournal(scratch.path()));
    ASSERT_EQ(::chmod(journal.c_str(), 0666), 0);
    ASSERT_EQ(::chown(journal.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
    writeBytes(folder + "VORN11.INI", "[profile vorn11]\ndbms=ODBC\n");
    ASSERT_EQ(::chown((folder + "VORN11.INI").c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
    struct Case {
        mode_t mode;
        gid_t group;
        std::string said;
    };
    const gid_t nogroup = 65534;  // the group of no account but "nobody"
    const Case cases[] = {
        {01777, 0, "所有用户都可以写入（权限 1777）"},
        {0777, 0, "所有用户都可以写入（权限 0777）"},
        {02775, nogroup, "（组号 65534）的成员都可以写入（权限 2775）"},
        {0770, vorn::test::kOtherUid, "用户组（组号 54321）的成员都可以写入（权限 0770）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        ASSERT_EQ(::chown(folder.c_str(), 0, c.group), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        ScriptUi ui;
        ui.expectAnyMessage();
        EXPECT_FALSE(start(folder));
        ASSERT_EQ(ui.messages().size(), 1u);
        const auto& m = ui.messages()[0];
        EXPECT_NE(m.text.find("应用目录 " + folder + " "), std::string::npos) << m.text;
        EXPECT_NE(m.text.find(c.said + "，系统不能启动，数据库没有打开。\n"), std::string::npos) << m.text;
        EXPECT_NE(m.text.find("chmod go-w " + folder), std::string::npos) << m.text;
        EXPECT_EQ(m.icon, rt::ui::Icon::StopSign);
        EXPECT_FALSE(sqlca().connected());
        EXPECT_TRUE(rt::ui::openWindows().empty());
        EXPECT_TRUE(bytesOf(db) == before);
        EXPECT_TRUE(std::filesystem::exists(journal));
        EXPECT_FALSE(std::filesystem::exists(folder + ".vorn11"));
    }
    ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
}

// A folder above the application folder that another account may rename (its own, one open
// to all that is not sticky, one its group shares) stops the start naming that folder, before
// anything is made: that account could swap its own folder in for the application folder while
// the program runs. A sticky folder of root's, as /tmp is, lets no one rename the person's folder.
TEST_F(StartUp, AFolderAboveTheApplicationFolderThatOthersMayRenameRefusesTheStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    const std::string above = folder + "P", app = above + "/app/";
    ASSERT_EQ(::mkdir(above.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(app.c_str(), 0700), 0);
    writeIni(app, kSqliteIni);
    createSchema(app);
    struct Case {
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string said;  // "" when the start goes on
    };
    const gid_t nogroup = 65534;
    const Case cases[] = {
        {vorn::test::kOtherUid, vorn::test::kOtherUid, 0755, "属于另一个用户（用户号 54321）"},
        {0, 0, 0777, "所有用户都可以写入（权限 0777）"},
        {0, nogroup, 0775, "（组号 65534）的成员都可以写入（权限 0775）"},
        {0, 0, 01777, ""},
        {0, 0, 0755, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.empty() ? "starts" : c.said);
        ASSERT_EQ(::chown(above.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(above.c_str(), c.mode), 0);
        std::filesystem::remove_all(app + ".vorn11");
        ScriptUi ui;
        if (!c.said.empty()) ui.expectAnyMessage();
        const bool started = start(app);
        EXPECT_EQ(started, c.said.empty());
        if (started) {
            sqlca().disconnect();
            rt::ui::closeAll();
            continue;
        }
        ASSERT_EQ(ui.messages().size(), 1u);
        const auto& m = ui.messages()[0];
        EXPECT_NE(m.text.find("应用目录 " + app + " 所在的目录 " + above + " "), std::string::npos) << m.text;
        EXPECT_NE(m.text.find(c.said + "，系统不能启动，数据库没有打开。\n"), std::string::npos) << m.text;
        EXPECT_EQ(m.icon, rt::ui::Icon::StopSign);
        EXPECT_FALSE(sqlca().connected());
        EXPECT_FALSE(std::filesystem::exists(app + ".vorn11"));
    }
    ASSERT_EQ(::chown(above.c_str(), 0, 0), 0);
}

// A read-only application folder keeps its lock in the person's state folder. The state home
// made open to all while the first program runs, another account renames vorn11 aside: a
// second program on the same folder is refused, naming the state home, and makes nothing.
TEST_F(StartUp, AStateHomeRenamedAsideWhileTheFirstProgramRunsRefusesTheSecond) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user for whom the folder is read-only";
    const unsigned person = 65534;
    writeIni(folder, kSqliteIni);
    createSchema(folder);
    for (const std::string& f : {folder, folder + "vorn11.ini", folder + "vorn11.db"})
        ::chmod(f.c_str(), f == folder ? 0755 : 0644);
    vorn::test::TempDir state;
    ASSERT_EQ(::chown(state.path().c_str(), person, person), 0);
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    // The first program, started and held until told to end.
    int ready[2], end[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(end), 0);
    std::fflush(nullptr);
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(ready[0]);
        ::close(end[1]);
        char said = 'n';
        if (::setgid(person) == 0 && ::setuid(person) == 0) {
            ScriptUi ui;
            ui.expectAnyMessage();
            shell::vorn11 program;
            program.currentDirectory = [&] { return std::optional<std::string>(folder); };
            if (program.open()) said = 'y';
            if (::write(ready[1], &said, 1) != 1) ::_exit(2);
            char c;
            if (::read(end[0], &c, 1) < 0) ::_exit(2);
        } else if (::write(ready[1], &said, 1) != 1) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(end[0]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    EXPECT_EQ(said, 'y') << "the first program did not start";
    ASSERT_EQ(::chmod(state.path().c_str(), 0777), 0);
    EXPECT_EQ(vorn::test::inChild(
                  [&]() -> std::string {
                      return ::rename((state.path() + "vorn11").c_str(),
                                      (state.path() + "vorn11.aside").c_str()) == 0
                                 ? ""
                                 : "cannot rename";
                  },
                  10000, vorn::test::kOtherUid),
              "");
    const std::string second = vorn::test::inChild(
        [&]() -> std::string {
            ScriptUi ui;
            ui.expectAnyMessage();
            if (start(folder)) return "the second program started";
            if (sqlca().connected()) return "the database was opened";
            return ui.messages().size() == 1u ? ui.messages()[0].text : "no single message";
        },
        10000, person);
    if (::write(end[1], "x", 1) != 1) ADD_FAILURE() << "cannot end the first program";
    ::close(end[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(first, &status, 0);
    ::unsetenv("XDG_STATE_HOME");
    std::string home = state.path();
    home.pop_back();
    EXPECT_NE(
        second.find("本系统的专用文件夹不能使用：" + home + " 所有用户都可以写入（权限 0777），系统不能启动"),
        std::string::npos)
        << second;
    EXPECT_NE(second.find("chmod go-w"), std::string::npos) << second;
    EXPECT_FALSE(std::filesystem::exists(state.path() + "vorn11")) << "a second state folder was made";
    ::chmod(folder.c_str(), 0700);
}

// A folder of the user's own that nobody else may write starts as before, and so does one
// that only the user's own group may write (a umask of 002 makes such folders).
TEST_F(StartUp, AFolderOfTheUsersOwnStarts) {
    writeIni(folder, kSqliteIni);
    createSchema(folder);
    struct Case {
        mode_t mode;
        bool ownGroup;  // the user's group of its own (root's: root alone)
    };
    for (const Case& c : {Case{0700, false}, Case{0755, false}, Case{02775, true}}) {
        SCOPED_TRACE(c.mode);
        if (c.ownGroup && ::geteuid() != 0) continue;
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        ScriptUi ui;
        ASSERT_TRUE(start(folder));
        EXPECT_TRUE(sqlca().connected());
        EXPECT_TRUE(rt::ui::isValid("w_login"));
        sqlca().disconnect();
        rt::ui::closeAll();
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
}

// What stands under the profile's name is read only when it is a file of the user's own: a
// case variant of another account's is passed over for the user's own, and alone it, a link
// or a pipe refuses the start at once with its path, nothing of it read.
TEST_F(StartUp, AProfileThatIsNotTheUsersRefusesTheStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    createSchema(folder);
    const std::string mine = temp.path() + "mine.ini";
    writeBytes(mine, kSqliteIni);
    const std::string theirs = "[profile vorn11]\ndbms=ODBC\ndbparm=ConnectString='DRIVER=/their/lib.so;'\n";
    auto other = [](const std::string& p) {
        ASSERT_EQ(::chown(p.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string said;  // "" when the start goes on with the user's profile
    };
    const Case cases[] = {
        {"another account's case variant beside the user's",
         [&] {
             writeIni(folder, kSqliteIni);
             writeBytes(folder + "Vorn11.INI", theirs);
             other(folder + "Vorn11.INI");
         },
         ""},
        {"another account's case variant alone",
         [&] {
             writeBytes(folder + "VORN11.INI", theirs);
             other(folder + "VORN11.INI");
         },
         folder + "VORN11.INI 属于另一个用户（用户号 54321）"},
        {"a link to the user's profile",
         [&] { ASSERT_EQ(::symlink(mine.c_str(), (folder + "vorn11.INI").c_str()), 0); },
         folder + "vorn11.INI 不是普通文件，而是一个链接"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo((folder + "vorn11.ini").c_str(), 0666), 0); },
         folder + "vorn11.ini 不是普通文件，而是一个命名管道（FIFO）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* n : {"vorn11.ini", "Vorn11.INI", "VORN11.INI", "vorn11.INI"})
            std::filesystem::remove(folder + n);
        c.make();
        const std::string answer = vorn::test::inChild(
            [&]() -> std::string {
                ScriptUi ui;
                if (!c.said.empty()) ui.expectAnyMessage();
                const bool started = start(folder);
                if (started) return sqlca().DBMS;
                return ui.messages().empty() ? "no message" : ui.messages()[0].text;
            },
            1000);
        if (c.said.empty())
            EXPECT_EQ(answer, "SQLite");
        else
            EXPECT_EQ(answer, "配置文件 " + c.said + "，系统不能启动，数据库没有打开。\n" +
                                  "请在自己的应用目录中使用自己的配置文件和数据库启动本系统。");
    }
}

}  // namespace
