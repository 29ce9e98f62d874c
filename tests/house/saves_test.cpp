// A failed save can be saved again: the system's code writes a DataWindow's rows through a unit
// of work (rt::dw::UnitOfWork, or update(true, false) between BEGIN and COMMIT with the reset
// after the COMMIT), never by an update that marks its rows saved itself. The runtime refuses a
// resetting update and a reset inside an open unit; this scan keeps the resetting update, which
// commits on its own and so cannot be one step of a command, out of the system's folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/source_scan.h"
#include "tests/support/test_data.h"

namespace {

namespace fs = std::filesystem;

// The system's folders (the runtime defines the update; the front end's update() repaints).
const char* kFolders[] = {"maintenance", "registration", "exchange", "certificates",
                          "shell",       "common",       "records",  "pickers",
                          "units",       "query",        "printing", "statistics"};

// "path:line: text" of every update that resets its own flags: no arguments, or a reset asked.
std::vector<std::string> scan(const std::string& path, const std::string& source) {
    static const std::regex resetting(R"((\.|->)\s*update\s*\(\s*(\)|true\s*\)|[^(),]*,\s*true\s*\)))");
    std::vector<std::string> hits;
    std::istringstream in(vorn::test::codeOnly(source));
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (std::regex_search(line, resetting))
            hits.push_back(path + ":" + std::to_string(n) + ": " +
                           line.substr(line.find_first_not_of(" \t")));
    }
    return hits;
}

TEST(Saves, NoDataWindowOfTheSystemMarksItsRowsSavedBeforeItsUnitCommits) {
    const fs::path root = fs::path(VORN_TEST_DATA) / ".." / "..";
    ASSERT_TRUE(fs::is_directory(root / "runtime"));
    std::string listing;
    for (const char* folder : kFolders)
        vorn::test::forEachSource((root / folder).string(),
                                  [&](const std::string& path, const std::string& text) {
                                      for (const auto& h : scan(std::string(folder) + "/" + path, text))
                                          listing += h + "\n";
                                  });
    EXPECT_EQ(listing, "");
}

TEST(Saves, AResettingUpdateIsFoundAndAKeptOneIsNot) {
    const struct {
        const char* line;
        bool found;
    } cases[] = {
        {"if (dw_1.update() != 1) return;", true},
        {"dw->update(true);", true},
        {"if (dw_2.update(false, true) != 1) fail();", true},
        {"if (dw_1.update(true, false) != 1) ok = false;", false},
        {"unit.update(dw_1);", false},
        {"// dw_1.update() in a comment", false},
        {"msg = \"dw_1.update()\";", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(scan("records/x.cpp", std::string("int a;\n") + c.line + "\n").size(), c.found ? 1u : 0u);
    }
    EXPECT_EQ(scan("records/x.cpp", "int a;\n  dw_1.update();\n"),
              std::vector<std::string>{"records/x.cpp:2: dw_1.update();"});
}

}  // namespace
