/*
 * Gives tests real files, mounts, archives, shell commands and child processes to work on. The
 * guard classes change something outside the program (a folder, a mount, the umask) in their
 * constructor and undo it in their destructor, so they belong in the scope of the test that needs
 * them. The readers of command output all go through commandOutput, and work that may hang or
 * needs another user goes through inChild, which forks and collects the answer over a pipe.
 */
#include "tests/support/files.h"

#include <archive.h>
#include <archive_entry.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/app.h"
#include "runtime/gbk.h"
#include "tests/support/db_rows.h"
#include "tests/support/zip_end.h"

namespace fs = std::filesystem;

namespace vorn::test {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vorn11-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken its own rights away from the folder; without them the removal could
    // not list it. The error codes keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

SmallDisk::SmallDisk() : SmallDisk(std::string()) {}

// dir_ is declared before path_, so it exists by the time its path is read here. It is made even
// when `on` is given, and then stays unused.
SmallDisk::SmallDisk(const std::string& on) : path_(on.empty() ? dir_.path() : on) {
    if (path_.back() != '/') path_ += '/';
    const char* options = on.empty() ? "size=256k,mode=0755" : "size=256k,mode=0700";
    // The result is not checked, because the folder may exist already; if it could not be made,
    // the mount fails and why_ tells the reason.
    if (!on.empty()) ::mkdir(path_.c_str(), 0700);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0)
        mounted_ = true;
    else
        why_ = "cannot mount a small file system on " + path_ + ": " + std::strerror(errno);
}

