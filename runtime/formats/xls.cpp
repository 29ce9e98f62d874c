// Excel 97-2003 workbook: a BIFF8 Workbook stream inside an OLE2 compound file.
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "runtime/formats/detail.h"
#include "runtime/formats/writers.h"
#include "runtime/gbk.h"

namespace rt::formats {

namespace {

constexpr std::size_t kMaxRecord = 8224;  // BIFF8 record data limit
constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC,
                        kNoStream = 0xFFFFFFFF;

using detail::fail;
using detail::put16;
using detail::put32;
using detail::put8;
using detail::putDouble;
using detail::putRecord;

std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size(); i += gbk::utf8SeqLen(s, i)) {
        char32_t cp = gbk::codePointAt(s, i);
        if (cp >= 0x10000) {
            // Characters above U+FFFF become two units: U+1F600 less 0x10000 is 0xF600, which
            // gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

void putUtf16(std::string& s, const std::u16string& u, std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < from + n; ++i) put16(s, u[i]);
}

// A short string (8-bit length), stored uncompressed.
void putShortString(std::string& s, const std::string& utf8) {
    std::u16string u = utf16(utf8);
    // The length is one byte and counts UTF-16 units, so a longer string is cut.
    if (u.size() > 255) u.resize(255);
    put8(s, static_cast<unsigned>(u.size()));
    put8(s, 1);
    putUtf16(s, u, 0, u.size());
}

// Keeps each distinct string once and gives the cells its index. The position in strings_ is that
// index, so the order must not change once add has been called.
class StringTable {
public:
    std::uint32_t add(const std::string& s) {
        ++total_;
        // The size before the push is the place the new string will take. Adding "a", "b", "a"
        // returns 0, 1, 0 and leaves a total of 3 with 2 distinct strings.
        auto [it, fresh] = index_.try_emplace(s, static_cast<std::uint32_t>(strings_.size()));
        if (fresh) strings_.push_back(s);
        return it->second;
    }

    // SST (split over CONTINUE records) and EXTSST; base is the stream offset they start at.
    std::string records(std::size_t base) const {
        std::string out, cur;
        unsigned type = 0x00FC;
        put32(cur, total_);
        put32(cur, static_cast<std::uint32_t>(strings_.size()));
        auto flush = [&] {
            putRecord(out, type, cur);
            cur.clear();
            // Only the first record is the SST; each later flush writes a CONTINUE.
            type = 0x003C;
        };
        // Strings per EXTSST entry, at least 8 and growing with the table so that there are at
        // most 128 entries: 2000 strings give 2000 / 128 + 1 = 16 and so 125 entries. That keeps
        // EXTSST well within one record.
        std::size_t dsst = std::max<std::size_t>(8, strings_.size() / 128 + 1);
        std::string ext;
        put16(ext, static_cast<unsigned>(dsst));
        for (std::size_t i = 0; i < strings_.size(); ++i) {
            std::u16string u = utf16(strings_[i]);
            if (u.size() > 32767) u.resize(32767);
            // A string's length and flag byte may not be split over two records. A new record is
            // begun unless these 3 bytes and, for a string with text, one character still fit.
            if (cur.size() + 3 + (u.empty() ? 0 : 2) > kMaxRecord) flush();
            if (i % dsst == 0) {
                // Position of the string in the whole stream, then within its record; the 4 is the
                // header that flush has yet to write before cur. It must be taken after the flush
                // above, or it would point into the record before.
                put32(ext, static_cast<std::uint32_t>(base + out.size() + 4 + cur.size()));
                put16(ext, static_cast<unsigned>(4 + cur.size()));
                put16(ext, 0);
            }
            put16(cur, static_cast<unsigned>(u.size()));
            put8(cur, 1);
            std::size_t k = 0;
            while (k < u.size()) {
                // Whole UTF-16 units only: 3 free bytes make room for 1, and the odd byte stays
                // unused, so no unit is split.
                std::size_t room = (kMaxRecord - cur.size()) / 2;
                if (room == 0) {
                    flush();
                    put8(cur, 1);  // the rest of the string, uncompressed
                    // A fresh CONTINUE with its flag byte has room for (8224 - 1) / 2 = 4111
                    // units.
                    room = (kMaxRecord - cur.size()) / 2;
                }
                std::size_t n = std::min(room, u.size() - k);
                putUtf16(cur, u, k, n);
                k += n;
            }
        }
        // Writes what is pending. With no strings at all this is still an SST, holding just its
        // two counts.
        flush();
        putRecord(out, 0x00FF, ext);
        return out;
    }

private:
    std::uint32_t total_ = 0;
    std::vector<std::string> strings_;
    std::unordered_map<std::string, std::uint32_t> index_;
};

std::string bof(unsigned kind) {
    std::string d;
    put16(d, 0x0600);
    put16(d, kind);
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0);
    put32(d, 6);
    return d;
}

std::string xf(bool style, bool builtinStyle) {
    std::string d;
    put16(d, 0);                                 // font
    put16(d, 0);                                 // number format: General
    put16(d, style ? 0xFFF5 : 0x0001);           // locked; style XFs have no parent
    put8(d, 0x20);                               // bottom aligned
    put8(d, 0);                                  // rotation
    put8(d, 0);                                  // indent
    put8(d, style && !builtinStyle ? 0xF4 : 0);  // attributes used
    put32(d, 0);                                 // borders
    put32(d, 0);
    put16(d, 0x20C0);  // pattern colours: automatic
    return d;
}

std::string globalsHead() {
    std::string out, d;
    putRecord(out, 0x0809, bof(0x0005));
    d.clear();
    put16(d, 1200);
    putRecord(out, 0x0042, d);  // CODEPAGE: UTF-16
    d.clear();
    put16(d, 0);
    put16(d, 0);
    put16(d, 0x4000);
    put16(d, 0x2000);
    put16(d, 0x0038);
    put16(d, 0);
    put16(d, 0);
    put16(d, 1);
    put16(d, 0x0258);
    putRecord(out, 0x003D, d);  // WINDOW1
    d.clear();
    put16(d, 0);
    putRecord(out, 0x0022, d);  // DATEMODE: 1900
    for (int i = 0; i < 4; ++i) {
        d.clear();
        put16(d, 240);  // 12 pt
        put16(d, 0);
        put16(d, 0x7FFF);  // automatic colour
        put16(d, 400);     // normal weight
        put16(d, 0);
        put8(d, 0);
        put8(d, 0);
        put8(d, 134);  // GB2312 character set
        put8(d, 0);
        putShortString(d, "宋体");
        putRecord(out, 0x0031, d);  // FONT
    }
    // These take the indexes 0 to 14, which makes the cell format below number 15. cellHead writes
    // that number, so the two must change together.
    for (int i = 0; i < 15; ++i) putRecord(out, 0x00E0, xf(true, i == 0));
    putRecord(out, 0x00E0, xf(false, false));  // XF 15: the cells' format
    d.clear();
    put16(d, 0x8000);
    put8(d, 0);
    put8(d, 0xFF);
    putRecord(out, 0x0293, d);  // STYLE: Normal
    return out;
}

std::string boundSheet(std::uint32_t offset) {
    std::string d;
    // The offset takes 4 bytes whatever its value, so the record's length is constant; writeExcel
    // relies on that.
    put32(d, offset);
    put8(d, 0);  // visible
    put8(d, 0);  // worksheet
    put8(d, 6);
    put8(d, 0);  // compressed 8-bit characters
    d += "Sheet1";
    std::string out;
    putRecord(out, 0x0085, d);
    return out;
}

void cellHead(std::string& d, unsigned row, unsigned col) {
    put16(d, row);
    put16(d, col);
    put16(d, 15);
}

// The compound file with the one stream "Workbook" (512-byte sectors, no mini stream).
std::string compoundFile(std::string stream) {
    if (stream.size() < 4096) stream.resize(4096, '\0');  // keeps the stream out of the mini stream
    std::uint32_t size = static_cast<std::uint32_t>(stream.size());
    std::uint32_t nData = (size + 511) / 512;
    std::uint32_t nFat = 1, nDif = 0;
    // The FAT also maps its own sectors and the DIFAT's, so adding one can call for another; the
    // loop runs until the counts settle. With 127 data sectors the total is 129, which needs 2 FAT
    // sectors; the next total of 130 still needs 2.
    for (;;) {
        std::uint32_t total = nData + 1 + nFat + nDif;
        std::uint32_t needFat = (total + 127) / 128;
        // The header lists the first 109 FAT sectors, and each DIFAT sector lists 127 more beside
        // its link: 110 FAT sectors need 1.
        std::uint32_t needDif = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == nFat && needDif == nDif) break;
        nFat = needFat;
        nDif = needDif;
    }
    // Sector order in the file: stream, directory, FAT, DIFAT. The appends to out below must keep
    // this order, as these numbers are the only links between the parts.
    std::uint32_t dirSect = nData, fat0 = nData + 1, dif0 = fat0 + nFat;

