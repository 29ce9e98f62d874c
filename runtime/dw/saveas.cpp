#include "runtime/dw/saveas.h"

#include <cctype>
#include <fstream>
#include <map>
#include <mutex>

#include "runtime/gbk.h"

namespace rt::dw {

const std::vector<SaveAsTypeInfo>& saveAsTypes() {
    static const std::vector<SaveAsTypeInfo> t = {
        {SaveAsType::Excel, "EXCEL!", "xls"}, {SaveAsType::Text, "TEXT!", "txt"},
        {SaveAsType::CSV, "CSV!", "csv"},     {SaveAsType::WKS, "WKS!", "wks"},
        {SaveAsType::DIF, "DIF!", "dif"},     {SaveAsType::DBase3, "DBASE3!", "dbf"},
    };
    return t;
}

std::optional<SaveAsType> saveAsTypeByName(std::string_view name) {
    std::string u(name);
    for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& t : saveAsTypes())
        if (u == t.name) return t.type;
    return std::nullopt;
}

std::optional<SaveAsType> saveAsTypeByNumber(int number) {
    for (const auto& t : saveAsTypes())
        if (static_cast<int>(t.type) == number) return t.type;
    return std::nullopt;
}

std::string saveAsTypeName(SaveAsType type) {
    for (const auto& t : saveAsTypes())
        if (t.type == type) return t.name;
    return "";
}

namespace {

std::map<int, SaveAsWriter>& writers() {
    static std::map<int, SaveAsWriter> w = {
        {static_cast<int>(SaveAsType::Text), writeText},
        {static_cast<int>(SaveAsType::CSV), writeCsv},
    };
    return w;
}

std::mutex& writersLock() {
    static std::mutex m;
    return m;
}

std::string cell(const Value& v) {
    if (v.isNull()) return "";
    return v.toString();
}

int writeFile(const std::string& path, const std::string& utf8, std::string* error) {
    std::string error2;
    auto bytes = gbk::tryToGbk(utf8, &error2);
    if (!bytes) {
        if (error) *error = "内容无法转换为 GBK：" + error2;
        return -1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = "无法写入文件 " + path;
        return -1;
    }
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    out.close();
    if (!out) {
        if (error) *error = "写入文件 " + path + " 失败";
        return -1;
    }
    return 1;
}

std::string quoted(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

}  // namespace

void registerSaveAsWriter(SaveAsType type, SaveAsWriter writer) {
    std::lock_guard<std::mutex> g(writersLock());
    writers()[static_cast<int>(type)] = std::move(writer);
}

SaveAsWriter saveAsWriter(SaveAsType type) {
    std::lock_guard<std::mutex> g(writersLock());
    auto it = writers().find(static_cast<int>(type));
    return it == writers().end() ? SaveAsWriter() : it->second;
}

int writeText(const std::string& path, const SaveAsTable& table, bool headings, std::string* error) {
    std::string out;
    const auto& cols = table.columns();
    if (headings) {
        for (size_t c = 0; c < cols.size(); ++c) {
            if (c) out += '\t';
            out += cols[c].name;
        }
        out += "\r\n";
    }
    for (long r = 1; r <= table.rowCount(); ++r) {
        for (size_t c = 0; c < cols.size(); ++c) {
            if (c) out += '\t';
            out += cell(table.value(r, static_cast<int>(c)));
        }
        out += "\r\n";
    }
    return writeFile(path, out, error);
}

int writeCsv(const std::string& path, const SaveAsTable& table, bool headings, std::string* error) {
    std::string out;
    const auto& cols = table.columns();
    if (headings) {
        for (size_t c = 0; c < cols.size(); ++c) {
            if (c) out += ',';
            out += quoted(cols[c].name);
        }
        out += "\r\n";
    }
    for (long r = 1; r <= table.rowCount(); ++r) {
        for (size_t c = 0; c < cols.size(); ++c) {
            if (c) out += ',';
            const Value& v = table.value(r, static_cast<int>(c));
            if (v.isNull()) continue;
            out += cols[c].type == Type::String ? quoted(v.toString()) : cell(v);
        }
        out += "\r\n";
    }
    return writeFile(path, out, error);
}

}  // namespace rt::dw
