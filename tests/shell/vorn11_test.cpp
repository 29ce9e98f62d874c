#include "shell/vorn11.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/app.h"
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

}  // namespace
