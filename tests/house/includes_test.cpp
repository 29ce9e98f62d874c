// Every include between the system's folders points down: a folder includes only folders
// below it in its own library, the runtime includes no system or front-end folder, and no folder
// of one library includes the other's (they meet by class name).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_data.h"

namespace {

namespace fs = std::filesystem;

// Each library's folders, lowest first: a folder may include the folders before it.
const std::vector<std::vector<std::string>> kLibraries = {
    {"maintenance", "registration", "exchange", "certificates", "shell"},
    {"common", "records", "pickers", "units", "query", "printing", "statistics"},
};

// "" when `from` may include a header of folder `to`; else why not.
std::string includeFault(const std::string& from, const std::string& to) {
    // Tested first, so a runtime file including another runtime header passes before the next line
    // refuses everything else to the runtime.
    if (from == to || to == "runtime") return "";
    if (from == "runtime") return "the runtime includes nothing above it";
    if (to == "gui")
        return (from == "gui" || from == "starter") ? "" : "only the starter includes the front end";
    // Both stand above the two libraries, so no order is checked for them.
    if (from == "gui" || from == "starter") return "";
    for (const auto& lib : kLibraries) {
        const auto f = std::find(lib.begin(), lib.end(), from);
        const auto t = std::find(lib.begin(), lib.end(), to);
        // The order test below compares iterators, which is only valid within one vector, so
        // `from` must be found in this library and `to` must not be at its end.
        if (f == lib.end()) continue;
        if (t == lib.end()) return "the other library is reached by class name only";
        // Position in the list is the rank: from "registration" (1) to "exchange" (2) is a fault,
        // from "exchange" to "registration" is not.
        return t < f ? "" : to + " stands above " + from;
    }
    return "";
}

struct Fault {
    std::string where, what;
};

std::vector<Fault> scan(const fs::path& root, const std::vector<std::string>& folders) {
    // Captures the text before the first slash of a quoted include; an include in angle brackets,
    // or one without a folder, does not match and is passed over.
    static const std::regex include(R"re(^\s*#\s*include\s*"([A-Za-z_]+)/)re");
    std::vector<Fault> faults;
    for (const auto& folder : folders) {
        // The directory iterator would throw on a missing folder, and the planted trees below hold
        // just one of them.
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(e.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                // A file in a nested subfolder is judged by the top folder it was reached through.
                const auto why = includeFault(folder, m[1]);
                if (!why.empty())
                    faults.push_back({fs::relative(e.path(), root).string() + ":" + std::to_string(n), why});
            }
        }
    }
    return faults;
}

std::vector<std::string> allFolders() {
    std::vector<std::string> all = {"runtime", "gui", "starter"};
    for (const auto& lib : kLibraries) all.insert(all.end(), lib.begin(), lib.end());
    return all;
}

TEST(Includes, EveryIncludeBetweenFoldersPointsDown) {
    const fs::path root = fs::path(VORN_TEST_DATA) / ".." / "..";
    // With a wrong root, scan() would skip every missing folder and the empty listing would pass
    // unnoticed.
    ASSERT_TRUE(fs::is_directory(root / "runtime"));
    std::string listing;
    for (const auto& f : scan(root, allFolders())) listing += f.where + ": " + f.what + "\n";
    EXPECT_EQ(listing, "");
}

TEST(Includes, AnIncludeUpOrAcrossIsFound) {
    const fs::path root = fs::temp_directory_path() / ("vorn-includes-" + std::to_string(::getpid()));
    struct Case {
        std::string file, line;
        bool fault;
    } cases[] = {
        {"maintenance/a.cpp", "#include \"shell/f_x.h\"", true},
        {"registration/b.h", "  #  include \"exchange/y.h\"", true},
        {"exchange/c.cpp", "#include \"registration/lookups.h\"", false},
        {"records/d.cpp", "#include \"maintenance/schema.h\"", true},
        {"runtime/e.cpp", "#include \"gui/qtui.h\"", true},
        {"query/f.cpp", "#include \"records/dates.h\"", false},
        {"common/g.cpp", "#include \"runtime/value.h\"", false},
        {"statistics/h.cpp", "#include <shell/x.h>", false},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty tree, so the fault count can come only from its own file.
        fs::remove_all(root);
        fs::create_directories((root / c.file).parent_path());
        std::ofstream(root / c.file) << "// a file\n" << c.line << "\n";
        const auto faults = scan(root, allFolders());
        EXPECT_EQ(faults.size(), c.fault ? 1u : 0u) << c.file << ": " << c.line;
        // EXPECT_EQ does not stop the test, so the size is checked again before the first element
        // is read.
        if (c.fault && faults.size() == 1) EXPECT_EQ(faults[0].where, c.file + ":2");
    }
    fs::remove_all(root);
}

}  // namespace
