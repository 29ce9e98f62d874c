// Lotus 1-2-3 worksheet (WKS, release 1A records), text in GBK.
#include <cstdint>
#include <cstring>

#include "runtime/formats/detail.h"
#include "runtime/gbk.h"
#include "runtime/formats/writers.h"

namespace rt::formats {

namespace {

using detail::fail;
using detail::put16;
using detail::put8;
using detail::putDouble;
using detail::putRecord;

// Labels hold at most 240 bytes; a cut never splits a character.
std::string labelBytes(const std::string& utf8) {
    // 239 bytes and the alignment mark before them make up the 240. Text that cannot be converted
    // gives an empty label, and the save goes on.
    return gbk::toGbkOrGb18030(gbk::leftBytes(utf8, 239)).value_or(std::string());
}

}  // namespace

int writeWks(const Table& t, const std::string& path, bool withHeadings, std::string* error) {
    const auto& cols = t.columns();
    long rows = t.rowCount() + (withHeadings ? 1 : 0);
    // The heading counts towards the limit, so 8191 rows of data fit with one and 8192 without.
    if (rows > 8192) return fail(error, "行数超过 WKS 工作表的上限（8192 行），无法保存：" + path);
    if (cols.size() > 256) return fail(error, "列数超过 WKS 工作表的上限（256 列），无法保存：" + path);

    std::string out, d;
    put16(d, 0x0404);
    putRecord(out, 0x0000, d);  // BOF
    d.clear();
    put16(d, 0);
    put16(d, 0);
    // Last column and last row, counted from 0: 3 columns and 10 rows give 2 and 9. An empty table
    // gives 0, as subtracting 1 would wrap around.
    put16(d, cols.empty() ? 0 : static_cast<unsigned>(cols.size() - 1));
    put16(d, rows > 0 ? static_cast<unsigned>(rows - 1) : 0);
    putRecord(out, 0x0006, d);  // RANGE

    auto label = [&](unsigned row, unsigned col, const std::string& s) {
        std::string r;
        put8(r, 0xFF);
        put16(r, col);
        put16(r, row);
        // The apostrophe marks a left-aligned label, and the NUL added after the text ends it.
        r += '\'';
        r += labelBytes(s);
        r += '\0';
        putRecord(out, 0x000F, r);
    };
    auto number = [&](unsigned row, unsigned col, double v) {
        std::string r;
        put8(r, 0xFF);
        put16(r, col);
        put16(r, row);
        putDouble(r, v);
        putRecord(out, 0x000E, r);  // NUMBER
    };
    // Both lambdas append to out, so the cells land between RANGE and EOF in the order they are
    // visited.
    detail::forEachCell(t, withHeadings, label, number);
    putRecord(out, 0x0001, "");  // EOF

    return detail::writeFile(path, out, error);
}

}  // namespace rt::formats
