#include "runtime/placement.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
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
#include <memory>
#include <mutex>
#include <random>
#include <sstream>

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

// A descriptor of a folder, closed with the object when it was opened for it.
class FolderHandle {
public:
    FolderHandle() = default;
    FolderHandle(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FolderHandle() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool owned_ = false;
};

namespace {

const char* kJournalPrefix = "placing-";
const char* kJournalHead = "vorn11-placement";

// Whether the group holds the person alone (a group of its own, as a umask of 002 serves):
// the person is in it and no other account is, by its list or as its first group.
bool groupOfThePersonAlone(gid_t gid) {
    const uid_t me = ::geteuid();
    const struct passwd* pw = ::getpwuid(me);
    if (pw == nullptr) return false;
    const std::string name = pw->pw_name;
    bool in = pw->pw_gid == gid;
    const struct group* gr = ::getgrgid(gid);
    if (gr == nullptr) return false;
    for (char** m = gr->gr_mem; m && *m; ++m) {
        if (name != *m) return false;
        in = true;
    }
    if (!in) return false;
    bool alone = true;
    ::setpwent();
    while (const struct passwd* other = ::getpwent())
        if (other->pw_gid == gid && other->pw_uid != me && other->pw_uid != 0) alone = false;
    ::endpwent();
    return alone;
}

// ---- held folders

// A folder the program holds open for its life, as it names it (ends in "/").
struct Held {
    std::string path;
    int fd = -1;
};

std::mutex heldMutex;
std::vector<Held> heldFolders;
bool procReaches = false;  // /proc/<pid>/fd/<n> leads to the folder held open as n

std::string procPath(int fd) { return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd); }

// The held folder a path lies in (by its name or by its descriptor's path) and the rest of the
// path; false when it lies in none.
bool inHeld(const std::string& path, int& fd, std::string& rest) {
    std::lock_guard lock(heldMutex);
    std::size_t best = 0;
    for (const Held& h : heldFolders) {
        for (const std::string& prefix : {h.path, procPath(h.fd) + "/"}) {
            const bool folderItself = path + "/" == prefix;
            if ((folderItself || path.rfind(prefix, 0) == 0) && prefix.size() > best) {
                best = prefix.size();
                fd = h.fd;
                rest = folderItself ? "" : path.substr(prefix.size());
            }
        }
    }
    return best > 0;
}

// A folder opened through the held folder it lies in, else by its path; -1 (errno set) when it
// cannot be opened.
std::shared_ptr<FolderHandle> openFolder(const std::string& folder) {
    int base = -1;
    std::string rest;
    if (inHeld(folder, base, rest)) {
        while (!rest.empty() && rest.back() == '/') rest.pop_back();
        if (rest.empty()) return std::make_shared<FolderHandle>(base, false);
        return std::make_shared<FolderHandle>(
            ::openat(base, rest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), true);
    }
    return std::make_shared<FolderHandle>(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), true);
}

// A file as the program reaches it: its folder, opened once, and its name there.
struct Spot {
    std::shared_ptr<FolderHandle> dir;
    std::string name;
    int fd() const { return dir->fd(); }
};

Spot spotOf(const std::string& path) { return {openFolder(folderOf(path)), nameOf(path)}; }

