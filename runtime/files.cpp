/*
 * Finds, opens, reads, writes and copies files by absolute path, falling back to a
 * case-insensitive match when the exact name is absent. Lookups test isAbsolute, then settle the
 * spelling with resolveNoCase, then pass the result through heldPath to get the name given to the
 * system. Content is read through openChecked or openOwnFile, which check the type on the open
 * descriptor, so the check and the bytes concern the same file. Whole-file writes go to a staged
 * file that AtomicFile puts over the target. The handle functions share one map under handlesMutex
 * and keep the last error per thread.
 */
#include "runtime/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "runtime/gbk.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"

namespace fs = std::filesystem;

namespace rt::files {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

using str::equalsNoCase;

// Bytes compare as unsigned, so names starting with a non-ASCII character sort after the ASCII
// ones. Names that differ only in case fall back to plain byte order, which keeps the result
// fixed: "A.txt" comes before "a.txt".
bool lessNoCase(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = lowerAscii(a[i]), y = lowerAscii(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// Looks at the entry itself, so a link that leads nowhere still counts as present and keeps its
// exact name in the lookups below.
bool exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Takes the reason from errno, so it must be called before another system call can change it.
std::string sysError(const std::string& what, const std::string& path) {
    return what + "“" + path + "”失败：" + rt::systemReason(errno);
}

std::vector<std::string> list(const std::string& folder, std::string_view pattern, bool dirs) {
    std::vector<std::string> out;
    if (!isAbsolute(folder)) return out;
    std::error_code ec;
    fs::directory_iterator it(heldPath(resolveNoCase(folder)), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        // Both tests follow links: a link to a folder is listed among the folders and a link to a
        // file among the files.
        bool isDir = it->is_directory(e2);
        bool isFile = it->is_regular_file(e2);
        if (dirs ? !isDir : !isFile) continue;
        std::string name = it->path().filename().string();
        if (isDir && name == kPrivateFolderName) continue;
        if (matchesPattern(name, pattern)) out.push_back(name);
    }
    std::sort(out.begin(), out.end(), lessNoCase);
    return out;
}

// What a file of this type is, said as notRegularFile says it.
std::string typeReason(unsigned mode) {
    if (S_ISDIR(mode)) return "是一个文件夹，不是文件";
    if (S_ISFIFO(mode)) return "是一个命名管道（FIFO），不是普通文件";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "是一个设备文件，不是普通文件";
    if (S_ISSOCK(mode)) return "是一个套接字，不是普通文件";
    if (S_ISLNK(mode)) return "是一个链接，不是普通文件";
    return "不是普通文件";
}

// Opens with the flags, never waiting on a pipe or a device; keeps a regular file only.
FileHandle openChecked(const std::string& path, int flags, bool followLink, OpenRefusal* refusal,
                       unsigned createMode = 0) {
    // A nonzero err is a system error and gives its text; zero means the entry was there but had
    // the wrong type, which mode then explains.
    auto refuse = [&](int err, unsigned mode) {
        if (refusal) {
            refusal->error = err;
            refusal->mode = mode;
            refusal->why = err != 0 ? rt::systemReason(err) : typeReason(mode);
        }
        return FileHandle();
    };
    // A relative path is reported as ENOENT, so OpenRefusal::missing() is true for it.
    if (!isAbsolute(path)) return refuse(ENOENT, 0);
    // O_NONBLOCK makes opening a FIFO return at once instead of waiting for the other end.
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC closes the
    // descriptor when another program is executed.
    flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    // A file of a held folder is reached through the folder's descriptor.
    const std::string at = heldPath(path);
    // createMode matters only when O_CREAT makes a new file, and the umask trims it: 0666 under
    // umask 022 gives 0644. The handle closes the descriptor on each refusal below.
    FileHandle fd(::open(at.c_str(), flags, createMode));
    struct stat st {};
    if (!fd.valid()) {
        // Saved first because the lstat below may overwrite errno.
        const int err = errno;
        // A link (ELOOP under O_NOFOLLOW), or a pipe without a reader (ENXIO): said for what it is.
        if (::lstat(at.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && (!followLink || !S_ISLNK(st.st_mode)))
            return refuse(0, st.st_mode);
        return refuse(err, 0);
    }
    if (::fstat(fd.get(), &st) != 0) return refuse(errno, 0);
    if (!S_ISREG(st.st_mode)) return refuse(0, st.st_mode);
    if (const int fl = ::fcntl(fd.get(), F_GETFL); fl >= 0) ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
    if (refusal) *refusal = OpenRefusal{};
    return fd;
}
}  // namespace

bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// Joining "/a/" and "//b" gives "/a/b". An empty folder stands for the root, so "" and "b" give
// "/b".
std::string joinPath(std::string_view folder, std::string_view name) {
    std::string r(folder);
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    if (r.empty()) return "/" + std::string(name);
    if (r.back() != '/') r += '/';
    return r + std::string(name);
}

// Trailing slashes are dropped first, so "/a/b/" gives "/a". The root is its own folder, and a
// bare name such as "b" gives "".
std::string folderOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::size_t s = path.rfind('/');
    if (s == std::string_view::npos) return "";
    if (s == 0) return "/";
    return std::string(path.substr(0, s));
}

// "/a/b/" gives "b", in step with folderOf; the root gives "", which resolveNoCase tests for.
std::string nameOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::size_t s = path.rfind('/');
    return std::string(s == std::string_view::npos ? path : path.substr(s + 1));
}

bool matchesPattern(std::string_view name, std::string_view pat) {
    // Iterative wildcard match with backtracking to the last "*".
    std::size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || lowerAscii(pat[p]) == lowerAscii(name[n]))) {
            ++n;
            ++p;
        } else if (p < pat.size() && pat[p] == '*') {
            // The star first takes nothing; star and mark remember where to come back to if the
            // rest of the pattern does not fit.
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            // The last star swallows one more byte and matching resumes behind it. With "a.zi.zip"
            // against "*.zip", ".zi" fits but the next "." is not "p", so n goes back from 4 to 2
            // and the second dot is reached in turn.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    // "*.*" also matches names without a dot, as on the original platform.
    if (p < pat.size() && pat.substr(p) == ".*") return true;
    return p == pat.size();
}

