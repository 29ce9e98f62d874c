/*
 * Exercises the rt::files helpers: pure path and pattern functions first, then file operations,
 * listings and text in a temporary folder. The disk tests mostly set up raw bytes with put, act
 * through rt::files and compare raw bytes with get, so a fault in one direction of the GBK
 * conversion can't be hidden by the same fault in the other. Text is UTF-8 in memory and GBK on
 * disk unless another encoding is asked for. The last two tests give files to another account and
 * are skipped without root.
 */
#include "runtime/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "runtime/gbk.h"
#include "tests/runtime/tempdir.h"
#include "tests/support/files.h"

namespace files = rt::files;
using files::TextFile;

// Takes dir_, path, put and get from TempDirTest, under a suite name that belongs to these tests.
class Files : public TempDirTest {};

// The joins cover a slash missing, on the folder, on the root alone and on both sides: "/a/" with
// "/c" must give "/a/c", so a leading slash on the name neither doubles up nor restarts at the
// root.
TEST(FilePaths, JoinAndSplit) {
    struct Case {
        const char* folder;
        const char* name;
        const char* out;
    };
    for (auto c : {Case{"/a/b", "c.txt", "/a/b/c.txt"}, Case{"/a/b/", "c.txt", "/a/b/c.txt"},
                   Case{"/", "c", "/c"}, Case{"/a/", "/c", "/a/c"}})
        EXPECT_EQ(files::joinPath(c.folder, c.name), c.out);
    EXPECT_EQ(files::folderOf("/a/b/c.txt"), "/a/b");
    // A file directly under the root keeps "/" as its folder; cutting "/c.txt" before its last
    // slash would leave an empty string.
    EXPECT_EQ(files::folderOf("/c.txt"), "/");
    EXPECT_EQ(files::nameOf("/a/b/c.txt"), "c.txt");
    EXPECT_TRUE(files::isAbsolute("/x"));
    EXPECT_FALSE(files::isAbsolute("x/y"));
    EXPECT_FALSE(files::isAbsolute(""));
}