bool statAt(const Spot& s, struct stat& st) {
    return s.fd() >= 0 && ::fstatat(s.fd(), s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Why a folder on the way to one the program holds cannot be trusted to stay: another
// account's, or one others may write unless it is sticky; "" when it can.
std::string untrusted(const struct stat& st) {
    if (std::string why = foreignOwnerReason(st.st_uid); !why.empty()) return why;
    if ((st.st_mode & S_ISVTX) != 0) return {};
    const std::string who = othersWhoMayWrite(st.st_mode, st.st_gid);
    if (who.empty()) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return who + "（权限 " + mode + "）";
}

// Opens an absolute folder one name at a time from "/", never through a link (a link on the
// way is taken as what it leads to), each folder above it trusted, and the folder itself too
// when checkLast. Missing folders are made (0700) when make. The descriptor, or -1 with the
// folder at fault and why.
int openThrough(const std::string& folder, bool make, bool checkLast, std::string& fault, std::string& why,
                bool* distrusted = nullptr) {
    if (distrusted) *distrusted = false;
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string rest;
    std::string head = path;
    char* real = nullptr;
    while ((real = ::realpath(head.c_str(), nullptr)) == nullptr) {
        if (errno != ENOENT || !make || head == "/" || head.empty()) {
            fault = path;
            why = std::string(make ? "无法建立（" : "无法打开（") + systemReason(errno) + "）";
            return -1;
        }
        rest = "/" + nameOf(head) + rest;
        head = folderOf(head);
    }
    const std::string walk = std::string(real) + rest;
    std::free(real);
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string at = "/";
    auto fail = [&](const std::string& place, const std::string& reason) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        fault = place;
        why = reason;
        errno = err;
        return -1;
    };
    if (fd < 0) return fail(at, "无法打开（" + systemReason(errno) + "）");
    for (std::size_t from = 1; from < walk.size();) {
        std::size_t to = walk.find('/', from);
        if (to == std::string::npos) to = walk.size();
        const std::string name = walk.substr(from, to - from);
        from = to + 1;
        if (name.empty()) continue;
        struct stat st {};
        if (::fstat(fd, &st) != 0) return fail(at, "无法打开（" + systemReason(errno) + "）");
        if (std::string reason = untrusted(st); !reason.empty()) {
            if (distrusted) *distrusted = true;
            return fail(at, reason);
        }
        const std::string next = joinPath(at, name);
        int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0 && errno == ENOENT && make) {
            if (::mkdirat(fd, name.c_str(), 0700) != 0 && errno != EEXIST)
                return fail(next, "无法建立（" + systemReason(errno) + "）");
            sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (sub < 0)
            return fail(next, errno == ELOOP ? std::string("是一个链接")
                                             : std::string(make ? "无法建立（" : "无法打开（") +
                                                   systemReason(errno) + "）");
        ::close(fd);
        fd = sub;
        at = next;
    }
    if (checkLast) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return fail(at, "无法打开（" + systemReason(errno) + "）");
        if (std::string reason = untrusted(st); !reason.empty()) {
            if (distrusted) *distrusted = true;
            return fail(at, reason);
        }
    }
    return fd;
}

// What stands under a private folder's name; made (0700) when missing.
struct DirCheck {
    bool ok = false;
    std::string unsafe;      // why it cannot be the program's: a file, a link, another account's
    std::string unwritable;  // the system's reason it cannot be made or written
};