    std::vector<std::uint32_t> fat(nFat * 128, kFree);
    // The data sectors form one chain, each entry naming the next and the last closing it.
    for (std::uint32_t i = 0; i < nData; ++i) fat[i] = i + 1 < nData ? i + 1 : kEnd;
    fat[dirSect] = kEnd;
    for (std::uint32_t i = 0; i < nFat; ++i) fat[fat0 + i] = kFatSect;
    for (std::uint32_t i = 0; i < nDif; ++i) fat[dif0 + i] = kDifSect;

    std::string out;
    out += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out += std::string(16, '\0');
    put16(out, 0x003E);
    put16(out, 0x0003);
    put16(out, 0xFFFE);
    put16(out, 9);
    put16(out, 6);
    out += std::string(6, '\0');
    put32(out, 0);  // directory sectors (version 3: zero)
    put32(out, nFat);
    put32(out, dirSect);
    put32(out, 0);
    put32(out, 4096);
    put32(out, kEnd);  // no mini FAT
    put32(out, 0);
    put32(out, nDif ? dif0 : kEnd);
    put32(out, nDif);
    // 76 bytes come before this list and its 109 entries take 436, which fills the 512-byte header
    // exactly.
    for (std::uint32_t i = 0; i < 109; ++i) put32(out, i < nFat ? fat0 + i : kFree);

