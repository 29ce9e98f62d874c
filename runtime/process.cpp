/*
 * Finds a program on PATH and starts it with posix_spawn, without a shell, so the arguments reach
 * it exactly as given. The child gets /dev/null for its three standard streams and a process group
 * of its own. A detached thread per child waits for its exit, which lets startProgram return at
 * once with the process id.
 */
#include "runtime/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/syserror.h"

extern char** environ;

namespace rt {

std::string findProgram(const std::string& program) {
    if (program.empty()) return "";
    if (program.find('/') != std::string::npos) return program;
    std::string path;
    if (const char* env = std::getenv("PATH")) {
        path = env;
    } else {
        // With PATH unset the system's default path is used. The first call only asks for the
        // size, which counts the closing NUL; the assignment through c_str() cuts that off again.
        path.resize(::confstr(_CS_PATH, nullptr, 0));
        if (!path.empty()) ::confstr(_CS_PATH, path.data(), path.size());
        path = path.c_str();
    }
    for (std::size_t from = 0; from <= path.size();) {
        std::size_t to = path.find(':', from);
        if (to == std::string::npos) to = path.size();
        const std::string folder = path.substr(from, to - from);
        from = to + 1;
        if (folder.empty() || folder.front() != '/') continue;
        const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + program;
        struct stat st {};
        // Folders can pass the X_OK test as well, hence the check for a regular file.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

long startProgram(const std::string& program, const std::vector<std::string>& args, std::string* error,
                  const std::string& folder) {
    auto failed = [&](const std::string& why) {
        if (error) *error = "无法启动程序 " + program + "：" + why;
        return -1L;
    };
    if (program.empty()) return failed("没有给出程序");
    const std::string file = findProgram(program);
    if (file.empty()) return failed("找不到这个程序");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // the program starts in a process group of its own: a signal to ours does not reach it
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    std::vector<char*> argv;
    // The child sees the name as the caller gave it, not the path found. These pointers lead into
    // the caller's strings, which must stay unchanged until posix_spawn returns.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, file.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, so rc is passed on rather than errno.
    if (rc != 0) return failed(rt::systemReason(rc));
    // collects the exit of this one process when it ends
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    if (error) error->clear();
    return pid;
}

}  // namespace rt
