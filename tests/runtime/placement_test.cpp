// Files put in place: never a moment without the file, and after a kill at any step the next
// start leaves the old set or the new set, with nothing staged or readable by others behind.
#include "runtime/placement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "runtime/app.h"
#include "runtime/files.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using vorn::test::readFile;
using vorn::test::writeFile;

// Two files replaced and one added, as an export puts a package with its member files.
const std::map<std::string, std::pair<std::string, std::string>> kSet = {
    {"jlxxAB1.TXT", {"old records", "new records"}},
    {"zdxxAB1.TXT", {"old fields", "new fields"}},
    {"dfjlAB1.zip", {"", "new package"}},
};

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = rt::app().appFolder;
        rt::app().appFolder = app_.path();
        for (const auto& [name, contents] : kSet) {
            if (contents.first.empty()) continue;
            writeFile(out_.path() + name, contents.first);
            ::chmod((out_.path() + name).c_str(), 0600);
        }
    }
    void TearDown() override {
        rt::files::Placement::stepHook() = nullptr;
        rt::app().appFolder = saved_;
    }

    // Stages the new set and puts it in place; withdrawn instead of kept when asked.
    void placeSet(bool withdraw) {
        rt::files::StagingDir staging;
        ASSERT_TRUE(staging.ok()) << staging.error();
        rt::files::Placement p;
        for (const auto& [name, contents] : kSet) {
            ASSERT_TRUE(rt::files::writePrivateFile(staging.file(name), contents.second));
            p.add(staging.file(name), out_.path() + name);
        }
        std::string why;
        ASSERT_TRUE(p.place(&why)) << why;
        if (withdraw)
            p.withdraw();
        else
            p.keep();
    }

    // "old", "new", or what is wrong with the set.
    std::string whichSet() const {
        std::string seen;
        for (bool fresh : {false, true}) {
            bool all = true;
            for (const auto& [name, contents] : kSet) {
                const std::string want = fresh ? contents.second : contents.first;
                const std::string path = out_.path() + name;
                if (want.empty() ? vorn::test::exists(path)
                                 : (!vorn::test::exists(path) || readFile(path) != want))
                    all = false;
            }
            if (all) return fresh ? "new" : "old";
        }
        for (const auto& [name, contents] : kSet)
            seen += name + "=" +
                    (vorn::test::exists(out_.path() + name) ? readFile(out_.path() + name) : "-") + " ";
        return "mixed: " + seen;
    }

    // Names in the output folder besides the set, and private files others could read.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& n : vorn::test::filesIn(out_.path()))
            if (!kSet.count(n)) out.push_back(n);
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(app_.path(), ec)) {
            if (e.is_regular_file() && e.path().filename() != "lock")
                out.push_back("private: " + e.path().string());
        }
        // The replaced files keep their mode (0600), the new one has the person's.
        for (const auto& [name, contents] : kSet) {
            const int mode = vorn::test::modeOf(out_.path() + name);
            const int want = contents.first.empty() ? static_cast<int>(rt::files::personFileMode()) : 0600;
            if (mode >= 0 && mode != want) out.push_back("mode " + std::to_string(mode) + ": " + name);
        }
        return out;
    }

    vorn::test::TempDir app_, out_;
    std::string saved_;
};

