#include "exchange/export_package.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "maintenance/schema.h"
#include "runtime/db/sqltext.h"
#include "runtime/dw/dataobject.h"
#include "runtime/dw/datawindow.h"
#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/formats/member_text.h"
#include "runtime/formats/table.h"
#include "runtime/gbk.h"
#include "runtime/syserror.h"
#include "runtime/ui/ui.h"

namespace exchange {

namespace {

using Row = std::vector<rt::Value>;
using Key = std::pair<std::string, std::string>;
struct KeyHash {
    std::size_t operator()(const Key& k) const {
        const std::hash<std::string> h;
        return h(k.first) * 31 + h(k.second);
    }
};
// Each chosen key's place among the keys.
using KeyIndex = std::unordered_map<Key, std::size_t, KeyHash>;

constexpr std::size_t kChunk = 400;

std::string text(const rt::Value& v) { return v.isNull() ? "" : v.toString(); }

// Turns a member's rows into its lines as the text save-as writes them: each value as a
// retrieval into a column of the table's type holds it, tab-separated, CRLF.
class LineWriter {
public:
    explicit LineWriter(Member m) : cols_(memberColumns(m)) {
        for (const auto& c : maintenance::findTable(packageMembers()[m].table)->columns)
            types_.push_back(*rt::dw::ColumnType::parse(c.type));
    }
    void append(const Row& r, std::string& out) const {
        for (std::size_t c = 0; c < r.size(); ++c) {
            if (c) out += '\t';
            value(c, r[c], out);
        }
        out += "\r\n";
    }
    // The field of column c.
    void value(std::size_t c, const rt::Value& v, std::string& out) const {
        if (v.isNull()) return;
        if (v.type() == rt::Type::String && types_[c].isText()) return field(v.textRef(), out);
        auto coerced = rt::dw::coerce(v, types_[c]);
        field(rt::formats::cellText(coerced ? *coerced : v, cols_[c]), out);
    }
    void text(std::size_t c, std::string_view v, std::string& out) const {
        if (types_[c].isText()) return field(v, out);
        value(c, rt::Value(v), out);
    }
    std::size_t columns() const { return types_.size(); }
    bool isText(std::size_t c) const { return types_[c].isText(); }

private:
    // A value keeps its row on one line and comes back as it was.
    static void field(std::string_view s, std::string& out) {
        if (rt::formats::needsEncoding(s))
            out += rt::formats::encodeField(s);
        else
            out += s;
    }
    std::vector<rt::formats::ColumnInfo> cols_;
    std::vector<rt::dw::ColumnType> types_;
};

// The failure on the first field of a member's lines that no encoding holds; "" when none.
std::string unconvertibleLines(const std::string& holder, Member m, std::string_view lines) {
    const auto cols = memberColumns(m);
    std::size_t field = 0, at = 0;
    for (std::size_t i = 0; i <= lines.size(); ++i) {
        const char c = i < lines.size() ? lines[i] : '\n';
        if (c != '\t' && c != '\r' && c != '\n') continue;
        const std::string caption = maintenance::fieldCaption(field < cols.size() ? cols[field].name : "");
        if (std::string bad = maintenance::unconvertibleText(holder, caption, lines.substr(at, i - at));
            !bad.empty())
            return bad;
        field = c == '\t' ? field + 1 : 0;
        at = i + 1;
    }
    return "";
}

// A member's text and its number of lines.
struct MemberText {
    std::string text;
    long lines = 0;
    std::optional<std::string> gbk;  // its GBK bytes, when found already
};

// The lines of a member for the chosen records, as they were read: one text, each record's
// lines one span of it.
struct KeyedLines {
    struct Span {
        std::size_t from = 0, to = 0;
        long lines = 0;
    };
    std::string text;
    std::vector<Span> spans;         // by place in the keys
    std::optional<std::string> gbk;  // the text's GBK bytes, when it has them
    std::size_t open = SIZE_MAX;     // the record whose span ends the text

