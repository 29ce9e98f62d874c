// Save-as writers: a table's rows to a file in one of the system's exchange types.
// Each returns 1 on success and -1 on failure; a failed write leaves a former file as it was
// (the new file is written under a temporary name and renamed over the target).
#pragma once

#include <functional>
#include <string>

#include "runtime/formats/table.h"

namespace rt::formats {

// Tab-separated text, CRLF, GBK, no quoting; a heading line of column names when asked. A line
// break or tab inside a value is escaped (see encodeField).
int writeText(const Table& t, const std::string& path, bool withHeadings, std::string* error = nullptr);
// Comma-separated, fields quoted where they hold a comma, quote, line break or edge blank.
int writeCsv(const Table& t, const std::string& path, bool withHeadings, std::string* error = nullptr);
// Excel 97-2003 workbook (BIFF8), one sheet; at most 65536 rows including the heading.
int writeExcel(const Table& t, const std::string& path, bool withHeadings, std::string* error = nullptr);
// dBASE III file in GBK (code-page byte for GBK and a ".cpg" file beside it). Field names
// are the column names, cut to 10 bytes and made distinct. Text longer than 254 bytes goes
// into a memo field with its ".dbt" file (version byte 0x83); with memoLongText a text column
// without a width, or wider than 254 bytes, is a memo field whatever its values. The heading
// flag does not apply.
int writeDbase(const Table& t, const std::string& path, std::string* error = nullptr,
               bool memoLongText = false);
// Lotus 1-2-3 worksheet (.wks).
int writeWks(const Table& t, const std::string& path, bool withHeadings, std::string* error = nullptr);
// Data Interchange Format, GBK, CRLF.
int writeDif(const Table& t, const std::string& path, bool withHeadings, std::string* error = nullptr);

// By save-as type number: 0 Excel, 1 text, 2 CSV, 4 WKS, 6 DIF, 8 dBASE. -1 for another number.
int writeTable(const Table& t, const std::string& path, int saveAsType, bool withHeadings,
               std::string* error = nullptr);

// While it lives, the text and dBASE writers of this thread tell `heard` every 500 rows the row
// they are at and the rows in all: a window shows the count and repaints during a long save.
class RowProgress {
public:
    using Hook = std::function<void(long row, long rows)>;
    explicit RowProgress(Hook heard);
    ~RowProgress();
    RowProgress(const RowProgress&) = delete;
    RowProgress& operator=(const RowProgress&) = delete;

private:
    Hook previous_;
};

// The line a text or CSV file gets for one row (no line end), in UTF-8.
std::string textLine(const Table& t, long row, char separator, bool quote);
std::string headingLine(const Table& t, char separator, bool quote);

}  // namespace rt::formats
