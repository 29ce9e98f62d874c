/*
 * Builds the statistics table dw_tj by crossing the records of a list with a row item and an
 * optional column item, adding up counts or amounts. run picks the list, registers the columns it
 * will need with RecordSource, loads those the list lacks, then hands each record to count. There
 * values expands the record into codes, tableRow finds or appends the table row, and add
 * accumulates the cell. Registration must come before the load. Running totals and row numbers are
 * kept beside dw_tj by position, so the table is sorted only after the last record.
 */
#include "query/tj_count.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "query/w_query_tj.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/interfaces.h"

namespace query {

using rt::Decimal;
using rt::Value;
using rt::dw::DataWindow;

namespace {

// Columns whose values are code lists, each code followed by ";".
bool isCodeList(const std::string& c) {
    static const std::unordered_set<std::string> lists = {
        "item_126", "item_125", "item_124_1", "item_32_1", "item_200", "item_161", "item_51",
        "hzzhfs",   "yyxg",     "zytj",       "zhzfzc",    "dwzhzczc", "wyytyyy"};
    return lists.count(c) > 0;
}

// A name beginning with "sl" marks an item that is summed; other items are counted by code.
bool numericItem(const std::string& c) { return c.rfind("sl", 0) == 0; }

bool personColumn(const std::string& c) {
    return c == "item_181" || c == "item_182" || c == "item_183" || c == "item_184";
}

// The tab keeps the two parts apart: "1" and "23" give a different key from "12" and "3". Null and
// empty text give the same key.
std::string key(const Value& item4, const Value& dqdm) {
    return (item4.isNull() ? std::string() : item4.toString()) + '\t' +
           (dqdm.isNull() ? "" : dqdm.toString());
}

// The values of named columns for the rows of a record list: from the list where it has the
// column, otherwise read once from the record table for the same records.
class RecordSource {
public:
    // The list is kept by reference and must outlive this object. low and high bound item_4 in the
    // later read.
    RecordSource(const DataWindow& list, std::string low, std::string high)
        : list_(list), low_(std::move(low)), high_(std::move(high)) {
        k4_ = list.columnNumber("item_4");
        kd_ = list.columnNumber("item_dqdm");
    }

    // Returns an id for value(), the same one each time a name is asked for. A name the list lacks
    // has to be registered before load, because each loaded record holds just as many values as
    // extra_ had names then.
    int column(const std::string& name) {
        auto it = ids_.find(name);
        if (it != ids_.end()) return it->second;
        Col c;
        c.list = list_.columnNumber(name);
        if (c.list == 0) {
            c.extra = static_cast<int>(extra_.size());
            extra_.push_back(name);
        }
        cols_.push_back(c);
        return ids_[name] = static_cast<int>(cols_.size()) - 1;
    }

    // Reads the columns the list lacks; only names of the record table go into the statement.
    // False, with the reason in `error`, when a read failed.
    bool load(std::string& error) {
        // Without both key columns in the list no record could be matched, so nothing is read; the
        // missing columns then give null, which is not an error.
        if (extra_.empty() || k4_ == 0 || kd_ == 0) return true;
        rt::db::Transaction& t = rt::app().sqlca;
        std::unordered_set<std::string> known;
        // The condition is false for every row, so this fetches only the column names of the
        // table.
        auto names = t.open("SELECT * FROM vorn WHERE 1 = 0");
        if (!names) {
            error = names.errorText();
            return false;
        }
        for (int i = 0; i < names->columnCount(); ++i) known.insert(rt::str::lower(names->columnName(i)));
        std::string select = "SELECT item_4, item_dqdm";
        std::vector<int> at(extra_.size(), -1);
        int n = 0;
        for (std::size_t i = 0; i < extra_.size(); ++i) {
            // An unknown name keeps at[i] = -1 and stays null in each record instead of making the
            // whole statement fail.
            if (!known.count(rt::str::lower(extra_[i]))) continue;
            select += ", " + extra_[i];
            at[i] = n++;
        }
        if (n == 0) return true;
        auto cursor = t.open(select + " FROM vorn WHERE item_4 BETWEEN ? AND ?", {Value(low_), Value(high_)});
        std::vector<Value> row;
        // A failed open skips the loop and ends in the error branch; any other nonzero code from
        // fetch counts as the end of the rows.
        int rc = cursor ? 0 : rt::db::kError;
        while (rc == 0 && (rc = cursor->fetch(row)) == 0) {
            std::vector<Value> values(extra_.size());
            // Selected columns start at index 2, after the two key columns. With three extra names
            // of which the second is unknown, at is 0, -1, 1, so the values come from row[2], null
            // and row[3].
            for (std::size_t i = 0; i < extra_.size(); ++i)
                if (at[i] >= 0) values[i] = row[static_cast<std::size_t>(at[i]) + 2];
            // emplace keeps the first record when a key occurs twice.
            records_.emplace(key(row[0], row[1]), std::move(values));
        }
        if (rc != rt::db::kError) return true;
        error = cursor.errorText();
        return false;
    }