    out += stream;
    // Fills up the last data sector so that the directory starts on a sector boundary; the extra
    // 512 is the header.
    out.resize(512 + std::size_t(nData) * 512, '\0');

    auto entry = [&](const std::u16string& name, unsigned type, std::uint32_t child, std::uint32_t start,
                     std::uint32_t len) {
        std::string e;
        for (char16_t c : name) put16(e, c);
        e.resize(64, '\0');
        // Length in bytes with the closing null: "Workbook" gives (8 + 1) * 2 = 18. An unused
        // entry has 0.
        put16(e, name.empty() ? 0 : static_cast<unsigned>((name.size() + 1) * 2));
        put8(e, type);
        put8(e, type == 0 ? 0 : 1);  // black
        put32(e, kNoStream);
        put32(e, kNoStream);
        put32(e, child);
        e += std::string(16 + 4 + 16, '\0');  // CLSID, state, times
        put32(e, start);
        put32(e, len);
        put32(e, 0);
        out += e;
    };
    // Child 1 is the index of the "Workbook" entry that follows. Each entry is 128 bytes, so the
    // two empty ones complete the 512-byte directory sector.
    entry(u"Root Entry", 5, 1, kEnd, 0);
    entry(u"Workbook", 2, kNoStream, 0, size);
    entry(u"", 0, kNoStream, 0, 0);
    entry(u"", 0, kNoStream, 0, 0);

    for (std::uint32_t v : fat) put32(out, v);
    for (std::uint32_t d = 0; d < nDif; ++d) {
        for (std::uint32_t i = 0; i < 127; ++i) {
            // Continues where the header's list stopped: the first DIFAT sector starts at FAT
            // sector 109, the second at 236.
            std::uint32_t k = 109 + d * 127 + i;
            put32(out, k < nFat ? fat0 + k : kFree);
        }
        put32(out, d + 1 < nDif ? dif0 + d + 1 : kEnd);
    }
    return out;
}

}  // namespace

int writeExcel(const Table& t, const std::string& path, bool withHeadings, std::string* error) {
    const auto& cols = t.columns();
    long rows = t.rowCount() + (withHeadings ? 1 : 0);
    // Checked before anything is built, and the heading counts: 65535 rows of data fit with one.
    if (rows > 65536) return fail(error, "行数超过 Excel 工作表的上限（65536 行），无法保存：" + path);
    if (cols.size() > 256) return fail(error, "列数超过 Excel 工作表的上限（256 列），无法保存：" + path);

    StringTable sst;
    std::string cells;
    auto label = [&](unsigned row, unsigned col, const std::string& s) {
        std::string d;
        cellHead(d, row, col);
        put32(d, sst.add(s));
        putRecord(cells, 0x00FD, d);  // LABELSST
    };
    auto number = [&](unsigned row, unsigned col, double v) {
        std::string d;
        cellHead(d, row, col);
        putDouble(d, v);
        putRecord(cells, 0x0203, d);  // NUMBER
    };
    // Must run before sst.records, since the cells hold only indexes and the string table is
    // complete only after the last cell.
    detail::forEachCell(t, withHeadings, label, number);

    std::string sheet, d;
    putRecord(sheet, 0x0809, bof(0x0010));
    put32(d, 0);
    // The upper bounds here are one past the last row and column: 10 rows and 3 columns give 10
    // and 3.
    put32(d, static_cast<std::uint32_t>(rows));
    put16(d, 0);
    put16(d, rows > 0 ? static_cast<unsigned>(cols.size()) : 0);
    put16(d, 0);
    putRecord(sheet, 0x0200, d);  // DIMENSIONS
    sheet += cells;
    d.clear();
    put16(d, 0x06B6);
    put16(d, 0);
    put16(d, 0);
    put16(d, 0x40);
    put16(d, 0);
    put16(d, 0);
    put16(d, 0);
    put32(d, 0);
    putRecord(sheet, 0x023E, d);  // WINDOW2
    putRecord(sheet, 0x000A, "");

    std::string head = globalsHead();
    // The sheet's offset depends on the string table's length, and the string table needs its own
    // offset first. boundSheet(0) is called only for its length, so the table can be placed before
    // the real offset is known.
    std::size_t sstBase = head.size() + boundSheet(0).size();
    std::string tail = sst.records(sstBase);
    putRecord(tail, 0x000A, "");
    // The offset is right only while tail already holds the closing record of the globals and
    // nothing is put between tail and sheet.
    std::string workbook =
        head + boundSheet(static_cast<std::uint32_t>(sstBase + tail.size())) + tail + sheet;

    std::string file = compoundFile(std::move(workbook));
    return detail::writeFile(path, file, error);
}

}  // namespace rt::formats
