// Files and folders. Every path is absolute (a relative path is refused); the process's
// current directory is never used or changed. Text files on disk are GBK unless told otherwise.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::files {

bool isAbsolute(std::string_view path);
// folder + "/" + name, with exactly one "/" between them.
std::string joinPath(std::string_view folder, std::string_view name);
// The folder part of a path ("/a/b/c.txt" -> "/a/b") and the name part ("c.txt").
std::string folderOf(std::string_view path);
std::string nameOf(std::string_view path);

bool fileExists(const std::string& path);  // a regular file
bool dirExists(const std::string& path);
// What stands at path, links followed, when it is there and no regular file ("是一个文件夹",
// "是一个命名管道（FIFO）", ...); "" for a regular file or nothing.
std::string notRegularFile(const std::string& path);
bool fileDelete(const std::string& path);  // false when it is missing or cannot be deleted
// Copies src to dst; with failIfExists an existing dst is kept and the copy fails.
bool fileCopy(const std::string& src, const std::string& dst, bool failIfExists);
long long fileLength(const std::string& path);  // -1 when missing
bool createDirectory(const std::string& path);  // with missing parents; true when it exists

// Read-only attribute: 33 makes a file read-only, 32 writable (the archive bit is ignored).
bool setAttributes(const std::string& path, int attributes);
bool setReadOnly(const std::string& path);
bool setWritable(const std::string& path);
bool isReadOnly(const std::string& path);

// "*" and "?" wildcards, letters compared without case ("*.ZIP" matches "a.zip").
bool matchesPattern(std::string_view name, std::string_view pattern);
// Names (not paths) in folder matching pattern, sorted without regard to case.
std::vector<std::string> listFiles(const std::string& folder, std::string_view pattern = "*");
std::vector<std::string> listFolders(const std::string& folder, std::string_view pattern = "*");

// The path of the entry called name in folder, its letter case ignored; "" when none.
// An exact match wins over others.
std::string findFileNoCase(const std::string& folder, std::string_view name);
// path itself when it exists, else the entry of its folder whose name matches without case,
// else path unchanged (for creating it).
std::string resolveNoCase(const std::string& path);

// Whole-file bytes; nullopt when it cannot be read.
std::optional<std::string> readBytes(const std::string& path);

// Files another account could have put in a folder are used only when they are the person's:
// a regular file (no link, pipe, device or folder) of the person's own or the system
// administrator's.
// Why a file of this owner is not the person's to use ("属于另一个用户 …"); "" when it is.
std::string foreignOwnerReason(unsigned uid);
// Why a file of this type (st_mode) is not a regular file ("不是普通文件，而是一个链接"); "".
std::string notRegularReason(unsigned mode);
// Why what stands at path (looked at, never followed nor opened) is not such a file; "" when
// it is, "" with *missing set when nothing is there.
std::string notOwnFile(const std::string& path, bool* missing = nullptr);
// Opens such a file to read: never through a link, never waiting on a pipe or a device, and
// kept only when fstat on the descriptor shows such a file. The descriptor, or -1 with the
// reason in *why (the path not named).
int openOwnFile(const std::string& path, std::string* why = nullptr);
// The bytes of such a file; nullopt with the reason (the path not named).
std::optional<std::string> readOwnFile(const std::string& path, std::string* why = nullptr);
// The entry called name in folder, its letter case ignored, that is such a file: the exact
// name first, else the first of its case variants. "" when none; then *refused gets the path
// and the reason of one that stands there but is not such a file (the exact name first), and
// *refusedPath its path alone; "" when none does.
std::string findOwnFileNoCase(const std::string& folder, std::string_view name,
                              std::string* refused = nullptr, std::string* refusedPath = nullptr);
// Writes through a staged file put in place over path; a read-only file is not replaced.
bool writeBytesAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// A file written in the program's private folder and put in place of the target by commit()
// (runtime/placement.h); dropped without commit, the staged file is removed and the target is
// untouched. A new file gets the person's usual mode, a replaced one keeps its mode.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool ok() const { return f_ != nullptr && !failed_; }
    std::FILE* file() { return f_; }
    void write(std::string_view bytes);
    // Flushes, closes and renames; false (target untouched) on any write failure.
    bool commit();
    // The system's reason of the failure.
    const std::string& error() const { return error_; }

private:
    std::string target_, temp_;
    std::FILE* f_ = nullptr;
    bool failed_ = false;
    bool committed_ = false;
    std::string error_;
};

enum class Encoding { Gbk, Utf8 };

// Line-mode text file: lines end with CRLF when written; LF or CRLF are read.
class TextFile {
public:
    enum class Mode { Read, Write };
    enum class WriteMode { Replace, Append };

    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    bool open(const std::string& path, Mode mode, WriteMode writeMode = WriteMode::Replace,
              Encoding encoding = Encoding::Gbk);
    bool isOpen() const { return fp_ != nullptr; }
    // 1 a line was read (without its end), 0 end of file, -1 error (see error()).
    int readLine(std::string& line);
    // Writes the text and CRLF; false when it does not convert or cannot be written.
    bool writeLine(std::string_view text);
    void close();
    const std::string& error() const { return error_; }

private:
    std::FILE* fp_ = nullptr;
    Mode mode_ = Mode::Read;
    Encoding enc_ = Encoding::Gbk;
    std::string error_;
};

