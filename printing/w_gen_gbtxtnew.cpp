/*
 * Turns the result list of the active query into a text bulletin, one block of CRLF lines per row,
 * encoded as GBK or, when a character needs it, GB18030. cb_1_clicked drives the run: it takes the
 * chosen fields from dw_2 and builds a Writer, which settles a Plan per field and reads code
 * names, child rows and long texts up front. Records gives each key a place, so block() finds
 * those texts by index instead of by a query per row. The readers report failure through the
 * shared unreadReason, which is cleared before the Writer is built and checked before anything is
 * written to disk.
 */
#include "printing/w_gen_gbtxtnew.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "printing/word_fill.h"
#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/files.h"
#include "runtime/functions.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace printing {

using rt::Value;

namespace {

const char* kColon = "：  ";

using word::text;

// Trimming of the bulletin: blanks only.
std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Searching backwards from position 0 can match at the very start alone, so the rest of the text
// is not scanned.
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

using Names = std::unordered_map<std::string, std::string>;

// The records of the list, each key once: its place among them, and each row's place.
struct Records {
    // The separator keeps pairs apart that would otherwise join alike, such as "1" with "23" and
    // "12" with "3". Places count from 0 in order of first appearance.
    std::unordered_map<std::string, std::size_t> place;  // item_4 + '\x1f' + item_dqdm
    // Holds one entry per row, so rows with the same key repeat a place and this can be longer
    // than the number of places.
    std::vector<std::size_t> ofRow;                      // by row - 1
    // SIZE_MAX stands for a key outside the list and must be tested before it is used as an index.
    std::size_t find(const std::string& key) const {
        const auto it = place.find(key);
        return it == place.end() ? SIZE_MAX : it->second;
    }
};
// A text for each record of the list, by its place.
using ByRecord = std::vector<std::string>;

// A string cell's text read in place; any other through its text ("" for null or no column).
std::string_view cellText(const rt::dw::DataWindow& list, const rt::dw::Row* r, long row, int column,
                          std::string& scratch) {
    // The returned view points into the cell or into scratch, so it holds until the row changes or
    // the same scratch is used again. Columns count from 1, the cells of a row from 0.
    if (column < 1) return {};
    if (r && column <= list.columnCount()) {
        const rt::dw::Cell& c = r->values[static_cast<std::size_t>(column - 1)];
        if (c.type() == rt::Type::String) return c.text();
    }
    scratch = text(list.getItemString(row, column));
    return scratch;
}

// The first read of the bulletin that failed: no bulletin is written with what was not read.
std::string unreadReason;

// Reads every row of `rows` into `take`; a failure is kept in unreadReason.
template <class Into>
void readAll(rt::db::Rows rows, Into& into) {
    // A statement that did not open starts as an error and skips the loop; otherwise 0 means a row
    // was delivered and any other code ends the reading.
    int rc = rows ? 0 : rt::db::kError;
    while (rc == 0) rc = rows->fetch(into);
    // The first reason is kept and later ones are dropped. Rows taken before a failure stay in the
    // sink, so a result counts as complete only while unreadReason is empty.
    if (rc == rt::db::kError && unreadReason.empty()) unreadReason = rows.errorText();
}

// Code and name pairs of a statement; each code set is read once for the whole bulletin.
Names readNames(const std::string& sql, const std::vector<Value>& args = {}) {
    Names names;
    struct Pairs : rt::db::ColumnSink {
        Names& names;
        std::string code;
        explicit Pairs(Names& n) : names(n) {}
        void value(int i, const Value& v) override {
            // The code of column 0 is held until column 1 brings its name. emplace keeps the first
            // name when a code comes twice.
            if (i == 0) code = printing::text(v);
            if (i == 1) names.emplace(code, printing::text(v));
        }
    } pairs(names);
    readAll(rt::app().sqlca.open(sql, args), pairs);
    return names;
}

const std::string& nameIn(const Names& names, const std::string& code) {
    // A static empty text lets an unknown code return a reference too. Callers see no difference
    // between an unknown code and an empty name.
    static const std::string none;
    auto n = names.find(code);
    return n == names.end() ? none : n->second;
}

// The texts of every record's child rows (persons, units or patents), in sequence order, joined
// with "、" (patents ";"); an empty text before the first adds no mark.
ByRecord readChildren(const std::string& field, const Records& records) {
    // In key order, so that the rows come in the order of the table's key without a sort; each
    // record's rows in sequence order.
    const char* sql =
        field == "item_180"
            ? "SELECT item_4, item_dqdm, item_180 FROM cgwcr ORDER BY item_4, item_dqdm, item_187"
        : field == "item_170"
            ? "SELECT item_4, item_dqdm, item_170 FROM cgwcdw ORDER BY item_4, item_dqdm, item_176"
            : "SELECT item_4, item_dqdm, patent_no, patent_name FROM zlqk ORDER BY item_4, "
              "item_dqdm, item_no";
    // Each column read in place; a record's rows come together, so its place is found once, and
    // rows of records outside the list are passed over.
    struct Sink : rt::db::ColumnSink {
        const Records& records;
        ByRecord rows;
        const char* mark = "、";
        std::string key, item4, last;
        std::string* into = nullptr;
        bool first = true;
        explicit Sink(const Records& r) : records(r), rows(r.place.size()) {}
        void value(int i, const Value& v) override { text(i, printing::word::text(v)); }
        void text(int i, std::string_view v) override {
            if (i == 0) {
                // The key is split over two columns, so item_4 waits here until column 1 completes
                // it.
                item4.assign(v);
            } else if (i == 1) {
                key.assign(item4);
                key += '\x1f';
                key.append(v);
                // Looked up again only when the key changes, which the ORDER BY makes once per
                // record; into stays null for a record outside the list, and its texts are
                // dropped.
                if (first || last != key) {
                    const std::size_t at = records.find(key);
                    into = at == SIZE_MAX ? nullptr : &rows[at];
                    last = key;
                    first = false;
                }
                // The mark goes in with the key, before the text of the row arrives, and depends
                // on what is already there: "", "A" give "A", while "A", "", "B" give "A、、B".
                if (into && !into->empty()) *into += mark;
            } else if (into) {
                // Column 3 exists in the patent statement alone, where the number and the name are
                // set side by side with a blank between.
                if (i > 2) *into += ' ';
                const auto a = v.find_first_not_of(' ');
                if (a != std::string_view::npos) into->append(v.substr(a, v.find_last_not_of(' ') - a + 1));
            }
        }
    } sink(records);
    if (field == "item_no") sink.mark = ";";
    readAll(rt::app().sqlca.open(sql, {}), sink);
    // A member of a local object is not moved by a plain return, so without the move the whole
    // vector would be copied.
    return std::move(sink.rows);
}

// The long texts the result list does not hold, read by key; only these columns.
const std::set<std::string>& longTextColumns() {
    static const std::set<std::string> s = {"item_13",  "item_13_1", "item_13_2", "item_13_3",
                                            "item_130", "item_131",  "item_133"};
    return s;
}

ByRecord readLongTexts(const std::string& column, const Records& records) {
    // The column name is joined into the statement below, since a name cannot be passed as an
    // argument; just the names of the fixed set get that far. Others yield an empty text per
    // record, so indexing by place still works.
    if (!longTextColumns().count(column)) return ByRecord(records.place.size());
    struct Sink : rt::db::ColumnSink {
        const Records& records;
        ByRecord texts;
        // Kept apart from the text because the first row of a key may hold an empty text, which a
        // later row must not replace.
        std::vector<bool> read;
        std::string key;
        explicit Sink(const Records& r) : records(r), texts(r.place.size()), read(r.place.size()) {}
        void value(int i, const Value& v) override { text(i, printing::word::text(v)); }
        void text(int i, std::string_view v) override {
            if (i == 0) {
                key.assign(v);
            } else if (i == 1) {
                key += '\x1f';
                key.append(v);
            } else if (const std::size_t at = records.find(key); at != SIZE_MAX && !read[at]) {
                texts[at].assign(v);  // the first row of a key counts
                read[at] = true;
            }
        }
    } sink(records);
    readAll(rt::app().sqlca.open("SELECT item_4, item_dqdm, " + column + " FROM vorn", {}), sink);
    return std::move(sink.texts);
}

bool codeListColumn(const std::string& c) {
    // Columns whose value is a run of codes parted by ";" rather than a single code; field()
    // translates these code by code.
    static const std::set<std::string> s = {"item_124_1", "item_125", "item_126", "item_32_1",
                                            "item_200",   "item_161", "item_51",  "hzzhfs"};
    return s.count(c) > 0;
}

// The GBK byte width of the UTF-8 sequence at i, and its length.
inline std::size_t widthAt(const std::string& s, std::size_t i, std::size_t& len,
                           const std::uint8_t* widths) {
    const auto c = static_cast<unsigned char>(s[i]);
    // ASCII is one byte in both encodings and needs no table.
    if (c < 0x80) {
        len = 1;
        return 1;
    }
    // Short way for three-byte sequences, the usual form of Chinese characters: E4 B8 AD gives
    // code point 4E2D, which indexes the table. The length test makes sure both following bytes
    // exist.
    if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
        const char32_t cp =
            (static_cast<char32_t>(c & 0x0F) << 12) | (static_cast<char32_t>(b1 & 0x3F) << 6) | (b2 & 0x3F);
        // Accepts well-formed sequences alone: proper continuation bytes, no overlong form below
        // 0x800 and no surrogate. Anything else falls through to the general functions below.
        if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            len = 3;
            return widths[cp];
        }
    }
    len = rt::gbk::utf8SeqLen(s, i);
    return rt::gbk::charWidth(rt::gbk::codePointAt(s, i));
}

