// Lotus 1-2-3 worksheet (WKS, release 1A records), text in GBK.
#include <cstdint>
#include <cstring>

#include "runtime/files.h"
#include "runtime/formats/detail.h"
#include "runtime/gbk.h"
#include "runtime/formats/writers.h"

namespace rt::formats {

namespace {

void put8(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF); }
void put16(std::string& s, unsigned v) {
    put8(s, v);
    put8(s, v >> 8);
}

void record(std::string& out, unsigned op, const std::string& data) {
    put16(out, op);
    put16(out, static_cast<unsigned>(data.size()));
    out += data;
}

int fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return -1;
}

// Labels hold at most 240 bytes; a cut never splits a character.
std::string labelBytes(const std::string& utf8) {
    return gbk::toGbkOrGb18030(gbk::leftBytes(utf8, 239)).value_or(std::string());
}

}  // namespace

int writeWks(const Table& t, const std::string& path, bool withHeadings, std::string* error) {
    const auto& cols = t.columns();
    long rows = t.rowCount() + (withHeadings ? 1 : 0);
    if (rows > 8192) return fail(error, "行数超过 WKS 工作表的上限（8192 行），无法保存：" + path);
    if (cols.size() > 256) return fail(error, "列数超过 WKS 工作表的上限（256 列），无法保存：" + path);

    std::string out, d;
    put16(d, 0x0404);
    record(out, 0x0000, d);  // BOF
    d.clear();
    put16(d, 0);
    put16(d, 0);
    put16(d, cols.empty() ? 0 : static_cast<unsigned>(cols.size() - 1));
    put16(d, rows > 0 ? static_cast<unsigned>(rows - 1) : 0);
    record(out, 0x0006, d);  // RANGE

    auto label = [&](unsigned row, unsigned col, const std::string& s) {
        std::string r;
        put8(r, 0xFF);
        put16(r, col);
        put16(r, row);
        r += '\'';
        r += labelBytes(s);
        r += '\0';
        record(out, 0x000F, r);
    };
    unsigned row = 0;
    if (withHeadings) {
        for (std::size_t c = 0; c < cols.size(); ++c) label(0, static_cast<unsigned>(c), cols[c].name);
        row = 1;
    }
    for (long r = 1; r <= t.rowCount(); ++r, ++row) {
        for (std::size_t c = 0; c < cols.size(); ++c) {
            Value v = t.value(r, static_cast<int>(c + 1));
            if (v.isNull()) continue;
            if (cols[c].isNumeric() && (v.isNumeric() || Decimal::parse(v.toString()))) {
                double num = v.isNumeric() ? v.toNumber() : Decimal::parse(v.toString())->toDouble();
                std::string rec;
                put8(rec, 0xFF);
                put16(rec, static_cast<unsigned>(c));
                put16(rec, row);
                std::uint64_t bits;
                std::memcpy(&bits, &num, 8);
                for (int i = 0; i < 8; ++i) put8(rec, static_cast<unsigned>(bits >> (8 * i)));
                record(out, 0x000E, rec);  // NUMBER
                continue;
            }
            std::string text = cellText(v, cols[c]);
            if (!text.empty()) label(row, static_cast<unsigned>(c), text);
        }
    }
    record(out, 0x0001, "");  // EOF

    files::AtomicFile f(path);
    if (!f.ok()) return fail(error, "无法写入文件：" + path + "（" + f.error() + "）");
    f.write(out);
    if (!f.commit()) return fail(error, "无法写入文件：" + path + "（" + f.error() + "）");
    return 1;
}

}  // namespace rt::formats
