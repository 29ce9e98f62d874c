#include "runtime/placement.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
        c.unsafe = foreignOwnerReason(st.st_uid);
    } else if ((st.st_mode & 022) != 0) {
        c.unsafe = "其他用户也可以写入";
    }
    if (!c.unsafe.empty()) return c;
    if ((st.st_mode & 07777) != 0700) {
        // Set on the folder opened, never through a name swapped in since.
        int err = 0;
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat at {};
        if (fd < 0 || ::fstat(fd, &at) != 0)
            err = errno;
        else if (at.st_dev != st.st_dev || at.st_ino != st.st_ino)
            err = ENOENT;
        else if (::fchmod(fd, 0700) != 0)
            err = errno;
        if (fd >= 0) ::close(fd);
        if (err != 0) {
            c.unwritable = systemReason(err);
            return c;
        }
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

// The folder under which the private folders of application folders that cannot be written
// are kept: $XDG_STATE_HOME, else ~/.local/state; "" when there is no home.
std::string stateHome() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] == '/' ? home : "";
    if (h.empty())
        if (const struct passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
            h = pw->pw_dir;
    return h.empty() ? "" : joinPath(h, ".local/state");
}

// The application folder as one file name: its path with "%" and "/" escaped (a long one cut,
// with a sum of the whole path).
std::string folderKey(const std::string& appFolder) {
    std::string path = appFolder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string key;
    for (unsigned char ch : path) {
        if (ch == '%' || ch == '/') {
            static const char* hex = "0123456789ABCDEF";
            key += '%';
            key += hex[ch >> 4];
            key += hex[ch & 15];
        } else {
            key += static_cast<char>(ch);
        }
    }
    if (key.size() > 200) {
        std::uint64_t sum = 14695981039346656037ull;
        for (unsigned char ch : path) sum = (sum ^ ch) * 1099511628211ull;
        char tail[20];
        std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(sum));
        key = key.substr(key.size() - 180) + tail;
    }
    return key;
}

// The private folder of an application folder that cannot be written, in the person's state
// folder, with the checks of the private folder at each level the program owns; "" when it
// cannot be had (or, unless made, is not there), with the folder at fault and why in *why.
std::string stateFolderOf(const std::string& appFolder, bool make, std::string* why = nullptr) {
    const std::string home = stateHome();
    if (home.empty() || appFolder.empty()) {
        if (why) *why = "找不到用户的主目录（没有设置 HOME）";
        return "";
    }
    const std::string program = joinPath(home, "vorn11"), dir = joinPath(program, folderKey(appFolder));
    struct stat st {};
    if (!make) return ::lstat(dir.c_str(), &st) == 0 && checkPrivateDir(dir).ok ? dir + "/" : "";
    // The folders above it are made for the user alone where they are missing.
    std::string made;
    for (std::size_t at = 1; at <= home.size(); ++at) {
        if (at != home.size() && home[at] != '/') continue;
        made = home.substr(0, at);
        if (::lstat(made.c_str(), &st) != 0 && ::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            if (why) *why = made + " 无法建立（" + systemReason(errno) + "）";
            return "";
        }
    }
    for (const std::string& d : {program, dir}) {
        const DirCheck c = checkPrivateDir(d);
        if (c.ok) continue;
        if (why) *why = d + (c.unsafe.empty() ? " 无法建立或写入（" + c.unwritable + "）" : " " + c.unsafe);
        return "";
    }
    return dir + "/";
}