// A paragraph as lines of at most 85 bytes: 84, or 85 where byte 84 begins a character.
template <class Line>
void cutParagraph(const std::string& text, Line line) {
    const std::uint8_t* widths = rt::gbk::bmpWidthTable();
    std::size_t from = 0;
    while (true) {
        // Each turn measures one line from `from`. cut84 and cut85 end the longest runs of whole
        // characters within 84 and 85 bytes, and b84 is the width reached at cut84.
        std::size_t i = from, bytes = 0, b84 = 0, cut84 = from, cut85 = from;
        while (i < text.size() && bytes <= 85) {
            std::size_t len = 0;
            const std::size_t w = widthAt(text, i, len, widths);
            if (bytes + w <= 84) {
                cut84 = i + len;
                b84 = bytes + w;
            }
            if (bytes + w <= 85) cut85 = i + len;
            bytes += w;
            i += len;
        }
        // What is left fits on one line and ends the paragraph; an empty text therefore still
        // yields one empty line.
        if (bytes <= 85) return line(std::string_view(text).substr(from));
        // Byte 84 ends a character: 84 bytes; it begins one: 85, the character kept whole.
        const bool even = b84 == 84;
        // Fifty two-byte characters reach exactly 84 after 42 of them and are cut there, leaving
        // 8. With one ASCII letter in front, 41 of them reach 83, the next covers bytes 84 and 85,
        // and the line takes 85.
        const std::size_t cut = even ? cut84 : cut85;
        line(std::string_view(text).substr(from, cut - from));
        from = cut;
    }
}

