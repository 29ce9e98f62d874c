/*
 * Shared helpers for the format writers: error reporting, whole-file writes, a walk over table
 * cells, a temporary folder and running an outside program. Failures come back as text, through an
 * error pointer, a stored error or the process output. Row progress goes through one hook per
 * thread, which a RowProgress object installs for its lifetime and rowWritten calls.
 */
#include "runtime/formats/detail.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/files.h"
#include "runtime/formats/writers.h"
#include "runtime/process.h"
#include "runtime/syserror.h"

extern char** environ;

namespace rt::formats::detail {

namespace fs = std::filesystem;

int fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return -1;
}

thread_local RowProgress::Hook tRowHook;

// Calls the hook at multiples of 500 only: a table of 1200 rows reports 500 and 1000, and its end
// is not reported.
void rowWritten(long row, long rows) {
    if (tRowHook && row % 500 == 0) tRowHook(row, rows);
}

// A failed open or write is not returned at once; it surfaces through the commit, whose result
// decides.
int writeFile(const std::string& path, std::string_view bytes, std::string* error) {
    files::AtomicFile f(path);
    if (f.ok()) f.write(bytes);
    if (!f.commit()) return fail(error, "无法写入文件：" + path + "（" + f.error() + "）");
    return 1;
}

// Rows and columns passed to the callbacks count from 0, while the table counts from 1. With
// headings, table row 1 arrives as row 1; without them, as row 0. Null cells and empty texts cause
// no call.
void forEachCell(const Table& t, bool withHeadings,
                 const std::function<void(unsigned row, unsigned col, const std::string& text)>& label,
                 const std::function<void(unsigned row, unsigned col, double value)>& number) {
    const auto& cols = t.columns();
    unsigned row = 0;
    if (withHeadings) {
        for (std::size_t c = 0; c < cols.size(); ++c) label(0, static_cast<unsigned>(c), cols[c].name);
        row = 1;
    }
    for (long r = 1; r <= t.rowCount(); ++r, ++row) {
        for (std::size_t c = 0; c < cols.size(); ++c) {
            Value v = t.value(r, static_cast<int>(c + 1));
            if (v.isNull()) continue;
            if (cols[c].isNumeric()) {
                if (v.isNumeric()) {
                    number(row, static_cast<unsigned>(c), v.toNumber());
                    continue;
                }
                // Text in a numeric column still goes out as a number if it parses as one;
                // otherwise it falls through to the label.
                if (v.type() == Type::String) {
                    if (auto d = Decimal::parse(v.toString())) {
                        number(row, static_cast<unsigned>(c), d->toDouble());
                        continue;
                    }
                }
            }
            std::string text = cellText(v, cols[c]);
            if (!text.empty()) label(row, static_cast<unsigned>(c), text);
        }
    }
}

TempDir::TempDir(const fs::path& dir) {
    const std::string made = files::makeFreshFolder(dir.string(), ".vorn-tmp-");
    if (made.empty()) {
        error_ = rt::systemReason(errno);
        return;
    }
    path_ = made;
}

TempDir::~TempDir() {
    // An empty path means the folder was never made, so there is nothing to remove.
    if (path_.empty()) return;
    files::removeFolder(path_.string());
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& argv,
                         const std::function<bool()>& watch) {
    ProcessResult result;
    const std::string file = rt::findProgram(program);
    if (file.empty()) {
        result.output = "找不到程序 " + program;
        return result;
    }
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) {
        result.output = rt::systemReason(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);

    std::vector<char*> args;
    // The pointers borrow from argv, which outlives the spawn. The program name is not added here,
    // so the caller supplies it as argv[0].
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, file.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    if (rc != 0) {
        ::close(pipefd[0]);
        result.output = rt::systemReason(rc);
        return result;
    }
    char buf[4096];
    bool killed = false;
    for (;;) {
        if (watch) {
            pollfd p{pipefd[0], POLLIN, 0};
            // The 50 ms limit keeps watch being asked while the program is silent. After a kill
            // the loop reads on until the pipe ends.
            const int ready = ::poll(&p, 1, 50);
            if (!killed && !watch()) {
                ::kill(pid, SIGKILL);
                killed = true;
            }
            if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        }
        ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n > 0) {
            // Output past the cap is read but dropped, since a full pipe would block the program.
            // The size is tested before appending, so up to 65535 + 4096 bytes can be kept.
            if (result.output.size() < 65536) result.output.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipefd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    // A program ended by a signal or stopped by watch leaves exitStatus at its initial value.
    if (WIFEXITED(status) && !killed) result.exitStatus = WEXITSTATUS(status);
    return result;
}

}  // namespace rt::formats::detail

namespace rt::formats {

// The former hook is saved before being replaced, so nested objects work if destroyed in reverse
// order on the same thread.
RowProgress::RowProgress(Hook heard) : previous_(std::move(detail::tRowHook)) {
    detail::tRowHook = std::move(heard);
}

RowProgress::~RowProgress() { detail::tRowHook = std::move(previous_); }

}  // namespace rt::formats
