// A package is opened once: what the system looks into (its members) and what it unpacks are
// reached through one rt::formats::Package, never by the package's name again. The free functions
// that take the name open it anew at each call, so a listing by name and a later unpack by name
// could read two files; outside the runtime only the unpack itself may take the name.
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

// "path:line: text" of every look into a package by its name.
std::vector<std::string> scan(const std::string& path, const std::string& source) {
    static const std::regex byName(
        R"((^|[^\w.>])(rt::formats::|formats::)?(listMembers|findMember|isArj)\s*\()");
    std::vector<std::string> hits;
    std::istringstream in(vorn::test::codeOnly(source));
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (std::regex_search(line, byName))
            hits.push_back(path + ":" + std::to_string(n) + ": " +
                           line.substr(line.find_first_not_of(" \t")));
    }
    return hits;
}

TEST(Packages, NoWindowLooksIntoAPackageByItsNameBeforeItUnpacksIt) {
    const fs::path root = fs::path(VORN_TEST_DATA) / ".." / "..";
    ASSERT_TRUE(fs::is_directory(root / "runtime"));
    std::string listing;
    vorn::test::forEachSource(root.string(), [&](const std::string& path, const std::string& text) {
        if (path.starts_with("runtime/") || path.starts_with("tests/") || path.starts_with("bench/")) return;
        for (const auto& h : scan(path, text)) listing += h + "\n";
    });
    EXPECT_EQ(listing, "");
}

TEST(Packages, ALookByNameIsFoundAndOneThroughThePackageIsNot) {
    const struct {
        const char* line;
        bool found;
    } cases[] = {
        {"if (rt::formats::listMembers(path_, &error).empty()) {", true},
        {"const std::string m = findMember(archive, \"vornB02.txt\");", true},
        {"if (rt::formats::isArj(path)) {", true},
        {"if (package_->members(&error).empty()) {", false},
        {"if (package.findMember(member, &why).empty())", false},
        {"auto r = rt::formats::unpackNamed(path, staged, members);", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(scan("exchange/x.cpp", std::string("int a;\n") + c.line + "\n").size(), c.found ? 1u : 0u);
    }
}

}  // namespace