struct Field {
    // code selects the data and the way it is written; title is the caption printed with it.
    std::string code, title;
};

// How one chosen field is written, settled once for the whole bulletin.
struct Plan {
    // None writes nothing at all, while Missing still writes the title with an empty value.
    enum Kind {
        None,
        Children,
        Region,
        LongText,
        RecordKind,
        Number,
        Date,
        CodeList,
        Text,
        Missing
    } kind = None;
    std::string title;
    std::string code;
    // Counted from 1; a value below 1 means the list has no such column.
    int column = 0;
    // These pointers lead into the maps of the Writer. std::map does not move its entries when
    // others are added, so they stay valid while later fields are planned.
    const ByRecord* children = nullptr;
    const Names* names = nullptr;
    const ByRecord* texts = nullptr;
};

// The bulletin's record blocks, appended to one text of CRLF lines.
class Writer {
public:
    // Both references must outlive the Writer, and the rows of the list must not be reordered,
    // added or removed after this, because places are fixed per row number here.
    Writer(rt::dw::DataWindow& list, const std::vector<Field>& fields, std::string& out)
        : list_(list),
          out_(out),
          c4_(list.columnNumber("item_4")),
          cdq_(list.columnNumber("item_dqdm")),
          c3_(list.columnNumber("item_3")) {
        std::string key, scratch;
        records_.ofRow.reserve(static_cast<std::size_t>(std::max(0L, list.rowCount())));
        for (long row = 1; row <= list.rowCount(); ++row) {
            const rt::dw::Row* r = list.rowAt(row);
            key.assign(cellText(list, r, row, c4_, scratch));
            key += '\x1f';
            key.append(cellText(list, r, row, cdq_, scratch));
            // For a key seen before, emplace leaves the map alone and returns the old entry: keys
            // A, B, A get places 0, 1, 0.
            records_.ofRow.push_back(records_.place.emplace(key, records_.place.size()).first->second);
        }
        // Planning comes after the loop because the readers it calls size their results by
        // records_ and look keys up in it.
        for (const Field& f : fields) plans_.push_back(plan(f));
    }

