// dBASE III files through shapelib, text in GBK.
#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "runtime/files.h"
#include "runtime/formats/detail.h"
#include "runtime/formats/writers.h"
#include "runtime/gbk.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"

namespace rt::formats {

namespace {

namespace fs = std::filesystem;

// shapelib reports neither short writes nor failed closes; the hooks note them and the system's
// reason (the library's own message is English and names no cause).
thread_local bool tIoFailed = false;
thread_local int tIoErrno = 0;
SAHooks gDefault;

void ioFailed() {
    if (!tIoFailed) tIoErrno = errno;
    tIoFailed = true;
}

// A seek after a write to where the file already is, is left out: it would write out the buffer
// at every record. A read after a write seeks first, as the C library needs.
thread_local bool tWrote = false;

SAOffset hookWrite(void* p, SAOffset size, SAOffset n, SAFile f) {
    SAOffset done = gDefault.FWrite(p, size, n, f);
    if (done != n) ioFailed();
    tWrote = true;
    return done;
}
SAOffset hookSeek(SAFile f, SAOffset offset, int whence) {
    if (tWrote && whence == SEEK_SET && gDefault.FTell(f) == offset) return 0;
    tWrote = false;
    return gDefault.FSeek(f, offset, whence);
}
SAOffset hookRead(void* p, SAOffset size, SAOffset n, SAFile f) {
    if (tWrote) {
        tWrote = false;
        gDefault.FSeek(f, gDefault.FTell(f), SEEK_SET);
    }
    return gDefault.FRead(p, size, n, f);
}
// The file layer opens the staged table: made anew to write, else opened as the regular file it
// is. Records go out in large writes.
SAFile hookOpen(const char* name, const char* access) {
    const std::string how(access);
    int fd = -1;
    if (how.find('w') != std::string::npos) {
        files::removeFile(name);
        fd = files::createPrivateFile(name);
    } else {
        fd = files::openRegularFile(name, nullptr, how.find('+') != std::string::npos).release();
    }
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, access);
    if (f == nullptr) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    return reinterpret_cast<SAFile>(f);
}
int hookFlush(SAFile f) {
    int r = gDefault.FFlush(f);
    if (r != 0) ioFailed();
    return r;
}
int hookClose(SAFile f) {
    tWrote = false;
    int r = gDefault.FClose(f);
    if (r != 0) ioFailed();
    return r;
}
void hookError(const char*) { ioFailed(); }

// The reason of the failure the hooks noted.
std::string ioReason() { return rt::systemReason(tIoErrno != 0 ? tIoErrno : EIO); }

SAHooks hooks() {
    SASetupDefaultHooks(&gDefault);
    SAHooks h = gDefault;
    h.FOpen = hookOpen;
    h.FWrite = hookWrite;
    h.FSeek = hookSeek;
    h.FRead = hookRead;
    h.FFlush = hookFlush;
    h.FClose = hookClose;
    h.Error = hookError;
    return h;
}

using detail::fail;

struct Field {
    char type = 'C';
    int width = 0, decimals = 0;
};

constexpr std::size_t kNameBytes = 10;
constexpr int kCharMax = 254;
constexpr std::size_t kBlock = 512;

// Field names of at most 10 bytes (GBK), distinct in any letter case: a longer name is cut at a
// character boundary, a name met before gets "_1", "_2"... in its last bytes.
std::vector<std::string> fieldNames(const std::vector<ColumnInfo>& cols) {
    std::vector<std::string> out, keys;
    for (const auto& col : cols) {
        std::string name = gbk::leftBytes(col.name, kNameBytes);
        for (int n = 1; std::find(keys.begin(), keys.end(), str::lower(name)) != keys.end(); ++n) {
            std::string suffix = "_" + std::to_string(n);
            name = gbk::leftBytes(col.name, kNameBytes - suffix.size()) + suffix;
        }
        keys.push_back(str::lower(name));
        out.push_back(name);
    }
    return out;
}

// The memo file of dBASE III, written as the rows go: block 0 holds the next free block; each
// text starts on a block of 512 bytes and ends with two 0x1A.
class MemoWriter {
public:
    explicit MemoWriter(const std::string& path) : f_(nullptr) {
        const int fd = files::createPrivateFile(path);
        if (fd < 0 || !(f_ = ::fdopen(fd, "wb"))) errno_ = errno;
        if (fd >= 0 && !f_) ::close(fd);
        put(std::string(kBlock, '\0'));
    }
    ~MemoWriter() {
        if (f_) std::fclose(f_);
    }
    MemoWriter(const MemoWriter&) = delete;
    MemoWriter& operator=(const MemoWriter&) = delete;
    // The block number of the text, as the field holds it (10 characters, right-aligned).
    std::string add(std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '\x1a'), text.end());
        const std::size_t block = size_ / kBlock;
        text += "\x1a\x1a";
        text.resize((text.size() + kBlock - 1) / kBlock * kBlock, '\0');
        put(text);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%10zu", block);
        return buf;
    }
    // The next free block in block 0; false when any write failed.
    bool finish() {
        if (!f_) return false;
        const auto next = static_cast<std::uint32_t>(size_ / kBlock);
        char head[4];
        for (int i = 0; i < 4; ++i) head[i] = static_cast<char>((next >> (8 * i)) & 0xFF);
        good_ = good_ && std::fseek(f_, 0, SEEK_SET) == 0 && std::fwrite(head, 1, 4, f_) == 4 &&
                std::fseek(f_, 16, SEEK_SET) == 0 && std::fputc(0x03, f_) != EOF;
        if (!good_ && errno_ == 0) errno_ = errno;
        const bool closed = std::fclose(f_) == 0;
        if (!closed && errno_ == 0) errno_ = errno;
        f_ = nullptr;
        return good_ && closed;
    }
    // The system's reason of a failed write.
    std::string reason() const { return rt::systemReason(errno_ != 0 ? errno_ : EIO); }

