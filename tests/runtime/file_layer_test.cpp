// Only the file layer opens a file by its name: every other piece of the program is given what
// the layer opened. The scan reads the source tree as the compiler sees it, comments and literals
// left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/source_scan.h"

namespace {

namespace fs = std::filesystem;
using vorn::test::codeOnly;

// A way of opening a file by its name.
struct Call {
    // Serves twice: scan() prints it in a hit, and allowed() compares it with Allowed::call.
    // Renaming a call here without renaming it in kAllowed ends the allowances tied to it, and
    // scanTree() then reports those files.
    const char* name;
    // Searched for in one line at a time, so ^ stands for the start of a line. ECMAScript regexes
    // have no lookbehind; a pattern that must pass over member or qualified calls therefore
    // consumes the character in front. "= ::open(p, O_RDONLY)" matches "open" through the space
    // before the colons, while "rt::ui::open(" does not, as a letter stands there.
    std::regex pattern;
};

// The table scan() tries on every line of code. Its order is also the order of the hits when one
// line matches several patterns.
const std::vector<Call>& calls() {
    // Static, so the regexes are compiled once, at the first call, and not again for each line
    // scanned.
    static const std::vector<Call> all = {
        {"a file stream", std::regex(R"(\b(std::)?[io]?fstream\b)")},
        {"fopen", std::regex(R"(\b(fopen|fopen64|freopen)\s*\()")},
        {"QFile", std::regex(R"(\b(QFile|QSaveFile|QTemporaryFile)\b)")},
        {"copy_file", std::regex(R"(\bcopy_file\b)")},
        {"archive by name", std::regex(R"(\barchive_(read|write)_open_(filename|filename_w|file)\b)")},
        {"sqlite open", std::regex(R"(\bsqlite3_open(_v2|16)?\s*\()")},
        {"shapelib by name", std::regex(R"(\b(DBFOpen|DBFCreate|SHPOpen|SHPCreate)\s*\()")},
        {"Qt output file", std::regex(R"(\bsetOutputFileName\s*\()")},
        // open(2) at global scope, or unqualified with file flags; a folder's open is no file's.
        {"open",
         std::regex(R"((^|[^\w.>:])(::)?(open|openat|open64|creat)\s*\((?!.*O_DIRECTORY).*\bO_[A-Z]+)")},
        // Removed, renamed, listed or looked at by its name: a rename above redirects each of
        // them, and what is looked at is not what is opened next.
        {"remove by name",
         std::regex(
             R"(\b(fs|filesystem)::remove(_all)?\s*\(|(^|[^\w.>:])(::|std::)?(remove|unlink|rmdir)\s*\()"
             R"((?!\s*const\b)(?!\s*[\w.>-]*begin\s*\()|\bunlinkat\s*\(\s*AT_FDCWD)")},
        {"rename by name",
         std::regex(
             R"((^|[^\w.>])(::|std::|fs::|filesystem::)?rename\s*\(|\b(renameat2?|linkat)\s*\(\s*AT_FDCWD)")},
        {"listing by name",
         std::regex(
             R"(\b(recursive_)?directory_iterator\b|(^|[^\w.>])(::)?(opendir|scandir|glob)\s*\(|\bQDir(Iterator)?\b)")},
        {"looked at by name",
         std::regex(
             R"(\b(fs|filesystem)::(exists|is_regular_file|is_directory|is_symlink|is_fifo|is_other|)"
             R"(is_empty|file_size|status|symlink_status|last_write_time|permissions|equivalent|)"
             R"(create_directory|create_directories|copy|resize_file|read_symlink|create_symlink|)"
             R"(create_hard_link|copy_symlink)\s*\()"
             R"(|(^|[^\w.>])(::)?(stat|lstat|stat64|access|mkdir|truncate|chmod|chown|symlink|link)\s*\()"
             R"(|\bQFileInfo\b)")},
        {"temporary file by name",
         std::regex(R"(\b(mkstemp|mkostemp|mkstemps|mkdtemp|tmpnam|tempnam|tmpfile)\s*\()")},
        {"Qt image by name", std::regex(R"(\b(QImageReader|QImageWriter|QPdfWriter|QTextDocumentWriter)\b|)"
                                        R"(\.(save|load)\s*\(\s*(QString|q\s*\())")},
    };
    return all;
}

// Code that may open by name, and why.
struct Allowed {
    // Compared as plain text with the path scan() is given, with no normalising. It must not be
    // empty, since allowed() looks at its last character.
    const char* path;  // a file, or a folder ending in "/"
    // Has to equal the name in calls() letter for letter; any other text matches nothing and the
    // entry permits nothing. "" lets the path use every call in the table, so a narrower entry
    // names the one call it needs.
    const char* call;  // one of calls(), or "" for any
    const char* why;
};

// Entries add up: a file that needs two kinds of call has two entries, as gui/dialogs.cpp does,
// and stays refused for the rest.
const Allowed kAllowed[] = {
    {"runtime/files.cpp", "", "the file layer"},
    {"runtime/files.h", "", "the file layer"},
    {"runtime/placement.cpp", "", "the file layer's placement of staged files and held folders"},
    {"runtime/placement.h", "", "the file layer's placement of staged files and held folders"},
    {"runtime/db/sqlite_file.cpp", "sqlite open",
     "SQLite takes no descriptor: it opens the database files checked, through the held folder's "
     "descriptor when they lie in one (heldFolderVfs)"},
    {"runtime/db/sqlite_backend.cpp", "sqlite open",
     "SQLite takes no descriptor: it opens the file noDatabaseFile and foreignJournalFile checked, "
     "through the held folder's descriptor when it lies in one (heldFolderVfs)"},
    {"gui/print.cpp", "Qt output file",
     "QPrinter takes no descriptor: it writes a staged file of the private folder that the placement "
     "puts in place"},
    {"gui/dialogs.cpp", "listing by name",
     "the file dialogs: Qt lists the folders it shows the person; what is chosen is opened by the file "
     "layer"},
    {"gui/dialogs.cpp", "looked at by name",
     "the file dialogs: Qt looks at the folders it shows the person; what is chosen is opened by the file "
     "layer"},
    {"gui/screenshot.cpp", "Qt image by name",
     "screenshots the test driver takes, at the path its scenario names: never a person's file"},
    {"runtime/process.cpp", "looked at by name",
     "finds the program to run on the search path: it is run, never opened by the program"},
    {"runtime/db/odbc_backend.cpp", "listing by name",
     "lists the process's own descriptors (/proc/self/fd): no folder of the person's"},
    {"tests/", "", "tests make and read their fixtures in temporary folders of their own"},
    {"bench/", "", "benchmarks make their data sets in temporary folders of their own"},
};

// Looks for one entry that covers both the path and the call. It is asked only after a pattern has
// matched, with the name of that pattern.
bool allowed(const std::string& path, const std::string& call) {
    for (const auto& a : kAllowed) {
        const std::string p = a.path;
        // The closing slash decides how the path is compared: "tests/" covers
        // "tests/records/x_test.cpp" by its prefix, while "runtime/files.cpp" covers that one file
        // and no longer name that begins the same way.
        const bool under = p.back() == '/' ? path.starts_with(p) : path == p;
        if (under && (*a.call == '\0' || call == a.call)) return true;
    }
    // Refusal is the default, so a new source file may open nothing by name until an entry is
    // added for it.
    return false;
}

// "path:line: call: text" of every open by name in the source, unless allowed there.
std::vector<std::string> scan(const std::string& path, const std::string& source) {
    std::vector<std::string> hits;
    // The whole source is stripped before it is split, because a block comment or a raw string can
    // run over several lines. The line numbers below are the file's own only as long as codeOnly()
    // keeps the newlines.
    std::istringstream in(codeOnly(source));
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before anything is skipped, so blank and preprocessor lines keep the numbering
        // in step.
        ++lineNo;
        const auto first = line.find_first_not_of(" \t");
        // The npos test must come first, as line[first] would otherwise read out of range.
        // Preprocessor lines are passed over because "#include <fstream>" holds the very word the
        // file stream pattern looks for.
        if (first == std::string::npos || line[first] == '#') continue;
        // There is no stop at the first match: a line gives one hit for each pattern it matches,
        // however often that pattern occurs in it, and each is allowed or refused by itself.
        for (const auto& c : calls())
            if (std::regex_search(line, c.pattern) && !allowed(path, c.name))
                hits.push_back(path + ":" + std::to_string(lineNo) + ": " + c.name + ": " +
                               line.substr(first));
    }
    return hits;
}

