/*
 * Tests reading and writing INI profiles through profileString, profileInt and setProfileString on
 * real files in a temporary folder. Most tests put raw bytes there, call the functions with a full
 * path, and compare either the value read or the whole file afterwards. Whole-file comparison
 * catches changes a read would hide, such as altered line endings, encoding, BOM or neighbouring
 * sections. The last test needs root and goes through its cases in one folder, so each round has
 * to clear away what it made.
 */
#include "runtime/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "runtime/gbk.h"
#include "tests/runtime/tempdir.h"
#include "tests/support/files.h"

using rt::ini::profileInt;
using rt::ini::profileString;
using rt::ini::setProfileString;

class Ini : public TempDirTest {};

TEST_F(Ini, ReadsWithoutCaseAndDefaults) {
    // The second line carries spaces around key and value, and name is quoted. Both are stripped
    // on reading, while the space inside the quotes stays.
    put("vorn11.ini",
        "; settings\r\n[Profile vorn11]\r\nDBMS=SQLite\r\n  database = vorn11.db \r\nname=\"科技 成果\"\r\n"
        "[other]\r\ndbms=ODBC\r\n");
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        const char* out;
    };
    // dbms stands in two sections, so the "other" case shows that a lookup keeps to its own
    // section. The last case asks for the comment line as if it were a key.
    for (auto c : {Case{"vorn11.ini", "profile vorn11", "dbms", "SQLite"},
                   Case{"vorn11.INI", "PROFILE VORN11", "DbMs", "SQLite"},
                   Case{"VORN11.ini", "profile vorn11", "database", "vorn11.db"},
                   Case{"vorn11.ini", "profile vorn11", "name", "科技 成果"},
                   Case{"vorn11.ini", "other", "dbms", "ODBC"},
                   Case{"vorn11.ini", "profile vorn11", "missing", "默认"},
                   Case{"vorn11.ini", "no section", "dbms", "默认"},
                   Case{"absent.ini", "profile vorn11", "dbms", "默认"},
                   Case{"vorn11.ini", "settings", "; settings", "默认"}})
        EXPECT_EQ(profileString(path(c.file), c.section, c.key, "默认"), c.out)
            << c.file << " [" << c.section << "] " << c.key;
    // The same section and key gave SQLite under the full path; a bare name gives the default.
    EXPECT_EQ(profileString("vorn11.ini", "profile vorn11", "dbms", "d"), "d");  // relative path
}

TEST_F(Ini, ProfileInt) {
    // A leading number counts and the rest is dropped, so -7x reads as -7. Text without digits
    // gives the caller's default (5 for abc), not 0.
    put("a.ini", "[s]\nn=42\nm=-7x\nt=abc\n");
    EXPECT_EQ(profileInt(path("a.ini"), "S", "N", 0), 42);
    EXPECT_EQ(profileInt(path("a.ini"), "s", "m", 0), -7);
    EXPECT_EQ(profileInt(path("a.ini"), "s", "t", 5), 5);
    EXPECT_EQ(profileInt(path("a.ini"), "s", "none", 9), 9);
}

TEST_F(Ini, WritingKeepsEverythingElse) {
    std::string before =
        "; comment\r\n[profile vorn11]\r\ndbms=SQLite\r\ndatabase=vorn11.db\r\n\r\n[Other]\r\nKey=v\r\n";
    put("vorn11.ini", before);
    // File, section and key are all spelled differently from what is on disk. Only the value
    // changes; the spelling in the file stays.
    ASSERT_TRUE(setProfileString(path("VORN11.INI"), "PROFILE vorn11", "DATABASE", "new.db"));
    EXPECT_EQ(get("vorn11.ini"),
              "; comment\r\n[profile vorn11]\r\ndbms=SQLite\r\ndatabase=new.db\r\n\r\n[Other]\r\nKey=v\r\n");
    // A new key goes at the end of its section, before the blank line.
    ASSERT_TRUE(setProfileString(path("vorn11.ini"), "profile vorn11", "logid", "科技"));
    // The added line ends in CRLF like the lines around it.
    EXPECT_EQ(
        get("vorn11.ini"),
        "; comment\r\n[profile vorn11]\r\ndbms=SQLite\r\ndatabase=new.db\r\nlogid=科技\r\n\r\n[Other]\r\n"
        "Key=v\r\n");
    ASSERT_TRUE(setProfileString(path("vorn11.ini"), "third", "a", "1"));
    EXPECT_EQ(profileString(path("vorn11.ini"), "third", "A", ""), "1");
    EXPECT_EQ(profileString(path("vorn11.ini"), "other", "key", ""), "v");
    EXPECT_EQ(profileString(path("vorn11.ini"), "profile vorn11", "dbms", ""), "SQLite");
    EXPECT_FALSE(std::filesystem::exists(path("VORN11.INI")));  // no twin file in another case
}