    void block(long row) {
        // Set first, since cell() and cellIsNull() read through it.
        row_ = list_.rowAt(row);
        // Starts the list of parts afresh with the heading; each entry notes where its text begins
        // in out_.
        parts_.assign(1, {c3_ > 0 ? list_.fieldLabel(c3_) : std::string(), out_.size()});
        const std::string_view name = cell(row, c3_, scratch_);
        const std::string_view n = trimmed(name);
        const std::size_t bytes = rt::gbk::byteLength(n);
        // Centres the name on 82 bytes: a name of 20 bytes gets 31 blanks in front. One longer
        // than 80 bytes goes out untrimmed from the left edge.
        if (bytes <= 80) out_.append((82 - bytes) / 2, ' ');
        line(bytes <= 80 ? n : name);
        line(" ");
        const std::size_t at = records_.ofRow[static_cast<std::size_t>(row - 1)];
        // Has a buffer of its own because this view is used for all fields of the block, while
        // scratch_ is overwritten from field to field.
        const std::string_view dqdm = cell(row, cdq_, dqdm_);
        for (const Plan& p : plans_) {
            parts_.push_back({p.title, out_.size()});
            field(row, at, dqdm, p);
        }
        // The closing entry marks where the last field ends, so that unconvertible() can cut each
        // part by the start of the next.
        parts_.push_back({"", out_.size()});
        line(" ");
        line(" ");
    }

    // The failure on the first field of the last block holding a character that neither GBK
    // nor GB18030 has, as `name` tells it for its caption and text; "" when none.
    std::string unconvertible(
        const std::function<std::string(const std::string& caption, const std::string& text)>& name) const {
        // Must run before out_ is cleared for the next block, as the offsets refer to its present
        // text. The closing entry is not a part itself, hence the bound one short of the end.
        for (std::size_t i = 0; i + 1 < parts_.size(); ++i) {
            const std::string part = out_.substr(parts_[i].second, parts_[i + 1].second - parts_[i].second);
            if (!rt::gbk::tryToGb18030(part))
                if (std::string bad = name(parts_[i].first, part); !bad.empty()) return bad;
        }
        return "";
    }

private:
    static std::string_view trimmed(std::string_view v) {
        const auto a = v.find_first_not_of(' ');
        if (a == std::string_view::npos) return {};
        return v.substr(a, v.find_last_not_of(' ') - a + 1);
    }
    // A column's text in the row, read in place when the cell holds text ("" for null or no column).
    std::string_view cell(long row, int column, std::string& scratch) const {
        return cellText(list_, row_, row, column, scratch);
    }
    bool cellIsNull(long row, int column) const {
        if (row_ && column >= 1 && column <= list_.columnCount())
            return row_->values[static_cast<std::size_t>(column - 1)].isNull();
        return list_.getItemString(row, column).isNull();
    }