TEST_F(PlacementTest, EveryOldFileStandsUnderItsNameAtEveryStep) {
    std::vector<std::string> missing;
    rt::files::Placement::stepHook() = [&](int step, const std::string&) {
        for (const auto& [name, contents] : kSet) {
            if (contents.first.empty()) continue;
            const std::string path = out_.path() + name;
            if (!vorn::test::exists(path) ||
                (readFile(path) != contents.first && readFile(path) != contents.second))
                missing.push_back("step " + std::to_string(step) + ": " + name);
        }
    };
    placeSet(false);
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(whichSet(), "new");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(PlacementTest, WithdrawBringsTheOldSetBack) {
    placeSet(true);
    EXPECT_EQ(whichSet(), "old");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(PlacementTest, RefusedTargetLeavesEveryFileAsItWas) {
    fs::create_directory(out_.path() + "dfjlAB1.zip");
    rt::files::StagingDir staging;
    rt::files::Placement p;
    for (const auto& [name, contents] : kSet) {
        ASSERT_TRUE(rt::files::writePrivateFile(staging.file(name), contents.second));
        p.add(staging.file(name), out_.path() + name);
    }
    std::string why;
    EXPECT_FALSE(p.place(&why));
    EXPECT_NE(why.find("dfjlAB1.zip"), std::string::npos) << why;
    EXPECT_EQ(readFile(out_.path() + "jlxxAB1.TXT"), "old records");
    EXPECT_EQ(readFile(out_.path() + "zdxxAB1.TXT"), "old fields");
}

// A new file of the person's gets the mode the umask leaves of 0666, one for the user alone
// 0600; a replaced file of the person's keeps its permissions either way, one another account
// planted under the name passes none on.
TEST_F(PlacementTest, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
    struct Case {
        const char* name;
        int before;  // -1: a new file
        bool userOnly;
        unsigned umask;
        int after;
        uid_t owner = ::geteuid();
    } cases[] = {
        {"package.zip", -1, false, 022, 0644},
        {"list.TXT", -1, false, 002, 0664},
        {"table.dbf", -1, false, 077, 0600},
        {"vorn11.db", -1, true, 022, 0600},
        {"kept.TXT", 0640, false, 022, 0640},
        {"open.TXT", 0600, false, 0, 0600},
        {"old.db", 0644, true, 022, 0644},
        {"suid.TXT", 04755, false, 022, 0755},
        {"planted.zip", 0666, false, 022, 0644, 12345},
        {"planted.db", 0666, true, 022, 0600, 12345},
    };
    for (const auto& c : cases) {
        const std::string target = out_.path() + c.name;
        if (c.before >= 0) {
            writeFile(target, "old");
            ::chmod(target.c_str(), static_cast<mode_t>(c.before));
            if (c.owner != ::geteuid() && ::chown(target.c_str(), c.owner, c.owner) != 0)
                GTEST_SKIP() << "cannot give a file to another account here";
        }
        vorn::test::Umask mask(c.umask);
        rt::files::StagingDir staging;
        ASSERT_TRUE(rt::files::writePrivateFile(staging.file(c.name), "new"));
        std::string why;
        ASSERT_TRUE(rt::files::placeFile(staging.file(c.name), target, &why, c.userOnly)) << why;
        EXPECT_EQ(vorn::test::modeOf(target), c.after) << c.name;
        EXPECT_EQ(readFile(target), "new") << c.name;
    }
}

// The targets on another file system that runs full, as a USB stick: the reason is the full
// disk, and the old files stand as they were with nothing beside them.
TEST_F(PlacementTest, AFullDiskIsTheReasonAndTheOldFilesStay) {
    vorn::test::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    vorn::test::Umask mask(022);
    const std::string bulk(64 * 1024, 'n');
    auto placeOn = [&](std::string* why) {
        rt::files::StagingDir staging;
        rt::files::Placement p;
        for (const auto& [name, contents] : kSet) {
            EXPECT_TRUE(rt::files::writePrivateFile(staging.file(name), contents.second + bulk));
            p.add(staging.file(name), disk.path() + name);
        }
        const bool placed = p.place(why);
        p.keep();
        return placed;
    };
    // With room the set goes over, the new file with the person's mode.
    std::string why;
    ASSERT_TRUE(placeOn(&why)) << why;
    EXPECT_EQ(vorn::test::modeOf(disk.path() + "dfjlAB1.zip"), 0644);
    for (const auto& [name, contents] : kSet) fs::remove(disk.path() + name);
    for (const auto& [name, contents] : kSet)
        if (!contents.first.empty()) writeFile(disk.path() + name, contents.first);
    disk.fill(4096);
    EXPECT_FALSE(placeOn(&why));
    EXPECT_NE(why.find("磁盘空间不足"), std::string::npos) << why;
    EXPECT_NE(why.find(disk.path()), std::string::npos) << why;
    EXPECT_EQ(why.find("不能在两个磁盘之间移动"), std::string::npos) << why;
    for (const auto& [name, contents] : kSet)
        if (!contents.first.empty()) EXPECT_EQ(readFile(disk.path() + name), contents.first) << name;
    EXPECT_EQ(vorn::test::filesIn(disk.path()),
              (std::vector<std::string>{".filler", ".filler2", "jlxxAB1.TXT", "zdxxAB1.TXT"}));
}

// What stands under a target's name and is no file: a folder, a named pipe, a socket, a device.
struct NotAFile {
    const char* what;
    std::function<bool(const std::string&)> make;
    const char* reason;
};

const NotAFile kNotFiles[] = {
    {"a folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }, "同名的文件夹已存在"},
    {"a named pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; },
     "不是普通文件，而是一个命名管道（FIFO）"},
    {"a socket",
     [](const std::string& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
         const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
         ::close(fd);
         return made;
     },
     "不是普通文件，而是一个套接字"},
    {"a device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
     "不是普通文件，而是一个设备"},
};

// The set is refused at once, naming the file and what stands there; the old files stand as they
// were with nothing beside them, and the thing under the name is left as it is.
TEST_F(PlacementTest, ATargetThatIsNoFileRefusesTheSetAtOnce) {
    const std::string target = out_.path() + "dfjlAB1.zip";
    for (const NotAFile& c : kNotFiles) {
        SCOPED_TRACE(c.what);
        fs::remove_all(target);
        if (!c.make(target)) {
            ADD_FAILURE() << "cannot make " << c.what << " (" << std::strerror(errno) << ")";
            continue;
        }
        struct stat before {};
        ::lstat(target.c_str(), &before);
        const std::string why = vorn::test::inChild(
            [&]() -> std::string {
                rt::files::StagingDir staging;
                rt::files::Placement p;
                for (const auto& [name, contents] : kSet) {
                    rt::files::writePrivateFile(staging.file(name), contents.second);
                    p.add(staging.file(name), out_.path() + name);
                }
                std::string reason;
                return p.place(&reason) ? "placed" : reason;
            },
            1000);
        EXPECT_EQ(why, "无法写入文件：" + target + "\n" + c.reason);
        EXPECT_EQ(readFile(out_.path() + "jlxxAB1.TXT"), "old records");
        EXPECT_EQ(readFile(out_.path() + "zdxxAB1.TXT"), "old fields");
        EXPECT_EQ(vorn::test::filesIn(out_.path()),
                  (std::vector<std::string>{"dfjlAB1.zip", "jlxxAB1.TXT", "zdxxAB1.TXT"}));
        struct stat after {};
        EXPECT_EQ(::lstat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    fs::remove_all(target);
}

// In a shared folder (sticky, open to all) another account's named pipe stands under the name:
// the person's program says so at once instead of waiting on the pipe for good.
TEST(PlacementInASharedFolder, AnotherAccountsPipeIsRefusedWithoutWaiting) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two accounts";
    const unsigned person = 65534;
    vorn::test::TempDir app, shared;
    ASSERT_EQ(::chown(app.path().c_str(), person, person), 0);
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    const std::string target = shared.path() + "jgb.zip";
    ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0);
    ASSERT_EQ(::lchown(target.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
    const std::string why = vorn::test::inChild(
        [&]() -> std::string {
            rt::app().appFolder = app.path();
            rt::files::StagingDir staging;
            if (!rt::files::writePrivateFile(staging.file("jgb.zip"), "package")) return "not staged";
            std::string reason;
            return rt::files::placeFile(staging.file("jgb.zip"), target, &reason) ? "placed" : reason;
        },
        1000, person);
    EXPECT_EQ(why, "无法写入文件：" + target + "\n不是普通文件，而是一个命名管道（FIFO）");
    struct stat st {};
    EXPECT_TRUE(::lstat(target.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

const char* kModesChild = "VORN_MODES_CHILD";

// Every way a file is put in place sets its mode on its descriptor: a run of each under strace
// calls no chmod by name. The record of a placing is on the disk before the first rename into
// the folder, and the folder is synced after the last.
TEST(PlacementModes, NoModeIsSetByNameAndTheRecordAndFolderAreSynced) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    vorn::test::TempDir app, out, log;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    ASSERT_EQ(::mkdir((app.path() + ".vorn11").c_str(), 0755), 0);
    ::chmod((app.path() + ".vorn11").c_str(), 0755);
    writeFile(out.path() + "kept.TXT", "old");
    ::chmod((out.path() + "kept.TXT").c_str(), 0640);
    const std::string cmd = std::string(kModesChild) + "='" + app.path() + "|" + out.path() +
                            "' strace -f -y -e trace=chmod,fchmodat,fsync,rename,renameat,renameat2 -o '" +
                            log.path() + "strace.log' '" + self +
                            "' --gtest_filter=PlacementModesChild.PlacesEveryWay >'" + log.path() +
                            "child.log' 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(log.path() + "child.log");
    ASSERT_NE(readFile(log.path() + "child.log").find("[  PASSED  ] 1 test"), std::string::npos)
        << readFile(log.path() + "child.log");
    std::vector<std::string> byName;
    std::istringstream lines(readFile(log.path() + "strace.log"));
    const std::string folder = out.path().substr(0, out.path().size() - 1);
    long at = 0, recordSynced = -1, firstRename = -1, lastRename = -1, folderSynced = -1;
    for (std::string line; std::getline(lines, line); ++at) {
        if (line.find("chmod(") != std::string::npos || line.find("chmodat(") != std::string::npos)
            byName.push_back(line);
        const bool sync = line.find("fsync(") != std::string::npos;
        if (sync && line.find("/placing-") != std::string::npos && recordSynced < 0) recordSynced = at;
        if (sync && line.find("<" + folder + ">") != std::string::npos) folderSynced = at;
        // A rename into the folder names it by its path or by a descriptor of it.
        if (line.find("rename") != std::string::npos &&
            (line.find(", \"" + out.path()) != std::string::npos ||
             line.find("<" + folder + ">, \"") != std::string::npos)) {
            if (firstRename < 0) firstRename = at;
            lastRename = at;
        }
    }
    EXPECT_EQ(byName, std::vector<std::string>{});
    ASSERT_GE(firstRename, 0) << readFile(log.path() + "strace.log");
    EXPECT_TRUE(recordSynced >= 0 && recordSynced < firstRename) << readFile(log.path() + "strace.log");
    EXPECT_GT(folderSynced, lastRename) << readFile(log.path() + "strace.log");
}

// Run by the test above under strace: a new file, a replaced one, a set, a backup's mode, a file
// written whole, and a private folder whose mode is mended.
TEST(PlacementModesChild, PlacesEveryWay) {
    const char* env = std::getenv(kModesChild);
    if (!env) GTEST_SKIP() << "run by PlacementModes";
    const std::string both = env, app = both.substr(0, both.find('|')), out = both.substr(both.find('|') + 1);
    rt::app().appFolder = app;
    rt::files::StagingDir staging;
    ASSERT_TRUE(staging.ok()) << staging.error();
    std::string why;
    for (const char* name : {"new.TXT", "kept.TXT"}) {
        ASSERT_TRUE(rt::files::writePrivateFile(staging.file(name), "new"));
        ASSERT_TRUE(rt::files::placeFile(staging.file(name), out + name, &why)) << why;
    }
    rt::files::Placement set;
    for (const char* name : {"a.TXT", "b.TXT"}) {
        ASSERT_TRUE(rt::files::writePrivateFile(staging.file(name), name));
        set.add(staging.file(name), out + name);
    }
    ASSERT_TRUE(rt::files::writePrivateFile(staging.file("vorn11.db"), "copy"));
    set.add(staging.file("vorn11.db"), out + "vorn11.db", 0600);
    ASSERT_TRUE(set.place(&why)) << why;
    set.keep();
    {
        rt::files::AtomicFile whole(out + "whole.docx");
        whole.write("document");
        ASSERT_TRUE(whole.commit()) << whole.error();
    }
    EXPECT_EQ(vorn::test::modeOf(app + ".vorn11"), 0700);
    EXPECT_EQ(vorn::test::modeOf(out + "kept.TXT"), 0640);
    EXPECT_EQ(vorn::test::modeOf(out + "vorn11.db"), 0600);
    EXPECT_EQ(vorn::test::modeOf(out + "new.TXT"), static_cast<int>(rt::files::personFileMode()));
}

struct Kill {
    int step;
    bool withdraw;
    const char* after;  // the set the next start leaves
};

class KilledPlacementTest : public PlacementTest, public ::testing::WithParamInterface<Kill> {};

TEST_P(KilledPlacementTest, NextStartLeavesOneWholeSet) {
    const Kill k = GetParam();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rt::files::Placement::stepHook() = [k](int step, const std::string&) {
            if (step == k.step) std::raise(SIGKILL);
        };
        placeSet(k.withdraw);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "not killed at step " << k.step;

    rt::files::recoverPlacements(app_.path());
    EXPECT_EQ(whichSet(), k.after);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // The next placement works as ever.
    placeSet(false);
    EXPECT_EQ(whichSet(), "new");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Steps of a set of three: the record (1), each file staged beside its target (2-4), the old
// files kept (5-6), the record of the placing (7), the renames (8-10), the end (11); a withdraw
// records itself (11) and puts the old set back (12).
INSTANTIATE_TEST_SUITE_P(Steps, KilledPlacementTest,
                         ::testing::Values(Kill{1, false, "old"}, Kill{2, false, "old"},
                                           Kill{4, false, "old"}, Kill{5, false, "old"},
                                           Kill{7, false, "old"}, Kill{8, false, "old"},
                                           Kill{9, false, "old"}, Kill{10, false, "new"},
                                           Kill{11, false, "new"}, Kill{11, true, "old"},
                                           Kill{12, true, "old"}));

// The person's application folder cannot be written (as one shared read-only): a placement
// killed at a step is finished or undone by the next start of that folder, which finds its
// journal in the person's state folder, and nothing stays beside the files.
TEST_F(PlacementTest, AKillWhereTheApplicationFolderCannotBeWrittenIsSettledByTheNextStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user for whom the folder is read-only";
    const unsigned person = 65534;
    vorn::test::TempDir state;
    for (const std::string& dir : {app_.path(), out_.path(), state.path()})
        ASSERT_EQ(::chown(dir.c_str(), person, person), 0);
    for (const auto& [name, contents] : kSet)
        if (!contents.first.empty()) ASSERT_EQ(::chown((out_.path() + name).c_str(), person, person), 0);
    ASSERT_EQ(::chmod(app_.path().c_str(), 0555), 0);
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    const Kill kills[] = {{1, false, "old"},  {5, false, "old"},  {9, false, "old"},
                          {10, false, "new"}, {11, false, "new"}, {11, true, "old"}};
    for (const Kill& k : kills) {
        SCOPED_TRACE("killed at step " + std::to_string(k.step) + (k.withdraw ? " of a withdraw" : ""));
        const std::string killed = vorn::test::inChild(
            [&]() -> std::string {
                rt::files::Placement::stepHook() = [k](int step, const std::string&) {
                    if (step == k.step) std::raise(SIGKILL);
                };
                placeSet(k.withdraw);
                return "not killed";
            },
            10000, person);
        ASSERT_EQ(killed, "");
        const std::string settled = vorn::test::inChild(
            [&]() -> std::string {
                rt::files::ApplicationFolderLock lock(app_.path());
                if (lock.unwritable().empty()) return "the application folder can be written";
                rt::files::recoverPlacements(app_.path());
                return "";
            },
            10000, person);
        ASSERT_EQ(settled, "");
        EXPECT_EQ(whichSet(), k.after);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        std::vector<std::string> kept;
        for (const auto& e : fs::recursive_directory_iterator(state.path()))
            if (!e.is_directory() && e.path().filename() != "lock") kept.push_back(e.path().string());
        EXPECT_EQ(kept, std::vector<std::string>{});
        // The set as it was before the next kill.
        for (const auto& [name, contents] : kSet) {
            fs::remove(out_.path() + name);
            if (contents.first.empty()) continue;
            writeFile(out_.path() + name, contents.first);
            ::chmod((out_.path() + name).c_str(), 0600);
            ::chown((out_.path() + name).c_str(), person, person);
        }
    }
    ::unsetenv("XDG_STATE_HOME");
    ::chmod(app_.path().c_str(), 0700);
}

// The folder kept for an application folder that cannot be written has the checks of the
// private folder: a link, another account's folder or one others may write is never used.
TEST(StateFolder, OnlyAFolderOfTheUsersOwnIsUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user for whom the folder is read-only";
    const unsigned person = 65534;
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> make;  // the folder for the application folder
        bool used;
    } cases[] = {
        {"missing: made", [](const std::string&) {}, true},
        {"the user's own",
         [&](const std::string& d) { ::mkdir(d.c_str(), 0700), ::chown(d.c_str(), person, person); }, true},
        {"a link", [](const std::string& d) { ::symlink("/tmp", d.c_str()); }, false},
        {"another account's",
         [](const std::string& d) {
             ::mkdir(d.c_str(), 0700);
             ::chown(d.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid);
         },
         false},
        {"open to others",
         [&](const std::string& d) {
             ::mkdir(d.c_str(), 0700);
             ::chmod(d.c_str(), 0777);
             ::chown(d.c_str(), person, person);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vorn::test::TempDir app, state;
        ASSERT_EQ(::chown(app.path().c_str(), person, person), 0);
        ASSERT_EQ(::chmod(app.path().c_str(), 0555), 0);
        ASSERT_EQ(::mkdir((state.path() + "vorn11").c_str(), 0700), 0);
        for (const std::string& d : {state.path(), state.path() + "vorn11"})
            ::chown(d.c_str(), person, person);
        std::string key = app.path().substr(0, app.path().size() - 1);
        for (std::size_t at = 0; (at = key.find('/', at)) != std::string::npos;) key.replace(at, 1, "%2F");
        const std::string dir = state.path() + "vorn11/" + key;
        c.make(dir);
        const std::string folder = vorn::test::inChild(
            [&] {
                ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
                rt::app().appFolder = app.path();
                return rt::files::privateFolder();
            },
            10000, person);
        EXPECT_EQ(folder == dir + "/", c.used) << folder;
        EXPECT_FALSE(folder.empty());
        ::chmod(app.path().c_str(), 0700);
    }
}

TEST(ApplicationFolderLock, ASecondProgramIsRefusedUntilTheFirstEnds) {
    vorn::test::TempDir app, other;
    auto heldElsewhere = [](const std::string& folder) {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(rt::files::ApplicationFolderLock(folder).refused() ? 1 : 0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WEXITSTATUS(status) == 1;
    };
    {
        rt::files::ApplicationFolderLock first(app.path());
        ASSERT_FALSE(first.refused());
        EXPECT_TRUE(heldElsewhere(app.path()));
        EXPECT_TRUE(rt::files::ApplicationFolderLock(app.path()).refused())
            << "a second program in this process";
        EXPECT_FALSE(heldElsewhere(other.path()));
    }
    EXPECT_FALSE(heldElsewhere(app.path()));
}

// The application folder is held while the lock is: the folder above it made open to all while
// the program runs, another account renames the person's folder aside and makes its own, open
// to all, under the name. Whatever way the program writes by the folder's name, the file lands
// in the person's folder, and nothing is made in the other account's.
TEST(HeldApplicationFolder, ARenameAboveSendsNoWriteElsewhere) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    vorn::test::TempDir top;
    const std::string above = top.path() + "P/", app = above + "app/", aside = above + "app.person/";
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(above.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(app.c_str(), 0700), 0);
    struct Road {
        const char* what;
        std::vector<std::string> names;
        std::function<std::string(const std::vector<std::string>& targets)> write;  // "" when written
    };
    const Road roads[] = {
        {"staged, written by its path, put in place",
         {"report1.pdf"},
         [](const std::vector<std::string>& t) {
             rt::files::StagingDir staging;
             writeFile(staging.file("report1.pdf"), "printed");
             std::string why;
             return rt::files::placeFile(staging.file("report1.pdf"), t[0], &why) ? "" : why;
         }},
        {"written whole",
         {"vorn11.ini"},
         [](const std::vector<std::string>& t) {
             std::string why;
             return rt::files::writeBytesAtomic(t[0], "printed", &why) ? "" : why;
         }},
        {"a set put in place",
         {"jlxxAB1.TXT", "dfjlAB1.zip"},
         [](const std::vector<std::string>& t) {
             rt::files::StagingDir staging;
             rt::files::Placement set;
             for (const std::string& target : t) {
                 const std::string staged = staging.file(rt::files::nameOf(target));
                 if (!rt::files::writePrivateFile(staged, "printed")) return std::string("not staged");
                 set.add(staged, target);
             }
             std::string why;
             if (!set.place(&why)) return why;
             set.keep();
             return std::string();
         }},
    };
    const std::string saved = rt::app().appFolder;
    rt::app().appFolder = app;
    {
        rt::files::ApplicationFolderLock lock(app);
        ASSERT_FALSE(lock.refused());
        ASSERT_EQ(lock.unusable(), "");
        ASSERT_EQ(::chmod(above.c_str(), 0777), 0);
        ASSERT_EQ(vorn::test::renameAsideAsOther(app, aside), "");
        for (const Road& r : roads) {
            SCOPED_TRACE(r.what);
            std::vector<std::string> targets;
            for (const std::string& n : r.names) targets.push_back(app + n);
            EXPECT_EQ(r.write(targets), "");
            for (const std::string& n : r.names) {
                EXPECT_TRUE(vorn::test::exists(aside + n)) << n;
                if (vorn::test::exists(aside + n)) EXPECT_EQ(readFile(aside + n), "printed");
            }
            EXPECT_EQ(vorn::test::filesIn(app), std::vector<std::string>{})
                << "written in the other's folder";
        }
    }
    rt::app().appFolder = saved;
}

// A folder the person chose elsewhere takes the file only where no other account can rename a
// folder above it: below another account's folder, or one open to all that is not sticky, the
// placement is refused naming that folder, and nothing is written; below a sticky one, as /tmp
// is, or the person's own, the file is put in place.
TEST(PlacementElsewhere, AFolderBelowOneAnotherAccountMayRenameIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    struct Case {
        uid_t owner;
        mode_t mode;
        std::string said;  // "" when placed
    };
    const Case cases[] = {
        {vorn::test::kOtherUid, 0755, "属于另一个用户（用户号 54321）"},
        {0, 0777, "所有用户都可以写入（权限 0777）"},
        {0, 01777, ""},
        {0, 0700, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.empty() ? "placed" : c.said);
        vorn::test::TempDir app, top;
        const std::string above = top.path() + "P", out = above + "/out/";
        ASSERT_EQ(::mkdir(above.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
        ASSERT_EQ(::chown(above.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(above.c_str(), c.mode), 0);
        const std::string saved = rt::app().appFolder;
        rt::app().appFolder = app.path();
        std::string why;
        {
            rt::files::StagingDir staging;
            ASSERT_TRUE(rt::files::writePrivateFile(staging.file("cgdj.txt"), "records"));
            rt::files::placeFile(staging.file("cgdj.txt"), out + "cgdj.txt", &why);
        }
        rt::app().appFolder = saved;
        if (c.said.empty()) {
            EXPECT_EQ(why, "");
            EXPECT_EQ(vorn::test::filesIn(out), std::vector<std::string>{"cgdj.txt"});
        } else {
            EXPECT_EQ(why, "无法写入文件：" + out + "cgdj.txt\n所在的目录 " + above + " " + c.said +
                               "，别的用户可以把它换成别的文件夹");
            EXPECT_EQ(vorn::test::filesIn(out), std::vector<std::string>{});
        }
    }
}

// A folder chosen elsewhere is opened once for the whole set: while the folder is swapped with
// another under its name, every set lands whole in one of the two.
TEST(PlacementElsewhere, ASetGoesWholeIntoOneFolderWhileItsFolderIsSwapped) {
    vorn::test::TempDir app, top;
    const std::string out = top.path() + "out", other = top.path() + "other";
    for (const std::string& f : {out, other}) ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
    const std::string saved = rt::app().appFolder;
    rt::app().appFolder = app.path();
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
    });
    const char* members[] = {"jlxx", "zdxx", "dfjl"};
    constexpr int kRounds = 100;
    std::string failures;
    for (int round = 0; round < kRounds; ++round) {
        rt::files::StagingDir staging;
        rt::files::Placement p;
        for (const char* m : members) {
            const std::string name = m + std::to_string(round) + ".TXT";
            ASSERT_TRUE(rt::files::writePrivateFile(staging.file(name), "records"));
            p.add(staging.file(name), out + "/" + name);
        }
        std::string why;
        if (!p.place(&why)) failures += why + "\n";
        p.keep();
    }
    stop = true;
    swapper.join();
    rt::app().appFolder = saved;
    EXPECT_EQ(failures, "");
    int split = 0;
    for (int round = 0; round < kRounds; ++round) {
        int inOut = 0, inOther = 0;
        for (const char* m : members) {
            const std::string name = "/" + std::string(m) + std::to_string(round) + ".TXT";
            inOut += vorn::test::exists(out + name);
            inOther += vorn::test::exists(other + name);
        }
        EXPECT_EQ(inOut + inOther, 3) << "round " << round;
        if (inOut != 0 && inOther != 0) ++split;
    }
    EXPECT_EQ(split, 0) << "sets split between the two folders";
}

// A journal in the program's own private folder names a person's files where its placement
// names its side files: a kill left it so, or someone wrote it. None of those names is acted on.
TEST(PlacementJournal, OnlyTheNamesItsPlacementMakesAreActedOn) {
    struct Case {
        const char* what;
        const char* state;
        const char* hadOld;
        std::string fresh, old;  // in the person's folder
    };
    const Case cases[] = {
        {"a new file that is not the side file", "undo", "0", ".kept.txt.new-1-1", ""},
        {"an old file that is not the side file", "undo", "1", ".vorn11-0123456789abcdef.new", "other.txt"},
        {"a side name, the file under the name not the one it made", "undo", "0",
         ".vorn11-0123456789abcdef.new", ""},
        {"an old file to let go that is not the side file", "place", "1", ".vorn11-0123456789abcdef.new",
         "other.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vorn::test::TempDir app, home;
        writeFile(home.path() + "kept.txt", "the person's file");
        writeFile(home.path() + "other.txt", "another file of the person");
        fs::create_directory(app.path() + ".vorn11");
        ::chmod((app.path() + ".vorn11").c_str(), 0700);
        writeFile(app.path() + ".vorn11/placing-1-1", std::string("vorn11-placement\n") + c.state + "\n" +
                                                          c.hadOld + "\t" + home.path() + "kept.txt\t" +
                                                          home.path() + c.fresh + "\t" +
                                                          (c.old.empty() ? "" : home.path() + c.old) + "\n");
        rt::files::recoverPlacements(app.path());
        EXPECT_EQ(readFile(home.path() + "kept.txt"), "the person's file");
        EXPECT_EQ(readFile(home.path() + "other.txt"), "another file of the person");
        EXPECT_FALSE(vorn::test::exists(app.path() + ".vorn11/placing-1-1"));
    }
}

const char* kPlantApp = "VORN_PLANT_APP";
const char* kPlantHome = "VORN_PLANT_HOME";

// Another account made, under the name the program once took when its private folder could not
// be had, a folder with a journal naming the person's file and links to another: the program
// reads nothing there and follows no link.
TEST(PlantedTemporaryFolder, DeletesAndOverwritesNothing) {
    vorn::test::TempDir app, home, tmp, log;
    writeFile(app.path() + ".vorn11", "");  // the private folder's name taken by a file
    writeFile(home.path() + "kept.txt", "the person's file");
    writeFile(home.path() + "linked.txt", "another file of the person");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string cmd = "TMPDIR='" + tmp.path() + "' " + kPlantApp + "='" + app.path() + "' " +
                            kPlantHome + "='" + home.path() + "' '" + self +
                            "' --gtest_filter=PlantedTemporaryFolderChild.Places >'" + log.path() +
                            "child.log' 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(log.path() + "child.log");
    EXPECT_EQ(readFile(home.path() + "kept.txt"), "the person's file");
    EXPECT_EQ(readFile(home.path() + "linked.txt"), "another file of the person");
    EXPECT_EQ(readFile(home.path() + "out.txt"), "new");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp.path()))
        if (e.path().filename().string().rfind("vorn11-" + std::to_string(::geteuid()) + "-", 0) != 0)
            left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "the program's own temporary folder goes with it";
}

// Run by the test above in a program of its own: plants as the other account would, under the
// name this process had, then starts and puts a file in place.
TEST(PlantedTemporaryFolderChild, Places) {
    const char* appEnv = std::getenv(kPlantApp);
    if (!appEnv) GTEST_SKIP() << "run by PlantedTemporaryFolder";
    const std::string app = appEnv, home = std::getenv(kPlantHome);
    const std::string planted = (fs::temp_directory_path() /
                                 ("vorn11-" + std::to_string(::geteuid()) + "-" + std::to_string(::getpid())))
                                    .string();
    ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);
    ::chmod(planted.c_str(), 0777);
    writeFile(planted + "/placing-1-1",
              "vorn11-placement\nundo\n0\t" + home + "kept.txt\t" + home + ".kept.txt.new-1-1\t\n");
    for (int n = 1; n <= 50; ++n) {
        const std::string link =
            planted + "/placing-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
        ASSERT_EQ(::symlink((home + "linked.txt").c_str(), link.c_str()), 0);
    }
    for (const auto& e : fs::directory_iterator(planted))
        ASSERT_EQ(::lchown(e.path().c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chown(planted.c_str(), 12345, 12345), 0);

    rt::app().appFolder = app;
    rt::files::ApplicationFolderLock lock(app);
    rt::files::recoverPlacements(app);
    rt::files::StagingDir staging;
    ASSERT_TRUE(staging.ok()) << staging.error();
    ASSERT_TRUE(rt::files::writePrivateFile(staging.file("out.txt"), "new"));
    std::string why;
    EXPECT_TRUE(rt::files::placeFile(staging.file("out.txt"), home + "out.txt", &why)) << why;
}

}  // namespace