    Value value(long row, int id) const {
        const Col& c = cols_[static_cast<std::size_t>(id)];
        if (c.list > 0) return list_.getItem(row, c.list);
        if (records_.empty()) return Value();
        auto it = records_.find(key(list_.getItem(row, k4_), list_.getItem(row, kd_)));
        return it == records_.end() ? Value() : it->second[static_cast<std::size_t>(c.extra)];
    }

private:
    // list is the column number in the list, 0 if absent; extra is the index into extra_, -1 if
    // the list has the column.
    struct Col {
        int list = 0;
        int extra = -1;
    };
    const DataWindow& list_;
    std::string low_, high_;
    int k4_ = 0, kd_ = 0;
    std::vector<Col> cols_;
    std::unordered_map<std::string, int> ids_;
    std::vector<std::string> extra_;
    std::unordered_map<std::string, std::vector<Value>> records_;
};

// How an item turns a record into codes: Own uses its single column, the others combine several
// columns in values().
enum class Rule { UnitAttribute, ProjectSource, NationalPlan, PlanUnderSum, Own };

std::string text(const Value& v) { return v.isNull() ? std::string() : v.toString(); }

// The first row of each code of a code-table DataWindow.
std::unordered_map<std::string, long> codeRows(const DataWindow& dw) {
    std::unordered_map<std::string, long> rows;
    const int c = dw.columnNumber("xxdm");
    // Rows count from 1. A table without column xxdm gives an empty map, so no code will match.
    for (long r = 1; c > 0 && r <= dw.rowCount(); ++r) {
        const Value v = dw.getItemString(r, c);
        if (!v.isNull()) rows.emplace(v.toString(), r);
    }
    return rows;
}

}  // namespace

struct TjCount::Impl {
    w_query_tj& w;
    rt::ui::QueryView& q;
    std::string zl, bl;
    // Refers to the caller's string, so a change made while counting outlasts this object.
    std::string& plan;
    bool person = false, numericRow = false, numericColumn = false;
    DataWindow* list = nullptr;
    std::unique_ptr<RecordSource> src;
    // Code to row number, counted from 1. Row j of dw_bl stands for column "bl" + j of dw_tj,
    // which is why blCols holds rows too.
    std::unordered_map<std::string, long> zlRows, blCols, tjRows;
    // Exact totals, indexed by table row - 1 and then by column from 0; dw_tj itself receives only
    // formatted text.
    std::vector<std::vector<Decimal>> cells;
    int tjZl = 0, tjCode = 0;
    std::vector<int> tjCells;
    std::vector<int> zlAmounts, blAmounts;  // numeric columns of the rows of dw_zl / dw_bl
    bool jldwGone = false;

    Impl(w_query_tj& w_, rt::ui::QueryView& q_, std::string z, std::string b, std::string& p)
        : w(w_), q(q_), zl(std::move(z)), bl(std::move(b)), plan(p) {}

