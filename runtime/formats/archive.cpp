/*
 * Lists, unpacks and writes ZIP and ARJ packages, going through libarchive for writing ZIP and for
 * reading whatever lacks the ARJ signature, and through the external `arj` program for packing and
 * extracting ARJ. A package is opened once, and listing, checks and extraction all work from that
 * one descriptor, whose file offset they share, so each reader rewinds before it starts. Unpacking
 * refuses bad names, oversized members and ambiguous choices, writes the members flat into a
 * staging folder, and renames them into the target only after the whole extraction has succeeded.
 * Results come back as a `Result` or an error string in Chinese.
 */
#include "runtime/formats/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <map>
#include <memory>

#include "runtime/files.h"
#include "runtime/formats/detail.h"
#include "runtime/gbk.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"

namespace rt::formats {

namespace fs = std::filesystem;
using detail::TempDir;
using files::AtomicFile;

namespace {

// libarchive converts names through the thread's locale; pin it to UTF-8 while it works.
class Utf8Locale {
public:
    // If the locale cannot be made, `loc_` stays null and both constructor and destructor leave
    // the thread's locale alone. `uselocale` affects the calling thread only, so the object must
    // be destroyed on the thread that made it.
    Utf8Locale() {
        loc_ = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (loc_ != static_cast<locale_t>(0)) old_ = ::uselocale(loc_);
    }
    // The old locale goes back first, because freeing a locale that is still in use by the thread
    // is undefined.
    ~Utf8Locale() {
        if (loc_ == static_cast<locale_t>(0)) return;
        ::uselocale(old_);
        ::freelocale(loc_);
    }

private:
    locale_t loc_ = static_cast<locale_t>(0);
    locale_t old_ = static_cast<locale_t>(0);
};

struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
using ReadPtr = std::unique_ptr<archive, ReadDeleter>;
using WritePtr = std::unique_ptr<archive, WriteDeleter>;

// The reason of a failure of libarchive, in Chinese: the system's, or a damaged or foreign format.
std::string errorOf(archive* a) {
    const int e = archive_errno(a);
    // libarchive tells a format fault as EILSEQ, a misuse as EINVAL, anything else unclassified as -1.
    if (e <= 0 || e == EILSEQ || e == EINVAL) return "内容不完整或格式不对";
    return rt::systemReason(e);
}

std::string inQuotes(const std::string& s) { return "“" + s + "”"; }

// The package opened once by the file layer: every later read is of this descriptor. Invalid,
// with why it cannot be read as one (missing, not to be reached, no regular file) in `error`.
files::FileHandle openPackage(const std::string& path, std::string& error) {
    // Three outcomes get different words: the file is missing, it was refused without a system
    // error (error 0, so `why` completes the sentence about the path), or the system gave a
    // reason, which goes in brackets.
    files::OpenRefusal refused;
    files::FileHandle fd = files::openRegularFile(path, &refused);
    if (fd.valid()) return fd;
    if (refused.missing())
        error = "找不到压缩文件：" + path;
    else if (refused.error == 0)
        error = "压缩文件 " + path + " " + refused.why;
    else
        error = "无法读取压缩文件 " + path + "（" + refused.why + "）";
    return fd;
}

// `pread` leaves the descriptor's offset where it was, so the format can be probed at any time. A
// file shorter than two bytes gives a short read and counts as not ARJ.
bool isArjPackage(int fd) {
    unsigned char sig[2] = {0, 0};
    return ::pread(fd, sig, 2, 0) == 2 && sig[0] == 0x60 && sig[1] == 0xEA;
}

// A stream over the package's descriptor (a duplicate of its own), from its start.
class PackageStream {
public:
    // A duplicate has its own number but shares the file offset with the original, hence the seek
    // to 0 here; reading this stream also moves the offset of the package's descriptor. The buffer
    // closes the duplicate when destroyed, leaving the caller's descriptor open. If `dup` fails
    // the buffer is not open, and badbit makes the caller's `!in` test catch it.
    explicit PackageStream(int fd) : buf_(::dup(fd), std::ios::in | std::ios::binary), in_(&buf_) {
        if (!buf_.is_open()) in_.setstate(std::ios::badbit);
        in_.seekg(0);
    }
    std::istream& in() { return in_; }

private:
    // Declared before `in_`, which is built on its address and must be destroyed first.
    __gnu_cxx::stdio_filebuf<char> buf_;
    std::istream in_;
};

Result memberRefused(const std::string& name, const std::string& why) {
    return Result::failure("压缩文件中的成员" + inQuotes(name) + why + "，已拒绝解压。");
}
Result encryptedMember(const std::string& name) {
    return Result::failure("压缩文件中的成员" + inQuotes(name) + "已加密（设有密码），无法解压。");
}

const char* const kCrcMismatch = "已损坏（CRC 校验不符，内容与压缩时不同）";

// Why libarchive refused or warned about a member's header or data, in Chinese.
std::string memberFault(archive* a) {
    // libarchive returns null when no message is set. The texts are tried in order, so a message
    // that mentions CRC is reported as a checksum mismatch whatever else it says.
    const char* s = archive_error_string(a);
    const std::string t = s ? s : "";
    if (t.find("CRC") != std::string::npos) return kCrcMismatch;
    if (t.find("Inconsistent") != std::string::npos) return "已损坏（文件头中的长度或校验值前后不一致）";
    // The first letter is left out so that both "Encrypted" and "encrypted", "Passphrase" and
    // "passphrase" match.
    if (t.find("ncrypt") != std::string::npos || t.find("assphrase") != std::string::npos)
        return "已加密（设有密码）";
    if (t.find("runcated") != std::string::npos) return "已损坏（内容不完整）";
    return "已损坏（" + errorOf(a) + "）";
}

// A header warning that is about the name's characters alone, which entryName reads anyway.
bool nameWarning(archive* a) {
    const char* s = archive_error_string(a);
    return s && std::strstr(s, "cannot be converted") != nullptr;
}

// Accepts any format and compression filter libarchive supports, not ZIP alone. The option sets
// GB18030 as the character set for ZIP names that are not marked as UTF-8. The descriptor remains
// the caller's: freeing the reader does not close it.
ReadPtr openZip(int fd, const std::string& path, std::string* error) {
    ReadPtr a(archive_read_new());
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    archive_read_set_options(a.get(), "zip:hdrcharset=GB18030");
    // An earlier listing may have left the shared offset at the end of the file, so the read has
    // to begin with a rewind.
    if (::lseek(fd, 0, SEEK_SET) != 0 || archive_read_open_fd(a.get(), fd, 65536) != ARCHIVE_OK) {
        if (error) *error = "压缩文件已损坏或格式不对：" + path + "（" + errorOf(a.get()) + "）";
        return nullptr;
    }
    return a;
}

// Tries three readings in turn: libarchive's UTF-8 conversion, the stored bytes decoded as GBK,
// and last the bytes unchanged. An entry without a name gives an empty string, which
// unsafeMemberName accepts, so callers have to deal with it themselves.
std::string entryName(archive_entry* e) {
    if (const char* u = archive_entry_pathname_utf8(e)) return u;
    const char* p = archive_entry_pathname(e);
    if (p == nullptr) return {};
    auto g = gbk::tryFromGbk(p);
    return g ? *g : std::string(p);
}

using str::lower;

// An ARJ entry as its headers give it, with where its headers and data lie in the archive.
struct ArjEntry {
    Member member;
    bool garbled = false;  // stored under a password
    bool split = false;    // continued from or on another volume
    // Offsets in the package from the entry's signature to just past its packed data, so copying
    // [begin, end) carries headers and data together.
    std::streamoff begin = 0, end = 0;
};

// ARJ headers, read directly so members can be listed and checked before `arj` runs. The main
// header's span goes to *mainEnd; whether the archive goes on in a further volume to *volume.
bool readArjEntries(int fd, const std::string& path, std::vector<ArjEntry>& out, std::string& error,
                    std::streamoff* mainEnd = nullptr, bool* volume = nullptr) {
    PackageStream stream(fd);
    std::istream& in = stream.in();
    if (!in) {
        error = "无法读取压缩文件：" + path;
        return false;
    }
    auto u16 = [](const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; };
    // ARJ numbers are little-endian: bytes 10 27 00 00 give 0x2710, that is 10000. Widening to 32
    // unsigned bits before the shift keeps a top byte of 0x80 or more from overflowing a signed
    // int.
    auto u32 = [](const unsigned char* p) {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    };
    const std::string damaged = "压缩文件已损坏或格式不对：" + path;
    // The first header describes the archive itself and has no data block after it; those that
    // follow describe entries. This flag tells them apart.
    bool mainHeader = true;
    for (;;) {
        // Each round reads one header: the signature 60 EA, a two-byte size, that many bytes, a
        // four-byte CRC, then the extended headers. The position taken here becomes the entry's
        // `begin`, so it must be read before the signature.
        const std::streamoff begin = in.tellg();
        unsigned char head[4];
        if (!in.read(reinterpret_cast<char*>(head), 4) || head[0] != 0x60 || head[1] != 0xEA) {
            error = damaged;
            return false;
        }
        unsigned size = u16(head + 2);
        if (size == 0) return !mainHeader;  // end of archive
        // The lower bound also keeps the fixed fields read below inside the buffer, the furthest
        // being the four bytes at offset 16. The upper bound limits what a damaged size can make
        // the vector allocate.
        if (size < 30 || size > 2600) {
            error = damaged;
            return false;
        }
        std::vector<unsigned char> h(size);
        unsigned char crc[4];
        if (!in.read(reinterpret_cast<char*>(h.data()), size) || !in.read(reinterpret_cast<char*>(crc), 4)) {
            error = damaged;
            return false;
        }
        // Extended headers: size, data, CRC; until a zero size.
        for (;;) {
            unsigned char ext[2];
            if (!in.read(reinterpret_cast<char*>(ext), 2)) {
                error = damaged;
                return false;
            }
            unsigned extSize = u16(ext);
            if (extSize == 0) break;
            in.seekg(extSize + 4, std::ios::cur);
        }
        // The first byte of the header gives the length of its fixed part, and the name starts
        // right after it. Checking it against `size` and using `strnlen` keeps the name inside the
        // buffer even when its closing zero is missing.
        unsigned first = h[0];
        if (first >= size) {
            error = damaged;
            return false;
        }
        const char* namep = reinterpret_cast<const char*>(h.data() + first);
        std::string raw(namep, strnlen(namep, size - first));
        std::uint32_t packed = u32(h.data() + 12);
        // The flags: 0x04 goes on in the next volume, 0x08 (of an entry) began in the one before.
        if (mainHeader) {
            mainHeader = false;
            // Taken after the extended headers, so the bytes from 0 to here are everything that
            // precedes the first entry; writeArjSubset copies exactly that span.
            if (mainEnd) *mainEnd = in.tellg();
            if (volume) *volume = (h[4] & 0x04) != 0;
            continue;
        }
        ArjEntry entry;
        Member& m = entry.member;
        // Decoding has to come before the backslashes are turned: the second byte of a GBK
        // character can be 0x5C, the code of a backslash, and replacing it in the raw bytes would
        // break the character.
        auto u = gbk::tryFromGbk(raw);
        m.name = u ? *u : raw;
        for (auto& c : m.name)
            if (c == '\\') c = '/';
        m.size = u32(h.data() + 16);
        m.directory = h[6] == 3;
        entry.garbled = (h[4] & 0x01) != 0;
        // 0x0C is 0x04 and 0x08 together, so an entry cut at either end counts as split.
        entry.split = (h[4] & 0x0C) != 0;
        // Steps over the packed data without reading it, which keeps listing cheap however large
        // the members are.
        in.seekg(packed, std::ios::cur);
        // A data block that runs past the archive's end is damage, not a member.
        in.peek();
        if (!in) {
            error = damaged;
            return false;
        }
        entry.begin = begin;
        entry.end = in.tellg();
        // Entries of other types are left out of the list, but their data has been stepped over
        // like the rest, so the next header is still found.
        if (h[6] == 0 || h[6] == 1 || h[6] == 3) out.push_back(entry);
    }
}

bool readArjMembers(int fd, const std::string& path, std::vector<Member>& out, std::string& error) {
    std::vector<ArjEntry> entries;
    if (!readArjEntries(fd, path, entries, error)) return false;
    for (auto& e : entries) out.push_back(std::move(e.member));
    return true;
}

// What the arj program's exit status means, in words a person can act on.
std::string arjProblem(const detail::ProcessResult& run) {
    switch (run.exitStatus) {
        case 1:
            return "arj 程序报告有文件找不到或被跳过";
        case 2:
            return "arj 程序出现严重错误，未能完成";
        case 3:
            return "内容校验出错（CRC 错误），压缩文件已损坏或密码不对";
        case 4:
            return "压缩文件受 ARJ-SECURITY 保护，不能修改";
        case 5:
            return "磁盘已满或写入出错";
        case 6:
            return "无法打开压缩文件或其中的文件";
        case 7:
            return "arj 程序的参数有误";
        case 8:
            return "内存不足";
        case 9:
            return "不是 ARJ 压缩文件";
        case 11:
            return "arj 程序被中断";
        case 12:
            return "压缩文件的章节过多";
        default:
            break;
    }
    // A negative status means the program did not run at all; `output` then carries the reason, if
    // there is one, rather than anything arj printed.
    if (run.exitStatus < 0)
        return "无法运行 arj 程序" + (run.output.empty() ? std::string() : "：" + run.output);
    return "arj 程序出错（返回值 " + std::to_string(run.exitStatus) + "）";
}

// The member arj's output says failed its check ("Extracting NAME ... CRC error!"); "" when none.
std::string arjDamagedMember(const std::string& output) {
    // For a line "Extracting a/b.txt to /s/m/b.txt CRC error!" the text between the last newline
    // and "CRC error" is taken, "Extracting " is dropped, the rest is cut at " to " and trimmed to
    // "a/b.txt", and the result is "b.txt". A match on a line without a usable name is passed over
    // and the search goes on.
    std::size_t at = 0;
    while ((at = output.find("CRC error", at)) != std::string::npos) {
        const std::size_t nl = output.rfind('\n', at);
        const std::size_t begin = nl == std::string::npos ? 0 : nl + 1;
        std::string line = output.substr(begin, at - begin);
        // Moves past the nine characters of "CRC error" before any `continue`; otherwise the same
        // match would be found forever.
        at += 9;
        const std::string lead = "Extracting ";
        const std::size_t n = line.find(lead);
        if (n == std::string::npos) continue;
        line = line.substr(n + lead.size());
        std::size_t end = line.find(" to ");
        // Without a " to " part, the name is taken to end at the first run of two spaces, so
        // single spaces inside a name survive.
        if (end == std::string::npos) end = line.find("  ");
        std::string name = str::trim(line.substr(0, end));
        if (name.empty()) continue;
        // Decoded before bareName looks for separators, since a GBK character may contain the byte
        // of a backslash.
        if (!gbk::isAscii(name)) name = gbk::tryFromGbk(name).value_or(name);
        return bareName(name);
    }
    return {};
}

// One bad name refuses the whole archive, even when that entry was not chosen.
Result checkNames(const std::vector<Member>& members) {
    for (const auto& m : members)
        if (unsafeMemberName(m.name))
            return Result::failure("压缩文件中的成员" + inQuotes(m.name) +
                                   "带有绝对路径或“..”，已拒绝解压。");
    return Result::success();
}

// Moves the staged files into the folder, replacing files of the same name.
Result moveStaged(const std::vector<std::string>& names, const fs::path& staging, const fs::path& target) {
    // Files move one at a time and the first failure ends the loop, so members already moved stay
    // in the target. The folder test gives a clear message where a rename over a directory would
    // fail anyway.
    for (const auto& n : names) {
        fs::path dst = target / n;
        if (struct stat st{}; files::lookAt(dst.string(), st) && S_ISDIR(st.st_mode))
            return Result::failure("无法写入解压文件：" + dst.string() + "（同名文件夹已存在）");
        if (std::string why; !files::renameFile((staging / n).string(), dst.string(), &why))
            return Result::failure("无法写入解压文件：" + dst.string() + "（" + why + "）");
    }
    return Result::success();
}

// Which entries an unpack takes, under which names, and how large they may be.
struct Choice {
    std::vector<std::string> names;  // lower-case bare names; empty: every entry
    // Borrowed, not owned: null means no limit and no progress reports, and otherwise the caller's
    // options must outlive the unpack.
    const UnpackOptions* options = nullptr;
    // Only `bare` is lowered here, so whoever fills `names` must lower them first or nothing will
    // match.
    bool wants(const std::string& bare) const {
        return names.empty() || std::find(names.begin(), names.end(), lower(bare)) != names.end();
    }
};

// Rounds up to whole megabytes, so 1048577 bytes reads as "2 MB" and a size just over a limit is
// not shown as equal to a limit of 1 MB. Anything below one megabyte is given in bytes.
std::string sizeText(long long bytes) {
    const long long mb = 1024LL * 1024;
    if (bytes >= mb) return std::to_string((bytes + mb - 1) / mb) + " MB";
    return std::to_string(bytes) + " 字节";
}

// A `size` of 0 means the full size is not known, as when the limit is hit during extraction, and
// the message then names the limit alone.
Result tooLarge(const std::string& name, long long size, long long limit) {
    return Result::failure("压缩文件中的成员" + inQuotes(name) + "解压后" +
                           (size > 0 ? "有 " + sizeText(size) + "，" : "") + "超过了 " + sizeText(limit) +
                           " 的上限，已拒绝解压。");
}

// Refuses a choice that an archive's listing shows cannot be taken: a name held twice, a member
// above the limit, a member name that leaves the folder.
Result checkChoice(const std::vector<Member>& members, const Choice& choice, bool everyEntrySized) {
    // Maps the lower-case bare name to the full name first seen under it, so that the refusal can
    // name both members.
    std::map<std::string, std::string> seen;
    for (const auto& m : members) {
        if (unsafeMemberName(m.name))
            return Result::failure("压缩文件中的成员" + inQuotes(m.name) +
                                   "带有绝对路径或“..”，已拒绝解压。");
        if (m.directory) continue;
        const std::string bare = bareName(m.name);
        const long long limit = choice.options ? choice.options->maxMemberBytes : 0;
        // `everyEntrySized` holds entries nobody asked for to the limit as well; unpackArj sets it
        // when arj will take out the whole package. A limit of 0 or less switches the test off.
        if (limit > 0 && m.size > limit && (everyEntrySized || choice.wants(bare)))
            return tooLarge(m.name, m.size, limit);
        if (choice.names.empty() || !choice.wants(bare)) continue;
        // Extraction drops folders, so "a/Data.txt" and "b/data.TXT" both become "data.txt" and
        // collide. This is tested only for members asked for by name; when everything is unpacked,
        // unpackZip lets the later one win.
        auto [it, fresh] = seen.emplace(lower(bare), m.name);
        if (!fresh)
            return Result::failure("压缩文件中有两个名为" + inQuotes(bare) + "的成员（" + it->second + "、" +
                                   m.name + "），无法确定导入哪一个，已拒绝解压。");
    }
    return Result::success();
}

Result unpackZip(int package, const std::string& path, const fs::path& target, const fs::path& staging,
                 const Choice& choice = {}) {
    Utf8Locale locale;
    std::string error;
    ReadPtr a = openZip(package, path, &error);
    if (!a) return Result::failure(error);
    std::vector<std::string> staged;
    archive_entry* e = nullptr;
    for (;;) {
        // Results worse than a warning end the unpack. A warning is only remembered in `warned`,
        // because it matters only if this entry turns out to be wanted.
        int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN)
            return Result::failure("压缩文件已损坏：" + path + "（" + errorOf(a.get()) + "）");
        const bool warned = r == ARCHIVE_WARN && !nameWarning(a.get());
        std::string name = entryName(e);
        // Comes before the filters on type and choice, so an unsafe name stops the unpack even on
        // an entry that would be skipped.
        if (unsafeMemberName(name))
            return Result::failure("压缩文件中的成员" + inQuotes(name) + "带有绝对路径或“..”，已拒绝解压。");
        // Folders, links and special files are passed over, so a link stored in the package is
        // never created on disk.
        if (archive_entry_filetype(e) != AE_IFREG) continue;
        std::string bare = bareName(name);
        if (bare.empty() || bare == "." || bare == ".." || !choice.wants(bare)) {
            archive_read_data_skip(a.get());
            continue;
        }
        if (archive_entry_is_encrypted(e)) return encryptedMember(name);
        if (warned) return memberRefused(name, memberFault(a.get()));
        const UnpackOptions* opt = choice.options;
        const long long limit = opt ? opt->maxMemberBytes : 0;
        // The declared size may be absent, in which case 0 passes the test below; the check on
        // each data block is what then holds the limit.
        const long long declared = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
        if (limit > 0 && declared > limit) return tooLarge(name, declared, limit);
        // The stored folders are dropped: "a/x.txt" is written as "x.txt" directly under the
        // staging folder.
        fs::path out = staging / bare;
        // A later member of the same name takes the place of the earlier.
        files::removeFile(out.string());
        int fd = files::createPrivateFile(out.string());
        if (fd < 0)
            return Result::failure("无法写入解压文件：" + bare + "（" + rt::systemReason(errno) + "）");
        const void* buf = nullptr;
        size_t len = 0;
        la_int64_t offset = 0;
        off_t written = 0;
        for (;;) {
            r = archive_read_data_block(a.get(), &buf, &len, &offset);
            if (r == ARCHIVE_EOF) break;
            // A CRC mismatch comes as a warning with the member's last bytes.
            if (r != ARCHIVE_OK) {
                ::close(fd);
                return memberRefused(name, memberFault(a.get()));
            }
            // `offset + len` is the length the file would reach with this block. Testing it before
            // the write keeps the excess off the disk, even when the declared size was smaller
            // than the real one.
            if (limit > 0 && offset + static_cast<long long>(len) > limit) {
                ::close(fd);
                return tooLarge(name, 0, limit);
            }
            if (opt && opt->progress) opt->progress(bare, offset + static_cast<long long>(len), declared);
            // Blocks of a sparse member can leave gaps: with 4096 bytes written and the next block
            // at 8192, the seek leaves a hole that reads back as 4096 zeros.
            if (offset != written && ::lseek(fd, offset, SEEK_SET) < 0) {
                ::close(fd);
                return Result::failure("无法写入解压文件：" + bare + "（" + rt::systemReason(errno) + "）");
            }
            const char* p = static_cast<const char*>(buf);
            size_t left = len;
            while (left > 0) {
                // `write` may take fewer bytes than asked or be interrupted by a signal, so the
                // loop goes on with what is left.
                ssize_t n = ::write(fd, p, left);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    // The reason is saved before `close`, which may change errno.
                    std::string why = rt::systemReason(errno);
                    ::close(fd);
                    return Result::failure("无法写入解压文件：" + bare + "（" + why + "）");
                }
                p += n;
                left -= static_cast<size_t>(n);
            }
            written = offset + static_cast<off_t>(len);
        }
        // A final block without bytes can put the member's end beyond the last write; setting the
        // length to `written` covers that. The result of `close` counts too, since some write
        // errors show up only there.
        if (::ftruncate(fd, written) != 0 || ::close(fd) != 0)
            return Result::failure("无法写入解压文件：" + bare + "（" + rt::systemReason(errno) + "）");
        // With two members of one name the list must hold it once: moveStaged would otherwise
        // rename the file, then fail to find it the second time.
        std::erase(staged, bare);
        staged.push_back(bare);
    }
    // Reached only when the whole package has been read without error, so a fault in a late member
    // leaves the target's existing files as they were.
    return moveStaged(staged, staging, target);
}