    std::string_view of(std::size_t at) const {
        return std::string_view(text).substr(spans[at].from, spans[at].to - spans[at].from);
    }
    void add(std::size_t at, std::string_view line) {
        Span& s = spans[at];
        if (at != open) {
            // A record's rows come together; should one come apart, its span moves to the end.
            const std::string before(s.lines ? of(at) : std::string_view());
            s.from = text.size();
            text += before;
            open = at;
        }
        text += line;
        text += "\r\n";
        s.to = text.size();
        ++s.lines;
    }
};

bool fetchAll(rt::db::Transaction& trans, const std::string& sql, const rt::db::Params& params,
              const std::function<void(Row&)>& take, std::string& error) {
    auto cur = trans.open(sql, params);
    if (!cur) {
        error = trans.SQLErrText;
        return false;
    }
    Row row;
    int rc;
    while ((rc = cur->fetch(row)) == 0) take(row);
    if (rc < 0) {
        error = cur->errorText();
        return false;
    }
    return true;
}

// A row's line made as its columns are read, without a value for each: its key, the texts of
// the columns asked for, and fixed texts in place of some columns.
class LineSink : public rt::db::ColumnSink {
public:
    LineSink(const LineWriter& lines, int i4, int iDq) : lines_(lines), i4_(i4), iDq_(iDq) {
        for (std::size_t c = 0; c < lines.columns(); ++c) textColumns.push_back(lines.isText(c));
        mark(i4, kNoted);
        mark(iDq, kNoted);
    }
    void fix(int column, std::string text) {
        fixed_.push_back({column, std::move(text)});
        mark(column, kFixed);
    }
    void keep(int column) {
        kept_.push_back({column, std::nullopt});
        mark(column, kNoted);
    }

    void value(int i, const rt::Value& v) override {
        if (start(i, v.isNull())) return;
        if (role(i) & kNoted)
            note(i, v.isNull() ? std::optional<std::string_view>() : std::string_view(v.toString()));
        lines_.value(static_cast<std::size_t>(i), v, line);
    }
    void text(int i, std::string_view v) override {
        if (start(i, false)) return;
        if (role(i) & kNoted) note(i, v);
        lines_.text(static_cast<std::size_t>(i), v, line);
    }
    void null(int i) override {
        if (start(i, true)) return;
        if (role(i) & kNoted) note(i, std::nullopt);
    }

