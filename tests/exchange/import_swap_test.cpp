// A package in a folder others may write, which its owner swaps for a named pipe while the import
// opens it: every try opens it once and never waits on the pipe.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "exchange/import_steps.h"
#include "tests/exchange/import_fixture.h"

namespace imp {
namespace {

using vorn::test::kOtherUid;

// Another account that swaps two of its names in a folder back and forth until the object goes.
class Exchanger {
public:
    // The parent returns at once with the child's pid. The child never leaves this constructor: it
    // swaps until it is killed or a call fails.
    Exchanger(const std::string& a, const std::string& b) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Groups and gid go first, because after setuid has given up root the process may no
        // longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0) ::_exit(1);
        for (;;) {
            // The exchange is atomic, so both names exist at every moment and an open finds the
            // package or the pipe, never a missing file.
            if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) ::_exit(2);
            ::usleep(200);
        }
    }
    ~Exchanger() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    bool swapping() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

TEST_F(ImportTest, APackageSwappedForAPipeNeverHoldsTheImport) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second account";
    vorn::test::TempDir shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    const std::string package = shared.path() + "cgsbB02.zip", pipe = shared.path() + "waiting";
    vorn::test::writeZip(package, agencyPackage());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // In a sticky folder an ordinary account may rename only entries it owns, and the exchange
    // moves both names, so both must belong to the second account.
    for (const std::string& f : {package, pipe}) ASSERT_EQ(::chown(f.c_str(), kOtherUid, kOtherUid), 0);
    Exchanger other(package, pipe);
    ::usleep(50000);
    ASSERT_TRUE(other.swapping()) << "the other account does not swap the package";
    const std::string refused = "压缩文件 " + package + " 是一个命名管道（FIFO），不是普通文件";
    const std::string answer = vorn::test::inChild(
        [&] {
            int packages = 0, pipes = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // The clock is read only between tries, so it cannot end a try that hangs: nobody
            // writes to the pipe, and a blocking open for reading would wait for a writer.
            while (std::chrono::steady_clock::now() < until) {
                std::string error;
                auto unpacked = exchange::unpackMembers(package, {"vornB02.TXT"}, error);
                if (unpacked &&
                    vorn::test::readFile(unpacked->file("vornB02.TXT")) == agencyPackage()[0].second)
                    ++packages;
                else if (!unpacked && error == refused)
                    ++pipes;
                else
                    return "try " + std::to_string(packages + pipes + 1) + ": " + error;
            }
            // Both outcomes must occur at least once, or the swap was not really tested: 40
            // packages and 0 pipes give "one (40 packages, 0 pipes)", which fails.
            return std::string(packages > 0 && pipes > 0 ? "both" : "one") + " (" + std::to_string(packages) +
                   " packages, " + std::to_string(pipes) + " pipes)";
        },
        60000);
    EXPECT_TRUE(answer.starts_with("both")) << answer;
}

}  // namespace
}  // namespace imp