// Writes the main header and the chosen entries of an ARJ archive as an archive of their own.
// Without a choice (`all`), the package's bytes as they are: the arj program is given this copy,
// never the package's name.
Result writeArjSubset(int package, std::streamoff mainEnd, const std::vector<ArjEntry>& chosen,
                      const fs::path& out, bool all) {
    // From here each step runs only while `ok` holds, so `why` keeps the reason of the first
    // failure.
    files::FileHandle o(files::createPrivateFile(out.string()));
    std::string why = o.valid() ? "" : rt::systemReason(errno);
    bool ok = o.valid();
    if (all) {
        ok = ok && files::copyRange(package, 0, -1, o.get(), &why);
    } else {
        ok = ok && files::copyRange(package, 0, mainEnd, o.get(), &why);
        for (const auto& e : chosen)
            ok = ok && files::copyRange(package, e.begin, e.end - e.begin, o.get(), &why);
        // The end marker that readArjEntries stops at: a signature followed by a size of zero. The
        // length 4 must be given, because a view made from the bare literal would end at its first
        // zero byte.
        ok = ok && files::writeAll(o.get(), std::string_view("\x60\xEA\0\0", 4), &why);
    }
    if (!ok) return Result::failure("无法写入解压文件夹：" + out.parent_path().string() + "（" + why + "）");
    return Result::success();
}