    std::string line;  // the row's line, without its line end
    std::string item4, dqdm;
    bool keyIsNull = false;
    // A kept column's text; nullopt for null.
    const std::optional<std::string>& keptText(int column) const {
        for (const auto& k : kept_)
            if (k.first == column) return k.second;
        static const std::optional<std::string> none;
        return none;
    }

private:
    // The separator before column i, and its fixed text; true when nothing more is to be done.
    bool start(int i, bool isNull) {
        if (i == 0) {
            line.clear();
            keyIsNull = false;
        } else {
            line += '\t';
        }
        if (!role(i)) return false;
        if (i == i4_) keyIsNull = isNull;
        if (role(i) & kFixed)
            for (const auto& f : fixed_)
                if (f.first == i) {
                    line += f.second;
                    return true;
                }
        return false;
    }
    enum : std::uint8_t { kNoted = 1, kFixed = 2 };
    std::uint8_t role(int i) const { return static_cast<std::size_t>(i) < roles_.size() ? roles_[i] : 0; }
    void mark(int i, std::uint8_t r) {
        if (i < 0) return;
        if (roles_.size() <= static_cast<std::size_t>(i)) roles_.resize(i + 1, 0);
        roles_[i] |= r;
    }
    void note(int i, std::optional<std::string_view> v) {
        if (i == i4_) item4.assign(v.value_or(""));
        if (i == iDq_) dqdm.assign(v.value_or(""));
        for (auto& k : kept_)
            if (k.first == i) k.second = v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
    }
    const LineWriter& lines_;
    const int i4_, iDq_;
    std::vector<std::pair<int, std::string>> fixed_;
    std::vector<std::pair<int, std::optional<std::string>>> kept_;
    std::vector<std::uint8_t> roles_;  // by column: noted, fixed
};

// The lines of a record table's rows whose key is one of keys, by key, each key's rows in the
// member's order; `seen` may look at each row first, `progress` hears the keys read so far.
// `index` gives each key's place in keys; out gets one entry for each.
bool readByKeys(rt::db::Transaction& trans, Member m, const std::vector<RecordKey>& keys,
                const std::vector<std::string>& item4s, const KeyIndex& index, bool wholeTable,
                KeyedLines& out, std::string& error, const std::function<void(LineSink&)>& prepare = {},
                const std::function<void(const LineSink&, std::size_t at)>& seen = {},
                const std::function<void(std::size_t done)>& progress = {}) {
    const auto& spec = packageMembers()[m];
    const auto* table = maintenance::findTable(spec.table);
    const LineWriter lines(m);
    LineSink sink(lines, table->columnIndex("item_4"), table->columnIndex("item_dqdm"));
    if (prepare) prepare(sink);
    out = KeyedLines{};
    out.spans.resize(keys.size());
    // The rows of one record come together: its entry is looked up once.
    auto last = index.end();
    Key probe;
    std::size_t records = 0;  // the chosen records met in a pass over the whole table
    auto take = [&] {
        if (sink.keyIsNull) return;  // no record of a list of numbers
        const bool same =
            last != index.end() && last->first.first == sink.item4 && last->first.second == sink.dqdm;
        if (!same) {
            probe.first.assign(sink.item4);
            probe.second.assign(sink.dqdm);
        }
        auto it = same ? last : index.find(probe);
        last = it;
        if (it == index.end()) return;
        if (!same && ++records % kChunk == 0 && progress && wholeTable) progress(records);
        if (seen) seen(sink, it->second);
        out.add(it->second, sink.line);
    };
    auto fetch = [&](const std::string& sql, const rt::db::Params& list) {
        auto cur = list.empty() ? trans.open(sql) : trans.openList(sql, {}, list);
        if (!cur) {
            error = trans.SQLErrText;
            return false;
        }
        int rc;
        while ((rc = cur->fetch(sink)) == 0) take();
        if (rc < 0) {
            error = cur->errorText();
            return false;
        }
        return true;
    };
    if (wholeTable) {
        // Most records chosen: one pass over the table in its order reads less than a look-up
        // for each record, and the rows of the others are passed over.
        const std::string sql =
            "SELECT " + memberSelectList(m) + " FROM " + spec.table + " ORDER BY " + std::string(spec.order);
        if (!fetch(sql, {})) return false;
        if (progress) progress(item4s.size());
        return true;
    }
    // A chunk of records a statement, to say how far it has come.
    const std::string sql = "SELECT " + memberSelectList(m) + " FROM " + spec.table + " WHERE " +
                            rt::db::sqltext::inList("item_4") + " ORDER BY " + std::string(spec.order);
    for (std::size_t at = 0; at < item4s.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, item4s.size() - at);
        last = index.end();
        if (!fetch(sql, rt::db::Params(item4s.begin() + static_cast<std::ptrdiff_t>(at),
                                       item4s.begin() + static_cast<std::ptrdiff_t>(at + n))))
            return false;
        if (progress) progress(at + n);
    }
    return true;
}

// The member of the chosen records' rows, grouped by record in the order chosen: the text as
// read when it holds them in that order already.
MemberText inKeyOrder(KeyedLines& byKey) {
    MemberText m;
    std::size_t bytes = 0, next = 0;
    bool inOrder = true;
    for (const auto& s : byKey.spans) {
        if (!s.lines) continue;
        inOrder = inOrder && s.from == next;
        next = s.to;
        bytes += s.to - s.from;
        m.lines += s.lines;
    }
    if (inOrder && next == byKey.text.size() && byKey.gbk) {
        m.gbk = std::move(byKey.gbk);  // all that is written
    } else if (inOrder && next == byKey.text.size()) {
        m.text = std::move(byKey.text);
    } else {
        m.text.reserve(bytes);
        for (std::size_t at = 0; at < byKey.spans.size(); ++at)
            if (byKey.spans[at].lines) m.text += byKey.of(at);
    }
    byKey = KeyedLines{};
    return m;
}

}  // namespace

std::vector<RecordKey> uniqueKeys(const std::vector<RecordKey>& keys) {
    std::vector<RecordKey> out;
    std::set<Key> seen;
    for (const auto& k : keys)
        if (seen.insert({k.item4, k.dqdm}).second) out.push_back(k);
    return out;
}

PackageWriter::PackageWriter(rt::db::Transaction& trans, PackageNames names, std::string folder)
    : trans_(trans), names_(std::move(names)), folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

PackageWriter::~PackageWriter() {
    discard();
    keep();
}

bool PackageWriter::fail(const std::string& e) {
    error_ = e;
    discard();
    return false;
}

void PackageWriter::report(const std::string& text) const {
    if (progress_) progress_(text);
}

void PackageWriter::discard() {
    built_.clear();
    staged_.reset();
}