// A pattern must cover the whole name, so "a.zip.bak" fails "*.zip", and "?" takes exactly one
// character, so "ac" fails "a?c". As on DOS, "*.*" also takes a name without a dot.
TEST(FilePaths, Patterns) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    for (auto c :
         {Case{"a.zip", "*.zip", true}, Case{"A.ZIP", "*.zip", true}, Case{"a.zip.bak", "*.zip", false},
          Case{"科技.arj", "*.ARJ", true}, Case{"dfjhxx.TXT", "dfjhxx.txt", true}, Case{"abc", "a?c", true},
          Case{"ac", "a?c", false}, Case{"noext", "*.*", true}, Case{"x.y", "*", true},
          Case{"sjdc01.zip", "sjdc*.zip", true}, Case{"sj.zip", "sjdc*.zip", false}})
        EXPECT_EQ(files::matchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

// The steps build on each other: b.txt must hold "one" while a.txt already holds "two", or the
// refused copy could not be told from one that went through.
TEST_F(Files, ExistsCopyDelete) {
    put("a.txt", "one");
    EXPECT_TRUE(files::fileExists(path("a.txt")));
    EXPECT_TRUE(files::fileExists(path("A.TXT")));
    EXPECT_FALSE(files::fileExists(path("b.txt")));
    EXPECT_FALSE(files::fileExists(dir_));  // a folder is not a file
    // The name without its folder is not found, although dir_ holds such a file.
    EXPECT_FALSE(files::fileExists("a.txt"));
    EXPECT_EQ(files::fileLength(path("a.txt")), 3);

    // With true as the last argument the copy refuses an existing target; with false it replaces
    // it.
    ASSERT_TRUE(files::fileCopy(path("a.txt"), path("b.txt"), true));
    EXPECT_EQ(get("b.txt"), "one");
    put("a.txt", "two");
    EXPECT_FALSE(files::fileCopy(path("a.txt"), path("b.txt"), true));  // kept
    EXPECT_EQ(get("b.txt"), "one");
    EXPECT_TRUE(files::fileCopy(path("a.txt"), path("B.TXT"), false));  // replaced, same file
    EXPECT_EQ(get("b.txt"), "two");
    // std::filesystem looks for the exact name, so this shows that the copy went into b.txt and
    // made no second file differing in case.
    EXPECT_FALSE(std::filesystem::exists(path("B.TXT")));
    EXPECT_FALSE(files::fileCopy(path("none.txt"), path("c.txt"), false));

    // Deleting disregards case too: "B.txt" removes b.txt, and the second delete then has nothing
    // to remove and says so.
    EXPECT_TRUE(files::fileDelete(path("B.txt")));
    EXPECT_FALSE(files::fileExists(path("b.txt")));
    EXPECT_FALSE(files::fileDelete(path("b.txt")));
    EXPECT_FALSE(files::fileDelete(dir_));
}

// A copy opens each file once, never through a link nor waiting on a pipe: a link or a pipe
// under either name refuses the copy, and nothing the link leads to is written.
TEST_F(Files, ACopyNeverGoesThroughALinkNorWaitsOnAPipe) {
    // elsewhere.txt is where the links lead; its text is checked after each case to show that
    // nothing was written through them.
    put("a.txt", "one");
    put("elsewhere.txt", "kept");
    const struct {
        const char* what;
        const char* src;
        const char* dst;
        std::function<void()> make;
    } cases[] = {
        {"the target a link", "a.txt", "b.txt",
         [&] { ASSERT_EQ(::symlink(path("elsewhere.txt").c_str(), path("b.txt").c_str()), 0); }},
        {"the source a link", "b.txt", "c.txt",
         [&] { ASSERT_EQ(::symlink(path("elsewhere.txt").c_str(), path("b.txt").c_str()), 0); }},
        {"the target a pipe", "a.txt", "b.txt", [&] { ASSERT_EQ(::mkfifo(path("b.txt").c_str(), 0666), 0); }},
        {"the source a pipe", "b.txt", "c.txt", [&] { ASSERT_EQ(::mkfifo(path("b.txt").c_str(), 0666), 0); }},
    };
    // Each case needs b.txt gone first, since symlink and mkfifo fail on a name that exists.
    // unlink removes the link itself and not elsewhere.txt, and its failure in the first round,
    // with no b.txt yet, doesn't matter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path("b.txt").c_str());
        c.make();
        // Replacing is allowed here, so the refusal comes from the link or pipe and not from a
        // target that is already there. Opening a pipe that has no other end would block at this
        // call.
        EXPECT_FALSE(files::fileCopy(path(c.src), path(c.dst), false));
        EXPECT_EQ(get("elsewhere.txt"), "kept");
        // This matters for the cases that copy to c.txt: a refused source must not leave an empty
        // target behind.
        EXPECT_FALSE(std::filesystem::exists(path("c.txt")));
    }
}

// The values 33 and 32 differ in their lowest bit alone, and isReadOnly follows that bit.
// setReadOnly and setWritable then switch the same state without a number.
TEST_F(Files, Attributes) {
    put("a.txt", "x");
    ASSERT_TRUE(files::setAttributes(path("a.txt"), 33));
    EXPECT_TRUE(files::isReadOnly(path("a.txt")));
    ASSERT_TRUE(files::setAttributes(path("a.txt"), 32));
    EXPECT_FALSE(files::isReadOnly(path("a.txt")));
    EXPECT_TRUE(files::setReadOnly(path("a.txt")));
    EXPECT_TRUE(files::isReadOnly(path("a.txt")));
    // A read-only target is replaced only after it is made writable.
    put("b.txt", "y");
    // Root may write to a file whatever its mode, so the refusal is expected only where access
    // says that this process can't write.
    if (access(path("a.txt").c_str(), W_OK) != 0)
        EXPECT_FALSE(files::fileCopy(path("b.txt"), path("a.txt"), false));
    EXPECT_TRUE(files::setWritable(path("a.txt")));
    EXPECT_TRUE(files::fileCopy(path("b.txt"), path("a.txt"), false));
    EXPECT_EQ(get("a.txt"), "y");
    EXPECT_FALSE(files::setReadOnly(path("missing.txt")));
}