Result unpackArj(int package, const std::string& path, const fs::path& target, const fs::path& staging,
                 const Choice& choice = {}) {
    std::vector<ArjEntry> entries;
    std::vector<Member> members;
    std::string error;
    std::streamoff mainEnd = 0;
    bool volume = false;
    if (!readArjEntries(package, path, entries, error, &mainEnd, &volume)) return Result::failure(error);
    // One volume of a split archive is no package: arj takes out what it holds and says all is well.
    const char* whole = "请使用不分卷的压缩文件。";
    for (const auto& e : entries)
        if (e.split)
            return Result::failure(
                memberRefused(e.member.name, "分在几卷中：这是分卷压缩文件中的一卷，不是完整的数据包").error +
                whole);
    if (volume)
        return Result::failure("压缩文件 " + path +
                               " 是分卷压缩文件中的一卷，后面还有别的卷，不是完整的数据包，已拒绝解压。" +
                               whole);
    // Folders are included here so that their names are checked too, although they are not
    // extracted as members.
    for (const auto& e : entries) members.push_back(e.member);
    if (auto r = checkNames(members); !r) return r;
    // Without a choice arj takes every entry out, and each is held to the limit; with one, arj
    // sees only the chosen entries.
    if (auto r = checkChoice(members, choice, choice.names.empty()); !r) return r;
    // The password flag matters only for entries that will be taken; an encrypted member outside
    // the choice does not stop the others.
    for (const auto& e : entries)
        if (e.garbled && !e.member.directory && choice.wants(bareName(e.member.name)))
            return encryptedMember(e.member.name);
    // arj reads a copy in the staging folder: the chosen entries, or the whole package.
    const std::string source = (staging / "chosen.arj").string();
    // arj extracts into a subfolder so that listing it shows the members alone, without the copied
    // package beside it.
    const fs::path out = staging / "m";
    std::map<std::string, long long> declared;  // lower-case bare name: size
    std::vector<ArjEntry> chosen;
    for (const auto& e : entries)
        if (!e.member.directory && choice.wants(bareName(e.member.name))) {
            chosen.push_back(e);
            declared[lower(bareName(e.member.name))] = e.member.size;
        }
    // Names that match nothing are not an error: the result is success with no file written, as in
    // unpackZip. Callers that need a member must look it up with findMember.
    if (!choice.names.empty() && chosen.empty()) return Result::success();
    {
        files::makeFolder(out.string());
        if (auto r = writeArjSubset(package, mainEnd, chosen, source, choice.names.empty()); !r) return r;
    }
    // While arj writes, no member may grow past the limit; a large one shows its progress.
    const UnpackOptions* opt = choice.options;
    const long long limit = opt ? opt->maxMemberBytes : 0;
    // Holds the last size seen per file, so progress is reported only when a file has changed. A
    // new entry starts at 0, which means an empty file is not reported.
    std::map<std::string, long long> seen;
    std::string overLimit;
    auto nameOf = [](const std::string& raw) {
        return gbk::isAscii(raw) ? raw : gbk::tryFromGbk(raw).value_or(raw);
    };
    // Looks at the sizes of the files arj has written so far. It returns false once a file passes
    // the limit, leaving its name in `overLimit` for the code after the run.
    auto watch = [&] {
        for (const auto& de : files::folderEntries(out.string())) {
            if (!de.isFile()) continue;
            const long long size = de.size;
            const std::string name = nameOf(de.name);
            if (limit > 0 && size > limit) {
                overLimit = name;
                return false;
            }
            long long& was = seen[name];
            if (size == was) continue;
            was = size;
            if (opt && opt->progress) {
                auto d = declared.find(lower(name));
                opt->progress(name, size, d == declared.end() ? 0 : d->second);
            }
        }
        return true;
    };
    // The `e` command extracts without the stored folders, giving the same flat layout as
    // unpackZip. `-y` answers arj's questions, as nobody is there to do it.
    auto run = detail::runProgram("arj", {"arj", "e", "-y", "-i", source, out.string() + "/"}, watch);
    // One more look after arj has ended catches what was written since the last check, including a
    // file that passed the limit in that time.
    if (overLimit.empty()) watch();
    // Tested ahead of the exit status, so that an exceeded limit is reported as such and not as
    // whatever status the run ended with.
    if (!overLimit.empty()) return tooLarge(overLimit, 0, limit);
    if (run.exitStatus != 0) {
        if (const std::string damaged = arjDamagedMember(run.output); !damaged.empty())
            return memberRefused(damaged, kCrcMismatch);
        return Result::failure("解压失败：" + path + "（" + arjProblem(run) + "）");
    }
    // arj writes the stored names' bytes; turn GBK names into UTF-8 file names.
    std::vector<std::string> staged;
    for (const auto& de : files::folderEntries(out.string())) {
        if (!de.isFile() || de.isLink()) continue;
        std::string raw = de.name;
        std::string name = raw;
        // The choice holds UTF-8 names, so the file's name must be decoded before it is compared.
        if (!choice.wants(nameOf(raw))) continue;
        if (!gbk::isAscii(raw)) {
            auto u = gbk::tryFromGbk(raw);
            // A name that is not valid GBK keeps its raw bytes and is moved under them.
            if (u && *u != raw) {
                if (std::string why; !files::renameFile((out / raw).string(), (out / *u).string(), &why))
                    return Result::failure("无法写入解压文件：" + *u + "（" + why + "）");
                name = *u;
            }
        }
        staged.push_back(name);
    }
    return moveStaged(staged, out, target);
}

