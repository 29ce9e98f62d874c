// Every thread the program starts is joined before it can outlive what it uses: a thread still
// ending while the process exits meets the libraries it used being cleaned up under it. Only the
// reaper of a started program (it calls waitpid alone) and a connection's thread inherited by a
// forked child (which has no such thread) are let go.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/source_scan.h"
#include "tests/support/test_data.h"

namespace {

namespace fs = std::filesystem;

// The files that may let a thread go, and how many times.
const std::map<std::string, int> kLetGo = {{"runtime/process.cpp", 1}, {"runtime/db/odbc_backend.cpp", 1}};

TEST(Threads, OnlyTheReaperAndAForkedChildLetAThreadGo) {
    const fs::path root = fs::path(VORN_TEST_DATA) / ".." / "..";
    ASSERT_TRUE(fs::is_directory(root / "runtime"));
    std::map<std::string, int> found;
    vorn::test::forEachSource(root.string(), [&](const std::string& path, const std::string& text) {
        if (path.starts_with("tests/") || path.starts_with("bench/")) return;
        std::istringstream in(vorn::test::codeOnly(text));
        for (std::string line; std::getline(in, line);)
            if (line.find(".detach()") != std::string::npos || line.find("pthread_detach") != std::string::npos)
                ++found[path];
    });
    EXPECT_EQ(found, kLetGo);
}

}  // namespace