// The folder's spelling is taken as it stands; resolveNoCase settles the parents before it calls
// this.
std::string findFileNoCase(const std::string& folder, std::string_view name) {
    if (!isAbsolute(folder) || name.empty()) return "";
    std::string exact = joinPath(folder, name);
    if (exists(heldPath(exact))) return exact;
    std::error_code ec;
    fs::directory_iterator it(heldPath(folder), ec), end;
    std::vector<std::string> hits;
    for (; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (equalsNoCase(n, name)) hits.push_back(n);
    }
    if (hits.empty()) return "";
    // Directory order is arbitrary, so sorting makes the choice repeatable: asked for "A.txt" with
    // "a.txt" and "A.TXT" present, it returns "A.TXT".
    std::sort(hits.begin(), hits.end());
    return joinPath(folder, hits.front());
}

std::string resolveNoCase(const std::string& path) {
    if (!isAbsolute(path) || exists(heldPath(path))) return path;
    std::string parent = folderOf(path), name = nameOf(path);
    // The root is its own parent, so this test also ends the recursion.
    if (parent.empty() || parent == path || name.empty()) return path;
    // Parents are settled from the root down. If the disk holds "/data/in/A.TXT", then
    // "/Data/In/a.txt" resolves "/Data" to "/data", next "In" to "/data/in", and last the file
    // name.
    std::string rparent = resolveNoCase(parent);
    std::string found = findFileNoCase(rparent, name);
    if (!found.empty()) return found;
    // A name found nowhere keeps its own spelling under the resolved parent, so a file about to be
    // created lands in the existing folder rather than beside it.
    return rparent == parent ? path : joinPath(rparent, name);
}

bool fileExists(const std::string& path) {
    if (!isAbsolute(path)) return false;
    std::error_code ec;
    return fs::is_regular_file(heldPath(resolveNoCase(path)), ec);
}

bool dirExists(const std::string& path) {
    if (!isAbsolute(path)) return false;
    std::error_code ec;
    return fs::is_directory(heldPath(resolveNoCase(path)), ec);
}

