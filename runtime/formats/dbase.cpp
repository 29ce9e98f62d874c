// dBASE III files through shapelib, text in GBK.
#include <shapefil.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "runtime/formats/detail.h"
#include "runtime/gbk.h"
#include "runtime/formats/writers.h"
#include "runtime/strings.h"

namespace rt::formats {

namespace {

namespace fs = std::filesystem;

// shapelib reports neither short writes nor failed closes; the hooks note them.
thread_local bool tIoFailed = false;
thread_local std::string tIoMessage;
SAHooks gDefault;

SAOffset hookWrite(void* p, SAOffset size, SAOffset n, SAFile f) {
    SAOffset done = gDefault.FWrite(p, size, n, f);
    if (done != n) tIoFailed = true;
    return done;
}
int hookFlush(SAFile f) {
    int r = gDefault.FFlush(f);
    if (r != 0) tIoFailed = true;
    return r;
}
int hookClose(SAFile f) {
    int r = gDefault.FClose(f);
    if (r != 0) tIoFailed = true;
    return r;
}
void hookError(const char* message) {
    tIoFailed = true;
    tIoMessage = message ? message : "";
}

SAHooks hooks() {
    SASetupDefaultHooks(&gDefault);
    SAHooks h = gDefault;
    h.FWrite = hookWrite;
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

}  // namespace

int writeDbase(const Table& t, const std::string& path, std::string* error) {
    const auto& cols = t.columns();
    if (cols.empty()) return fail(error, "没有可保存的列：" + path);

    std::vector<Field> fields(cols.size());
    std::vector<std::string> names;
    for (std::size_t c = 0; c < cols.size(); ++c) {
        const auto& col = cols[c];
        auto name = gbk::toGbkOrGb18030(col.name);
        if (!name || name->empty() || name->size() > 10)
            return fail(error, "字段名“" + col.name + "”超过 10 个字符，无法保存为 dBASE 文件。");
        std::string key = str::lower(*name);
        if (std::find(names.begin(), names.end(), key) != names.end())
            return fail(error, "字段名“" + col.name + "”重复，无法保存为 dBASE 文件。");
        names.push_back(key);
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
                int width = col.width;
                if (width <= 0) {
                    width = 1;
                    for (long r = 1; r <= t.rowCount(); ++r)
                        width = std::max<int>(width, static_cast<int>(gbk::byteLength(cellText(
                                                         t.value(r, static_cast<int>(c + 1)), col))));
                }
                f = {'C', std::min(width, 254), 0};
            }
        }
    }

    fs::path target(path);
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    detail::TempDir tmp(dir);
    if (!tmp.ok()) return fail(error, "无法写入文件：" + path + "（" + tmp.error() + "）");
    fs::path made = tmp.path() / "t.dbf";

    tIoFailed = false;
    tIoMessage.clear();
    SAHooks h = hooks();
    DBFHandle db = DBFCreateLL(made.c_str(), "LDID/77", &h);  // 0x4D: code page 936 (GBK)
    if (db == nullptr) return fail(error, "无法写入文件：" + path);
    bool good = true;
    for (std::size_t c = 0; c < cols.size() && good; ++c) {
        std::string name = *gbk::toGbkOrGb18030(cols[c].name);
        const Field& f = fields[c];
        good = DBFAddNativeFieldType(db, name.c_str(), f.type, f.width, f.decimals) >= 0;
    }
    std::string problem;
    for (long r = 1; r <= t.rowCount() && good; ++r) {
        int rec = static_cast<int>(r - 1);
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
                    if (!text.empty()) text.insert(0, static_cast<std::size_t>(f.width) - text.size(), ' ');
                } else if (f.type == 'D') {
                    std::optional<rt::Date> d = v.toDate();
                    if (d) {
                        char buf[16];
                        std::snprintf(buf, sizeof buf, "%04d%02d%02d", d->year, d->month, d->day);
                        text = buf;
                    }
                } else {
                    text = gbk::toGbkOrGb18030(gbk::leftBytes(cellText(v, col), static_cast<std::size_t>(f.width)))
                               .value_or(std::string());
                }
            }
            if (text.empty())
                good = DBFWriteNULLAttribute(db, rec, fi) != 0;
            else
                good = DBFWriteAttributeDirectly(db, rec, fi, text.data()) != 0;
        }
    }
    DBFClose(db);
    if (!problem.empty()) return fail(error, problem);
    if (!good || tIoFailed)
        return fail(error, "无法写入文件：" + path + (tIoMessage.empty() ? "" : "（" + tIoMessage + "）"));

    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ::chmod(made.c_str(), st.st_mode & 07777);
    std::error_code ec;
    fs::rename(made, target, ec);
    if (ec) return fail(error, "无法写入文件：" + path + "（" + ec.message() + "）");

    fs::path cpg = target;
    cpg.replace_extension(".cpg");
    return detail::writeFile(cpg.string(), "936", error);
}

}  // namespace rt::formats