private:
    void put(const std::string& bytes) {
        const bool wrote = good_ && f_ && std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size();
        if (good_ && !wrote && f_ && errno_ == 0) errno_ = errno;
        good_ = wrote;
        size_ += bytes.size();
    }
    std::FILE* f_;
    std::size_t size_ = 0;
    bool good_ = true;
    int errno_ = 0;
};

}  // namespace

bool DbaseWriter::fieldsNeedRows(const std::vector<ColumnInfo>& cols, bool memoLongText) {
    for (const auto& col : cols) {
        if (!col.isText()) continue;
        const bool memoByFlag = memoLongText && (col.width == 0 || col.width > kCharMax);
        if (!memoByFlag && !(col.width > 0 && col.width <= kCharMax)) return true;
    }
    return false;
}

struct DbaseWriter::Impl {
    std::vector<ColumnInfo> cols;
    std::vector<Field> fields;
    std::vector<std::string> names;
    fs::path target;
    files::StagingDir tmp;
    fs::path made, madeMemo;
    DBFHandle db = nullptr;
    bool memo = false;
    std::optional<MemoWriter> memoFile;
    bool good = true;
    std::string problem;  // a value the file cannot hold
    std::string error;    // anything else, before the rows
    long row = 0, rowsHint = 0;

    // The fields of the columns, a look at the rows where a column's width does not tell.
    bool decide(const Table* rows, bool memoLongText) {
        if (cols.empty()) return fail("没有可保存的列：" + target.string());
        fields.assign(cols.size(), Field{});
        names = fieldNames(cols);
        for (std::size_t c = 0; c < cols.size(); ++c) {
            const auto& col = cols[c];
            auto name = gbk::toGbkOrGb18030(names[c]);
            if (!name || name->empty()) return fail("字段名“" + col.name + "”无法保存为 dBASE 文件。");
            names[c] = *name;
            Field& f = fields[c];
            switch (col.kind) {
                case ColumnInfo::Integer:
                    f = {'N', 11, 0};
                    break;
                case ColumnInfo::Numeric:
                    f = {'N', std::min(col.width + (col.scale > 0 ? 2 : 1), 255), std::min(col.scale, 15)};
                    break;
                case ColumnInfo::Number:
                    f = {'N', 20, 6};
                    break;
                case ColumnInfo::Date:
                    f = {'D', 8, 0};
                    break;
                case ColumnInfo::DateTime:
                    f = {'C', 19, 0};
                    break;
                default: {
                    // Text longer than a character field holds goes into the memo file, uncut. A
                    // column's own width up to 254 bytes, or a memo by the flag, needs no look at the
                    // rows.
                    const bool memoByFlag = memoLongText && (col.width == 0 || col.width > kCharMax);
                    if (memoByFlag || (col.width > 0 && col.width <= kCharMax)) {
                        f = memoByFlag ? Field{'M', 10, 0} : Field{'C', col.width, 0};
                        break;
                    }
                    int longest = 1;
                    for (long r = 1; rows && r <= rows->rowCount(); ++r)
                        longest = std::max<int>(longest, static_cast<int>(gbk::byteLength(cellText(
                                                             rows->value(r, static_cast<int>(c + 1)), col))));
                    int width = col.width > 0 ? col.width : longest;
                    if ((memoLongText && (col.width == 0 || col.width > kCharMax)) ||
                        (width > kCharMax && longest > kCharMax))
                        f = {'M', 10, 0};
                    else
                        f = {'C', std::min(width, kCharMax), 0};
                }
            }
        }
        return true;
    }