    int id(const std::string& c) { return src->column(c); }

    Rule ruleOf(const std::string& c, bool columnItem) const {
        if (c == "item_62" || c == "item_163") return Rule::UnitAttribute;
        if (c == "item_126" || c == "item_140") return Rule::ProjectSource;
        if (c == "item_126_n" || c == "gjkjjh") return Rule::NationalPlan;
        if (c == "gjkjjh_135" && columnItem && numericRow) return Rule::PlanUnderSum;
        return Rule::Own;
    }

    // Registers everything a rule might read. Which second column applies depends on plan, which
    // can change during counting, so item_140 and gjkjjh are both registered.
    void registerColumns(const std::string& c, bool columnItem) {
        switch (ruleOf(c, columnItem)) {
            case Rule::UnitAttribute:
                for (const char* n : {"item_62", "item_41_3", "item_163"}) id(n);
                break;
            case Rule::ProjectSource:
            case Rule::PlanUnderSum:
            case Rule::NationalPlan:
                for (const char* n : {"item_126", "item_140", "gjkjjh"}) id(n);
                break;
            case Rule::Own:
                id(c);
        }
    }

    // The raw text of a column of the record, the person values applied.
    std::optional<std::string> raw(const std::string& c, long row, bool rankRule) {
        const Value v = src->value(row, id(c));
        if (person && c == "item_182") {
            const Value registered = src->value(row, id("item_121"));
            // Groups by the year of item_121 minus the first four characters of item_182: 2001 and
            // "1965" give 36, hence "3". If the year is missing, the text of item_182 is passed on
            // unchanged.
            const Value year = registered.isNull() ? Value() : rt::str::year(registered);
            if (!v.isNull() && !year.isNull()) {
                const long long a = year.toInteger() - rt::str::integer(rt::str::left(v.toString(), 4));
                const char* g = a <= 20   ? "1"
                                : a <= 30 ? "2"
                                : a <= 40 ? "3"
                                : a <= 50 ? "4"
                                : a <= 60 ? "5"
                                          : "6";
                return std::string(g);
            }
        }
        if (v.isNull()) return std::nullopt;
        std::string s = v.toString();
        if (person && c == "item_183" && (s == "a" || s == "b" || s == "c")) return "1" + s;
        if (person && c == "item_187" && rankRule) {
            char buf[24];
            // Two digits make text comparison agree with numeric order up to 99: 7 becomes "07",
            // and 18 becomes "18" and then falls into the last group, "16".
            std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v.toInteger()));
            s = buf;
            if (s > "15") s = "16";
        }
        return s;
    }

    template <class F>
    static void codes(const std::string& c, const std::optional<std::string>& v, F&& each) {
        // Null yields no code at all. A list "01;05;" yields "01" and "05", and a last code
        // lacking its ";" is still delivered.
        if (!v) return;
        if (!isCodeList(c)) return each(*v);
        std::string rest = *v;
        while (!rest.empty()) {
            const std::size_t p = rest.find(';');
            if (p == std::string::npos) return each(rest);
            each(rest.substr(0, p));
            rest.erase(0, p + 1);
        }
    }

    // Every value of the item for record `row`, in order.
    template <class F>
    void values(const std::string& c, bool columnItem, long row, F&& each) {
        const Rule rule = ruleOf(c, columnItem);
        const bool rank = columnItem && !numericRow;
        if (rule == Rule::Own) return codes(c, raw(c, row, rank), each);
        if (rule == Rule::UnitAttribute) {
            // A unit other than "3" yields just its own code. Unit "3" with item_41_3 "2" and
            // item_163 "1" yields "3", "32" and "300", so one record can count under several
            // codes. A null unit also goes on to the two finer columns.
            const auto unit = raw("item_62", row, false);
            codes("item_62", unit, each);
            if (unit && *unit != "3") return;
            codes("item_41_3", raw("item_41_3", row, false), [&](const std::string& v) { each("3" + v); });
            if (const auto converted = raw("item_163", row, false))
                each(*converted == "1" ? std::string("300") : std::string("000"));
            return;
        }
        // Set before any code is delivered, and it stays set: a column item evaluated inside the
        // row item's callback already takes gjkjjh as its second column.
        if (rule == Rule::NationalPlan) plan = "y";
        bool source01 = false;
        codes("item_126", raw("item_126", row, false), [&](const std::string& v) {
            if (v == "01") source01 = true;
            each(v);
        });
        // Only source "01" is subdivided. With item_126 "01;05;" and "3" in the second column, the
        // codes are "01", "05" and "013".
        if (!source01) return;
        const char* second = rule == Rule::NationalPlan ? "gjkjjh" : (plan == "y" ? "gjkjjh" : "item_140");
        codes(second, raw(second, row, false), [&](const std::string& v) { each("01" + v); });
    }

    // Text is converted where possible; null or unconvertible values give no amount, which count
    // adds as zero.
    std::optional<Decimal> amount(long row, int column) const {
        const Value v = src->value(row, column);
        if (v.isNull()) return std::nullopt;
        if (v.isNumeric()) return v.toDecimal();
        const Value n = v.as(rt::Type::Decimal);
        if (n.isNull()) return std::nullopt;
        return n.toDecimal();
    }

    // The row of dw_tj for code row r of dw_zl, appended when first met.
    long tableRow(long zlRow) {
        const std::string code = text(w.dw_zl.getItemString(zlRow, "xxdm"));
        auto it = tjRows.find(code);
        if (it != tjRows.end()) return it->second;
        // dw_tj must be empty when counting starts: the new row's number has to equal the size of
        // cells after the emplace_back below.
        const long r = w.dw_tj.insertRow(0);
        w.dw_tj.setItem(r, tjZl, Value("  " + rt::str::trim(text(w.dw_zl.getItemString(zlRow, "xxmc")))));
        w.dw_tj.setItem(r, tjCode, Value(code));
        tjRows.emplace(code, r);
        cells.emplace_back(tjCells.size());
        return r;
    }

    void add(long tjRow, std::size_t j, const Decimal& v, bool sum) {
        // Columns beyond those in tjCells, or absent from dw_tj, are skipped, so a code in row 21
        // of dw_bl adds nothing.
        if (j >= tjCells.size() || tjCells[j] == 0) return;
        Decimal& cell = cells[static_cast<std::size_t>(tjRow - 1)][j];
        cell = cell + v;
        const std::string shown = sum ? rt::str::formatNumber(cell, "0.00") : cell.toString();
        w.dw_tj.setItem(tjRow, tjCells[j], Value(shown + "   "));
    }

    // Only counts remove the jldw object; sums keep it. The flag limits the call to once.
    void dropUnit() {
        if (jldwGone) return;
        w.dw_tj.destroyObject("jldw");
        jldwGone = true;
    }

    void count(long row) {
        if (numericRow) {
            // Each row of dw_zl names an amount column here, so every record touches all table
            // rows and they appear even when their sums are zero.
            for (long r = 1; r <= w.dw_zl.rowCount(); ++r) {
                const long t = tableRow(r);
                const Decimal a = amount(row, zlAmounts[static_cast<std::size_t>(r - 1)]).value_or(Decimal());
                if (bl.empty()) {
                    // With no column item the total goes to the first cell, which exists only if
                    // dw_bl has at least one row.
                    add(t, 0, a, true);
                    continue;
                }
                values(bl, true, row, [&](const std::string& v) {
                    auto j = blCols.find(v);
                    if (j != blCols.end()) add(t, static_cast<std::size_t>(j->second - 1), a, true);
                });
            }
            return;
        }
        values(zl, false, row, [&](const std::string& v) {
            auto r = zlRows.find(v);
            // Codes not in dw_zl are dropped. A known code gets its table row even if no column
            // code matches afterwards.
            if (r == zlRows.end()) return;
            const long t = tableRow(r->second);
            if (bl.empty()) {
                dropUnit();
                add(t, 0, Decimal::fromInt(1), false);
            } else if (numericColumn) {
                for (std::size_t j = 0; j < blAmounts.size(); ++j)
                    add(t, j, amount(row, blAmounts[j]).value_or(Decimal()), true);
            } else {
                dropUnit();
                values(bl, true, row, [&](const std::string& c) {
                    auto j = blCols.find(c);
                    if (j != blCols.end())
                        add(t, static_cast<std::size_t>(j->second - 1), Decimal::fromInt(1), false);
                });
            }
        });
    }
};

