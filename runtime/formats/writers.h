// Save-as writers: a table's rows to a file in one of the system's exchange types.
// Each returns 1 on success and -1 on failure; a failed write leaves a former file as it was
// (the new file is written under a temporary name and renamed over the target).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/formats/table.h"

namespace rt::formats {

// Tab-separated text, CRLF, GBK, no quoting; a heading line of column names when asked. A line
// break or tab inside a value is escaped (see encodeField).
int writeText(const Table& t, const std::string& path, bool withHeadings, std::string* error = nullptr);

// Rows handed over a part at a time: `put` takes each part in turn and returns false when the
// writer wants no more; the parts return false when they stop, for the sink or for a failure of
// their own.
using TablePart = std::function<bool(const Table& part)>;
using TableParts = std::function<bool(const TablePart& put)>;
// As writeText, the rows in parts of the columns given, so that the rows need not be held at
// once. When a character GBK lacks turns up, the parts are asked for again from the first and
// the whole file is written as GB18030, as writeText writes it. `rowsHint` is the count the
// progress shows. -1 without a message in *error when the parts failed on their own.
int writeTextParts(const std::vector<ColumnInfo>& columns, const std::string& path, bool withHeadings,
                   const TableParts& parts, long rowsHint, std::string* error = nullptr);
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

// The same dBASE file written a part at a time, the rows not held at once. Its fields must follow
// from the columns alone (see fieldsNeedRows). The file, its memo and its code page go in place
// at finish; a writer dropped before that leaves no file. One writer at a time on a thread.
class DbaseWriter {
public:
    // `rowsHint` is the count the progress shows.
    DbaseWriter(const std::vector<ColumnInfo>& columns, const std::string& path, bool memoLongText = false,
                long rowsHint = 0);
    ~DbaseWriter();
    DbaseWriter(const DbaseWriter&) = delete;
    DbaseWriter& operator=(const DbaseWriter&) = delete;
    // True when a column's field depends on the longest of its values (a text without a width, or
    // wider than 254 bytes, that the flag does not make a memo): such rows go to writeDbase whole.
    static bool fieldsNeedRows(const std::vector<ColumnInfo>& columns, bool memoLongText);
    // The rows of the part after those before; false once anything failed.
    bool add(const Table& part);
    // 1, or -1 with the reason in *error.
    int finish(std::string* error = nullptr);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
// Lotus 1-2-3 worksheet (.wks).
int writeWks(const Table& t, const std::string& path, bool withHeadings, std::string* error = nullptr);
// Data Interchange Format, GBK, CRLF.
int writeDif(const Table& t, const std::string& path, bool withHeadings, std::string* error = nullptr);

// By save-as type number: 0 Excel, 1 text, 2 CSV, 4 WKS, 6 DIF, 8 dBASE. -1 for another number.
int writeTable(const Table& t, const std::string& path, int saveAsType, bool withHeadings,
               std::string* error = nullptr);

// While it lives, the text and dBASE writers of this thread tell `heard` every 500 rows the row
// they are at and the rows in all (0 when a writer fed in parts does not know them): a window
// shows the count and repaints during a long save.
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
void textLine(const Table& t, long row, char separator, bool quote, std::string& line);
std::string headingLine(const Table& t, char separator, bool quote);
std::string headingLine(const std::vector<ColumnInfo>& columns, char separator, bool quote);

}  // namespace rt::formats
