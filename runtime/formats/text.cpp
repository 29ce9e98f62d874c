// Text, CSV and DIF writers, and the dispatch by save-as type.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "runtime/files.h"
#include "runtime/formats/detail.h"
#include "runtime/formats/member_text.h"
#include "runtime/formats/writers.h"
#include "runtime/gbk.h"

namespace rt::formats {

namespace {

// An empty value stays unquoted, and this test also keeps front() and back() off an empty string.
bool needsQuotes(const std::string& s, char sep) {
    if (s.empty()) return false;
    if (s.front() == ' ' || s.back() == ' ') return true;
    for (char c : s)
        if (c == sep || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

// Unquoted tab-separated text keeps each row on one line: line breaks, tabs and the escape
// character in a value are escaped, and our import turns them back.
std::string field(const std::string& s, char sep, bool quote) {
    // Only the tab separator brings escaping. With another separator and no quoting the value
    // passes through unchanged.
    if (!quote) return sep == '\t' ? encodeField(s) : s;
    if (!needsQuotes(s, sep)) return s;
    std::string out = "\"";
    for (char c : s) {
        // A quote inside the value is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

using detail::fail;

// Writes the UTF-8 text as GBK to the path, replacing the file only when all went well.
int writeGbkFile(const std::string& path, const std::string& utf8, std::string* error) {
    // The whole text is converted in one call, before the target is touched.
    auto bytes = gbk::toGbkOrGb18030(utf8);
    if (!bytes) return fail(error, "内容无法转换为 GBK 编码：" + path);
    return detail::writeFile(path, *bytes, error);
}

// Line by line as GBK; when a line holds a character GBK lacks, the file is written again
// whole as GB18030, as writeGbkFile converts a whole text. The rows come in parts from `parts`.
int writeSeparatedParts(const std::vector<ColumnInfo>& cols, const std::string& path, bool withHeadings,
                        char sep, bool quote, const TableParts& parts, long rowsHint, std::string* error) {
    // The first pass tries GBK, the second GB18030. Each pass opens its own AtomicFile, and one
    // left before commit does not replace the target. The second pass calls `parts` again, so the
    // source must be able to start over from its first row.
    for (bool gb18030 : {false, true}) {
        files::AtomicFile f(path);
        std::string chunk, line;
        // A failed conversion and a failure of the parts both end with produced false; converted
        // tells them apart after the loop.
        bool converted = true, invalid = false;
        auto put = [&](const std::string& text) {
            // ASCII has the same bytes in both encodings, so such lines skip the conversion.
            if (gbk::isAscii(text)) {
                chunk += text;
            } else {
                std::optional<std::string> bytes = gb18030 ? gbk::tryToGb18030(text) : gbk::tryToGbk(text);
                if (!bytes) {
                    converted = false;
                    invalid = !gbk::isValidUtf8(text);  // converts in neither
                    return false;
                }
                chunk += *bytes;
            }
            chunk += "\r\n";
            // Text goes to the file in blocks of about 1 MiB, so the memory used does not grow
            // with the number of rows. The last, shorter block is written just before commit.
            if (chunk.size() >= (1u << 20)) {
                f.write(chunk);
                chunk.clear();
            }
            return true;
        };
        // The heading goes through the same put as the rows, so a column name that GBK lacks also
        // brings on the second pass.
        bool good = !withHeadings || put(headingLine(cols, sep, quote));
        long row = 0;
        // When the heading failed, the parts are not asked for at all. r starts again at 1 in each
        // part while row runs on across them, so the progress counts rows of the whole file.
        // Returning good as false asks the source to stop.
        const bool produced = good && parts([&](const Table& part) {
                                  const long rows = part.rowCount();
                                  for (long r = 1; good && r <= rows; ++r) {
                                      ++row;
                                      detail::rowWritten(row, rowsHint);
                                      textLine(part, r, sep, quote, line);
                                      good = put(line);
                                  }
                                  return good;
                              });
        // Must be tested before produced: a failed conversion also makes produced false, and the
        // function would then return -1 without trying GB18030.
        if (!converted) {
            // Retries only after the GBK pass and only for valid UTF-8; a second pass could not
            // convert broken text either.
            if (!gb18030 && !invalid) continue;
            return fail(error, "内容无法转换为 GBK 编码：" + path);
        }
        if (!produced) return -1;  // the parts' own failure
        f.write(chunk);
        if (!f.commit()) return fail(error, "无法写入文件：" + path + "（" + f.error() + "）");
        return 1;
    }
    return fail(error, "内容无法转换为 GBK 编码：" + path);
}

int writeSeparated(const Table& t, const std::string& path, bool withHeadings, char sep, bool quote,
                   std::string* error) {
    // The whole table is handed over as a single part. A second pass reads the same table again
    // from row 1.
    return writeSeparatedParts(
        t.columns(), path, withHeadings, sep, quote, [&](const TablePart& put) { return put(t); },
        t.rowCount(), error);
}

// One DIF text cell: type 1 with the number 0, then the quoted text on its own line, with quotes
// inside it doubled.
std::string difString(const std::string& s) {
    std::string out = "1,0\r\n\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"\r\n";
}

}  // namespace

static int writeByType(const Table& t, const std::string& path, int saveAsType, bool withHeadings,
                       std::string* error);

void textLine(const Table& t, long row, char separator, bool quote, std::string& line) {
    // The caller's string is emptied and filled again, so a loop over many rows can reuse one
    // buffer.
    line.clear();
    const auto& cols = t.columns();
    for (std::size_t c = 0; c < cols.size(); ++c) {
        if (c > 0) line += separator;
        // Table columns count from 1 and the vector from 0, hence c + 1 beside cols[c].
        line += field(cellText(t.value(row, static_cast<int>(c + 1)), cols[c]), separator, quote);
    }
}

std::string textLine(const Table& t, long row, char separator, bool quote) {
    std::string line;
    textLine(t, row, separator, quote, line);
    return line;
}

std::string headingLine(const std::vector<ColumnInfo>& cols, char separator, bool quote) {
    std::string line;
    for (std::size_t c = 0; c < cols.size(); ++c) {
        if (c > 0) line += separator;
        line += field(cols[c].name, separator, quote);
    }
    return line;
}

std::string headingLine(const Table& t, char separator, bool quote) {
    return headingLine(t.columns(), separator, quote);
}

int writeText(const Table& t, const std::string& path, bool withHeadings, std::string* error) {
    return writeSeparated(t, path, withHeadings, '\t', false, error);
}

int writeTextParts(const std::vector<ColumnInfo>& columns, const std::string& path, bool withHeadings,
                   const TableParts& parts, long rowsHint, std::string* error) {
    return writeSeparatedParts(columns, path, withHeadings, '\t', false, parts, rowsHint, error);
}

int writeCsv(const Table& t, const std::string& path, bool withHeadings, std::string* error) {
    return writeSeparated(t, path, withHeadings, ',', true, error);
}

int writeDif(const Table& t, const std::string& path, bool withHeadings, std::string* error) {
    const auto& cols = t.columns();
    // The heading counts as a row of data: 10 rows of 3 columns with a heading are announced as 3
    // vectors and 11 tuples. The counts must agree with the BOT blocks written below.
    long rows = t.rowCount() + (withHeadings ? 1 : 0);
    std::string out = "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0," + std::to_string(cols.size()) +
                      "\r\n\"\"\r\nTUPLES\r\n0," + std::to_string(rows) +
                      "\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n";
    if (withHeadings) {
        out += "-1,0\r\nBOT\r\n";
        for (const auto& c : cols) out += difString(c.name);
    }
    for (long r = 1; r <= t.rowCount(); ++r) {
        out += "-1,0\r\nBOT\r\n";
        for (std::size_t c = 0; c < cols.size(); ++c) {
            Value v = t.value(r, static_cast<int>(c + 1));
            // A numeric column gives a number cell only for a numeric value. Null becomes an empty
            // text cell, not 0, and a value of another type is written as text.
            if (cols[c].isNumeric() && !v.isNull() && v.isNumeric()) {
                out += "0," + cellText(v, cols[c]) + "\r\nV\r\n";
            } else if (cols[c].isNumeric() && v.isNull()) {
                out += "1,0\r\n\"\"\r\n";
            } else {
                out += difString(cellText(v, cols[c]));
            }
        }
    }
    out += "-1,0\r\nEOD\r\n";
    return writeGbkFile(path, out, error);
}

int writeTable(const Table& t, const std::string& path, int saveAsType, bool withHeadings,
               std::string* error) {
    // The numbers with no case, such as 3, 5 and 7, end in the error below. dBASE takes no heading
    // flag, and memoLongText keeps its default of false here.
    switch (saveAsType) {
        case 0:
            return writeExcel(t, path, withHeadings, error);
        case 1:
            return writeText(t, path, withHeadings, error);
        case 2:
            return writeCsv(t, path, withHeadings, error);
        case 4:
            return writeWks(t, path, withHeadings, error);
        case 6:
            return writeDif(t, path, withHeadings, error);
        case 8:
            return writeDbase(t, path, error);
        default:
            return fail(error, "不支持的保存类型：" + std::to_string(saveAsType));
    }
}

}  // namespace rt::formats
