// ImportFile of tab-separated text and SaveAs.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "runtime/dw/datawindow.h"
#include "runtime/dw/file_import.h"
#include "runtime/files.h"
#include "runtime/formats/member_text.h"
#include "runtime/gbk.h"

namespace rt::dw {

// The lines of a text, one after another, without their line ends.
class LineSource {
public:
    virtual ~LineSource() = default;
    // false at the end.
    virtual bool next(std::string& line) = 0;
};

class TextLines : public LineSource {
public:
    explicit TextLines(const std::string& text) : text_(text) {}
    bool next(std::string& line) override {
        if (pos_ >= text_.size()) return false;
        const size_t eol = text_.find('\n', pos_);
        line.assign(text_, pos_, eol == std::string::npos ? std::string::npos : eol - pos_);
        pos_ = eol == std::string::npos ? text_.size() : eol + 1;
        return true;
    }

private:
    const std::string& text_;
    size_t pos_ = 0;
};

namespace {

// The longest field a column can take in a file: a text's every byte escaped, or in UTF-8; an
// unlimited text up to 1 MiB; a number or a date in a few dozen characters.
size_t widestField(const ColumnType& t) {
    if (t.maxBytes() > 0) return 2 * static_cast<size_t>(t.maxBytes());
    if (t.isText()) return 2u << 20;
    return t.kind == ColumnType::Numeric ? static_cast<size_t>(t.precision) + 64 : 64;
}

// The lines of a descriptor from an offset on, read through a buffer of its own.
class BoundedLines {
public:
    BoundedLines(int fd, off_t from) : fd_(fd), at_(from), buf_(1u << 16) {}
    // One line without its '\n'; false at the end. A line longer than `max` is read no further
    // than that and sets `tooLong`.
    bool next(std::string& line, size_t max, bool& tooLong) {
        line.clear();
        tooLong = false;
        for (bool any = false;; any = true) {
            if (pos_ == end_ && !fill()) return any;
            const char* at = buf_.data() + pos_;
            const size_t avail = end_ - pos_;
            const char* nl = static_cast<const char*>(std::memchr(at, '\n', avail));
            const size_t take = nl ? static_cast<size_t>(nl - at) : avail;
            if (line.size() + take > max) {
                tooLong = true;
                return true;
            }
            line.append(at, take);
            pos_ += take;
            if (nl) {
                ++pos_;
                return true;
            }
        }
    }
    // A read failed (a failing disk).
    bool bad() const { return bad_; }

private:
    bool fill() {
        pos_ = end_ = 0;
        for (;;) {
            const ssize_t n = ::pread(fd_, buf_.data(), buf_.size(), at_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) bad_ = true;
            if (n <= 0) return false;
            at_ += n;
            end_ = static_cast<size_t>(n);
            return true;
        }
    }
    int fd_;
    off_t at_;
    std::vector<char> buf_;
    size_t pos_ = 0, end_ = 0;
    bool bad_ = false;
};

// The widest line a file of the columns can hold: every field at its widest, the tabs and CR.
size_t widestLine(const std::vector<ColumnDef>& columns) {
    size_t n = columns.size() + 1;
    for (const auto& c : columns) n += widestField(c.type);
    return n;
}

}  // namespace

// A file read line by line, each line turned into UTF-8 as it is read.
class FileLines : public LineSource {
public:
    FileLines(int fd, bool utf8, off_t skip, size_t maxLine) : utf8_(utf8), max_(maxLine), lines_(fd, skip) {}
    bool next(std::string& line) override {
        bool tooLong = false;
        if (!lines_.next(raw_, max_, tooLong)) return false;
        if (tooLong) {
            error = "有一行过长";
            return false;
        }
        if (utf8_) {
            line.swap(raw_);
            return true;
        }
        auto u = reader_.fromGbk(raw_, &error);
        if (!u) return false;
        line = std::move(*u);
        return true;
    }
    std::string error;  // a line that is not GBK
    bool bad() const { return lines_.bad(); }

private:
    bool utf8_;
    size_t max_;
    BoundedLines lines_;
    std::string raw_;
    gbk::Reader reader_;
};

FileImport::FileImport(std::string path) : path_(std::move(path)) {}
FileImport::~FileImport() = default;

bool FileImport::open(DataWindow& dw, long& code) {
    opened_ = true;
    files::OpenRefusal refused;
    fd_ = files::openRegularFile(path_, &refused);
    if (!fd_.valid()) {
        dw.lastError_ = "无法打开文件 " + path_ + (refused.missing() ? "" : "：" + refused.why);
        code = -5;
        return false;
    }
    const std::string name = files::nameOf(path_);
    // The text's form, as decodeMemberText decides it, from one pass over the lines: UTF-8 after
    // a byte-order mark, or when every line is valid UTF-8 and one is not ASCII; else GBK.
    char bom[3] = {0, 0, 0};
    const bool marked = ::pread(fd_.get(), bom, 3, 0) == 3 && std::string_view(bom, 3) == "\xef\xbb\xbf";
    // No line is held longer than the widest row the columns can take: a longer one is refused
    // where it stands, before it is read whole.
    const size_t maxLine = dw.hasDefinition() ? widestLine(dw.def_->columns) : SIZE_MAX;
    bool ascii = true, valid = true;
    long lineNo = 0;
    bool tooLong = false;
    BoundedLines detect(fd_.get(), marked ? 3 : 0);
    for (std::string line; detect.next(line, maxLine, tooLong);) {
        ++lineNo;
        if (tooLong) {
            dw.lastError_ = "文件 " + name + " 第 " + std::to_string(lineNo) + " 行超过 " +
                            std::to_string(maxLine) + " 个字节，比这张表所能容纳的最长一行还长";
            code = -4;
            return false;
        }
        if (!valid || (ascii && gbk::isAscii(line))) continue;
        ascii = false;
        if (!gbk::isValidUtf8(line)) {
            valid = false;
            if (!marked) continue;
            dw.lastError_ = "文件 " + name + " 以 UTF-8 标记开头，但内容不是有效的 UTF-8 文本";
            code = -7;
            return false;
        }
    }
    if (detect.bad()) {
        dw.lastError_ = "读取文件 " + path_ + " 失败";
        code = -7;
        return false;
    }
    lines_ = std::make_unique<FileLines>(fd_.get(), marked || (!ascii && valid), marked ? 3 : 0, maxLine);
    return true;
}

long FileImport::next(DataWindow& dw, long maxRows) {
    if (failed_ != 0) return failed_;
    long code = 0;
    if (!opened_ && !open(dw, code)) return failed_ = code;
    if (!lines_) return failed_ = -5;
    const std::string name = files::nameOf(path_);
    const std::string before = dw.lastError_;
    long n = dw.importLines(*lines_, name, maxRows, &lineNo_);
    if (n == -7 || (!lines_->error.empty() && n >= 0)) {
        dw.lastError_ = "文件 " + name + " 不是 GBK 文本：" + lines_->error;
        return failed_ = -7;
    }
    if (lines_->bad()) {
        dw.lastError_ = "读取文件 " + path_ + " 失败";
        return failed_ = -7;
    }
    if (n == -2 && rows_ > 0) {
        dw.lastError_ = before;  // the end of the rows after some
        return 0;
    }
    if (n < 0) return failed_ = n;
    rows_ += n;
    return n;
}

long DataWindow::importFile(const std::string& path) {
    FileImport file(path);
    return file.next(*this, -1);
}

long DataWindow::importString(const std::string& utf8Text) { return importRows(utf8Text, ""); }

long DataWindow::importRows(const std::string& text, const std::string& source) {
    TextLines lines(text);
    return importLines(lines, source);
}

long DataWindow::importLines(LineSource& lines, const std::string& source, long maxRows, long* lineCount) {
    if (!hasDefinition()) return -3;
    const std::string where = source.empty() ? std::string() : "文件 " + source + " ";
    const auto& cols = def_->columns;
    const size_t nc = cols.size();
    std::vector<std::unique_ptr<Row>> rows;
    long lineNo = lineCount ? *lineCount : 0;
    std::string line;
    while ((maxRows < 0 || static_cast<long>(rows.size()) < maxRows) && lines.next(line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++lineNo;
        if (line.empty()) continue;
        const size_t fields = static_cast<size_t>(std::count(line.begin(), line.end(), '\t')) + 1;
        if (fields != nc) {
            lastError_ = where + "第 " + std::to_string(lineNo) + " 行有 " + std::to_string(fields) +
                         " 个字段，应为 " + std::to_string(nc) + " 个";
            return -4;
        }
        auto r = std::make_unique<Row>();
        r->status = RowStatus::NewModified;
        r->values.reserve(nc);
        size_t start = 0;
        for (size_t c = 0; c < nc; ++c) {
            size_t tab = line.find('\t', start);
            std::string field = formats::decodeField(std::string_view(line).substr(
                start, tab == std::string::npos ? std::string::npos : tab - start));
            start = tab == std::string::npos ? line.size() : tab + 1;
            // No database keeps a NUL: the server cuts the text there, the file keeps it.
            if (field.find('\0') != std::string::npos) {
                lastError_ = where + "第 " + std::to_string(lineNo) + " 行“" +
                             fieldLabel(static_cast<int>(c) + 1) + "”的值含有空字符（NUL），不能存入数据库";
                return -4;
            }
            const ColumnType& t = cols[c].type;
            if (field.empty()) {
                r->values.emplace_back(Value::null(t.valueType()));
                continue;
            }
            if (t.isText() &&
                (t.maxBytes() <= 0 || gbk::byteLength(field) <= static_cast<size_t>(t.maxBytes()))) {
                r->values.emplace_back().setText(field);  // a text that fits goes in as it is
                continue;
            }
            std::string problem;
            auto v = coerceFitting(Value(field), t, &problem);
            if (!v) {
                lastError_ = where + "第 " + std::to_string(lineNo) + " 行" +
                             misfitText(static_cast<int>(c) + 1, Value(field), problem);
                return -4;
            }
            r->values.emplace_back(*v);
        }
        r->modified.assign(nc, true);
        rows.push_back(std::move(r));
    }
    if (lineCount) *lineCount = lineNo;
    if (auto* file = dynamic_cast<FileLines*>(&lines); file && !file->error.empty()) return -7;
    if (rows.empty()) {
        lastError_ = where + "中没有数据";
        if (source.empty()) lastError_ = "没有数据";
        return -2;
    }
    if (!childrenFilled_) retrieveChildren();  // drop-downs name the imported codes
    long at = rowCount() + 1;
    long n = static_cast<long>(rows.size());
    for (auto& r : rows) data_->primary.push_back(std::move(r));
    notifyAll([at, n](DataWindowListener* l) { l->rowsInserted(at, n); });
    return n;
}

namespace {

class PrimaryTable : public SaveAsTable {
public:
    explicit PrimaryTable(const DataWindow& dw) : dw_(dw) {
        for (const auto& c : dw.definition().columns) {
            SaveAsColumn sc;
            sc.name = c.name;
            sc.caption = c.caption;
            sc.type = c.type.valueType();
            sc.length = c.type.kind == ColumnType::Numeric ? c.type.precision : c.type.length;
            sc.scale = c.type.scale;
            cols_.push_back(sc);
        }
    }
    const std::vector<SaveAsColumn>& columns() const override { return cols_; }
    long rowCount() const override { return dw_.rowCount(); }
    Value value(long row, int column) const override {
        const Row* r = dw_.rowAt(row);
        if (!r || column < 0 || column >= static_cast<int>(r->values.size())) return Value();
        return r->values[static_cast<size_t>(column)].value();
    }

private:
    const DataWindow& dw_;
    std::vector<SaveAsColumn> cols_;
};

}  // namespace

std::unique_ptr<SaveAsTable> DataWindow::saveAsRows() const { return std::make_unique<PrimaryTable>(*this); }

int DataWindow::saveAs(const std::string& path, SaveAsType type, bool headings) {
    auto writer = saveAsWriter(type);
    if (!writer) {
        lastError_ = "不支持的文件类型 " + saveAsTypeName(type);
        return -1;
    }
    if (path.empty()) {
        lastError_ = "没有给出文件名";
        return -1;
    }
    PrimaryTable table(*this);
    std::string err;
    int rc = writer(path, table, headings, &err);
    if (rc != 1) lastError_ = err;
    return rc == 1 ? 1 : -1;
}

}  // namespace rt::dw
