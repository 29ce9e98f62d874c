/*
 * Checks when a transaction object is taken to hold a password, and that closing a profile file
 * takes away the access of everyone but its owner. The first test needs only fields in memory; the
 * second changes modes on a real file in a temporary folder.
 */
#include "runtime/db/profile_secret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/files.h"

namespace {

TEST(ProfileSecret, APasswordInAnyKeyTheDriverTakesCounts) {
    struct Case {
        const char* dbpass;
        const char* logpass;
        const char* dbparm;
        bool holds;
    };
    // A password of one blank counts as none, and PWD and Password count only as keys:
    // DATABASE=PWDS and DATABASE=passwords carry the words as values and give false.
    const Case cases[] = {
        {"", "", "", false},
        {"secret", "", "", true},
        {"", "secret", "", true},
        {"", "", "ConnectString='DRIVER={PostgreSQL Unicode};SERVER=db;PWD=x;'", true},
        {"", "", "ConnectString='pwd = x;DSN=vorn'", true},
        {"", "", "ConnectString='DSN=vorn;UID=vorn'", false},
        // The driver takes Password= as it takes PWD=, in any case, with blanks around "=".
        {"", "", "ConnectString='DSN=vorn;Password=x'", true},
        {"", "", "ConnectString='PASSWORD =x;DSN=vorn'", true},
        {"", "", "ConnectString='DSN=vorn; password= x'", true},
        {"", "", "ConnectString='DSN=vorn;pAsSwOrD\t=\tx;UID=vorn'", true},
        {"", "", "ConnectString='DSN=vorn;DATABASE=passwords'", false},
        {"", "", "ConnectString='DSN=vorn;DATABASE=PWDS'", false},
        {" ", "", "", false},
    };
    for (const auto& c : cases) {
        rt::db::Transaction t;
        t.DBPass = c.dbpass;
        t.LogPass = c.logpass;
        t.DBParm = c.dbparm;
        EXPECT_EQ(rt::db::holdsPassword(t), c.holds) << c.dbpass << "|" << c.logpass << "|" << c.dbparm;
    }
}

TEST(ProfileSecret, TheProfileIsClosedToOthersKeepingTheOwnersBits) {
    vorn::test::TempDir dir;
    const std::string ini = dir.path() + "vorn11.ini";
    std::ofstream(ini) << "[profile vorn11]\n";
    // Bits are only taken away: 0644 and 0666 become 0600, but 0400 stays 0400, so a file its
    // owner made read-only does not become writable.
    for (const auto& [before, after] : {std::pair{0644, 0600}, {0666, 0600}, {0400, 0400}, {0600, 0600}}) {
        ::chmod(ini.c_str(), before);
        rt::db::closeProfile(ini);
        struct stat st {};
        ASSERT_EQ(::stat(ini.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, static_cast<unsigned>(after)) << std::oct << before;
    }
}

}  // namespace