// Files and folders stand side by side so that each listing is seen to leave out the other kind.
// Patterns and look-ups disregard case, but the names returned are those on disk.
TEST_F(Files, ListingsAndCaseFreeLookup) {
    put("b.zip", "");
    put("A.ZIP", "");
    put("c.arj", "");
    put("科技.zip", "");
    std::filesystem::create_directory(path("sub"));
    std::filesystem::create_directory(path("Data"));
    // The order is part of the contract: A.ZIP was created after b.zip and must still come first,
    // so the listing can't pass on the unspecified order of the directory.
    EXPECT_EQ(files::listFiles(dir_, "*.zip"), (std::vector<std::string>{"A.ZIP", "b.zip", "科技.zip"}));
    EXPECT_EQ(files::listFiles(dir_ + "/", "*.ARJ"), (std::vector<std::string>{"c.arj"}));
    EXPECT_EQ(files::listFiles(dir_).size(), 4u);
    EXPECT_EQ(files::listFolders(dir_), (std::vector<std::string>{"Data", "sub"}));
    // A folder that doesn't exist gives an empty list, not an exception.
    EXPECT_TRUE(files::listFiles(path("nowhere")).empty());

    EXPECT_EQ(files::findFileNoCase(dir_, "a.zip"), path("A.ZIP"));
    EXPECT_EQ(files::findFileNoCase(dir_, "B.ZIP"), path("b.zip"));
    // The look-up finds folders as well as files.
    EXPECT_EQ(files::findFileNoCase(dir_, "data"), path("Data"));
    EXPECT_EQ(files::findFileNoCase(dir_, "x.zip"), "");
    // Parts that exist take their case from the disk and the rest stays as given: DATA becomes
    // Data, while new.txt isn't there yet. A new file thus lands in the existing folder.
    EXPECT_EQ(files::resolveNoCase(path("DATA/new.txt")), path("Data/new.txt"));
    EXPECT_EQ(files::resolveNoCase(path("new.txt")), path("new.txt"));
}

// Takes one file through write, append, read and replace by handle. The counts returned are GBK
// bytes on disk without the line end, not UTF-8 bytes in memory.
TEST_F(Files, LineModeGbkOnDisk) {
    int h = files::fileOpen(path("out.txt"), TextFile::Mode::Write);
    ASSERT_GT(h, 0);
    // Four characters of two GBK bytes, a tab and three digits: 8 + 1 + 3 = 12. The same string
    // has 16 bytes in UTF-8.
    EXPECT_EQ(files::fileWrite(h, "科技成果\t001"), 12);
    // An empty line counts as 0 but still writes its CR LF, hence the two line ends in a row
    // below.
    EXPECT_EQ(files::fileWrite(h, ""), 0);
    EXPECT_EQ(files::fileClose(h), 1);
    EXPECT_EQ(get("out.txt"), rt::gbk::toGbk("科技成果\t001\r\n\r\n"));

    // Append adds; replace starts over.
    h = files::fileOpen(path("OUT.TXT"), TextFile::Mode::Write, TextFile::WriteMode::Append);
    ASSERT_GT(h, 0);
    EXPECT_EQ(files::fileWrite(h, "末行"), 4);
    files::fileClose(h);
    EXPECT_EQ(get("out.txt"), rt::gbk::toGbk("科技成果\t001\r\n\r\n末行\r\n"));

    h = files::fileOpen(path("out.txt"), TextFile::Mode::Read);
    ASSERT_GT(h, 0);
    std::string line;
    EXPECT_EQ(files::fileRead(h, line), 12);
    EXPECT_EQ(line, "科技成果\t001");
    // A result of 0 is an empty line and not the end, which is -100; a loop that stopped at 0
    // would lose the last line.
    EXPECT_EQ(files::fileRead(h, line), 0);
    EXPECT_EQ(line, "");
    EXPECT_EQ(files::fileRead(h, line), 4);
    EXPECT_EQ(line, "末行");
    EXPECT_EQ(files::fileRead(h, line), -100);
    files::fileClose(h);
    // A handle is good for one close: the first returned 1, the second finds it gone.
    EXPECT_EQ(files::fileClose(h), -1);

    h = files::fileOpen(path("out.txt"), TextFile::Mode::Write, TextFile::WriteMode::Replace);
    files::fileWrite(h, "新");
    files::fileClose(h);
    // D0 C2 is 新 in GBK. Nothing of the longer former text is left behind it.
    EXPECT_EQ(get("out.txt"), "\xD0\xC2\r\n");
}