TEST_F(Ini, CreatesMissingFile) {
    ASSERT_TRUE(setProfileString(path("new.ini"), "profile vorn11", "dbms", "SQLite"));
    // A file made from nothing gets plain LF endings and no blank line before its first section.
    EXPECT_EQ(get("new.ini"), "[profile vorn11]\ndbms=SQLite\n");
    ASSERT_TRUE(setProfileString(path("new.ini"), "profile vorn11", "database", "vorn11.db"));
    EXPECT_EQ(get("new.ini"), "[profile vorn11]\ndbms=SQLite\ndatabase=vorn11.db\n");
    std::string err;
    // A missing parent folder is not created; the write fails and fills the error text.
    EXPECT_FALSE(setProfileString(path("nofolder/x.ini"), "s", "k", "v", &err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(setProfileString("rel.ini", "s", "k", "v"));
}

TEST_F(Ini, GbkFileStaysGbk) {
    put("g.ini", rt::gbk::toGbk("[单位]\r\n名称=科技厅\r\n"));
    EXPECT_EQ(profileString(path("g.ini"), "单位", "名称", ""), "科技厅");
    ASSERT_TRUE(setProfileString(path("g.ini"), "单位", "地址", "济南"));
    std::string bytes = get("g.ini");
    // These GBK bytes are not valid UTF-8, so a file silently rewritten as UTF-8 would fail here.
    EXPECT_FALSE(rt::gbk::isValidUtf8(bytes));
    EXPECT_EQ(rt::gbk::fromGbk(bytes), "[单位]\r\n名称=科技厅\r\n地址=济南\r\n");
    // A value GBK cannot hold is refused and the file is left as it was.
    std::string err;
    EXPECT_FALSE(setProfileString(path("g.ini"), "单位", "x", "😀", &err));
    EXPECT_NE(err.find("GBK"), std::string::npos) << err;
    EXPECT_EQ(get("g.ini"), bytes);
}

TEST_F(Ini, Utf8FileStaysUtf8WithBom) {
    // The BOM stands directly before [s]; taken as part of that line, it would keep section s from
    // being found.
    put("u.ini", "\xEF\xBB\xBF[s]\nk=科技\n");
    EXPECT_EQ(profileString(path("u.ini"), "s", "k", ""), "科技");
    ASSERT_TRUE(setProfileString(path("u.ini"), "s", "k", "成果"));
    EXPECT_EQ(get("u.ini"), "\xEF\xBB\xBF[s]\nk=成果\n");
}

TEST_F(Ini, ReadOnlyFileIsNotReplaced) {
    put("r.ini", "[s]\nk=1\n");
    // Replacing a file by rename needs write permission on the folder only, so the file's own mode
    // has to be heeded for the write to be refused.
    std::filesystem::permissions(path("r.ini"), std::filesystem::perms::owner_read);
    if (access(path("r.ini").c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore modes";
    EXPECT_FALSE(setProfileString(path("r.ini"), "s", "k", "2"));
    EXPECT_EQ(profileString(path("r.ini"), "s", "k", ""), "1");
}

// Only a profile of the user's own is read or written: a link to another file of the user's,
// a pipe or another account's case variant under the profile's name is refused with its path,
// nothing of it read and nothing written in its place; the user's own file beside it is taken.
TEST_F(Ini, OnlyAProfileOfTheUsersOwnIsReadOrWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another account's file";
    // Same section and key as the profile asked for, so a followed link would show up as "secret"
    // in the answer.
    put("secret.txt", "[profile vorn11]\ndbpass=secret\n");
    ::chmod(path("secret.txt").c_str(), 0600);
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* name;  // what stands there
        const char* said;
    };
    // Each name differs from vorn11.ini only in case, so the lookup without case comes upon it.
    const Case cases[] = {
        {"a link", [&] { ASSERT_EQ(::symlink(path("secret.txt").c_str(), path("vorn11.INI").c_str()), 0); },
         "vorn11.INI", "不是普通文件，而是一个链接"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path("VORN11.INI").c_str(), 0666), 0); }, "VORN11.INI",
         "不是普通文件，而是一个命名管道（FIFO）"},
        {"another account's case variant",
         [&] {
             put("Vorn11.INI", "[profile vorn11]\ndbpass=theirs\n");
             ASSERT_EQ(::chown(path("Vorn11.INI").c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
         },
         "Vorn11.INI", "属于另一个用户（用户号 54321）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // The child returns the value read, a newline, then "written" or the error. The write goes
        // first, so the read also sees anything it wrongly left behind.
        const std::string answer = vorn::test::inChild(
            [&] {
                std::string error;
                const bool wrote = setProfileString(path("vorn11.ini"), "sjdr", "lauto", "0", &error);
                return profileString(path("vorn11.ini"), "profile vorn11", "dbpass", "none") + "\n" +
                       (wrote ? "written" : error);
            },
            1000);
        // The path in the message is that of the variant found, not the vorn11.ini asked for.
        EXPECT_EQ(answer, "none\n无法读取配置文件 " + path(c.name) + " " + c.said);
        EXPECT_EQ(get("secret.txt"), "[profile vorn11]\ndbpass=secret\n");
        std::vector<std::string> there{c.name, "secret.txt"};
        // Capitals sort before small letters: VORN11.INI comes before secret.txt, but vorn11.INI
        // after it. A file newly made by the refused write would add a third name.
        std::sort(there.begin(), there.end());
        EXPECT_EQ(vorn::test::filesIn(dir_ + "/"), there);
        // The user's own profile beside it is the one read and written.
        put("vorn11.ini", "[profile vorn11]\ndbpass=mine\n");
        EXPECT_TRUE(setProfileString(path("VORN11.ini"), "sjdr", "lauto", "0"));
        // In the first round this is the link's exact name, and still the user's own file is read.
        EXPECT_EQ(profileString(path("vorn11.INI"), "profile vorn11", "dbpass", ""), "mine");
        // A section added to a file with content gets a blank line before it.
        EXPECT_EQ(get("vorn11.ini"), "[profile vorn11]\ndbpass=mine\n\n[sjdr]\nlauto=0\n");
        // Removing a link leaves its target, so secret.txt lasts for the next round.
        std::filesystem::remove(path(c.name));
        std::filesystem::remove(path("vorn11.ini"));
    }
}
