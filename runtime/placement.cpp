#include "runtime/placement.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/syserror.h"

namespace fs = std::filesystem;

namespace rt::files {

struct JournalEntry {
    bool hadOld = false;
    std::string target, fresh, old;
    std::string made;  // the identity of the new file, once staged
};

namespace {

const char* kJournalPrefix = "placing-";
const char* kJournalHead = "vorn11-placement";

// What stands at a private folder's path; made (0700) when missing.
struct DirCheck {
    bool ok = false;
    std::string unsafe;      // why it cannot be the program's: a file, a link, another account's
    std::string unwritable;  // the system's reason it cannot be made or written
};

DirCheck checkPrivateDir(const std::string& dir) {
    DirCheck c;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT || (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) ||
            ::lstat(dir.c_str(), &st) != 0) {
            c.unwritable = systemReason(errno);
            return c;
        }
    }
    if (S_ISLNK(st.st_mode)) {
        c.unsafe = "是一个链接";
    } else if (!S_ISDIR(st.st_mode)) {
        c.unsafe = "是一个文件，不是文件夹";
    } else if (st.st_uid != ::geteuid()) {
        const struct passwd* pw = ::getpwuid(st.st_uid);
        c.unsafe = "属于另一个用户" + std::string(pw ? std::string(" ") + pw->pw_name : "") + "（用户号 " +
                   std::to_string(st.st_uid) + "）";
    } else if ((st.st_mode & 022) != 0) {
        c.unsafe = "其他用户也可以写入";
    }
    if (!c.unsafe.empty()) return c;
    if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
        c.unwritable = systemReason(errno);
        return c;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        c.unwritable = systemReason(errno);
        return c;
    }
    c.ok = true;
    return c;
}

bool makePrivateDir(const std::string& dir) { return checkPrivateDir(dir).ok; }

// A folder of this process with a name nobody can foretell, made fresh in the temporary
// folder and removed at the process's end; "" when none can be made.
const std::string& fallbackFolder() {
    static std::string* dir = nullptr;
    static pid_t maker = 0;
    if (dir == nullptr) {
        std::error_code ec;
        std::string tmpl = (fs::temp_directory_path(ec) / "vorn11-XXXXXX").string();
        dir = new std::string(::mkdtemp(tmpl.data()) ? tmpl + "/" : "");
        maker = ::getpid();
        if (!dir->empty())
            std::atexit([] {
                std::error_code e;
                if (::getpid() == maker) fs::remove_all(*dir, e);
            });
    }
    return *dir;
}

std::string privateFolderOf(const std::string& appFolder) {
    if (!appFolder.empty()) {
        const std::string dir = joinPath(appFolder, kPrivateFolderName);
        if (checkPrivateDir(dir).ok) return dir + "/";
    }
    return fallbackFolder();
}

// The process's umask, read without changing it (threads may be creating files).
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

bool exists(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

void removeQuietly(const std::string& p) {
    if (!p.empty()) ::unlink(p.c_str());
}

// Copies src into a new file dst of the given mode; false with errno's reason.
bool copyInto(const std::string& src, const std::string& dst, mode_t mode, std::string& why) {
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        why = systemReason(errno);
        return false;
    }
    const int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        why = systemReason(errno);
        ::close(in);
        return false;
    }
    ::fchmod(out, mode);
    char buf[1 << 16];
    bool ok = true;
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            err = errno;
            break;
        }
        // A full disk takes part of a write; the next one tells why.
        for (ssize_t at = 0; ok && at < n;) {
            const ssize_t w = ::write(out, buf + at, static_cast<size_t>(n - at));
            if (w > 0) {
                at += w;
            } else if (w < 0 && errno == EINTR) {
                continue;
            } else {
                ok = false;
                err = w == 0 ? ENOSPC : errno;
            }
        }
        if (!ok) break;
    }
    if (!ok) why = systemReason(err);
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        why = systemReason(errno);
    }
    if (!ok) ::unlink(dst.c_str());
    return ok;
}

// The names beside a target, of one length whatever the target's name: ".vorn11-" and 16
// random hexadecimal digits, ".new" or ".old".
const char* kSidePrefix = ".vorn11-";
constexpr std::size_t kSideDigits = 16;

