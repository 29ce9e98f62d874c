// The application folder every window test starts from.
#include "tests/support/appfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/app.h"
#include "runtime/ini.h"

namespace {

// Follows one application folder through its life: while it exists, the profile, the database file
// and the global connection are in place and the initialise callback has run once; when its scope
// ends, folder and connection are gone. A second folder, built with connect off, still has a
// database file.
TEST(AppFolder, FreshFolderWithProfileDatabaseAndConnection) {
    std::string path;
    int initialised = 0;
    vorn::test::AppFolder::Options initialising;
    initialising.initialise = [&](rt::db::Transaction& tr) {
        ++initialised;
        tr.execute("CREATE TABLE probe (a integer)");
    };
    {
        vorn::test::AppFolder folder(initialising);
        path = folder.path();
        EXPECT_EQ(path.back(), '/');
        EXPECT_EQ(rt::app().appFolder, path);
        EXPECT_EQ(rt::ini::profileString(folder.iniFile(), "profile vorn11", "dbms", ""), "SQLite");
        // The section is spelled in another case than in the check above, so the lookup has to
        // ignore case.
        EXPECT_EQ(rt::ini::profileString(folder.iniFile(), "Profile Vorn11", "database", ""), "vorn11.db");
        EXPECT_TRUE(std::filesystem::exists(folder.dbFile()));
        ASSERT_TRUE(rt::app().sqlca.connected());
        EXPECT_EQ(initialised, 1);
        EXPECT_EQ(rt::app().sqlca.execute("INSERT INTO probe VALUES (?)", {rt::Value(1)}), 0);
        // write returns the full path, while read takes the name relative to the folder.
        EXPECT_EQ(folder.read(folder.write("sub/a.txt", "内容").substr(path.size())), "内容");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(rt::app().sqlca.connected());

    vorn::test::AppFolder::Options o;
    o.connect = false;
    vorn::test::AppFolder unconnected(o);
    EXPECT_FALSE(rt::app().sqlca.connected());
    EXPECT_TRUE(std::filesystem::exists(unconnected.dbFile()));
}

}  // namespace