TEST_F(Files, LineModeErrors) {
    EXPECT_EQ(files::fileOpen(path("missing.txt"), TextFile::Mode::Read), -1);
    // The handle functions return just a number, so the reason has to be fetched from lastError.
    EXPECT_FALSE(files::lastError().empty());
    // A relative path is refused even for writing, where a file could otherwise be created in the
    // working directory.
    EXPECT_EQ(files::fileOpen("relative.txt", TextFile::Mode::Write), -1);

    // Last line without an end, LF ends, and a byte that is not GBK.
    put("in.txt",
        "a\nb\r\n\xBF\xC6"
        "c");
    // readLine answers with a state, 1 for a line and -1 for an error, where fileRead gives a
    // length; an empty line therefore doesn't end the loop below.
    TextFile f;
    ASSERT_TRUE(f.open(path("in.txt"), TextFile::Mode::Read));
    std::string line;
    std::vector<std::string> lines;
    while (f.readLine(line) == 1) lines.push_back(line);
    // BF C6 is 科. The input literal is in two pieces because "\xC6c" would be read as a single hex
    // escape that swallows the c.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "科c"}));

    put("bad.txt", "ok\n\xFF\xFF\n");
    // The same object opens another file with no close in between.
    ASSERT_TRUE(f.open(path("bad.txt"), TextFile::Mode::Read));
    EXPECT_EQ(f.readLine(line), 1);
    // FF can't begin a GBK character, so the line is an error and isn't patched up; the good line
    // before it has already been delivered.
    EXPECT_EQ(f.readLine(line), -1);
    EXPECT_NE(f.error().find("GBK"), std::string::npos);

    TextFile w;
    ASSERT_TRUE(w.open(path("w.txt"), TextFile::Mode::Write));
    // GBK has no such character. The line is refused as a whole, with not even its line end
    // written, and the writer stays usable: the file ends up holding just the next line.
    EXPECT_FALSE(w.writeLine("😀"));
    EXPECT_TRUE(w.writeLine("ok"));
    w.close();
    EXPECT_EQ(get("w.txt"), "ok\r\n");
}

// writeText keeps line ends as they are, so "\n" doesn't become CR LF as it does in line mode.
TEST_F(Files, WholeTextAndAtomicWrite) {
    ASSERT_TRUE(files::writeText(path("t.txt"), "科技\n"));
    EXPECT_EQ(get("t.txt"), "\xBF\xC6\xBC\xBC\n");
    EXPECT_EQ(*files::readText(path("T.TXT")), "科技\n");
    ASSERT_TRUE(files::writeText(path("u.txt"), "科技", files::Encoding::Utf8));
    EXPECT_EQ(get("u.txt"), "科技");
    std::string err;
    // The conversion has to fail before the former file is given up, or the old text would be lost
    // with the new.
    EXPECT_FALSE(files::writeText(path("t.txt"), "😀", files::Encoding::Gbk, &err));
    EXPECT_EQ(get("t.txt"), "\xBF\xC6\xBC\xBC\n");  // untouched
    // No temporary files stay behind.
    EXPECT_EQ(files::listFiles(dir_, ".*").size(), 0u);
}