    void line(std::string_view s) {
        out_ += s;
        out_ += "\r\n";
    }
    void valueLine(const std::string& title, std::string_view value) {
        out_ += title;
        out_ += kColon;
        // Trimmed here, so callers may pass values with blanks around them.
        out_ += trimmed(value);
        out_ += "\r\n";
    }

    Plan plan(const Field& f) {
        Plan p;
        p.title = f.title;
        p.code = f.code;
        const std::string& c = f.code;
        // item_3 already stands as the heading of the block, so choosing it as a field adds
        // nothing.
        if (c.empty() || c == "item_3") return p;
        // These codes name child tables rather than list columns, so they are settled before any
        // column lookup. The cache reads each table once even if a field is chosen twice.
        if (c == "item_180" || c == "item_170" || c == "item_no") {
            p.kind = Plan::Children;
            auto it = children_.find(c);
            if (it == children_.end()) it = children_.emplace(c, readChildren(c, records_)).first;
            p.children = &it->second;
            return p;
        }
        if (startsWith(c, "item_dqdm")) {
            p.kind = Plan::Region;
            // Both tables are read together, so testing one pointer covers the other.
            if (!regions_) {
                regions_ = std::make_unique<Names>(readNames("SELECT xxdm, xxmc FROM cdxx_dqdm"));
                agencies_ = std::make_unique<Names>(readNames("SELECT unit_code, unit_name FROM gljg"));
            }
            return p;
        }
        p.column = list_.columnNumber(c);
        // The prefix takes in item_13 itself, item_13_1 and item_130 alike. The database is read
        // just when the list lacks the column.
        if (startsWith(c, "item_13")) {
            p.kind = Plan::LongText;
            if (p.column < 1) {
                auto it = longTexts_.find(c);
                if (it == longTexts_.end()) it = longTexts_.emplace(c, readLongTexts(c, records_)).first;
                p.texts = &it->second;
            }
            return p;
        }
        if (startsWith(c, "item_cglb")) {
            p.kind = Plan::RecordKind;
            return p;
        }
        // Tested after the special kinds, which can do without a list column; the kinds below need
        // one.
        if (p.column < 1) {
            p.kind = Plan::Missing;
            return p;
        }
        const std::string type = list_.describe(c + ".ColType");
        if (word::isNumberType(type)) {
            p.kind = Plan::Number;
        } else if (startsWith(type, "date")) {
            // The prefix also covers datetime columns.
            p.kind = Plan::Date;
        } else {
            p.kind = codeListColumn(c) ? Plan::CodeList : Plan::Text;
            // Fields named by a code table of their own.
            static const std::map<std::string, std::string> ownTable = {{"item_64", "cdxx_lsbw"},
                                                                        {"item_63", "cdxx_dqdm"},
                                                                        {"item_15", "cdxx_xkfl"},
                                                                        {"item_12", "cdxx_ztfl"}};
            // The table name comes from the fixed map above, which is what allows joining it into
            // the statement. Elsewhere the id gets "zd:" in front, so a column never shares a
            // cache entry with a table.
            if (auto own = ownTable.find(c); own != ownTable.end())
                p.names =
                    &texts(own->second, [&] { return readNames("SELECT xxdm, xxmc FROM " + own->second); });
            else
                p.names = &texts("zd:" + c, [&] {
                    return readNames("SELECT xxdm, xxmc FROM cdxx_zd WHERE zddm = ?", {Value(c)});
                });
        }
        return p;
    }

    template <class Read>
    const Names& texts(const std::string& id, Read read) {
        // read runs on a miss alone, so fields that use the same code set share one query.
        auto it = sets_.find(id);
        if (it == sets_.end()) it = sets_.emplace(id, read()).first;
        return it->second;
    }