// The original's handle form of the same.
// fileOpen gives a handle > 0, or -1 (lastError() says why).
int fileOpen(const std::string& path, TextFile::Mode mode,
             TextFile::WriteMode writeMode = TextFile::WriteMode::Replace, Encoding encoding = Encoding::Gbk);
// The line's length in GBK bytes, -100 at the end of the file, -1 on error.
long long fileRead(int handle, std::string& line);
// The bytes written (GBK, without the CRLF), -1 on error.
long long fileWrite(int handle, std::string_view text);
int fileClose(int handle);  // 1, or -1 for an unknown handle
const std::string& lastError();

// Whole text files.
std::optional<std::string> readText(const std::string& path, Encoding encoding = Encoding::Gbk,
                                    std::string* error = nullptr);
bool writeText(const std::string& path, std::string_view text, Encoding encoding = Encoding::Gbk,
               std::string* error = nullptr);

// ---- files opened once: every reader and the archiver are given the descriptor, never the name.

// A descriptor the file layer opened, closed with the object.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& o) noexcept : fd_(o.release()) {}
    FileHandle& operator=(FileHandle&& o) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// Why the file layer did not open a file: the system's error (ENOENT when nothing is there), or
// 0 when what stands there is no regular file (its type in `mode`); `why` says it in Chinese
// ("是一个命名管道（FIFO），不是普通文件", "是一个链接，不是普通文件", the system's reason).
struct OpenRefusal {
    int error = 0;
    unsigned mode = 0;
    std::string why;
    bool missing() const { return error == ENOENT || error == ENOTDIR; }
};
// Opens a file once: never through a link (unless followLink), never waiting on a pipe or a
// device, kept only when fstat on the descriptor shows a regular file; then reads and writes wait
// for the disk as usual. Invalid, with the refusal in *refusal, otherwise.
FileHandle openRegularFile(const std::string& path, OpenRefusal* refusal = nullptr, bool write = false,
                           bool followLink = false);
// The bytes of the descriptor from where it stands to its end; nullopt with the system's reason.
std::optional<std::string> readAll(int fd, std::string* why = nullptr);
// `length` bytes of `from` from `offset` on (to its end when negative) appended to `to`.
bool copyRange(int from, long long offset, long long length, int to, std::string* why = nullptr);
// Writes the bytes whole; false with the system's reason.
bool writeAll(int fd, std::string_view bytes, std::string* why = nullptr);
// The bytes of a regular file, opened as openRegularFile opens it; nullopt with the refusal.
std::optional<std::string> readRegularFile(const std::string& path, OpenRefusal* refusal = nullptr);

// ---- folders listed, and files looked at, removed and renamed, through one descriptor of their
// folder (reached through the held folder they lie in); the last name is never followed unless
// said.

// An entry of a folder: its name, what stands there (`mode`, a link as a link) and what that is
// with a link followed (`target`, 0 when it leads nowhere).
struct FolderEntry {
    std::string name;
    unsigned mode = 0, target = 0, uid = 0;
    long long size = 0;     // of what it is
    bool writable = false;  // the person may write it
    bool isFolder() const { return S_ISDIR(target); }
    bool isFile() const { return S_ISREG(target); }
    bool isLink() const { return S_ISLNK(mode); }
};
// The entries of a folder ("." and ".." left out), sorted by name; empty with the system's reason
// in *why when it cannot be read.
std::vector<FolderEntry> folderEntries(const std::string& folder, std::string* why = nullptr);
// What stands at path, a link as a link unless followLink; false when nothing does (errno set).
bool lookAt(const std::string& path, struct stat& st, bool followLink = false);
bool entryExists(const std::string& path);  // anything under the name, a link too
bool isFolder(const std::string& path);     // a folder, a link followed
bool isFile(const std::string& path);       // a regular file, a link followed
// Whether the two names lead to one file (links followed).
bool sameFile(const std::string& a, const std::string& b);
// Whether the person may write (or, with executable, run) what stands at path, links followed.
bool mayWrite(const std::string& path);
bool mayRead(const std::string& path);
bool mayRun(const std::string& path);
// Removes the file or link under the name (never a folder, never what a link leads to).
bool removeFile(const std::string& path);
// Removes a folder and what it holds, never following a link.
bool removeFolder(const std::string& path);
// A new folder (0700) in folder, named stem and six random characters; its path, or "" (errno
// set).
std::string makeFreshFolder(const std::string& folder, const std::string& stem);
// Makes one folder (0700 unless said); true when it is made or a folder is there.
bool makeFolder(const std::string& path, unsigned mode = 0700);
// Renames (or, with link, gives a second name to) a file; false with the system's reason.
bool renameFile(const std::string& from, const std::string& to, std::string* why = nullptr);
bool linkFile(const std::string& from, const std::string& to, std::string* why = nullptr);

}  // namespace rt::files