bool PackageWriter::build(const std::vector<RecordKey>& chosen) {
    error_.clear();
    cancelled_ = false;
    counts_.assign(kMemberCount, 0);
    if (!names_.unread.empty()) return fail(names_.unread);
    const std::vector<RecordKey> keys = uniqueKeys(chosen);
    const long n = static_cast<long>(keys.size());
    if (folder_.empty() || !rt::files::isFolder(folder_)) return fail("目录不存在：" + folder_);
    std::vector<MemberText> members(kMemberCount);
    // Whether the chosen records are most of the records.
    bool wholeTable = false;
    {
        auto cur = trans_.open("SELECT count(*) FROM vorn", {});
        Row count;
        if (!cur || cur->fetch(count) == rt::db::kError)
            return fail(rt::ui::readFailureText(cur.errorText()));
        if (!count.empty()) wholeTable = static_cast<long>(keys.size()) * 2 >= count[0].toInteger();
    }

    // The records, in the order chosen; the exported copy is neither marked nor reported.
    const auto* vorn = maintenance::findTable("vorn");
    const int iSjdr = vorn->columnIndex("item_sjdr"), iSjdc = vorn->columnIndex("item_sjdc"),
              i9 = vorn->columnIndex("item_9");
    const int i3 = vorn->columnIndex("item_3");
    std::set<std::string> unitNames;
    std::vector<std::string> recordNames(keys.size());  // by place in keys
    std::set<Key> outside;                              // records holding characters outside GBK
    std::vector<std::string> outsideUnits;
    KeyIndex index;
    index.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) index.emplace(Key{keys[i].item4, keys[i].dqdm}, i);
    std::vector<std::string> item4s;  // each registration number once, for the look-ups by number
    {
        std::unordered_set<std::string> distinct;
        for (const auto& k : keys)
            if (distinct.insert(k.item4).second) item4s.push_back(k.item4);
    }
    std::string unconvertible;  // the first value no encoding holds
    // Whether a member's lines hold a character outside GBK (GB18030 writes it in four bytes);
    // the first value no encoding holds is noted with its holder.
    auto beyondGbk = [&](std::string_view lines, Member m, const auto& holder) {
        if (rt::gbk::fitsGbk(lines)) return false;
        if (unconvertible.empty()) unconvertible = unconvertibleLines(holder(), m, lines);
        return true;
    };
    // The text as a whole converts to GBK, or each record is looked at for what does not.
    auto checkKeys = [&](Member m, KeyedLines& byKey) {
        byKey.gbk = rt::gbk::tryToGbk(byKey.text);
        if (byKey.gbk) return;
        for (std::size_t i = 0; i < byKey.spans.size(); ++i)
            if (beyondGbk(byKey.of(i), m, [&] { return maintenance::recordHolder(keys[i].item4); }))
                outside.insert(Key{keys[i].item4, keys[i].dqdm});
    };
    {
        KeyedLines records;
        auto prepare = [&](LineSink& sink) {
            sink.fix(iSjdr, "0");
            sink.fix(iSjdc, "0");
            sink.keep(i9);
            sink.keep(i3);
        };
        auto seen = [&](const LineSink& sink, std::size_t at) {
            if (const auto& unit = sink.keptText(i9)) unitNames.insert(*unit);
            recordNames[at] = sink.keptText(i3).value_or("");
        };
        auto progress = [&](std::size_t done) {
            report("正在准备要导出的主表数据 ...... " +
                   std::to_string(std::min<long>(static_cast<long>(done), n)));
        };
        if (!readByKeys(trans_, kRecords, keys, item4s, index, wholeTable, records, error_, prepare, seen,
                        progress))
            return fail(error_);
        checkKeys(kRecords, records);
        members[kRecords] = inKeyOrder(records);
    }

    // The units named as first completing unit, and their experts, in table order.
    {
        const int iName = maintenance::findTable("unit")->columnIndex("item_9");
        const int iCode = maintenance::findTable("unit")->columnIndex("unitcode");
        const int iExpertUnit = maintenance::findTable("expert")->columnIndex("unitcode");
        const int iExpertName = maintenance::findTable("expert")->columnIndex("item_180");
        const LineWriter unitLines(kUnits), expertLines(kExperts);
        std::set<std::string> codes;
        auto unit = [&](Row& u) {
            if (u[iName].isNull() || !unitNames.count(u[iName].toString())) return;
            if (!u[iCode].isNull()) codes.insert(u[iCode].toString());
            const std::size_t at = members[kUnits].text.size();
            unitLines.append(u, members[kUnits].text);
            if (beyondGbk(std::string_view(members[kUnits].text).substr(at), kUnits,
                          [&] { return "单位“" + u[iName].toString() + "”"; }))
                outsideUnits.push_back("单位 " + u[iName].toString());
            ++members[kUnits].lines;
        };
        auto expert = [&](Row& e) {
            if (e[iExpertUnit].isNull() || !codes.count(e[iExpertUnit].toString())) return;
            const std::size_t at = members[kExperts].text.size();
            expertLines.append(e, members[kExperts].text);
            if (beyondGbk(std::string_view(members[kExperts].text).substr(at), kExperts,
                          [&] { return "专家“" + text(e[iExpertName]) + "”"; }))
                outsideUnits.push_back("专家 " + text(e[iExpertName]));
            ++members[kExperts].lines;
        };
        const auto all = [&](Member m) {
            return "SELECT " + memberSelectList(m) + " FROM " + packageMembers()[m].table + " ORDER BY " +
                   packageMembers()[m].order;
        };
        if (!fetchAll(trans_, all(kUnits), {}, unit, error_) ||
            !fetchAll(trans_, all(kExperts), {}, expert, error_))
            return fail(error_);
    }

    // The child rows, grouped by record in the order chosen.
    for (int m = kCompletingUnits; m <= kAwards; ++m) {
        KeyedLines rows;
        // The count goes on from the records: n + 1 to 2n over the five child tables.
        auto progress = [&](std::size_t done) {
            const long d = std::min<long>(static_cast<long>(done), n);
            report("正在准备要导出的附表数据 ...... " +
                   std::to_string(n + ((m - kCompletingUnits) * n + d) / 5));
        };
        if (!readByKeys(trans_, static_cast<Member>(m), keys, item4s, index, wholeTable, rows, error_, {}, {},
                        progress))
            return fail(error_);
        checkKeys(static_cast<Member>(m), rows);
        members[m] = inKeyOrder(rows);
    }
    if (!unconvertible.empty()) return fail(unconvertible);
    if ((!outside.empty() || !outsideUnits.empty()) && outsideGbk_) {
        std::vector<std::string> holders;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (outside.count({keys[i].item4, keys[i].dqdm}))
                holders.push_back(keys[i].item4 + " " + recordNames[i]);
        holders.insert(holders.end(), outsideUnits.begin(), outsideUnits.end());
        if (!outsideGbk_(holders)) {
            cancelled_ = true;
            return fail("");
        }
    }
    report("正在打包导出文件，请等候...... ");

    // The members and the package are made in the private folder.
    rt::files::StagingDir staging;
    discard();
    staged_ = std::make_unique<rt::files::StagingDir>();
    if (!staging.ok() || !staged_->ok()) return fail(staging.ok() ? staged_->error() : staging.error());
    std::vector<std::string> paths;
    for (const auto& name : names_.members) paths.push_back(staging.file(name));
    // Writing order: records, units, experts, then the child members.
    for (int m :
         {kRecords, kUnits, kExperts, kCompletingUnits, kCompletingPersons, kCommittee, kPatents, kAwards}) {
        auto bytes = members[m].gbk ? std::move(members[m].gbk) : rt::gbk::toGbkOrGb18030(members[m].text);
        if (!bytes) return fail("内容无法转换为 GBK 编码：" + names_.members[m]);
        std::string e;
        if (!rt::files::writePrivateFile(paths[m], *bytes, &e))
            return fail("无法写入文件：" + packagePath() + "\n" + e);
        counts_[m] = members[m].lines;
        members[m] = {};
    }
    const std::string built = staged_->file(names_.packageFile());
    auto r = rt::formats::pack(built, paths);
    if (!r.ok) return fail(staged_->shownIn(staging.shownIn(r.error, folder_), folder_));
    built_ = built;
    return true;
}

bool PackageWriter::commit() {
    if (built_.empty()) return fail("没有生成导出文件");
    std::string why;
    placement_.add(built_, packagePath());
    if (!placement_.place(&why)) return fail(why);
    discard();
    return true;
}

void PackageWriter::keep() { placement_.keep(); }

void PackageWriter::withdraw() { placement_.withdraw(); }

}  // namespace exchange
