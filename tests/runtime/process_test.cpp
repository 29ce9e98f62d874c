// Programs started without waiting.
#include "runtime/process.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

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

}  // namespace