std::string sideName(const std::string& target, const char* kind) {
    static std::random_device device;
    static const char* digits = "0123456789abcdef";
    std::string name = kSidePrefix;
    for (std::size_t i = 0; i < kSideDigits; i += 8) {
        std::uint32_t r = device();
        for (int d = 0; d < 8; ++d, r >>= 4) name += digits[r & 15];
    }
    return joinPath(folderOf(target), name + "." + kind);
}

bool isSideName(const std::string& path, const std::string& target, const std::string& kind) {
    const std::string name = nameOf(path);
    const std::size_t prefix = std::strlen(kSidePrefix);
    if (folderOf(path) != folderOf(target) || name.size() != prefix + kSideDigits + 1 + kind.size() ||
        name.compare(0, prefix, kSidePrefix) != 0 ||
        name.compare(prefix + kSideDigits, std::string::npos, "." + kind) != 0)
        return false;
    return name.find_first_not_of("0123456789abcdef", prefix) == prefix + kSideDigits;
}

// The file's identity ("device:inode"), "" when there is none.
std::string identity(const std::string& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Puts the old set back: the old files under their names, the new files gone.
void rollBack(const std::vector<JournalEntry>& entries) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->hadOld) {
            if (exists(it->old)) {
                ::rename(it->old.c_str(), it->target.c_str());
                removeQuietly(it->old);  // still there when it was the target's own link
            }
        } else if (!exists(it->fresh) && !it->made.empty() && identity(it->target) == it->made) {
            removeQuietly(it->target);  // the new file itself, nothing put there since
        }
        removeQuietly(it->fresh);
    }
}

void rollForward(const std::vector<JournalEntry>& entries) {
    for (const auto& e : entries) removeQuietly(e.old);
}

void recoverJournal(const std::string& path) {
    std::ifstream in(path);
    std::string head, state, line;
    std::vector<JournalEntry> entries;
    if (std::getline(in, head) && head == kJournalHead && std::getline(in, state)) {
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            for (std::size_t at = 0;;) {
                const std::size_t tab = line.find('\t', at);
                f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
                if (tab == std::string::npos) break;
                at = tab + 1;
            }
            if (f.size() < 4) continue;
            JournalEntry e{f[0] == "1", f[1], f[2], f[3], f.size() > 4 ? f[4] : ""};
            // Only the names this placement makes are acted on.
            if (isAbsolute(e.target) && isSideName(e.fresh, e.target, "new") &&
                (e.hadOld ? isSideName(e.old, e.target, "old") : e.old.empty()))
                entries.push_back(std::move(e));
        }
    }
    if (state == "stage") {
        // Nothing was put in place yet.
        for (const auto& e : entries) {
            removeQuietly(e.fresh);
            removeQuietly(e.old);
        }
    } else if (state == "place") {
        bool whole = true;
        for (const auto& e : entries)
            if (exists(e.fresh)) whole = false;
        if (whole)
            rollForward(entries);
        else
            rollBack(entries);
    } else if (state == "undo") {
        rollBack(entries);
    }
    in.close();
    removeQuietly(path);
}

}  // namespace

std::string privateFolder() { return privateFolderOf(rt::app().appFolder); }