    void field(long row, std::size_t at, std::string_view dqdm, const Plan& p) {
        switch (p.kind) {
            case Plan::None:
                return;
            case Plan::Children: {
                return valueLine(p.title, (*p.children)[at]);
            }
            case Plan::Region: {
                const std::string code(dqdm);
                // A region name wins over an agency name; with neither, the code itself is printed
                // under the other caption. The chosen title of the field is not used here.
                std::string region = trim(nameIn(*regions_, code));
                if (region.empty()) region = trim(nameIn(*agencies_, code));
                return line(region.empty() ? "机构/地区代码" + std::string(kColon) + trim(code)
                                           : "机构/地区名称" + std::string(kColon) + region);
            }
            case Plan::LongText: {
                // A column below 1 means plan() filled texts, so one of the two sources is there.
                const std::string_view t =
                    p.column > 0 ? cell(row, p.column, scratch_) : std::string_view((*p.texts)[at]);
                line(p.title);
                // The four blanks of indentation count towards the width of the first line, so
                // they are added before the cut.
                paragraph_.assign("    ");
                paragraph_ += trimmed(t);
                return cutParagraph(paragraph_, [this](std::string_view l) { line(l); });
            }
            case Plan::RecordKind: {
                // Values other than "1" and "2", a missing column included, take the third name.
                const std::string_view k = p.column > 0 ? trimmed(cell(row, p.column, scratch_)) : "";
                return valueLine(p.title, k == "1"   ? "应用技术类成果"
                                          : k == "2" ? "软科学类成果"
                                                     : "基础理论类成果");
            }
            case Plan::Missing:
                return valueLine(p.title, "");
            case Plan::Number: {
                // Under "00000" a 12 prints as 00012; under the other pattern 1234.5 prints as
                // 1,234.50.
                const Value n = list_.getItemDecimal(row, p.column);
                return valueLine(
                    p.title, n.isNull() ? ""
                                        : rt::str::formatNumber(n.toDecimal(),
                                                                p.code == "item_xh" ? "00000" : "#,##0.00"));
            }
            case Plan::Date: {
                const Value d = list_.getItemDate(row, p.column);
                return valueLine(p.title, d.isNull() ? "" : rt::str::formatDate(*d.toDate(), "yyyy-mm-dd"));
            }
            case Plan::CodeList:
            case Plan::Text:
                break;
        }
        // Only code lists and plain texts get this far; a null leaves the title with nothing after
        // it.
        if (cellIsNull(row, p.column)) return valueLine(p.title, "");
        const std::string value(cell(row, p.column, scratch_));
        if (p.kind == Plan::Text) {
            std::string name = nameIn(*p.names, value);
            // A second try for item_63 with three zeros added: "110" is then looked up as
            // "110000". If that fails too, the value is printed as it stands.
            if (trim(name).empty() && p.code == "item_63") name = nameIn(*p.names, trim(value) + "000");
            return valueLine(p.title, trim(name).empty() ? value : name);
        }
        // Each code before a ";" (and a text after the last one) by its name, joined with "; ".
        std::string joined;
        // "1;3;" gives the codes 1 and 3. The loop leaves before adding a mark when the last ";"
        // closes the text, so the result does not end in "; ". A code without a name is printed
        // itself.
        std::size_t from = 0;
        while (from < value.size()) {
            const std::size_t semi = value.find(';', from);
            const std::string code =
                value.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
            const std::string name = trim(nameIn(*p.names, code));
            joined += name.empty() ? code : name;
            if (semi == std::string::npos || semi + 1 >= value.size()) break;
            joined += "; ";
            from = semi + 1;
        }
        valueLine(p.title, joined);
    }