    bool fail(std::string e) {
        if (error.empty()) error = std::move(e);
        good = false;
        return false;
    }

    bool open() {
        if (!tmp.ok()) return fail("无法写入文件：" + target.string() + "（" + tmp.error() + "）");
        made = tmp.file("t.dbf");
        tIoFailed = false;
        tIoErrno = 0;
        SAHooks h = hooks();
        errno = 0;
        db = DBFCreateLL(made.c_str(), "LDID/77", &h);  // 0x4D: code page 936 (GBK)
        if (db == nullptr) {
            if (!tIoFailed) tIoErrno = errno;
            return fail("无法写入文件：" + target.string() + "（" + ioReason() + "）");
        }
        // The end-of-file mark goes after the last record once, at the close: written after each
        // record, it moves the file on and every record is written out by itself.
        DBFSetWriteEndOfFileChar(db, 0);
        memo = std::any_of(fields.begin(), fields.end(), [](const Field& f) { return f.type == 'M'; });
        madeMemo = tmp.file("t.dbt");
        if (memo) memoFile.emplace(madeMemo.string());
        for (std::size_t c = 0; c < cols.size() && good; ++c) {
            const Field& f = fields[c];
            good = DBFAddNativeFieldType(db, names[c].c_str(), f.type, f.width, f.decimals) >= 0;
        }
        return good;
    }

    bool add(const Table& t) {
        if (!db) return false;
        const long rows = t.rowCount();
        for (long r = 1; r <= rows && good; ++r) {
            ++row;
            detail::rowWritten(row, rowsHint);
            int rec = static_cast<int>(row - 1);
            for (std::size_t c = 0; c < cols.size() && good; ++c) {
                const auto& col = cols[c];
                const Field& f = fields[c];
                int fi = static_cast<int>(c);
                Value v = t.value(r, fi + 1);
                std::string text;
                if (!v.isNull()) {
                    if (f.type == 'N') {
                        if (col.kind == ColumnInfo::Number) {
                            char buf[64];
                            std::snprintf(buf, sizeof buf, "%.*f", f.decimals, v.toNumber());
                            text = buf;
                        } else if (v.isNumeric() || Decimal::parse(v.toString())) {
                            text = v.toDecimal().rescaled(f.decimals).toString();
                        }
                        if (static_cast<int>(text.size()) > f.width) {
                            problem =
                                "数值“" + text + "”超出字段“" + col.name + "”的宽度，无法保存为 dBASE 文件。";
                            good = false;
                            break;
                        }
                        if (!text.empty())
                            text.insert(0, static_cast<std::size_t>(f.width) - text.size(), ' ');
                    } else if (f.type == 'D') {
                        std::optional<rt::Date> d = v.toDate();
                        if (d) {
                            char buf[16];
                            std::snprintf(buf, sizeof buf, "%04d%02d%02d", d->year, d->month, d->day);
                            text = buf;
                        }
                    } else {
                        // A text cell is cut where it is; other values as the text writers show them.
                        const bool isText = v.type() == Type::String;
                        const std::string shown = isText ? std::string() : cellText(v, col);
                        const std::string_view whole = isText ? std::string_view(v.textRef()) : shown;
                        std::optional<std::string> bytes =
                            f.type == 'M' ? gbk::toGbkOrGb18030(whole)
                                          : gbk::leftBytesToGbk(whole, static_cast<std::size_t>(f.width));
                        if (!bytes) {
                            problem = "第 " + std::to_string(row) + " 行“" + col.name +
                                      "”中有 GBK 和 GB18030 编码都没有的字符，无法保存为 dBASE 文件。";
                            good = false;
                            break;
                        }
                        if (f.type != 'M')
                            text = std::move(*bytes);
                        else if (!bytes->empty())
                            text = memoFile->add(std::move(*bytes));
                    }
                }
                if (text.empty())
                    good = DBFWriteNULLAttribute(db, rec, fi) != 0;
                else
                    good = DBFWriteAttributeDirectly(db, rec, fi, text.data()) != 0;
            }
        }
        return good;
    }