ApplicationFolderLock::ApplicationFolderLock(const std::string& appFolder) {
    const std::string dir = joinPath(appFolder, kPrivateFolderName);
    const DirCheck c = checkPrivateDir(dir);
    if (!c.unsafe.empty()) {
        unsafe_ = dir + " " + c.unsafe;
        return;
    }
    if (!c.ok) {
        unwritable_ = c.unwritable;  // a folder that cannot be written holds no lock
        return;
    }
    fd_ = ::open(joinPath(dir, "lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        refused_ = errno == EWOULDBLOCK;
        ::close(fd_);
        fd_ = -1;
    }
}

ApplicationFolderLock::~ApplicationFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

void recoverPlacements(const std::string& appFolder) {
    // Journals are read from the application folder's own private folder alone.
    const std::string dir = joinPath(appFolder, kPrivateFolderName) + "/";
    if (!checkPrivateDir(dir.substr(0, dir.size() - 1)).ok) return;
    std::error_code ec;
    std::vector<std::string> journals;
    for (const auto& de : fs::directory_iterator(dir, ec)) {
        const std::string name = de.path().filename().string();
        if (name.rfind(kJournalPrefix, 0) == 0) journals.push_back(de.path().string());
    }
    for (const auto& j : journals) {
        struct stat st {};
        if (j.size() > 4 && j.compare(j.size() - 4, 4, ".tmp") == 0)
            removeQuietly(j);
        else if (::lstat(j.c_str(), &st) == 0 && S_ISREG(st.st_mode))  // never through a link
            recoverJournal(j);
    }
    fs::remove_all(dir + "staging", ec);
}

// ---- staging

StagingDir::StagingDir() {
    const std::string folder = privateFolder();
    const std::string base = folder + "staging";
    if (folder.empty() || !makePrivateDir(base)) {
        error_ = "无法建立临时目录 " + base + "：" + systemReason(errno);
        return;
    }
    std::string tmpl = base + "/XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
        error_ = "无法建立临时目录 " + base + "：" + systemReason(errno);
        return;
    }
    path_ = tmpl + "/";
}

std::string StagingDir::shownIn(std::string message, const std::string& folder) const {
    if (path_.empty()) return message;
    const std::string to = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (std::size_t at = message.find(path_); at != std::string::npos; at = message.find(path_, at + to.size()))
        message.replace(at, path_.size(), to);
    return message;
}

std::string StagingDir::failureOf(const std::string& name, const std::string& folder,
                                  const std::string& message) const {
    const std::string file = joinPath(folder, name), shown = shownIn(message, folder);
    if (shown.find(file) != std::string::npos) return shown;
    return "无法写入文件：" + file + (shown.empty() ? "" : "\n" + shown);
}

StagingDir::~StagingDir() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

int createStagedFile(const std::string& name, std::string& path) {
    const std::string folder = privateFolder();
    const std::string base = folder + "staging";
    if (folder.empty() || !makePrivateDir(base)) return -1;
    // A name too long for the suffix is cut to its extension.
    std::string stem = name.empty() ? std::string("f") : name;
    if (stem.size() > 200) {
        const std::size_t dot = stem.rfind('.');
        stem = "f" + (dot != std::string::npos && stem.size() - dot <= 16 ? stem.substr(dot) : std::string());
    }
    std::string tmpl = base + "/" + stem + ".XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0) path = tmpl;
    return fd;
}

int createPrivateFile(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool writePrivateFile(const std::string& path, std::string_view bytes, std::string* error) {
    const int fd = createPrivateFile(path);
    bool ok = fd >= 0;
    for (std::size_t at = 0; ok && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            ok = false;
        else
            at += static_cast<std::size_t>(n);
    }
    const int err = errno;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok && error) *error = systemReason(err ? err : errno);
    return ok;
}

// ---- placement

std::function<void(int, const std::string&)>& Placement::stepHook() {
    static std::function<void(int, const std::string&)> hook;
    return hook;
}

Placement::~Placement() { keep(); }

void Placement::add(const std::string& staged, const std::string& target) {
    entries_.push_back({staged, target, "", "", false, false});
}

void Placement::addPrivate(const std::string& staged, const std::string& target) {
    entries_.push_back({staged, target, "", "", false, true});
}

void Placement::step() {
    ++step_;
    if (stepHook() && !entries_.empty()) stepHook()(step_, entries_.front().target);
}

bool Placement::writeJournal(const char* state, std::string* error) {
    std::string text = std::string(kJournalHead) + "\n" + state + "\n";
    for (const auto& e : entries_)
        text += std::string(e.hadOld ? "1" : "0") + "\t" + e.target + "\t" + e.fresh + "\t" + e.old + "\t" +
                e.made + "\n";
    const std::string temp = journal_ + ".tmp";
    removeQuietly(temp);
    const int fd = createPrivateFile(temp);
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int err = errno;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), journal_.c_str()) != 0) ok = false;
    if (!ok) {
        if (error) *error = "无法记录文件的写入过程：" + journal_ + "\n" + systemReason(err ? err : errno);
        removeQuietly(temp);
    }
    return ok;
}