    rt::dw::DataWindow& list_;
    // Belongs to the caller, who clears it between blocks; the Writer just appends.
    std::string& out_;
    std::vector<std::pair<std::string, std::size_t>> parts_;  // each part of the last block: caption, start
    const int c4_, cdq_, c3_;
    const rt::dw::Row* row_ = nullptr;        // the row of the block being written
    std::string dqdm_, scratch_, paragraph_;  // kept between blocks, so their room is reused
    Records records_;
    std::vector<Plan> plans_;
    std::map<std::string, ByRecord> children_, longTexts_;
    std::map<std::string, Names> sets_;
    // Null until a region field is planned, and read by field() for such a plan alone.
    std::unique_ptr<Names> regions_, agencies_;
};

}  // namespace

w_gen_gbtxtnew::w_gen_gbtxtnew()
    : DefinedWindow("w_gen_gbtxtnew"),
      st_1(bind<rt::ui::StaticText>("st_1")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      sle_dir(bind<rt::ui::SingleLineEdit>("sle_dir")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      pb_1(bind<rt::ui::PictureButton>("pb_1")),
      sle_filename(bind<rt::ui::SingleLineEdit>("sle_filename")),
      tv_1(bind<rt::ui::TreeView>("tv_1")),
      ddplb_drive(bind<rt::ui::DropDownPictureListBox>("ddplb_drive")),
      st_curr_path(bind<rt::ui::StaticText>("st_curr_path")),
      lb_file(bind<rt::ui::ListBox>("lb_file")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    common::FolderChooser::Options o;
    o.initialText = [this] { return st_curr_path.text(); };
    o.chosen = [this](const std::string& folder) { folderChosen(folder); };
    o.disableWhileWalking = false;
    chooser_ = std::make_unique<common::FolderChooser>(*this, o);
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
}

w_gen_gbtxtnew::~w_gen_gbtxtnew() = default;

void w_gen_gbtxtnew::open() {
    lb_file.dirList(rt::app().appFolder + "*.*", rt::ui::ListBox::kDrives, &st_curr_path);
    sle_filename.setText(rt::app().appFolder + "cggb.txt");
    dw_2.setTransObject(rt::app().sqlca);
    dw_2.retrieve();
    sle_filename.setFocus();
    // Posted so that the chooser starts after the opening of the window has finished.
    post([this] { chooser_->ue_postopen(); });
}

void w_gen_gbtxtnew::folderChosen(const std::string& folder) {
    const std::string f = sle_filename.text();
    const auto slash = f.rfind('/');
    // Keeps the file name typed and swaps the folder before it. The folder is joined as given, so
    // it has to end in "/": "/b/" and "/a/cggb.txt" give "/b/cggb.txt".
    sle_filename.setText(folder + (slash == std::string::npos ? f : f.substr(slash + 1)));
}

void w_gen_gbtxtnew::cb_2_clicked() {
    chooser_->listPath(st_curr_path.text());
    closeWindow();
}

void w_gen_gbtxtnew::wf_write_text(std::vector<std::string>& lines, const std::string& text) {
    // Cuts as the bulletin does and adds to lines without clearing them. Each piece is copied,
    // since the views end with the text.
    cutParagraph(text, [&](std::string_view l) { lines.emplace_back(l); });
}

void w_gen_gbtxtnew::cb_1_clicked() {
    const std::string path = sle_filename.text();
    if (path.empty()) {
        rt::ui::messageBox("错误!", "必须输入要生成的文件名! ", rt::ui::Icon::StopSign);
        return;
    }
    if (dw_2.rowCount() < 1) {
        rt::ui::messageBox("错误!", "必须在前一画面选择要生成的公报数据项! ", rt::ui::Icon::StopSign);
        return;
    }
    // The records come from whichever query view is active at the click, so it can be gone even
    // though this window is still open.
    rt::ui::QueryView* query = rt::ui::activeQueryView();
    if (!query) {
        rt::ui::messageBox("错误!", "成果公报文件没有生成！\n数据查询窗口已关闭，请先查询要生成公报的成果。",
                           rt::ui::Icon::StopSign);
        return;
    }
    std::string failure;
    // The reason outlives a run, so an old failure would otherwise stop this bulletin too; it must
    // be cleared before the Writer reads.
    unreadReason.clear();
    {
        rt::ui::HourGlass hourglass;
        chooser_->listPath(st_curr_path.text());
        std::vector<Field> fields;
        for (long r = 1; r <= dw_2.rowCount(); ++r)
            fields.push_back(
                {trim(text(dw_2.getItemString(r, "zddm"))), text(dw_2.getItemString(r, "zbmc"))});
        rt::dw::DataWindow& list = query->resultList();
        std::string block;  // one record's text at a time, converted as it is checked
        // The constructor makes all the database reads of the bulletin; block() then works from
        // memory and the list.
        Writer writer(list, fields, block);
        // The records whose blocks hold characters outside GBK are asked about first; a character
        // no encoding has stops the bulletin, named with its record and field.
        std::vector<std::string> outside;
        std::string unconvertible;
        std::string gbk;  // the blocks converted, while all of them fit GBK
        gbk.reserve(static_cast<std::size_t>(std::max(0L, list.rowCount())) * 512);  // a block's usual size
        const auto nameValue =
            rt::fn::function<std::string(const std::string&, const std::string&, const std::string&)>(
                "unconvertible_value");
        for (long row = 1; row <= list.rowCount(); ++row) {
            block.clear();
            writer.block(row);
            // From the first record outside GBK on, gbk no longer grows and blocks are merely
            // tested, because the text will be made again in the other encoding.
            if (outside.empty()) {
                if (rt::gbk::appendGbk(block, gbk)) continue;
            } else if (rt::gbk::fitsGbk(block)) {
                continue;
            }
            const std::string item4 = text(list.getItemString(row, "item_4"));
            outside.push_back(item4 + " " + trim(text(list.getItemString(row, "item_3"))));
            // Just the first such character is named. This has to happen now, while block and the
            // parts of the writer still belong to this row.
            if (unconvertible.empty() && nameValue && !rt::gbk::tryToGb18030(block))
                unconvertible =
                    writer.unconvertible([&](const std::string& caption, const std::string& part) {
                        return nameValue(item4, caption, part);
                    });
        }
        const auto ask = rt::fn::function<bool(const std::vector<std::string>&)>("ask_outside_gbk");
        // The order matters: a failed read outranks a bad character, and the question is put only
        // when nothing else stops the bulletin. A refusal returns without a message and without a
        // file.
        if (!unreadReason.empty())
            failure = rt::ui::readFailureText(unreadReason);
        else if (!unconvertible.empty())
            failure = unconvertible;
        else if (!outside.empty() && ask && !ask(outside))
            return;
        const std::string target = rt::files::isAbsolute(path) ? path : rt::app().appFolder + path;
        // One file has one encoding, so the GBK bytes gathered so far are thrown away and all rows
        // are converted anew. The same Writer serves, as its plans do not change between passes.
        if (failure.empty() && !outside.empty()) {
            // Written as GB18030, which holds them: the blocks made again, one at a time.
            gbk.clear();
            for (long row = 1; row <= list.rowCount() && failure.empty(); ++row) {
                block.clear();
                writer.block(row);
                if (auto bytes = rt::gbk::tryToGb18030(block))
                    gbk += *bytes;
                else
                    failure = "内容不能写成GBK文本。";
            }
        }
        // Writing is tried just when nothing has failed. The general message stands in only if the
        // writer function gave no reason of its own.
        if (failure.empty() && !rt::files::writeBytesAtomic(target, gbk, &failure) && failure.empty())
            failure = "不能写文件" + target + "。";
    }
    // Shown after the inner block has ended and the hourglass with it. The window stays open on
    // failure, so the name can be changed and the run repeated.
    if (!failure.empty()) {
        rt::ui::messageBox("错误!", "成果公报文件没有生成！\n" + failure, rt::ui::Icon::StopSign);
        return;
    }
    rt::ui::messageBox("完成", "成果公报文件已经生成!", rt::ui::Icon::Information);
    closeWindow();
}

VORN_REGISTER_WINDOW(w_gen_gbtxtnew);

}  // namespace printing