// stat follows links, so there is no link case here as there is in typeReason. A path that cannot
// be looked up also gives "".
std::string notRegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "是一个文件夹，不是文件";
    if (S_ISFIFO(st.st_mode)) return "是一个命名管道（FIFO），不是普通文件";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "是一个设备文件，不是普通文件";
    if (S_ISSOCK(st.st_mode)) return "是一个套接字，不是普通文件";
    return "不是普通文件";
}

bool fileDelete(const std::string& path) {
    if (!isAbsolute(path)) return false;
    std::string p = heldPath(resolveNoCase(path));
    std::error_code ec;
    // The entry is judged without following it, so a link is itself removed even when it leads to
    // a folder. Folders are turned away because fs::remove would delete an empty one.
    if (!fs::is_regular_file(fs::symlink_status(p, ec)) && !fs::is_symlink(fs::symlink_status(p, ec)))
        return false;
    return fs::remove(p, ec) && !ec;
}

bool fileCopy(const std::string& src, const std::string& dst, bool failIfExists) {
    if (!isAbsolute(src) || !isAbsolute(dst)) return false;
    // Each file is opened once, never through a link nor waiting on a pipe; the copy is made
    // from and into those descriptors.
    const FileHandle in = openRegularFile(resolveNoCase(src));
    struct stat from {
    }, to{};
    if (!in.valid() || ::fstat(in.get(), &from) != 0) return false;
    // O_TRUNC is left out on purpose: dst may be another name for src, and truncating at the open
    // would empty the source before the comparison below. O_EXCL makes the existence test and the
    // creation one step, and resolveNoCase makes a name differing only in case count as existing.
    FileHandle out = openChecked(resolveNoCase(dst), O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : 0), false,
                                 nullptr, from.st_mode & 0777);
    if (!out.valid() || ::fstat(out.get(), &to) != 0) return false;
    // The same device and inode mean both names lead to one file, which already holds the wanted
    // bytes.
    if (from.st_dev == to.st_dev && from.st_ino == to.st_ino) return true;
    // An old dst is emptied only now. close is checked because some file systems report a write
    // error only there, and release() hands over the descriptor so that the destructor does not
    // close it again.
    return ::ftruncate(out.get(), 0) == 0 && copyRange(in.get(), 0, -1, out.get()) &&
           ::close(out.release()) == 0;
}

long long fileLength(const std::string& path) {
    if (!isAbsolute(path)) return -1;
    std::error_code ec;
    auto n = fs::file_size(heldPath(resolveNoCase(path)), ec);
    return ec ? -1 : static_cast<long long>(n);
}

bool createDirectory(const std::string& path) {
    if (!isAbsolute(path)) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // The answer comes from what stands there afterwards, since create_directories returns false
    // when the folder already exists.
    return fs::is_directory(path, ec);
}

bool setAttributes(const std::string& path, int attributes) {
    if (!isAbsolute(path)) return false;
    std::string p = heldPath(resolveNoCase(path));
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Only the lowest bit is looked at. Setting it takes write permission from everyone, while
    // clearing it gives write back to the owner alone: a 0664 file becomes 0444 and then 0644.
    if (attributes & 1) {
        fs::permissions(p, write, fs::perm_options::remove, ec);
    } else {
        fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
    }
    return !ec;
}

bool setReadOnly(const std::string& path) { return setAttributes(path, 33); }
bool setWritable(const std::string& path) { return setAttributes(path, 32); }