    int finish(std::string* out) {
        if (!db) return detail::fail(out, error.empty() ? "无法写入文件：" + target.string() : error);
        DBFSetWriteEndOfFileChar(db, 1);
        DBFClose(db);
        db = nullptr;
        if (!problem.empty()) return detail::fail(out, problem);
        if (!good || tIoFailed)
            return detail::fail(out, "无法写入文件：" + target.string() + "（" + ioReason() + "）");

        files::Placement placement;
        placement.add(made.string(), target.string());
        fs::path memoTarget = target;
        if (memo) {
            // dBASE III with memo: version byte 0x83 and the .dbt beside the file
            const files::FileHandle fd = files::openRegularFile(made.string(), nullptr, true);
            const char version = static_cast<char>(0x83);
            if (!fd.valid() || ::pwrite(fd.get(), &version, 1, 0) != 1)
                return detail::fail(
                    out, "无法写入文件：" + target.string() + "（" + rt::systemReason(errno) + "）");
            std::string ext = target.extension().string();
            bool upper = !ext.empty() && std::all_of(ext.begin() + 1, ext.end(),
                                                     [](unsigned char ch) { return !std::islower(ch); });
            memoTarget.replace_extension(upper ? ".DBT" : ".dbt");
            if (!memoFile->finish())
                return detail::fail(
                    out, "无法写入文件：" + memoTarget.string() + "（" + memoFile->reason() + "）");
            placement.add(madeMemo.string(), memoTarget.string());
        }
        fs::path cpg = target;
        cpg.replace_extension(".cpg");
        if (std::string why; !files::writePrivateFile(tmp.file("t.cpg"), "936", &why))
            return detail::fail(out, "无法写入文件：" + cpg.string() + "（" + why + "）");
        placement.add(tmp.file("t.cpg"), cpg.string());
        // The table, its memo and its code page go in place together.
        std::string why;
        if (!placement.place(&why)) return detail::fail(out, why);
        placement.keep();
        return 1;
    }

    ~Impl() {
        if (db) DBFClose(db);
    }
};

DbaseWriter::DbaseWriter(const std::vector<ColumnInfo>& columns, const std::string& path, bool memoLongText,
                         long rowsHint)
    : impl_(std::make_unique<Impl>()) {
    impl_->cols = columns;
    impl_->target = path;
    impl_->rowsHint = rowsHint;
    if (fieldsNeedRows(columns, memoLongText)) {
        impl_->fail("无法写入文件：" + path);
        return;
    }
    if (impl_->decide(nullptr, memoLongText)) impl_->open();
}

DbaseWriter::~DbaseWriter() = default;

bool DbaseWriter::add(const Table& part) { return impl_->add(part); }

int DbaseWriter::finish(std::string* error) { return impl_->finish(error); }

int writeDbase(const Table& t, const std::string& path, std::string* error, bool memoLongText) {
    DbaseWriter::Impl w;
    w.cols = t.columns();
    w.target = path;
    w.rowsHint = t.rowCount();
    if (!w.decide(&t, memoLongText)) return fail(error, w.error);
    if (!w.open() && !w.db) return fail(error, w.error);
    w.add(t);
    return w.finish(error);
}

}  // namespace rt::formats
