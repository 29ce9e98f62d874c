// Every thread the program starts is joined before it can outlive what it uses: a thread still
// ending while the process exits meets the libraries it used being cleaned up under it. Only the
// reaper of a started program (it calls waitpid alone) and a connection's thread inherited by a
// forked child (which has no such thread) are let go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/test_data.h"

namespace {

namespace fs = std::filesystem;

// The files that may let a thread go, and how many times.
const std::map<std::string, int> kLetGo = {{"runtime/process.cpp", 1}, {"runtime/db/odbc_backend.cpp", 1}};

TEST(Threads, OnlyTheReaperAndAForkedChildLetAThreadGo) {
    const fs::path root = fs::path(VORN_TEST_DATA) / ".." / "..";
    ASSERT_TRUE(fs::is_directory(root / "runtime"));
    std::map<std::string, int> found;
    for (const char* folder : {"runtime", "gui", "starter", "shell", "maintenance", "registration", "exchange",
                               "certificates", "common", "records", "pickers", "units", "query", "printing",
                               "statistics"}) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(e.path());
            std::string line;
            while (std::getline(in, line))
                if (line.find(".detach()") != std::string::npos || line.find("pthread_detach") != std::string::npos)
                    ++found[fs::relative(e.path(), root).string()];
        }
    }
    EXPECT_EQ(found, kLetGo);
}

}  // namespace