std::vector<std::string> scanTree(const fs::path& root) {
    std::vector<std::string> hits;
    // The lambda adds to hits by reference, so forEachSource() has to make its calls before it
    // returns.
    vorn::test::forEachSource(root.string(), [&](const std::string& path, const std::string& text) {
        const auto found = scan(path, text);
        hits.insert(hits.end(), found.begin(), found.end());
    });
    return hits;
}

TEST(FileLayer, NoCodeOutsideItOpensAFileByName) {
    const fs::path root = VORN_SOURCE_DIR;
    // With a wrong root the scan could find no sources and the test would pass on an empty list. A
    // file known to exist is required first, and the test stops here without it.
    ASSERT_TRUE(fs::exists(root / "runtime/files.cpp")) << root;
    const auto hits = scanTree(root);
    // All hits go into one message, so a single failing run shows every place to change.
    std::string listed;
    for (const auto& h : hits) listed += h + "\n";
    EXPECT_TRUE(hits.empty()) << listed;
}

TEST(FileLayer, TheScanFlagsEachOpenByNameAndNothingElse) {
    // The unflagged lines are mostly look-alikes: std::remove on v.begin() is the algorithm, and
    // unlinkat on dir.fd() starts from an open folder, not from AT_FDCWD.
    const struct {
        const char* line;
        bool flagged;
    } cases[] = {
        {"std::ifstream in(path, std::ios::binary);", true},
        {"std::ofstream o(out);", true},
        {"using std::fstream; fstream f(p);", true},
        {"FILE* f = std::fopen(p.c_str(), \"rb\");", true},
        {"QFile file(name);", true},
        {"fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);", true},
        {"archive_read_open_filename(a, p.c_str(), 65536);", true},
        {"archive_write_open_filename(a, p.c_str());", true},
        {"int rc = sqlite3_open_v2(p.c_str(), &db, flags, nullptr);", true},
        {"DBFHandle h = DBFOpen(p.c_str(), \"rb\");", true},
        {"const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);", true},
        {"int fd = open(p, O_WRONLY | O_CREAT, 0644);", true},
        {"printer.setOutputFileName(file);", true},
        {"// std::ifstream in(path) in a comment", false},
        {"/* fopen(p, \"r\") */ int x = 0;", false},
        {"error = \"fopen(x) failed, QFile too\";", false},
        {"auto s = R\"(std::ifstream in(p);)\";", false},
        {"void w_sjzl::open() {", false},
        {"rt::ui::open(\"w_show_shjg\");", false},
        {"QFileInfo info(name);", true},
        {"fs::remove(p, ec);", true},
        {"std::filesystem::remove_all(dir, ec);", true},
        {"::unlink(out.c_str());", true},
        {"std::rename(kept.c_str(), live.c_str());", true},
        {"fs::rename(found, renamed, ec);", true},
        {"for (const auto& e : fs::directory_iterator(dir, ec)) {", true},
        {"if (DIR* d = ::opendir(p.c_str())) {", true},
        {"QDir(folder).entryList();", true},
        {"if (fs::exists(p, ec) && fs::is_regular_file(p, ec)) {", true},
        {"if (::stat(p.c_str(), &st) == 0) {", true},
        {"if (::access(p.c_str(), W_OK) != 0) {", true},
        {"int fd = ::mkstemp(t.data());", true},
        {"fs::create_hard_link(src, link, ec);", true},
        {"pm.save(QString::fromStdString(p), \"PNG\");", true},
        {"QFileDialog d;", false},
        {"v.erase(std::remove(v.begin(), v.end(), w), v.end());", false},
        {"widgetMap().remove(w_);", false},
        {"void remove(const std::string& memberName) const;", false},
        {"::unlinkat(dir.fd(), name.c_str(), 0);", false},
        {"::renameat(from.fd(), a.c_str(), to.fd(), b.c_str());", false},
        {"::fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW);", false},
        {"struct stat st {};", false},
        {"for (const auto& e : files::folderEntries(folder)) files::removeFile(p);", false},
        {"archive_read_open_fd(a, fd, 65536);", false},
        {"const int dir = ::open(p.c_str(), O_RDONLY | O_DIRECTORY);", false},
        {"files::FileHandle fd = files::openRegularFile(p);", false},
        {"#include <fstream>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // No entry of kAllowed covers this path, so the patterns alone decide. The count is exact:
        // a flagged line must match one pattern and no second. fs::copy_file( is caught by its own
        // pattern but not by the "copy" of "looked at by name", which wants a parenthesis right
        // after it.
        EXPECT_EQ(scan("statistics/w_x.cpp", std::string("int a;\n") + c.line + "\n").size(),
                  c.flagged ? 1u : 0u);
    }
    // Where it is found, with its line; the file layer itself, and a test's fixture, may.
    EXPECT_EQ(scan("statistics/w_show_shjg.cpp", "int a;\n  std::ifstream in(p);\n"),
              std::vector<std::string>{"statistics/w_show_shjg.cpp:2: a file stream: std::ifstream in(p);"});
    EXPECT_TRUE(scan("runtime/files.cpp", "std::FILE* f = std::fopen(p, \"rb\");\n").empty());
    EXPECT_TRUE(scan("tests/records/x_test.cpp", "std::ofstream o(p);\n").empty());
    // Both calls on the line match, but the entry for this file names only "sqlite open", so the
    // stream remains as the one hit.
    EXPECT_EQ(
        scan("runtime/db/sqlite_backend.cpp", "sqlite3_open_v2(p, &d, 0, 0); std::ifstream i(p);\n").size(),
        1u);
}

}  // namespace