// A copy of the file made from its descriptor into a new file.
bool copyFile(const std::string& from, const std::string& to, std::string& why) {
    files::OpenRefusal refused;
    // The source is opened before the old `to` is removed, so an unreadable source leaves `to` in
    // place.
    const files::FileHandle in = files::openRegularFile(from, &refused);
    if (!in.valid()) {
        why = refused.why;
        return false;
    }
    files::removeFile(to);
    const files::FileHandle out(files::createPrivateFile(to));
    if (!out.valid()) {
        why = rt::systemReason(errno);
        return false;
    }
    return files::copyRange(in.get(), 0, -1, out.get(), &why);
}

// Looks only at what kind of file it is and does not open it; a file that cannot be read is found
// out later, when its contents are needed.
bool memberReadable(const std::string& f, std::string& error) {
    if (!files::isFile(f)) {
        error = "找不到要压缩的文件：" + f;
        return false;
    }
    return true;
}

}  // namespace

// Both separators count, whatever the platform: "dir\a.txt" gives "a.txt". A name that ends in a
// separator, such as "dir/", gives an empty string.
std::string bareName(const std::string& memberName) {
    auto pos = memberName.find_last_of("/\\");
    return pos == std::string::npos ? memberName : memberName.substr(pos + 1);
}

bool unsafeMemberName(const std::string& n) {
    if (n.empty()) return false;
    if (n[0] == '/' || n[0] == '\\') return true;
    // A drive letter counts as absolute even without a separator after it, so "C:x" is refused as
    // well as "C:\x".
    if (n.size() >= 2 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0]))) return true;
    std::size_t start = 0;
    // Walks the parts between separators. In "a/../b" the first part is [0, 1), the next [2, 4) is
    // ".." and the name is refused; "a..b" and "..." pass, because a part must be exactly "..".
    // After the last part `start` becomes size + 1, which ends the loop.
    while (start <= n.size()) {
        std::size_t end = n.find_first_of("/\\", start);
        if (end == std::string::npos) end = n.size();
        if (n.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

// A file that cannot be opened also gives false, so false does not prove that the file exists or
// is in another format.
bool isArj(const std::string& archivePath) {
    files::FileHandle fd = files::openRegularFile(archivePath);
    return fd.valid() && isArjPackage(fd.get());
}

// Members are stored under their file names without folders. A target without an extension gets
// ".zip", so the archive may end up under a different path than the one passed in.
Result pack(const std::string& archivePath, const std::vector<std::string>& memberFiles) {
    fs::path target(archivePath);
    if (!target.has_extension()) target += ".zip";
    std::string error;
    // All inputs are looked at before the output is created, so a missing one is reported before
    // any writing starts.
    for (const auto& f : memberFiles)
        if (!memberReadable(f, error)) return Result::failure(error);

    Utf8Locale locale;
    AtomicFile file(target);
    if (!file.ok())
        return Result::failure("无法创建压缩文件：" + target.string() + "（" + file.error() + "）");
    {
        // The writer lives in an inner block so that it is freed before `commit`, while the FILE
        // it writes to is still open.
        WritePtr a(archive_write_new());
        archive_write_set_format_zip(a.get());
        archive_write_set_options(a.get(), "zip:hdrcharset=GBK");
        // The end record is the file's last bytes: no padding to a whole block.
        archive_write_set_bytes_in_last_block(a.get(), 1);
        if (archive_write_open_FILE(a.get(), file.file()) != ARCHIVE_OK)
            return Result::failure("无法创建压缩文件：" + target.string() + "（" + errorOf(a.get()) + "）");
        std::vector<char> buf(65536);
        for (const auto& f : memberFiles) {
            struct stat st {};
            // The size and time come from the same descriptor the data is read from, so replacing
            // the file at that path in between cannot pair one file's header with another's
            // contents.
            const files::FileHandle in = files::openRegularFile(f);
            if (!in.valid() || ::fstat(in.get(), &st) != 0)
                return Result::failure("无法读取要压缩的文件：" + f);
            std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                            &archive_entry_free);
            archive_entry_set_pathname_utf8(e.get(), fs::path(f).filename().c_str());
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_perm(e.get(), 0644);
            archive_entry_set_size(e.get(), st.st_size);
            archive_entry_set_mtime(e.get(), st.st_mtime, 0);
            // A mere warning is accepted here; only results worse than that stop the packing.
            if (archive_write_header(a.get(), e.get()) < ARCHIVE_WARN)
                return Result::failure("无法写入压缩文件：" + target.string() + "（" + errorOf(a.get()) +
                                       "）");
            for (;;) {
                const ssize_t n = ::read(in.get(), buf.data(), buf.size());
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return Result::failure("无法读取要压缩的文件：" + f);
                if (n == 0) break;
                if (archive_write_data(a.get(), buf.data(), static_cast<size_t>(n)) < 0)
                    return Result::failure("无法写入压缩文件：" + target.string() + "（" + errorOf(a.get()) +
                                           "）");
            }
        }
        // Closing writes the ZIP's central directory, without which the archive cannot be listed,
        // so its result must be checked before the file is committed.
        if (archive_write_close(a.get()) != ARCHIVE_OK)
            return Result::failure("无法写入压缩文件：" + target.string() + "（" + errorOf(a.get()) + "）");
    }
    if (!file.commit())
        return Result::failure("无法写入压缩文件：" + target.string() + "（" + file.error() + "）");
    return Result::success();
}

Result packArj(const std::string& archivePath, const std::vector<std::string>& memberFiles) {
    std::error_code cwd;
    // Paths are made absolute before they go to arj, so they do not depend on the folder it works
    // in.
    fs::path target = fs::absolute(archivePath, cwd);
    if (!target.has_extension()) target += ".arj";
    std::string error;
    for (const auto& f : memberFiles)
        if (!memberReadable(f, error)) return Result::failure(error);
    files::StagingDir staged;
    if (!staged.ok())
        return Result::failure("无法创建压缩文件：" + target.string() + "（" + staged.error() + "）");
    const fs::path tmp(staged.path());

    // Members with non-ASCII names are linked (or copied) under their GBK names first.
    std::vector<std::string> args = {"arj", "a", "-e", "-y", "-i"};
    fs::path made = tmp / "pack.arj";
    args.push_back(made.string());
    fs::path staging = tmp / "m";
    for (const auto& f : memberFiles) {
        fs::path src = fs::absolute(f, cwd);
        std::string name = src.filename().string();
        if (gbk::isAscii(name)) {
            args.push_back(src.string());
            continue;
        }
        auto g = gbk::toGbkOrGb18030(name);
        if (!g) return Result::failure("文件名无法转换为 GBK：" + name);
        files::createDirectory(staging.string());
        fs::path link = staging / *g;
        std::string why;
        // The copy is the fallback when no link can be made, and only the copy fills `why`. Either
        // way arj sees a file whose name is already in GBK bytes.
        if (!files::linkFile(src.string(), link.string()) && !copyFile(src.string(), link.string(), why))
            return Result::failure("无法读取要压缩的文件：" + f + "（" + why + "）");
        args.push_back(link.string());
    }
    auto run = detail::runProgram("arj", args);
    if (run.exitStatus != 0)
        return Result::failure("无法创建压缩文件：" + target.string() + "（" + arjProblem(run) + "）");
    // arj builds the archive in the staging folder, and it is placed only after a zero exit
    // status, so a failed run does not touch an existing target.
    if (std::string why; !files::placeFile(made.string(), target.string(), &why))
        return Result::failure("无法写入压缩文件：" + target.string() + "（" + why + "）");
    return Result::success();
}

namespace {

// The members of the package open on `fd`, named `path` in what is said.
std::vector<Member> listPackage(int fd, const std::string& archivePath, std::string* error) {
    std::vector<Member> out;
    std::string err;
    if (isArjPackage(fd)) {
        if (!readArjMembers(fd, archivePath, out, err)) {
            if (error) *error = err;
            return {};
        }
        // Clearing on success matters: unpackChosen decides by whether the string is empty, and a
        // caller may pass one that still holds an old message.
        if (error) error->clear();
        return out;
    }
    // Must be in force while names are read, since libarchive converts them as each header is
    // fetched.
    Utf8Locale locale;
    ReadPtr a = openZip(fd, archivePath, error);
    if (!a) return {};
    archive_entry* e = nullptr;
    for (;;) {
        int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        // Warnings do not stop a listing; the extraction judges them for the members it takes. On
        // a real error the members found so far are dropped, so a partial list is not returned.
        if (r < ARCHIVE_WARN) {
            if (error) *error = "压缩文件已损坏：" + archivePath + "（" + errorOf(a.get()) + "）";
            return {};
        }
        Member m;
        m.name = entryName(e);
        m.size = archive_entry_size(e);
        m.directory = archive_entry_filetype(e) == AE_IFDIR;
        out.push_back(std::move(m));
        archive_read_data_skip(a.get());
    }
    if (error) error->clear();
    return out;
}

// The chosen members (every one for an empty choice) of the package open on `fd` through a
// staging folder into the target.
Result unpackChosen(int fd, const std::string& archivePath, const std::string& targetFolder,
                    const Choice& choice) {
    std::error_code ec;
    const bool arj = isArjPackage(fd);
    // libarchive gives no list up front, so for a named choice the package is read once to check
    // it and again to extract. The check comes before the target folder is created; unpackArj does
    // its own from the headers.
    if (!choice.names.empty() && !arj) {
        std::string error;
        auto members = listPackage(fd, archivePath, &error);
        if (!error.empty()) return Result::failure(error);
        if (auto r = checkChoice(members, choice, false); !r) return r;
    }
    fs::path target(targetFolder);
    files::createDirectory(target.string());
    // Tests the folder itself and not the result of creating it, so one that already exists is
    // fine.
    if (!files::isFolder(target.string())) return Result::failure("无法创建解压文件夹：" + targetFolder);
    // Has to live until the unpack returns, as the members are renamed out of it at the very end.
    TempDir staging(target);
    if (!staging.ok())
        return Result::failure("无法写入解压文件夹：" + targetFolder + "（" + staging.error() + "）");
    if (arj) return unpackArj(fd, archivePath, target, staging.path(), choice);
    return unpackZip(fd, archivePath, target, staging.path(), choice);
}

}  // namespace

// openPackage reads `path_` and writes `error_` while `fd_` is being initialised, so the class
// must declare both before `fd_`; members are initialised in declaration order, whatever order is
// written here.
Package::Package(std::string path) : path_(std::move(path)), fd_(openPackage(path_, error_)) {}

std::vector<Member> Package::members(std::string* error) const {
    if (!fd_.valid()) {
        if (error) *error = error_;
        return {};
    }
    return listPackage(fd_.get(), path_, error);
}

// Returns the full stored name of the first file whose bare name matches, ignoring case. An empty
// result means either no such member or a failed listing; `error`, which a successful listing
// clears, tells the two apart.
std::string Package::findMember(const std::string& name, std::string* error) const {
    const std::string want = lower(name);
    for (const auto& m : members(error))
        if (!m.directory && lower(bareName(m.name)) == want) return m.name;
    return {};
}

// `names` are bare names: one with a folder in it, such as "a/b.txt", matches nothing. An empty
// list does not mean nothing but every entry.
Result Package::unpackNamed(const std::string& targetFolder, const std::vector<std::string>& names,
                            const UnpackOptions& options) const {
    if (!fd_.valid()) return Result::failure(error_);
    Choice choice;
    for (const auto& n : names) choice.names.push_back(lower(n));
    choice.options = &options;
    return unpackChosen(fd_.get(), path_, targetFolder, choice);
}

Result unpack(const std::string& archivePath, const std::string& targetFolder) {
    // The empty choice carries no options, so this path has no size limit and reports no progress.
    const Package package(archivePath);
    if (!package.ok()) return Result::failure(package.error());
    return unpackChosen(package.fd(), archivePath, targetFolder, Choice{});
}

Result unpackNamed(const std::string& archivePath, const std::string& targetFolder,
                   const std::vector<std::string>& names, const UnpackOptions& options) {
    return Package(archivePath).unpackNamed(targetFolder, names, options);
}

std::vector<Member> listMembers(const std::string& archivePath, std::string* error) {
    return Package(archivePath).members(error);
}

std::string findMember(const std::string& archivePath, const std::string& name) {
    // The reason is dropped, so an unreadable archive and an absent member both give an empty
    // string; use Package::findMember to tell them apart.
    return Package(archivePath).findMember(name);
}

// Each pair in `members` is a staged file and the path it is to be placed at. `package` needs an
// extension: pack would otherwise write to a name with ".zip" added, and the path queued for
// placement would not be the file it made.
bool packAndPlace(const rt::files::StagingDir& staging,
                  const std::vector<std::pair<std::string, std::string>>& members, const std::string& package,
                  const std::string& target, const std::string& shownIn, rt::files::Placement& placement,
                  std::string& why) {
    std::vector<std::string> staged;
    for (const auto& m : members) staged.push_back(m.first);
    if (auto r = pack(package, staged); !r.ok) {
        why = staging.shownIn(r.error, shownIn);
        return false;
    }
    // Queued only once the archive has been written, so a failed pack adds nothing to `placement`.
    // The single `place` call then covers the members and the archive together.
    for (const auto& [from, to] : members) placement.add(from, to);
    placement.add(package, target);
    return placement.place(&why);
}

}  // namespace rt::formats
