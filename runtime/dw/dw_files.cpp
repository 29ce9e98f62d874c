// ImportFile of tab-separated text and SaveAs.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "runtime/dw/datawindow.h"
#include "runtime/files.h"
#include "runtime/formats/member_text.h"
#include "runtime/gbk.h"

namespace rt::dw {

long DataWindow::importFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        lastError_ = "无法打开文件 " + path;
        return -5;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        lastError_ = "读取文件 " + path + " 失败";
        return -7;
    }
    const std::string name = files::nameOf(path);
    std::string err;
    auto text = formats::decodeMemberText(ss.str(), &err);
    if (!text) {
        lastError_ = "文件 " + name + " " + err;
        return -7;
    }
    return importRows(*text, name);
}

long DataWindow::importString(const std::string& utf8Text) { return importRows(utf8Text, ""); }

long DataWindow::importRows(const std::string& text, const std::string& source) {
    if (!hasDefinition()) return -3;
    const std::string where = source.empty() ? std::string() : "文件 " + source + " ";
    const auto& cols = def_->columns;
    const size_t nc = cols.size();
    std::vector<std::unique_ptr<Row>> rows;
    size_t pos = 0;
    long lineNo = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        pos = eol == std::string::npos ? text.size() : eol + 1;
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
            const ColumnType& t = cols[c].type;
            if (field.empty()) {
                r->values.push_back(Value::null(t.valueType()));
                continue;
            }
            auto v = coerce(Value(field), t);
            if (!v || (t.maxBytes() > 0 && gbk::byteLength(field) > static_cast<size_t>(t.maxBytes()))) {
                lastError_ = where + "第 " + std::to_string(lineNo) + " 行第 " + std::to_string(c + 1) +
                             " 列（" + cols[c].name + "）的值 “" + field + "” 与列类型 " + t.text() + " 不符";
                return -4;
            }
            r->values.push_back(std::move(*v));
        }
        r->modified.assign(nc, 1);
        rows.push_back(std::move(r));
    }
    if (rows.empty()) {
        lastError_ = where + "中没有数据";
        if (source.empty()) lastError_ = "没有数据";
        return -2;
    }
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
    const Value& value(long row, int column) const override {
        static const Value nullValue;
        const Row* r = dw_.rowAt(row);
        if (!r || column < 0 || column >= static_cast<int>(r->values.size())) return nullValue;
        return r->values[static_cast<size_t>(column)];
    }

private:
    const DataWindow& dw_;
    std::vector<SaveAsColumn> cols_;
};

}  // namespace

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