// The private folder called name in the folder parent; its descriptor in *held when asked.
DirCheck checkPrivateDirAt(int parent, const std::string& name, int* held = nullptr) {
    DirCheck c;
    struct stat st {};
    if (parent < 0) {
        c.unwritable = systemReason(errno);
        return c;
    }
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) ||
            ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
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
    // Mended and tried on the folder opened, never through a name swapped in since.
    int err = 0;
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat at {};
    if (fd < 0 || ::fstat(fd, &at) != 0)
        err = errno;
    else if (at.st_dev != st.st_dev || at.st_ino != st.st_ino)
        err = ENOENT;
    else if ((at.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        err = errno;
    else if (::faccessat(fd, ".", W_OK | X_OK, 0) != 0)
        err = errno;
    if (err != 0 || held == nullptr) {
        if (fd >= 0) ::close(fd);
    } else {
        *held = fd;
    }
    if (err != 0) {
        c.unwritable = systemReason(err);
        return c;
    }
    c.ok = true;
    return c;
}

DirCheck checkPrivateDir(const std::string& dir) {
    const Spot s = spotOf(dir);
    return checkPrivateDirAt(s.fd(), s.name);
}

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
// folder, with the checks of the private folder at each level the program owns and those of a
// held folder above; "" when it cannot be had (or, unless made, is not there), with the folder
// at fault and why in *why. Its descriptor in *held when asked.
std::string stateFolderOf(const std::string& appFolder, bool make, std::string* why = nullptr,
                          int* held = nullptr) {
    const std::string home = stateHome();
    if (home.empty() || appFolder.empty()) {
        if (why) *why = "找不到用户的主目录（没有设置 HOME）";
        return "";
    }
    const std::string key = folderKey(appFolder);
    const std::string program = joinPath(home, "vorn11"), dir = joinPath(program, key);
    if (!make) {
        struct stat st {};
        const Spot s = spotOf(dir);
        return statAt(s, st) && checkPrivateDirAt(s.fd(), s.name).ok ? dir + "/" : "";
    }
    // The folders above it are made for the user alone where they are missing; none of them
    // may be another account's or open to others.
    std::string fault, reason;
    const int homeFd = openThrough(home, true, true, fault, reason);
    if (homeFd < 0) {
        if (why) *why = fault + " " + reason;
        return "";
    }
    int programFd = -1;
    DirCheck c = checkPrivateDirAt(homeFd, "vorn11", &programFd);
    ::close(homeFd);
    std::string failed = program;
    if (c.ok) {
        c = checkPrivateDirAt(programFd, key, held);
        ::close(programFd);
        failed = dir;
    }
    if (!c.ok) {
        if (why)
            *why = failed + (c.unsafe.empty() ? " 无法建立或写入（" + c.unwritable + "）" : " " + c.unsafe);
        return "";
    }
    return dir + "/";
}

// The private folder held for an application folder (ends in "/"), "" when none is.
std::vector<std::pair<std::string, std::string>> heldPrivate;  // application folder, private folder

std::string heldPrivateFolder(const std::string& appFolder) {
    const std::string app = appFolder.empty() || appFolder.back() == '/' ? appFolder : appFolder + "/";
    std::lock_guard lock(heldMutex);
    for (const auto& [a, p] : heldPrivate)
        if (a == app) return p;
    return "";
}

std::string privateFolderOf(const std::string& appFolder) {
    if (!appFolder.empty()) {
        if (std::string held = heldPrivateFolder(appFolder); !held.empty()) return held;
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

bool exists(const Spot& s) {
    struct stat st {};
    return statAt(s, st);
}

bool exists(const std::string& p) { return exists(spotOf(p)); }

void removeQuietly(const Spot& s) {
    if (!s.name.empty() && s.fd() >= 0) ::unlinkat(s.fd(), s.name.c_str(), 0);
}

void removeQuietly(const std::string& p) {
    if (!p.empty()) removeQuietly(spotOf(p));
}

// The file's identity ("device:inode"), "" when there is none.
std::string identity(const Spot& s) {
    struct stat st {};
    if (!statAt(s, st)) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::string identity(const std::string& p) { return identity(spotOf(p)); }

bool renameQuietly(const Spot& from, const Spot& to) {
    return from.fd() >= 0 && to.fd() >= 0 &&
           ::renameat(from.fd(), from.name.c_str(), to.fd(), to.name.c_str()) == 0;
}

// Opens a file to read without following a link and without waiting on a pipe or a device;
// the descriptor of a regular file, or -1 with why.
int openRegular(const Spot& s, std::string& why) {
    const int fd =
        s.fd() < 0 ? -1 : ::openat(s.fd(), s.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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

// A new file (0600) in a folder, never through a link nor over a file; the descriptor, or -1.
int createAt(const Spot& s) {
    if (s.fd() < 0) return -1;
    return ::openat(s.fd(), s.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Copies the file open at in into a new file dst of the given mode, synced; its identity in
// made. False with the system's reason.
bool copyInto(int in, const Spot& dst, mode_t mode, std::string& why, std::string* made = nullptr,
              bool sync = true) {
    const int out = createAt(dst);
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
    if (!ok) removeQuietly(dst);
    return ok;
}

// Syncs a folder's entries to the disk (a file system that cannot is passed over).
void syncFolder(const FolderHandle& dir) {
    if (dir.fd() >= 0) ::fsync(dir.fd());
}

void syncFolder(const std::string& dir) { syncFolder(*openFolder(dir)); }

// A new folder (0700) or file (0600) in the folder dir, its name stem and six random
// characters; the name, or "" (errno set). A file's descriptor in *fd.
std::string makeFresh(const FolderHandle& dir, const std::string& stem, int* fd = nullptr) {
    static std::random_device device;
    static const char* chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    if (dir.fd() < 0) return "";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        std::uint32_t r = device();
        for (int i = 0; i < 6; ++i, r /= 62) name += chars[r % 62];
        if (fd == nullptr) {
            if (::mkdirat(dir.fd(), name.c_str(), 0700) == 0) return name;
        } else {
            *fd = ::openat(dir.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (*fd >= 0) return name;
        }
        if (errno != EEXIST) return "";
    }
    return "";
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

// Puts the old set back: the old files under their names, the new files gone. Each entry's
// names are in the folder of its target, opened once (folders[i]).
void rollBack(const std::vector<JournalEntry>& entries,
              const std::vector<std::shared_ptr<FolderHandle>>& folders) {
    for (std::size_t i = entries.size(); i-- > 0;) {
        const JournalEntry& e = entries[i];
        const Spot target{folders[i], nameOf(e.target)}, fresh{folders[i], nameOf(e.fresh)};
        if (e.hadOld) {
            const Spot old{folders[i], nameOf(e.old)};
            if (exists(old)) {
                renameQuietly(old, target);
                removeQuietly(old);  // still there when it was the target's own link
            }
        } else if (!exists(fresh) && !e.made.empty() && identity(target) == e.made) {
            removeQuietly(target);  // the new file itself, nothing put there since
        }
        removeQuietly(fresh);
    }
}

std::vector<std::shared_ptr<FolderHandle>> foldersOf(const std::vector<JournalEntry>& entries) {
    std::vector<std::shared_ptr<FolderHandle>> out;
    for (const auto& e : entries) out.push_back(openFolder(folderOf(e.target)));
    return out;
}

void recoverJournal(const Spot& journal) {
    std::string text, why;
    if (const int fd = openRegular(journal, why); fd >= 0) {
        char buf[8192];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
    }
    std::istringstream in(text);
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
    const auto folders = foldersOf(entries);
    if (state == "stage") {
        // Nothing was put in place yet.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            removeQuietly(Spot{folders[i], nameOf(entries[i].fresh)});
            if (!entries[i].old.empty()) removeQuietly(Spot{folders[i], nameOf(entries[i].old)});
        }
    } else if (state == "place") {
        bool whole = true;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (exists(Spot{folders[i], nameOf(entries[i].fresh)})) whole = false;
        if (whole) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (!entries[i].old.empty()) removeQuietly(Spot{folders[i], nameOf(entries[i].old)});
        } else {
            rollBack(entries, folders);
        }
    } else if (state == "undo") {
        rollBack(entries, folders);
    }
    removeQuietly(journal);
}

// Removes a folder and what it holds, never following a link.
void removeTree(int parent, const std::string& name) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    if (DIR* d = ::fdopendir(::dup(fd))) {
        std::vector<std::string> names;
        while (const struct dirent* de = ::readdir(d))
            if (std::strcmp(de->d_name, ".") != 0 && std::strcmp(de->d_name, "..") != 0)
                names.push_back(de->d_name);
        ::closedir(d);
        for (const std::string& n : names) removeTree(fd, n);
    }
    ::close(fd);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// The names in a folder.
std::vector<std::string> namesIn(const FolderHandle& dir) {
    std::vector<std::string> names;
    if (dir.fd() < 0) return names;
    if (DIR* d = ::fdopendir(::dup(dir.fd()))) {
        while (const struct dirent* de = ::readdir(d))
            if (std::strcmp(de->d_name, ".") != 0 && std::strcmp(de->d_name, "..") != 0)
                names.push_back(de->d_name);
        ::closedir(d);
    }
    return names;
}

// Holds a folder: paths in it are reached through fd from now on.
void hold(const std::string& path, int fd) {
    std::lock_guard lock(heldMutex);
    if (!procReaches) {
        struct stat a {
        }, b{};
        procReaches = ::stat(procPath(fd).c_str(), &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
                      a.st_ino == b.st_ino;
    }
    heldFolders.push_back({path.back() == '/' ? path : path + "/", fd});
}

void release(int fd) {
    std::lock_guard lock(heldMutex);
    heldFolders.erase(
        std::remove_if(heldFolders.begin(), heldFolders.end(), [fd](const Held& h) { return h.fd == fd; }),
        heldFolders.end());
}

}  // namespace

std::string heldPath(const std::string& path) {
    int fd = -1;
    std::string rest;
    if (!inHeld(path, fd, rest)) return path;
    {
        std::lock_guard lock(heldMutex);
        if (!procReaches) return path;
    }
    return procPath(fd) + "/" + rest;
}

std::string othersWhoMayWrite(unsigned mode, unsigned gid) {
    if ((mode & S_IWOTH) != 0) return "所有用户都可以写入";
    if ((mode & S_IWGRP) == 0 || groupOfThePersonAlone(gid)) return {};
    const struct group* gr = ::getgrgid(gid);
    return "用户组" + std::string(gr ? std::string(" ") + gr->gr_name : "") + "（组号 " +
           std::to_string(gid) + "）的成员都可以写入";
}

std::string unsafeFolderAbove(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/" || path.empty()) return "";
    std::string fault, why;
    bool distrusted = false;
    const int fd = openThrough(folderOf(path), false, true, fault, why, &distrusted);
    if (fd >= 0) ::close(fd);
    // A folder that cannot be opened is said by what then fails on it.
    return distrusted ? fault + " " + why : "";
}

std::string privateFolder() { return privateFolderOf(rt::app().appFolder); }

std::string stateFolder() {
    const std::string home = stateHome();
    return home.empty() ? "" : joinPath(home, "vorn11") + "/";
}

ApplicationFolderLock::ApplicationFolderLock(const std::string& appFolder) {
    const std::string app = appFolder.empty() || appFolder.back() == '/' ? appFolder : appFolder + "/";
    const std::string dir = joinPath(app, kPrivateFolderName);
    // The folder is held from here on: what is renamed above it changes nothing the program does.
    std::string fault, why;
    appFd_ = openThrough(app, false, false, fault, why);
    if (appFd_ < 0) {
        unusable_ = fault + " " + why;
        return;
    }
    const DirCheck c = checkPrivateDirAt(appFd_, kPrivateFolderName, &privateFd_);
    if (!c.unsafe.empty()) {
        unsafe_ = dir + " " + c.unsafe;
        return;
    }
    std::string held = dir + "/";
    if (!c.ok) {
        unwritable_ = c.unwritable;
        // The lock of a folder that cannot be written is kept with its journals.
        held = stateFolderOf(app, true, &unusable_, &privateFd_);
        if (held.empty()) return;
    }
    const std::string lock = held + "lock";
    fd_ = ::openat(privateFd_, "lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        unusable_ = lock + " 无法建立（" + systemReason(errno) + "）";
    } else if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        refused_ = errno == EWOULDBLOCK;
        if (!refused_) unusable_ = lock + " 无法锁定（" + systemReason(errno) + "）";
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) return;
    hold(app, appFd_);
    hold(held, privateFd_);
    std::lock_guard guard(heldMutex);
    heldPrivate.emplace_back(app, held);
    heldApp_ = app;
}

ApplicationFolderLock::~ApplicationFolderLock() {
    if (!heldApp_.empty()) {
        release(appFd_);
        release(privateFd_);
        std::lock_guard guard(heldMutex);
        heldPrivate.erase(std::remove_if(heldPrivate.begin(), heldPrivate.end(),
                                         [&](const auto& h) { return h.first == heldApp_; }),
                          heldPrivate.end());
    }
    for (int fd : {fd_, privateFd_, appFd_})
        if (fd >= 0) ::close(fd);
}

void recoverPlacements(const std::string& appFolder) {
    // Journals are read from the application folder's own private folders alone.
    std::vector<std::string> dirs;
    if (const std::string own = joinPath(appFolder, kPrivateFolderName); checkPrivateDir(own).ok)
        dirs.push_back(own + "/");
    if (std::string state = stateFolderOf(appFolder, false); !state.empty()) dirs.push_back(state);
    for (const std::string& dir : dirs) {
        const auto folder = openFolder(dir);
        if (folder->fd() < 0) continue;
        std::vector<std::string> journals;
        for (const std::string& name : namesIn(*folder))
            if (name.rfind(kJournalPrefix, 0) == 0) journals.push_back(name);
        for (const auto& j : journals) {
            struct stat st {};
            const Spot s{folder, j};
            if (j.size() > 4 && j.compare(j.size() - 4, 4, ".tmp") == 0)
                removeQuietly(s);
            else if (statAt(s, st) && S_ISREG(st.st_mode))  // never through a link
                recoverJournal(s);
        }
        removeTree(folder->fd(), "staging");
    }
}

// ---- staging

StagingDir::StagingDir() {
    const std::string folder = privateFolder();
    const std::string base = folder + "staging";
    auto fail = [&] { error_ = "无法建立临时目录 " + base + "：" + systemReason(errno); };
    if (folder.empty() || !checkPrivateDir(base).ok) {
        fail();
        return;
    }
    const std::string name = makeFresh(*openFolder(base), "");
    if (name.empty()) {
        fail();
        return;
    }
    // Written by path through the held folder, whatever is renamed above it.
    path_ = heldPath(base + "/" + name) + "/";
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
    std::string p = path_;
    p.pop_back();
    const Spot s = spotOf(p);
    if (s.fd() >= 0) removeTree(s.fd(), s.name);
}

int createStagedFile(const std::string& name, std::string& path) {
    const std::string folder = privateFolder();
    const std::string base = folder + "staging";
    if (folder.empty() || !checkPrivateDir(base).ok) return -1;
    // A name too long for the suffix is cut to its extension.
    std::string stem = name.empty() ? std::string("f") : name;
    if (stem.size() > 200) {
        const std::size_t dot = stem.rfind('.');
        stem = "f" + (dot != std::string::npos && stem.size() - dot <= 16 ? stem.substr(dot) : std::string());
    }
    int fd = -1;
    const std::string made = makeFresh(*openFolder(base), stem + ".", &fd);
    if (made.empty()) return -1;
    path = heldPath(base + "/" + made);
    return fd;
}

int createPrivateFile(const std::string& path) { return createAt(spotOf(path)); }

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
    const bool ok = in >= 0 && copyInto(in, spotOf(staged), 0600, why, nullptr, false);
    if (in >= 0) ::close(in);
    if (!ok && error) *error = why;
    return ok;
}

// ---- placement

std::string refusedTarget(const std::string& path) {
    struct stat st {};
    if (!statAt(spotOf(path), st) || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return "";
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
    const Spot journal = spotOf(journal_);
    const bool first = !exists(journal);
    const Spot temp = first ? journal : Spot{journal.dir, journal.name + ".tmp"};
    if (!first) removeQuietly(temp);
    const int fd = createAt(temp);
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              (::fsync(fd) == 0 || errno == EINVAL);
    int err = errno;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok && !first && !renameQuietly(temp, journal)) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (error) *error = "无法记录文件的写入过程：" + journal_ + "\n" + systemReason(err ? err : errno);
        removeQuietly(temp);
        return false;
    }
    syncFolder(*journal.dir);
    return true;
}

std::vector<JournalEntry> Placement::journalEntries() const {
    std::vector<JournalEntry> out;
    for (const auto& e : entries_) out.push_back({e.hadOld, e.target, e.fresh, e.old, e.made});
    return out;
}

std::vector<std::shared_ptr<FolderHandle>> Placement::folders() const {
    std::vector<std::shared_ptr<FolderHandle>> out;
    for (const auto& e : entries_) out.push_back(e.folder);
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
        syncFolder(*e.folder);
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
            if (!e.folder) continue;
            if (!e.fresh.empty()) removeQuietly(Spot{e.folder, nameOf(e.fresh)});
            if (!e.old.empty()) removeQuietly(Spot{e.folder, nameOf(e.old)});
        }
        forget();
        return false;
    };
    if (entries_.empty()) return true;
    const std::string folder = privateFolder();
    // New files the program stages for itself are renamed there, with nothing to recover.
    inPrivate_ = !folder.empty();
    // Each folder of the set is opened once and held until the set is kept or withdrawn: every
    // name of the placing is in that folder, whatever is renamed meanwhile.
    std::vector<std::pair<std::string, std::shared_ptr<FolderHandle>>> opened;
    for (auto& e : entries_) {
        if (e.target.find_first_of("\t\n") != std::string::npos)
            return fail("无法写入文件：" + e.target + "\n文件名中含有制表符或换行符");
        const std::string dir = folderOf(e.target);
        const auto seen =
            std::find_if(opened.begin(), opened.end(), [&](const auto& o) { return o.first == dir; });
        int heldFd = -1;
        std::string rest;
        if (seen != opened.end()) {
            e.folder = seen->second;
        } else if (inHeld(e.target, heldFd, rest)) {
            e.folder = openFolder(dir);
        } else {
            // A folder the person chose elsewhere is taken only where no other account can
            // rename a folder above it: the walk that checks them is the one that opens it.
            std::string fault, why;
            bool distrusted = false;
            const int fd = openThrough(dir, false, false, fault, why, &distrusted);
            if (fd < 0 && distrusted)
                return fail("无法写入文件：" + e.target + "\n所在的目录 " + fault + " " + why +
                            "，别的用户可以把它换成别的文件夹");
            e.folder = std::make_shared<FolderHandle>(fd, true);
        }
        if (e.folder->fd() < 0) return fail("无法写入文件：" + e.target + "\n" + systemReason(errno));
        if (seen == opened.end()) opened.emplace_back(dir, e.folder);
        // What stands under the name is looked at, never followed nor opened.
        struct stat st {};
        e.hadOld = statAt(Spot{e.folder, nameOf(e.target)}, st);
        if (e.hadOld && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return fail("无法写入文件：" + e.target + "\n" + notRegularReason(st.st_mode));
        // A replaced file of the person's keeps its permissions; one of another account's, or
        // a link, passes nothing on.
        if (e.mode < 0)
            e.mode = static_cast<int>(e.hadOld && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                                          ? st.st_mode & 0777
                                      : e.userOnly ? 0600
                                                   : personFileMode());
        const std::string in = folderOf(e.target) + "/";
        if (e.hadOld || (in.rfind(folder, 0) != 0 && in.rfind(heldPath(folder), 0) != 0)) inPrivate_ = false;
    }
    if (inPrivate_) {
        for (auto& e : entries_) {
            const Spot staged = spotOf(e.staged), target{e.folder, nameOf(e.target)};
            e.made = identity(staged);
            if (!renameQuietly(staged, target))
                return fail("无法写入文件：" + e.target + "\n" + systemReason(errno));
        }
        placed_ = true;
        return true;
    }
    // Each staged file gets its mode on its descriptor and goes to the disk before any rename.
    std::vector<Spot> staged;
    for (auto& e : entries_) {
        e.fresh = sideName(e.target, "new");
        e.old = e.hadOld ? sideName(e.target, "old") : "";
        staged.push_back(spotOf(e.staged));
        const int fd = staged.back().fd() < 0 ? -1
                                              : ::openat(staged.back().fd(), staged.back().name.c_str(),
                                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
        const Spot fresh{e.folder, nameOf(e.fresh)};
        if (!renameQuietly(staged[i], fresh)) {
            std::string why;
            // Another disk: copied beside the target, the copy made as the staged file was.
            if (errno != EXDEV || !copyInto(fds[i], fresh, static_cast<mode_t>(e.mode), why, &e.made))
                return fail("无法写入文件：" + e.target + "\n" + (why.empty() ? systemReason(errno) : why));
            removeQuietly(staged[i]);
            copied = true;
        }
        step();
    }
    closeAll();
    for (auto& e : entries_) {
        if (!e.hadOld) continue;
        const Spot target{e.folder, nameOf(e.target)}, old{e.folder, nameOf(e.old)};
        if (::linkat(target.fd(), target.name.c_str(), old.fd(), old.name.c_str(), 0) != 0) {
            std::string why;
            const int in = openRegular(target, why);
            struct stat st {};
            const bool kept = in >= 0 && ::fstat(in, &st) == 0 && copyInto(in, old, st.st_mode & 07777, why);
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
    for (auto& e : entries_) {
        const Spot fresh{e.folder, nameOf(e.fresh)}, target{e.folder, nameOf(e.target)};
        // In a folder others write, what goes under the name must be the file staged.
        const bool ours = identity(fresh) == e.made;
        if (!ours || !renameQuietly(fresh, target)) {
            const std::string why = "无法写入文件：" + e.target + "\n" +
                                    (ours ? systemReason(errno) : "写入时该文件被另一个用户或程序换掉了");
            rollBack(journalEntries(), folders());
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
        for (const auto& e : entries_)
            if (!e.old.empty()) removeQuietly(Spot{e.folder, nameOf(e.old)});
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
        for (const auto& e : entries_) {
            const Spot target{e.folder, nameOf(e.target)};
            if (identity(target) == e.made) removeQuietly(target);
        }
        forget();
        return;
    }
    writeJournal("undo", nullptr);
    step();
    rollBack(journalEntries(), folders());
    syncTargets();
    step();
    forget();
}

// ---- folders and files through their folder's descriptor

std::vector<FolderEntry> folderEntries(const std::string& folder, std::string* why) {
    std::vector<FolderEntry> out;
    const auto dir = openFolder(folder);
    if (dir->fd() < 0) {
        if (why) *why = systemReason(errno);
        return out;
    }
    for (std::string& name : namesIn(*dir)) {
        FolderEntry e;
        struct stat st {};
        if (::fstatat(dir->fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        e.mode = st.st_mode;
        e.uid = st.st_uid;
        e.target = !S_ISLNK(st.st_mode)                              ? st.st_mode
                   : ::fstatat(dir->fd(), name.c_str(), &st, 0) == 0 ? st.st_mode
                                                                     : 0;
        e.size = e.target != 0 ? static_cast<long long>(st.st_size) : 0;
        e.writable = ::faccessat(dir->fd(), name.c_str(), W_OK, 0) == 0;
        e.name = std::move(name);
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return out;
}

bool lookAt(const std::string& path, struct stat& st, bool followLink) {
    if (!isAbsolute(path)) {
        errno = ENOENT;
        return false;
    }
    const Spot s = spotOf(path);
    if (s.fd() < 0) return false;
    // The folder itself ("/", or a path ending in "/").
    if (s.name.empty() || s.name == "/") return ::fstat(s.fd(), &st) == 0;
    return ::fstatat(s.fd(), s.name.c_str(), &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

bool entryExists(const std::string& path) {
    struct stat st {};
    return lookAt(path, st);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return lookAt(path, st, true) && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return lookAt(path, st, true) && S_ISREG(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat x {
    }, y{};
    return lookAt(a, x, true) && lookAt(b, y, true) && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

namespace {
bool mayAccess(const std::string& path, int how) {
    if (!isAbsolute(path)) return false;
    const Spot s = spotOf(path);
    return s.fd() >= 0 && ::faccessat(s.fd(), s.name.empty() ? "." : s.name.c_str(), how, 0) == 0;
}
}  // namespace

bool mayWrite(const std::string& path) { return mayAccess(path, W_OK); }
bool mayRead(const std::string& path) { return mayAccess(path, R_OK); }
bool mayRun(const std::string& path) { return mayAccess(path, X_OK); }

bool removeFile(const std::string& path) {
    if (!isAbsolute(path)) return false;
    const Spot s = spotOf(path);
    return !s.name.empty() && s.fd() >= 0 && ::unlinkat(s.fd(), s.name.c_str(), 0) == 0;
}

bool removeFolder(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (!isAbsolute(p) || p == "/") return false;
    const Spot s = spotOf(p);
    if (s.fd() < 0) return false;
    removeTree(s.fd(), s.name);
    struct stat st {};
    return !statAt(s, st);
}

std::string makeFreshFolder(const std::string& folder, const std::string& stem) {
    const std::string name = makeFresh(*openFolder(folder), stem);
    return name.empty() ? "" : joinPath(folder, name);
}

bool makeFolder(const std::string& path, unsigned mode) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (!isAbsolute(p)) return false;
    const Spot s = spotOf(p);
    if (s.fd() < 0) return false;
    if (::mkdirat(s.fd(), s.name.c_str(), mode) == 0) return true;
    struct stat st {};
    return errno == EEXIST && ::fstatat(s.fd(), s.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool renameFile(const std::string& from, const std::string& to, std::string* why) {
    const Spot a = spotOf(from), b = spotOf(to);
    if (isAbsolute(from) && isAbsolute(to) && renameQuietly(a, b)) return true;
    const int err = errno;
    if (why) *why = systemReason(err);
    errno = err;
    return false;
}

bool linkFile(const std::string& from, const std::string& to, std::string* why) {
    const Spot a = spotOf(from), b = spotOf(to);
    if (isAbsolute(from) && isAbsolute(to) && a.fd() >= 0 && b.fd() >= 0 &&
        ::linkat(a.fd(), a.name.c_str(), b.fd(), b.name.c_str(), 0) == 0)
        return true;
    const int err = errno;
    if (why) *why = systemReason(err);
    errno = err;
    return false;
}

unsigned personFileMode() { return 0666 & ~currentUmask(); }

bool folderTakesFiles(const std::string& folder, std::string* error) {
    int fd = -1;
    const auto dir = openFolder(folder);
    const std::string probe = dir->fd() < 0 ? "" : makeFresh(*dir, ".vorn11-probe-", &fd);
    if (probe.empty()) {
        if (error) *error = systemReason(errno);
        return false;
    }
    ::close(fd);
    ::unlinkat(dir->fd(), probe.c_str(), 0);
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