// A file read where another account could have put it is taken only when it is a regular file
// of the person's own or root's: never through a link, never waiting on a pipe.
TEST_F(Files, OnlyARegularFileOfTheUsersOwnIsRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another account's file";
    // The refusals expected below spell this account out as 54321, so the constant and those texts
    // must change together.
    const unsigned other = vorn::test::kOtherUid;
    put("own.txt", "mine");
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* said;  // "" when read
    };
    const Case cases[] = {
        {"a file of the user's own", [&](const std::string& p) { put(files::nameOf(p), "mine"); }, ""},
        {"a link to a file of the user's own",
         [&](const std::string& p) { ASSERT_EQ(::symlink(path("own.txt").c_str(), p.c_str()), 0); },
         "不是普通文件，而是一个链接"},
        {"a named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         "不是普通文件，而是一个命名管道（FIFO）"},
        {"a folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
         "是一个文件夹，不是文件"},
        {"another account's file",
         [&](const std::string& p) {
             // put takes a name inside dir_, hence nameOf on the full path. The file is written
             // first and given away afterwards.
             put(files::nameOf(p), "theirs");
             ASSERT_EQ(::chown(p.c_str(), other, other), 0);
         },
         "属于另一个用户（用户号 54321）"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path("f" + std::to_string(++n));
        c.make(p);
        // The child can't hand back variables, so it answers with one string: "read " and the
        // bytes, or the reason. The prefix keeps content from being taken for a refusal.
        const std::string answer = vorn::test::inChild(
            [&] {
                std::string why;
                auto bytes = files::readOwnFile(p, &why);
                return bytes ? "read " + *bytes : why;
            },
            1000);
        if (*c.said == 0)
            EXPECT_EQ(answer, "read mine");
        else
            EXPECT_NE(answer.find(c.said), std::string::npos) << answer;
        // notOwnFile gives the same verdict as readOwnFile without the content: empty when the
        // file would be taken, a reason otherwise.
        EXPECT_EQ(files::notOwnFile(p).empty(), *c.said == 0);
    }
    bool missing = false;
    // A missing file is no refusal for notOwnFile, which returns nothing and sets the flag;
    // readOwnFile still fails with a reason.
    EXPECT_EQ(files::notOwnFile(path("none"), &missing), "");
    EXPECT_TRUE(missing);
    std::string why;
    EXPECT_FALSE(files::readOwnFile(path("none"), &why));
    EXPECT_FALSE(why.empty());

    // Root's file is the system's, taken by another account too.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    put("root.txt", "system");
    // Folder and file are both opened to others, or plain permissions would stop the child before
    // ownership came into question.
    ASSERT_EQ(::chmod(path("root.txt").c_str(), 0644), 0);
    EXPECT_EQ(vorn::test::inChild(
                  [&] {
                      std::string why;
                      auto bytes = files::readOwnFile(path("root.txt"), &why);
                      return bytes ? *bytes : why;
                  },
                  1000, other),
              "system");
}

// A look-up without regard to case finds only such files, the exact name before its case
// variants; what it passed over is said.
TEST_F(Files, CaseFreeLookupOfTheUsersOwnFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another account's file";
    const unsigned other = vorn::test::kOtherUid;
    // A failed ASSERT in here returns from the lambda alone, not from the test.
    auto theirs = [&](const std::string& name) {
        put(name, "theirs");
        ASSERT_EQ(::chown(path(name).c_str(), other, other), 0);
    };
    put("vorn11.ini", "mine");
    theirs("Vorn11.INI");  // sorts first
    std::string refused;
    // Neither name matches exactly. 'V' sorts before 'v', so the other account's file comes up
    // first and is passed over; since one of the user's own is found, nothing is reported.
    EXPECT_EQ(files::findOwnFileNoCase(dir_, "vorn11.INI", &refused), path("vorn11.ini"));
    EXPECT_EQ(refused, "");
    // Even an exact match is passed over when it belongs to another account.
    EXPECT_EQ(files::findOwnFileNoCase(dir_, "Vorn11.INI", &refused), path("vorn11.ini"));
    EXPECT_EQ(refused, "");
    put("VORN11.ini", "mine too");
    // VORN11.ini is the user's own too and sorts first, yet the exact name wins. The last argument
    // may be left out.
    EXPECT_EQ(files::findOwnFileNoCase(dir_, "vorn11.ini"), path("vorn11.ini"));  // the exact name

    theirs("WCDWZS.DOCX");
    EXPECT_EQ(files::findOwnFileNoCase(dir_, "wcdwzs.docx", &refused), "");
    EXPECT_EQ(refused, path("WCDWZS.DOCX") + " 属于另一个用户（用户号 54321）");
    ASSERT_EQ(::symlink(path("vorn11.ini").c_str(), path("wcdwzs.docx").c_str()), 0);
    ASSERT_EQ(::mkfifo(path("Wcdwzs.docx").c_str(), 0600), 0);
    // All three variants are now unfit. The exact name is the link, so its reason is the one
    // reported, although WCDWZS.DOCX sorts before it.
    EXPECT_EQ(files::findOwnFileNoCase(dir_, "wcdwzs.docx", &refused), "");
    EXPECT_EQ(refused, path("wcdwzs.docx") + " 不是普通文件，而是一个链接");
    // With no candidate at all the reason must be emptied; it still held the text of the look-up
    // before.
    EXPECT_EQ(files::findOwnFileNoCase(dir_, "none.docx", &refused), "");
    EXPECT_EQ(refused, "");
}