bool isReadOnly(const std::string& path) {
    if (!isAbsolute(path)) return false;
    std::error_code ec;
    auto st = fs::status(heldPath(resolveNoCase(path)), ec);
    if (ec || !fs::exists(st)) return false;
    // Tests the owner's bit, the one setAttributes adds back, and not whether the current user
    // could write. A missing file is not read-only.
    return (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

std::vector<std::string> listFiles(const std::string& folder, std::string_view pattern) {
    return list(folder, pattern, false);
}

std::vector<std::string> listFolders(const std::string& folder, std::string_view pattern) {
    return list(folder, pattern, true);
}

std::optional<std::string> readBytes(const std::string& path) {
    if (!isAbsolute(path)) return std::nullopt;
    return readRegularFile(resolveNoCase(path));
}

// Root's files pass as well as the user's own. A user number without an account entry is shown by
// number alone.
std::string foreignOwnerReason(unsigned uid) {
    if (uid == ::geteuid() || uid == 0) return {};
    const struct passwd* pw = ::getpwuid(uid);
    return "属于另一个用户" + std::string(pw ? std::string(" ") + pw->pw_name : "") + "（用户号 " +
           std::to_string(uid) + "）";
}

std::string notRegularReason(unsigned mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return rt::systemReason(EISDIR);
    const char* what = S_ISFIFO(mode)                   ? "一个命名管道（FIFO）"
                       : S_ISSOCK(mode)                 ? "一个套接字"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "一个设备"
                       : S_ISLNK(mode)                  ? "一个链接"
                                                        : "一个特殊文件";
    return std::string("不是普通文件，而是") + what;
}

namespace {
// Folders are answered first because notRegularReason would give the system's EISDIR text for
// them. Type comes before owner, so another user's link is reported as a link.
std::string notOwn(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "是一个文件夹，不是文件";
    if (std::string why = notRegularReason(st.st_mode); !why.empty()) return why;
    return foreignOwnerReason(st.st_uid);
}
}  // namespace

std::string notOwnFile(const std::string& path, bool* missing) {
    struct stat st {};
    if (missing) *missing = false;
    if (::lstat(heldPath(path).c_str(), &st) != 0) {
        // ENOTDIR means a parent in the path is not a folder, so nothing can stand under this name
        // either.
        if (errno == ENOENT || errno == ENOTDIR) {
            if (missing) *missing = true;
            return {};
        }
        return rt::systemReason(errno);
    }
    return notOwn(st);
}

int openOwnFile(const std::string& path, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return -1;
    };
    const std::string at = heldPath(path);
    const int fd = ::open(at.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Kept before lstat can change it.
        const int err = errno;
        struct stat st {};
        // O_NOFOLLOW says a link by a loop.
        if (err == ELOOP && ::lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return fail(notRegularReason(st.st_mode));
        return fail(rt::systemReason(err));
    }
    struct stat st {};
    // Type and owner are read from the open descriptor, so renaming something else to this path
    // after the open does not affect the answer.
    std::string reason = ::fstat(fd, &st) != 0 ? rt::systemReason(errno) : notOwn(st);
    if (!reason.empty()) {
        ::close(fd);
        return fail(reason);
    }
    // Reads wait for the disk as usual.
    if (const int fl = ::fcntl(fd, F_GETFL); fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

std::optional<std::string> readOwnFile(const std::string& path, std::string* why) {
    // The handle takes over the raw descriptor; a refused open gives -1, which makes it invalid,
    // with *why already filled in.
    const FileHandle fd(openOwnFile(path, why));
    if (!fd.valid()) return std::nullopt;
    return readAll(fd.get(), why);
}

std::string findOwnFileNoCase(const std::string& folder, std::string_view name, std::string* refused,
                              std::string* refusedPath) {
    if (refused) refused->clear();
    if (refusedPath) refusedPath->clear();
    // A name holding "/" could lead out of the folder, so it finds nothing.
    if (!isAbsolute(folder) || name.empty() || name.find('/') != std::string_view::npos) return "";
    // Only the first refusal is kept. The exact name is tried before its variants, so its reason
    // wins.
    auto refuse = [&](const std::string& path, const std::string& why) {
        if (refusedPath && refusedPath->empty()) *refusedPath = path;
        if (refused && refused->empty()) *refused = path + " " + why;
    };
    const std::string exact = joinPath(folder, name);
    bool missing = false;
    if (std::string why = notOwnFile(exact, &missing); why.empty() && !missing)
        return exact;
    else if (!missing)
        refuse(exact, why);
    std::error_code ec;
    fs::directory_iterator it(heldPath(folder), ec), end;
    std::vector<std::string> hits;
    for (; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        // The exact name was judged above and is skipped here.
        if (n != name && equalsNoCase(n, name)) hits.push_back(n);
    }
    std::sort(hits.begin(), hits.end());
    for (const std::string& n : hits) {
        const std::string path = joinPath(folder, n);
        const std::string why = notOwnFile(path, &missing);
        // The entry may have gone between the listing and this look.
        if (missing) continue;
        if (why.empty()) {
            // An earlier refusal no longer matters once a usable file is found, so the outputs are
            // emptied again.
            if (refused) refused->clear();
            if (refusedPath) refusedPath->clear();
            return path;
        }
        refuse(path, why);
    }
    return "";
}

bool writeBytesAtomic(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return false;
    };
    if (!isAbsolute(path)) return fail("路径“" + path + "”不是绝对路径");
    std::string target = resolveNoCase(path);
    // Putting a staged file over the target needs write permission on the folder, not on the
    // target, so a read-only file has to be stopped by this test.
    if (const std::string at = heldPath(target);
        ::access(at.c_str(), F_OK) == 0 && ::access(at.c_str(), W_OK) != 0)
        return fail(sysError("写入文件", target));
    AtomicFile f(target);
    // A failed constructor or write needs no test here: write() then does nothing, and commit()
    // returns false with the reason in error().
    f.write(bytes);
    if (!f.commit()) return fail("写入文件“" + target + "”失败：" + f.error());
    return true;
}

AtomicFile::AtomicFile(const std::string& target) : target_(target) {
    int fd = createStagedFile(nameOf(target), temp_);
    if (fd < 0) {
        error_ = rt::systemReason(errno);
        return;
    }
    f_ = ::fdopen(fd, "wb");
    if (f_ == nullptr) {
        // The reason is taken before close and unlink can change errno.
        error_ = rt::systemReason(errno);
        ::close(fd);
        ::unlink(temp_.c_str());
        // The staged file is already gone, and an empty name tells the destructor there is nothing
        // to remove.
        temp_.clear();
    }
}

AtomicFile::~AtomicFile() {
    if (f_ != nullptr) std::fclose(f_);
    // Also removes the staged file when commit() failed to place it. After a successful commit the
    // file belongs to the target and is left alone.
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::write(std::string_view bytes) {
    // After one failed write the later ones are dropped, so the first reason stays in error_ and
    // commit() refuses.
    if (f_ == nullptr || failed_ || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) {
        failed_ = true;
        error_ = rt::systemReason(errno);
    }
}

bool AtomicFile::commit() {
    if (f_ == nullptr) return false;
    // The placement syncs the file before it takes its name.
    bool good = !failed_ && std::fflush(f_) == 0 && !std::ferror(f_);
    if (!good && error_.empty()) error_ = rt::systemReason(errno);
    // fclose can still fail after a good flush, so its result decides too; an earlier reason is
    // not overwritten.
    if (std::fclose(f_) != 0 && good) {
        good = false;
        error_ = rt::systemReason(errno);
    }
    // fclose ends the stream even when it fails, so the pointer is cleared either way and the
    // destructor does not close it twice. A second commit() returns false.
    f_ = nullptr;
    if (!good) return false;
    std::string why;
    if (!placeFile(temp_, target_, &why)) {
        // The reason without the file's name, which the callers give.
        const auto nl = why.find('\n');
        error_ = nl == std::string::npos ? why : why.substr(nl + 1);
        return false;
    }
    committed_ = true;
    return true;
}

// ---- line-mode text files

TextFile::~TextFile() { close(); }

bool TextFile::open(const std::string& path, Mode mode, WriteMode writeMode, Encoding encoding) {
    close();
    error_.clear();
    if (!isAbsolute(path)) {
        error_ = "路径“" + path + "”不是绝对路径";
        return false;
    }
    std::string p = resolveNoCase(path);
    const char* how = mode == Mode::Read ? "rb" : writeMode == WriteMode::Append ? "ab" : "wb";
    // fdopen with "wb" does not truncate, so O_TRUNC has to do it at the open. These flags and the
    // mode string above must stay in step.
    const int flags = mode == Mode::Read
                          ? O_RDONLY
                          : O_WRONLY | O_CREAT | (writeMode == WriteMode::Append ? O_APPEND : O_TRUNC);
    OpenRefusal refused;
    FileHandle fd = openChecked(p, flags, false, &refused, 0666);
    if (fd.valid()) fp_ = ::fdopen(fd.get(), how);
    if (!fp_) {
        error_ = "打开文件“" + p + "”失败：" + (fd.valid() ? rt::systemReason(errno) : refused.why);
        return false;
    }
    // From here the stream owns the descriptor. Releasing it only after fdopen succeeded lets the
    // handle close it on the failure path.
    fd.release();
    mode_ = mode;
    enc_ = encoding;
    return true;
}

int TextFile::readLine(std::string& line) {
    if (!fp_ || mode_ != Mode::Read) {
        error_ = "文件未以读方式打开";
        return -1;
    }
    std::string raw;
    int c;
    // Tells an empty line from the end of the file: "a\n\nb" gives "a", "", "b" and then 0. A last
    // line without a line end is still returned.
    bool any = false;
    while ((c = std::getc(fp_)) != EOF) {
        any = true;
        if (c == '\n') break;
        raw += static_cast<char>(c);
    }
    if (!any) {
        if (std::ferror(fp_)) {
            error_ = "读取文件失败";
            return -1;
        }
        return 0;
    }
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (enc_ == Encoding::Utf8) {
        line = std::move(raw);
        return 1;
    }
    // Splitting on the LF byte before converting is sound because the second byte of a GBK
    // character is 0x40 or higher. A line that does not convert is already consumed, so the next
    // call goes on with the following one.
    auto text = gbk::tryFromGbk(raw, &error_);
    if (!text) return -1;
    line = std::move(*text);
    return 1;
}

bool TextFile::writeLine(std::string_view text) {
    if (!fp_ || mode_ != Mode::Write) {
        error_ = "文件未以写方式打开";
        return false;
    }
    std::string bytes;
    if (enc_ == Encoding::Utf8) {
        bytes = std::string(text);
    } else {
        // Converted before anything is written, so text that has no GBK form leaves the file as it
        // was.
        auto g = gbk::tryToGbk(text, &error_);
        if (!g) return false;
        bytes = std::move(*g);
    }
    bytes += "\r\n";
    // Each line is flushed at once, so a full disk fails this call instead of showing up later in
    // close(), which returns nothing.
    if (std::fwrite(bytes.data(), 1, bytes.size(), fp_) != bytes.size() || std::fflush(fp_) != 0) {
        error_ = std::string("写入文件失败：") + rt::systemReason(errno);
        return false;
    }
    return true;
}

void TextFile::close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
}

namespace {
std::mutex handlesMutex;
std::map<int, std::unique_ptr<TextFile>> handles;
// Numbers only go up, so a closed handle is not given to a later file and its late use is answered
// as an invalid handle.
int nextHandle = 1;
thread_local std::string lastErr;

// The caller must hold handlesMutex and keep it while using the pointer, because fileClose
// destroys the object.
TextFile* lookup(int h) {
    auto it = handles.find(h);
    return it == handles.end() ? nullptr : it->second.get();
}
}  // namespace

int fileOpen(const std::string& path, TextFile::Mode mode, TextFile::WriteMode writeMode, Encoding encoding) {
    auto f = std::make_unique<TextFile>();
    // The file is opened before the lock is taken, so a slow open does not hold up the other
    // handles.
    if (!f->open(path, mode, writeMode, encoding)) {
        lastErr = f->error();
        return -1;
    }
    std::lock_guard lock(handlesMutex);
    int h = nextHandle++;
    handles[h] = std::move(f);
    return h;
}

long long fileRead(int handle, std::string& line) {
    // Held through the read itself, so another thread cannot close the file halfway.
    std::lock_guard lock(handlesMutex);
    TextFile* f = lookup(handle);
    if (!f) {
        lastErr = "无效的文件句柄";
        return -1;
    }
    int r = f->readLine(line);
    if (r < 0) {
        lastErr = f->error();
        return -1;
    }
    // The end needs a value of its own because 0 is the length of an empty line.
    if (r == 0) return -100;
    // The count is in GBK bytes even when the file is UTF-8: "中a" counts as 3, though it takes 4
    // bytes in UTF-8.
    return static_cast<long long>(gbk::byteLength(line));
}

long long fileWrite(int handle, std::string_view text) {
    std::lock_guard lock(handlesMutex);
    TextFile* f = lookup(handle);
    if (!f) {
        lastErr = "无效的文件句柄";
        return -1;
    }
    if (!f->writeLine(text)) {
        lastErr = f->error();
        return -1;
    }
    return static_cast<long long>(gbk::byteLength(text));
}

int fileClose(int handle) {
    std::lock_guard lock(handlesMutex);
    auto it = handles.find(handle);
    if (it == handles.end()) return -1;
    // Erasing the entry destroys the TextFile, and its destructor closes the stream.
    handles.erase(it);
    return 1;
}

const std::string& lastError() { return lastErr; }

std::optional<std::string> readText(const std::string& path, Encoding encoding, std::string* error) {
    auto bytes = readBytes(path);
    if (!bytes) {
        if (error) *error = "无法读取文件“" + path + "”";
        return std::nullopt;
    }
    if (encoding == Encoding::Utf8) return bytes;
    return gbk::tryFromGbk(*bytes, error);
}

bool writeText(const std::string& path, std::string_view text, Encoding encoding, std::string* error) {
    if (encoding == Encoding::Utf8) return writeBytesAtomic(path, text, error);
    // Conversion comes first, so text that does not convert leaves the target untouched.
    auto g = gbk::tryToGbk(text, error);
    if (!g) return false;
    return writeBytesAtomic(path, *g, error);
}

// ---- files opened once

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
    // Without this test, moving a handle onto itself would close the descriptor it is meant to
    // keep.
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.release();
    }
    return *this;
}

FileHandle openRegularFile(const std::string& path, OpenRefusal* refusal, bool write, bool followLink) {
    return openChecked(path, write ? O_RDWR : O_RDONLY, followLink, refusal);
}

std::optional<std::string> readAll(int fd, std::string* why) {
    std::string out;
    char buf[65536];
    for (;;) {
        // A read may return fewer bytes than asked, so only 0 means the end. An interrupted one
        // (EINTR) matches no branch below and is tried again.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return out;
        } else if (errno != EINTR) {
            if (why) *why = rt::systemReason(errno);
            return std::nullopt;
        }
    }
}