std::vector<JournalEntry> Placement::journalEntries() const {
    std::vector<JournalEntry> out;
    for (const auto& e : entries_) out.push_back({e.hadOld, e.target, e.fresh, e.old, e.made});
    return out;
}

void Placement::forget() {
    removeQuietly(journal_);
    journal_.clear();
    entries_.clear();
    placed_ = false;
}

bool Placement::place(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        for (const auto& e : entries_) {
            removeQuietly(e.fresh);
            removeQuietly(e.old);
        }
        forget();
        return false;
    };
    if (entries_.empty()) return true;
    for (auto& e : entries_) {
        if (e.target.find_first_of("\t\n") != std::string::npos)
            return fail("文件名中含有制表符或换行符：" + e.target);
        struct stat st {};
        if (::stat(e.target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return fail("无法写入文件：" + e.target + "\n" + systemReason(EISDIR));
        e.hadOld = ::lstat(e.target.c_str(), &st) == 0;
        e.fresh = sideName(e.target, "new");
        e.old = e.hadOld ? sideName(e.target, "old") : "";
    }
    static std::atomic<unsigned> counter{0};
    const std::string folder = privateFolder();
    if (folder.empty()) return fail("无法记录文件的写入过程：没有可用的临时目录");
    journal_ = folder + kJournalPrefix + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    if (!writeJournal("stage", error)) {
        journal_.clear();
        return fail(error ? *error : "");
    }
    step();
    for (auto& e : entries_) {
        struct stat st {};
        const mode_t mode = ::stat(e.target.c_str(), &st) == 0 ? (st.st_mode & 07777)
                            : e.userOnly                           ? 0600
                                                                   : personFileMode();
        if (::rename(e.staged.c_str(), e.fresh.c_str()) == 0) {
            ::chmod(e.fresh.c_str(), mode);
        } else {
            std::string why;
            if (errno != EXDEV || !copyInto(e.staged, e.fresh, mode, why))
                return fail("无法写入文件：" + e.target + "\n" + (why.empty() ? systemReason(errno) : why));
            removeQuietly(e.staged);
        }
        e.made = identity(e.fresh);
        step();
    }
    for (auto& e : entries_) {
        if (!e.hadOld) continue;
        if (::link(e.target.c_str(), e.old.c_str()) != 0) {
            struct stat st {};
            std::string why;
            if (::stat(e.target.c_str(), &st) != 0 || !copyInto(e.target, e.old, st.st_mode & 07777, why))
                return fail("无法替换原有的文件：" + e.target + "\n" +
                            (why.empty() ? systemReason(errno) : why));
        }
        step();
    }
    if (!writeJournal("place", error)) return fail(error ? *error : "");
    step();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (::rename(entries_[i].fresh.c_str(), entries_[i].target.c_str()) != 0) {
            const std::string why = "无法写入文件：" + entries_[i].target + "\n" + systemReason(errno);
            rollBack(journalEntries());
            return fail(why);
        }
        step();
    }
    placed_ = true;
    return true;
}

void Placement::keep() {
    if (!placed_) {
        entries_.clear();
        return;
    }
    for (const auto& e : entries_) removeQuietly(e.old);
    step();
    forget();
}

void Placement::withdraw() {
    if (!placed_) {
        entries_.clear();
        return;
    }
    writeJournal("undo", nullptr);
    step();
    rollBack(journalEntries());
    step();
    forget();
}

unsigned personFileMode() { return 0666 & ~currentUmask(); }

bool folderTakesFiles(const std::string& folder, std::string* error) {
    std::string probe = joinPath(folder, ".vorn11-probe-XXXXXX");
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = systemReason(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool placeFile(const std::string& staged, const std::string& target, std::string* error, bool userOnly) {
    Placement p;
    if (userOnly)
        p.addPrivate(staged, target);
    else
        p.add(staged, target);
    if (!p.place(error)) return false;
    p.keep();
    return true;
}

}  // namespace rt::files
