// Programs started without waiting.
#include "runtime/process.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "runtime/formats/detail.h"
#include "tests/runtime/tempdir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// True once `ok` holds, polled for up to five seconds.
template <class F>
bool eventually(F ok) {
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        if (ok()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ok();
}

// Gone for good: neither running nor left as an unreaped zombie.
bool reaped(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH; }

class StartProgram : public TempDirTest {};

TEST_F(StartProgram, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
    // run in the test's folder, a file of this odd name is made there and nothing else
    std::string odd = "成果 a; touch injected $(touch x) `touch y`";
    std::string err;
    long pid = rt::startProgram("touch", {odd, "here"}, &err, dir_);
    ASSERT_GT(pid, 0) << err;
    EXPECT_TRUE(eventually([&] { return fs::exists(path(odd)) && fs::exists(path("here")); }));
    EXPECT_TRUE(eventually([&] { return reaped(pid); }));
    auto files = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    EXPECT_EQ(files, 2);
}

TEST_F(StartProgram, ReturnsAtOnceAndTheEndedProgramIsCollected) {
    auto before = Clock::now();
    std::string err;
    long pid = rt::startProgram("sleep", {"30"}, &err);
    ASSERT_GT(pid, 0) << err;
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(reaped(pid));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_TRUE(eventually([&] { return reaped(pid); }));
}

TEST_F(StartProgram, AProgramThatCannotStartIsReported) {
    for (const std::string& program : {path("nosuch"), std::string("vorn-no-such-program"), std::string()}) {
        SCOPED_TRACE(program);
        std::string err;
        EXPECT_EQ(rt::startProgram(program, {}, &err), -1);
        EXPECT_NE(err.find("无法启动程序"), std::string::npos) << err;
    }
}

// A program is looked for in the absolute folders of PATH alone: an empty or relative entry,
// which names the current folder, never runs a program found there, whether started without
// waiting or run to its end.
TEST_F(StartProgram, OnlyAbsoluteFoldersOfThePathAreSearched) {
    const std::string probe = "#!/bin/sh\n/usr/bin/touch \"$0.ran\"\n";
    fs::create_directory(path("bin"));
    for (const std::string& f : {path("vorn-probe"), path("bin/vorn-probe")}) {
        put(f.substr(dir_.size() + 1), probe);
        ::chmod(f.c_str(), 0755);
    }
    struct Case {
        std::string path;  // PATH, run in dir_
        const char* ran;   // the probe that ran, "" for none
    };
    const Case cases[] = {
        {":/nonexistent", ""},
        {".", ""},
        {"bin", ""},
        {"./bin:/nonexistent:", ""},
        {dir_ + "/bin", "bin/"},
        {"bin:" + dir_ + "/bin/", "bin/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("PATH=" + c.path);
        for (const bool wait : {false, true}) {
            SCOPED_TRACE(wait ? "run to its end" : "started");
            fs::remove(path("vorn-probe.ran"));
            fs::remove(path("bin/vorn-probe.ran"));
            const std::string said = vorn::test::inChild(
                [&]() -> std::string {
                    if (::chdir(dir_.c_str()) != 0) return "no chdir";
                    ::setenv("PATH", c.path.c_str(), 1);
                    if (wait)
                        return std::to_string(
                            rt::formats::detail::runProgram("vorn-probe", {"vorn-probe"}).exitStatus);
                    std::string err;
                    return rt::startProgram("vorn-probe", {}, &err) > 0 ? "0" : err;
                },
                10000);
            if (*c.ran) {
                EXPECT_EQ(said, "0");
                EXPECT_TRUE(
                    eventually([&] { return fs::exists(path(std::string(c.ran) + "vorn-probe.ran")); }));
            } else {
                EXPECT_NE(said, "0");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(wait ? 0 : 100));
            EXPECT_FALSE(fs::exists(path("vorn-probe.ran"))) << "the current folder's program ran";
            if (!*c.ran) EXPECT_FALSE(fs::exists(path("bin/vorn-probe.ran")));
        }
    }
}

}  // namespace