SmallDisk::~SmallDisk() {
    // A detached unmount works even while files on the disk are still open. It runs before dir_ is
    // destroyed, so TempDir then finds the bare folder.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

// Call it only when mounted() is true: elsewhere the loops would run until the file system below
// is full. The space is first used up entirely, then `room` bytes are given back by shortening the
// first filler.
void SmallDisk::fill(std::size_t room) {
    std::FILE* f = std::fopen((path_ + ".filler").c_str(), "wb");
    if (!f) return;
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    // What a block does not take, smaller writes do.
    f = std::fopen((path_ + ".filler2").c_str(), "wb");
    if (!f) return;
    // Unbuffered, each byte is a write of its own, so the loop ends at the first byte that finds
    // no space instead of filling a buffer in memory.
    std::setvbuf(f, nullptr, _IONBF, 0);
    while (std::fputc('x', f) != EOF) {
    }
    std::fclose(f);
    if (room == 0) return;
    struct stat st {};
    // With a filler of 200,000 bytes and a room of 8,192, the file is cut to 191,808. A filler no
    // larger than `room` is left as it is.
    if (::stat((path_ + ".filler").c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) > room)
        ::truncate((path_ + ".filler").c_str(), st.st_size - static_cast<off_t>(room));
}

// umask() returns the mask it replaces, which the destructor puts back. The mask belongs to the
// whole process, so nested objects must end in reverse order, as scopes do.
Umask::Umask(unsigned mask) : saved_(::umask(static_cast<mode_t>(mask))) {}
Umask::~Umask() { ::umask(static_cast<mode_t>(saved_)); }

int modeOf(const std::string& path) {
    struct stat st {};
    // 07777 keeps the set-user, set-group and sticky bits beside the nine rwx bits. stat follows
    // links, so a link reports its target's mode.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

std::string afterZipEnd(const std::string& path) {
    const std::string after = afterZipEndOf(readFile(path));
    // The path is added only to a finding, so that "" still means a clean end.
    return after.empty() ? after : after + " of " + path;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    // A missing folder throws here. The iterator gives no particular order, hence the sort.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as "", the same as an empty one; use exists() where the
    // difference matters.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

bool exists(const std::string& path) { return fs::exists(path); }

void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
        archive_write_free(a);
        throw std::runtime_error("cannot write " + path);
    }
    for (const auto& [name, bytes] : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        // The size has to be in the entry before its header is written, as libarchive takes the
        // data against it.
        archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

std::string commandOutput(const std::string& cmd) {
    std::string out;
    // A command that cannot be started gives "", and the exit status is dropped, so callers judge
    // by the text alone.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::vector<std::string> unzipNames(const std::string& zip) {
    std::vector<std::string> names;
    // Errors are folded into the output, so a broken archive shows up as unzip's complaint among
    // the names rather than as an empty list. The path stands in single quotes and must not
    // contain one.
    std::string out = commandOutput("unzip -Z1 '" + zip + "' 2>&1"), line;
    for (char c : out) {
        if (c == '\n') {
            names.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return names;
}

std::string unzipMember(const std::string& zip, const std::string& member) {
    return commandOutput("unzip -p '" + zip + "' '" + member + "'");
}

std::string gbkLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += rt::gbk::toGbk(l) + "\r\n";
    return out;
}

std::string utf8(const std::string& gbk) { return rt::gbk::fromGbk(gbk); }

bool havePython(const std::string& module) {
    return fs::exists("/usr/bin/python3") &&
           std::system(("/usr/bin/python3 -c 'import " + module + "' 2>/dev/null").c_str()) == 0;
}

std::string python(const std::string& script, const std::vector<std::string>& args) {
    char name[] = "/tmp/vorn_py_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return "";
    std::FILE* f = fdopen(fd, "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    // The encoding is fixed so that Chinese output comes back as UTF-8 whatever locale the tests
    // run under.
    std::string cmd = "PYTHONIOENCODING=utf-8 /usr/bin/python3 ";
    cmd += name;
    for (const std::string& a : args) cmd += " '" + a + "'";
    std::string out = commandOutput(cmd);
    std::remove(name);
    return out;
}

std::vector<std::string> queryRows(const std::string& sql) { return queryRows(rt::app().sqlca, sql); }

std::string inChild(const std::function<std::string()>& what, int limitMs, unsigned uid) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    // Flushed before the fork, or the child would inherit a copy of pending output and might print
    // it a second time.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "no fork";
    // From here the child has its own memory: variables that `what` sets and gtest failures it
    // records do not reach the parent. Only the returned string does.
    if (pid == 0) {
        ::close(out[0]);
        std::string answer;
        // The order matters: once setuid has given up root, the groups could no longer be changed.
        if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            answer = "cannot become user " + std::to_string(uid);
        else
            answer = what();
        const ssize_t n = ::write(out[1], answer.data(), answer.size());
        ::_exit(n < 0 ? 2 : 0);
    }
    ::close(out[1]);
    std::string answer;
    // One deadline covers the whole answer, so a child that trickles out bytes does not extend its
    // time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    bool hung = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
            hung = true;
            break;
        }
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        // The read gives 0 once the child has gone, which works only because the parent closed its
        // own copy of the writing end above.
        if (n <= 0) break;
        answer.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // Killed before waitpid, which would otherwise wait for the hung child; the wait then reaps it
    // in either case. What a hung child had already written is discarded.
    if (hung) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return hung ? "hangs" : answer;
}

std::string renameAsideAsOther(const std::string& folder, const std::string& aside) {
    // The chmod follows the mkdir because the umask narrows the mode mkdir is given: under 022,
    // 0777 becomes 0755.
    return inChild(
        [&]() -> std::string {
            if (::rename(folder.c_str(), aside.c_str()) != 0) return "cannot rename";
            if (::mkdir(folder.c_str(), 0777) != 0 || ::chmod(folder.c_str(), 0777) != 0)
                return "cannot make";
            return "";
        },
        10000, kOtherUid);
}

void forEachSource(const std::string& root,
                   const std::function<void(const std::string& path, const std::string& text)>& each) {
    namespace fs = std::filesystem;
    // The iterator is spelled out, as a range-for would offer no way to stop the descent into a
    // skipped folder.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.starts_with(".") || name.starts_with("build"))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".cc"))
            continue;
        each(fs::relative(it->path(), root).string(), readFile(it->path().string()));
    }
}

}  // namespace vorn::test