TjCount::TjCount(w_query_tj& w, rt::ui::QueryView& q, std::string zlColumn, std::string blColumn,
                 std::string& planFlag)
    : d_(new Impl(w, q, std::move(zlColumn), std::move(blColumn), planFlag)) {}

TjCount::~TjCount() { delete d_; }

// Meant to be called once per object, since the column lists, totals and row numbers are appended
// to and not cleared. Returns false when a read fails.
bool TjCount::run(const std::function<void(long row)>& progress, std::string& error) {
    Impl& d = *d_;
    w_query_tj& w = d.w;
    static const std::unordered_set<std::string> personRows = {"item_180", "item_181", "item_182", "item_183",
                                                               "item_184"};
    // These items need the rows of dw_cgwcr instead of the result list. item_180 switches only as
    // the row item, item_187 only as the column item.
    d.person = personRows.count(d.zl) > 0 || d.bl == "item_187" || personColumn(d.bl);
    d.numericRow = numericItem(d.zl);
    d.numericColumn = !d.bl.empty() && numericItem(d.bl);
    // The bounds span whole years: "2001" gives "2001000000" to "2001999999".
    const std::string low = d.q.startYear() + "000000", high = d.q.endYear() + "999999";
    if (d.person) {
        w.dw_cgwcr.setTransObject(rt::app().sqlca);
        if (w.dw_cgwcr.retrieve(low, high) < 0) return false;  // said by the retrieval
        w.dw_cgwcr.setFilter(d.q.expression());
        w.dw_cgwcr.filter();
        d.list = &w.dw_cgwcr;
    } else {
        d.list = &d.q.resultList();
    }
    w.dw_tj.setRedraw(true);
    d.src = std::make_unique<RecordSource>(*d.list, low, high);
    d.tjZl = w.dw_tj.columnNumber("zl");
    d.tjCode = w.dw_tj.columnNumber("xxdm");
    for (long j = 1; j <= w.dw_bl.rowCount() && j <= 20; ++j)
        d.tjCells.push_back(w.dw_tj.columnNumber("bl" + std::to_string(j)));
    if (d.numericRow) {
        for (long r = 1; r <= w.dw_zl.rowCount(); ++r)
            d.zlAmounts.push_back(d.id(text(w.dw_zl.getItemString(r, "xxdm"))));
    } else {
        d.registerColumns(d.zl, false);
    }
    if (d.numericColumn) {
        for (long j = 1; j <= w.dw_bl.rowCount(); ++j)
            d.blAmounts.push_back(d.id(text(w.dw_bl.getItemString(j, "xxdm"))));
    } else if (!d.bl.empty()) {
        d.registerColumns(d.bl, true);
    }
    // raw needs item_121 to group item_182, and it must be known before the load.
    if (d.person) d.id("item_121");
    if (!d.src->load(error)) return false;
    d.zlRows = codeRows(w.dw_zl);
    d.blCols = codeRows(w.dw_bl);
    const long records = d.list->rowCount();
    for (long row = 1; row <= records; ++row) {
        progress(row);
        d.count(row);
    }
    // Rows were appended in the order their codes were first met, so they are sorted by code now.
    // Summed rows already follow dw_zl and keep that order.
    if (!d.numericRow) {
        w.dw_tj.setSort("xxdm A");
        w.dw_tj.sort();
    }
    return true;
}

}  // namespace query