std::string privateFolderOf(const std::string& appFolder) {
    if (!appFolder.empty()) {
        const std::string dir = joinPath(appFolder, kPrivateFolderName);
        const DirCheck c = checkPrivateDir(dir);
        if (c.ok) return dir + "/";
        // An application folder that cannot be written keeps its journals where its next start
        // finds them.
        if (!c.unwritable.empty())
            if (std::string state = stateFolderOf(appFolder, true); !state.empty()) return state;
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

std::string identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

bool exists(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

void removeQuietly(const std::string& p) {
    if (!p.empty()) ::unlink(p.c_str());
}

// Opens a file to read without following a link and without waiting on a pipe or a device;
// the descriptor of a regular file, or -1 with why.
int openRegular(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = systemReason(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISREG(st.st_mode) ? systemReason(errno) : notRegularReason(st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies the file open at in into a new file dst of the given mode, synced; its identity in
// made. False with the system's reason.
bool copyInto(int in, const std::string& dst, mode_t mode, std::string& why, std::string* made = nullptr,
              bool sync = true) {
    const int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        why = systemReason(errno);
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
    if (ok && sync && ::fsync(out) != 0 && errno != EINVAL) {
        ok = false;
        err = errno;
    }
    if (ok && made) *made = identityOf(out);
    if (!ok) why = systemReason(err);
    if (::close(out) != 0 && ok) {
        ok = false;
        why = systemReason(errno);
    }
    if (!ok) ::unlink(dst.c_str());
    return ok;
}

// Syncs a folder's entries to the disk (a file system that cannot is passed over).
void syncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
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

std::string stateFolder() {
    const std::string home = stateHome();
    return home.empty() ? "" : joinPath(home, "vorn11") + "/";
}

ApplicationFolderLock::ApplicationFolderLock(const std::string& appFolder) {
    const std::string dir = joinPath(appFolder, kPrivateFolderName);
    const DirCheck c = checkPrivateDir(dir);
    if (!c.unsafe.empty()) {
        unsafe_ = dir + " " + c.unsafe;
        return;
    }
    std::string held = dir;
    if (!c.ok) {
        unwritable_ = c.unwritable;
        // The lock of a folder that cannot be written is kept with its journals.
        held = stateFolderOf(appFolder, true, &unusable_);
        if (held.empty()) return;
    }
    const std::string lock = joinPath(held, "lock");
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        unusable_ = lock + " 无法建立（" + systemReason(errno) + "）";
    } else if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        refused_ = errno == EWOULDBLOCK;
        if (!refused_) unusable_ = lock + " 无法锁定（" + systemReason(errno) + "）";
        ::close(fd_);
        fd_ = -1;
    }
}

ApplicationFolderLock::~ApplicationFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

void recoverPlacements(const std::string& appFolder) {
    // Journals are read from the application folder's own private folders alone.
    std::vector<std::string> dirs;
    if (const std::string own = joinPath(appFolder, kPrivateFolderName); checkPrivateDir(own).ok)
        dirs.push_back(own + "/");
    if (std::string state = stateFolderOf(appFolder, false); !state.empty()) dirs.push_back(state);
    for (const std::string& dir : dirs) {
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
    for (std::size_t at = message.find(path_); at != std::string::npos;
         at = message.find(path_, at + to.size()))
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

bool copyToPrivate(const std::string& source, const std::string& staged, std::string* error) {
    std::string why;
    const int in = openOwnFile(source, &why);
    const bool ok = in >= 0 && copyInto(in, staged, 0600, why, nullptr, false);
    if (in >= 0) ::close(in);
    if (!ok && error) *error = why;
    return ok;
}

// ---- placement

std::string refusedTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return "";
    return notRegularReason(st.st_mode);
}

std::function<void(int, const std::string&)>& Placement::stepHook() {
    static std::function<void(int, const std::string&)> hook;
    return hook;
}

Placement::~Placement() { keep(); }

void Placement::add(const std::string& staged, const std::string& target) {
    entries_.push_back({staged, target});
}

void Placement::addPrivate(const std::string& staged, const std::string& target) {
    entries_.push_back({staged, target});
    entries_.back().userOnly = true;
}

void Placement::add(const std::string& staged, const std::string& target, unsigned mode) {
    entries_.push_back({staged, target});
    entries_.back().mode = static_cast<int>(mode & 07777);
}

void Placement::step() {
    ++step_;
    if (stepHook() && !entries_.empty()) stepHook()(step_, entries_.front().target);
}

// The journal is on the disk, with its name, before anything it names is renamed.
bool Placement::writeJournal(const char* state, std::string* error) {
    std::string text = std::string(kJournalHead) + "\n" + state + "\n";
    for (const auto& e : entries_)
        text += std::string(e.hadOld ? "1" : "0") + "\t" + e.target + "\t" + e.fresh + "\t" + e.old + "\t" +
                e.made + "\n";
    // The first record is made under its name, a later one replaces it whole.
    const bool first = !exists(journal_);
    const std::string temp = first ? journal_ : journal_ + ".tmp";
    if (!first) removeQuietly(temp);
    const int fd = createPrivateFile(temp);
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              (::fsync(fd) == 0 || errno == EINVAL);
    int err = errno;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok && !first && ::rename(temp.c_str(), journal_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (error) *error = "无法记录文件的写入过程：" + journal_ + "\n" + systemReason(err ? err : errno);
        removeQuietly(temp);
        return false;
    }
    syncFolder(folderOf(journal_));
    return true;
}

std::vector<JournalEntry> Placement::journalEntries() const {
    std::vector<JournalEntry> out;
    for (const auto& e : entries_) out.push_back({e.hadOld, e.target, e.fresh, e.old, e.made});
    return out;
}

void Placement::forget() {
    if (!journal_.empty()) removeQuietly(journal_);
    journal_.clear();
    entries_.clear();
    placed_ = false;
    inPrivate_ = false;
}

// Syncs the folders of the targets once their names changed.
void Placement::syncTargets() const {
    std::vector<std::string> done;
    for (const auto& e : entries_) {
        const std::string folder = folderOf(e.target);
        if (std::find(done.begin(), done.end(), folder) != done.end()) continue;
        syncFolder(folder);
        done.push_back(folder);
    }
}

bool Placement::place(std::string* error) {
    std::vector<int> fds;
    auto closeAll = [&] {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
        fds.clear();
    };
    auto fail = [&](const std::string& why) {
        closeAll();
        if (error) *error = why;
        for (const auto& e : entries_) {
            removeQuietly(e.fresh);
            removeQuietly(e.old);
        }
        forget();
        return false;
    };
    if (entries_.empty()) return true;
    const std::string folder = privateFolder();
    // New files the program stages for itself are renamed there, with nothing to recover.
    inPrivate_ = !folder.empty();
    for (auto& e : entries_) {
        if (e.target.find_first_of("\t\n") != std::string::npos)
            return fail("无法写入文件：" + e.target + "\n文件名中含有制表符或换行符");
        // What stands under the name is looked at, never followed nor opened.
        struct stat st {};
        e.hadOld = ::lstat(e.target.c_str(), &st) == 0;
        if (e.hadOld && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return fail("无法写入文件：" + e.target + "\n" + notRegularReason(st.st_mode));
        // A replaced file of the person's keeps its permissions; one of another account's, or
        // a link, passes nothing on.
        if (e.mode < 0)
            e.mode = static_cast<int>(e.hadOld && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                                          ? st.st_mode & 0777
                                      : e.userOnly ? 0600
                                                   : personFileMode());
        if (e.hadOld || (folderOf(e.target).rfind(folder, 0) != 0 && folderOf(e.target) + "/" != folder))
            inPrivate_ = false;
    }
    if (inPrivate_) {
        for (auto& e : entries_) {
            e.made = identity(e.staged);
            if (::rename(e.staged.c_str(), e.target.c_str()) != 0)
                return fail("无法写入文件：" + e.target + "\n" + systemReason(errno));
        }
        placed_ = true;
        return true;
    }
    // Each staged file gets its mode on its descriptor and goes to the disk before any rename.
    for (auto& e : entries_) {
        e.fresh = sideName(e.target, "new");
        e.old = e.hadOld ? sideName(e.target, "old") : "";
        std::string why;
        const int fd = ::open(e.staged.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        fds.push_back(fd);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && (errno = EINVAL)) ||
            ((st.st_mode & 07777) != static_cast<mode_t>(e.mode) &&
             ::fchmod(fd, static_cast<mode_t>(e.mode)) != 0) ||
            (::fsync(fd) != 0 && errno != EINVAL))
            return fail("无法写入文件：" + e.target + "\n" + systemReason(errno));
        e.made = identityOf(fd);
    }
    if (folder.empty()) return fail("无法记录文件的写入过程：没有可用的临时目录");
    static std::atomic<unsigned> counter{0};
    journal_ = folder + kJournalPrefix + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    removeQuietly(journal_);
    if (!writeJournal("place", error)) {
        journal_.clear();
        return fail(error ? *error : "");
    }
    step();
    bool copied = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        auto& e = entries_[i];
        if (::rename(e.staged.c_str(), e.fresh.c_str()) != 0) {
            std::string why;
            // Another disk: copied beside the target, the copy made as the staged file was.
            if (errno != EXDEV || !copyInto(fds[i], e.fresh, static_cast<mode_t>(e.mode), why, &e.made))
                return fail("无法写入文件：" + e.target + "\n" + (why.empty() ? systemReason(errno) : why));
            removeQuietly(e.staged);
            copied = true;
        }
        step();
    }
    closeAll();
    for (auto& e : entries_) {
        if (!e.hadOld) continue;
        if (::link(e.target.c_str(), e.old.c_str()) != 0) {
            std::string why;
            const int in = openRegular(e.target, why);
            struct stat st {};
            const bool kept =
                in >= 0 && ::fstat(in, &st) == 0 && copyInto(in, e.old, st.st_mode & 07777, why);
            if (in >= 0) ::close(in);
            if (!kept)
                return fail("无法替换原有的文件：" + e.target + "\n" +
                            (why.empty() ? systemReason(errno) : why));
        }
        step();
    }
    // The copies' identities are recorded before any target is renamed.
    if (copied && !writeJournal("place", error)) return fail(error ? *error : "");
    step();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // In a folder others write, what goes under the name must be the file staged.
        const bool ours = identity(entries_[i].fresh) == entries_[i].made;
        if (!ours || ::rename(entries_[i].fresh.c_str(), entries_[i].target.c_str()) != 0) {
            const std::string why = "无法写入文件：" + entries_[i].target + "\n" +
                                    (ours ? systemReason(errno) : "写入时该文件被另一个用户或程序换掉了");
            rollBack(journalEntries());
            syncTargets();
            return fail(why);
        }
        step();
    }
    syncTargets();
    placed_ = true;
    return true;
}

void Placement::keep() {
    if (!placed_) {
        entries_.clear();
        return;
    }
    if (!inPrivate_) {
        for (const auto& e : entries_) removeQuietly(e.old);
        step();
    }
    forget();
}

void Placement::withdraw() {
    if (!placed_) {
        entries_.clear();
        return;
    }
    if (inPrivate_) {
        for (const auto& e : entries_)
            if (identity(e.target) == e.made) removeQuietly(e.target);
        forget();
        return;
    }
    writeJournal("undo", nullptr);
    step();
    rollBack(journalEntries());
    syncTargets();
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