bool writeAll(int fd, std::string_view bytes, std::string* why) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes is treated as an I/O error, since repeating it could loop forever.
        if (n <= 0) {
            if (why) *why = rt::systemReason(n < 0 ? errno : EIO);
            return false;
        }
        // A short write is normal; the rest goes out on the next round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool copyRange(int from, long long offset, long long length, int to, std::string* why) {
    std::vector<char> buf(1 << 16);
    // A negative length has no upper bound, so the loop then runs until pread reports the end.
    for (long long at = offset; length < 0 || at < offset + length;) {
        // Asks for at most one buffer and not past the range: a length of 100000 is requested as
        // 65536 and then 34464 bytes.
        const std::size_t want = length < 0 ? buf.size()
                                            : static_cast<std::size_t>(std::min<long long>(
                                                  static_cast<long long>(buf.size()), offset + length - at));
        // pread leaves the file position of `from` alone, so the place is kept in `at`, which
        // moves by what was really read.
        const ssize_t n = ::pread(from, buf.data(), want, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (why) *why = rt::systemReason(errno);
            return false;
        }
        if (n == 0) {
            if (length < 0) return true;
            if (why) *why = "文件比预期的短";
            return false;
        }
        if (!writeAll(to, std::string_view(buf.data(), static_cast<std::size_t>(n)), why)) return false;
        at += n;
    }
    return true;
}

std::optional<std::string> readRegularFile(const std::string& path, OpenRefusal* refusal) {
    FileHandle fd = openRegularFile(path, refusal);
    if (!fd.valid()) return std::nullopt;
    std::string why;
    auto bytes = readAll(fd.get(), &why);
    // The open succeeded, so a later read failure is filed under EIO with the real reason in the
    // text; missing() stays false.
    if (!bytes && refusal) *refusal = OpenRefusal{EIO, 0, why};
    return bytes;
}

}  // namespace rt::files
