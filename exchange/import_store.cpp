/*
 * Writes a loaded package from its lists into the database under this installation's codes.
 * storePackage drives it: it reads the own agency code into a Run, sorts the lists, and has
 * remapUnits match or number the units and record how the sender's codes translate. Each record is
 * then converted, summarised from its patents and given a new number, and its child rows are
 * re-keyed to follow it. Only after that are the lists sent, followed by the number counters.
 * Nothing here commits: StoreOutcome carries the reason of a failure, the lists already sent and
 * the record count.
 */
#include "exchange/import_store.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "exchange/import_conversion.h"
#include "exchange/import_steps.h"
#include "maintenance/f_text.h"
#include "registration/lookups.h"
#include "runtime/app.h"
#include "runtime/db/sqltext.h"
#include "runtime/functions.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

namespace exchange {

namespace {

using rt::Value;
using rt::dw::DataWindow;

rt::db::Transaction& db() { return rt::app().sqlca; }

std::string text(const Value& v) { return v.isNull() ? "" : v.toString(); }
std::string item(const DataWindow& dw, long row, const char* column) {
    return text(dw.getItemString(row, column));
}
std::string item(const DataWindow& dw, long row, int column) { return text(dw.getItemString(row, column)); }
// Pads but does not cut: 7 in width 4 gives "0007", while 12345 would keep five digits. Callers
// therefore check the highest serial before they build a code.
std::string padded(long long n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, n);
    return buf;
}
// The separator keeps the parts apart, so "12" with "3" and "1" with "23" give different keys.
std::string keyOf(const std::string& item4, const std::string& dqdm) { return item4 + '\x1f' + dqdm; }

// Returns false so that a caller can fail in one statement, and fills in a default text so that a
// failure does not come without a reason.
bool fail(StoreOutcome& out, const std::string& why) {
    out.reason = why.empty() ? "未知错误" : why;
    return false;
}
// The rows stay unsaved until the caller's unit of work commits.
bool written(DataWindow* dw, const char* table, StoreOutcome& out) {
    // An absent list counts as written, which lets the caller chain the optional ones.
    if (!dw) return true;
    if (dw->update(true, false) == 1) {
        // Noted only after a successful update, so on a later failure the caller can still tell
        // which lists had been sent.
        out.written.push_back(dw);
        return true;
    }
    return fail(out, std::string(table) + "：" + dw->lastError());
}

// The lists written in batches say how far they have come, and the window is drawn.
struct WritingShown {
    // Each handler keeps its own copy of the progress function and yields to the window even when
    // that function is empty. The lists must outlive this object.
    WritingShown(const std::vector<DataWindow*>& lists,
                 const std::function<void(const std::string&)>& progress)
        : lists_(lists) {
        for (DataWindow* dw : lists_)
            if (dw)
                dw->updateRows = [progress](long done, long total) {
                    if (progress)
                        progress("正在写入数据库......" + std::to_string(done) + "/" + std::to_string(total));
                    rt::ui::yield();
                };
    }
    // Takes the handlers off on every way out of the store, early failures included, so a later
    // update of the same lists does not report to a finished run.
    ~WritingShown() {
        for (DataWindow* dw : lists_)
            if (dw) dw->updateRows = nullptr;
    }
    std::vector<DataWindow*> lists_;
};

// Kinds and statuses of the patents of one record.
struct PatentMarks {
    // Indexed by the type digit 1 to 3; place 0 stays unused.
    bool ty[4] = {false, false, false, false};
    bool st1 = false, st2 = false;
};

// The values of one store run.
struct Run {
    std::string own;  // the installation's own agency code
    // Tells a null code from a blank one, both of which leave `own` empty.
    bool ownFound = false;
    std::string target;  // the code the package is stored under
    bool foreign = false;
    // The units stored before the import. Above 0, units are matched by name and codes are
    // translated through the map; at 0, a foreign code only has its prefix replaced.
    long unitCount = 0;
    // The package's code of a unit (unitcodenew) -> its code here (unitcode), first row first.
    std::map<std::string, std::string> senderToCode;
};

// Keeps characters 4 to 10 and swaps what stands before them: own code "123" and "4560012000" give
// "1230012000".
std::string replacePrefix(const std::string& own, const std::string& code) {
    return own + rt::str::mid(code, 4, 7);
}

// Each record's patent made of its fields follows the record's stored patents, if any: the
// numbers found a region's records a query, the rows written at once.
bool storeFieldPatents(const std::vector<std::array<Value, 5>>& patents, StoreOutcome& out) {
    // The last item_no is not advanced while the rows are built, as a record adds at most one
    // patent here and its number is new within the run. With 3 stored the row gets 4, with none it
    // gets 1.
    std::map<std::pair<std::string, std::string>, long long> last;  // number, region -> item_no
    std::map<std::string, rt::db::Params> byRegion;
    for (const auto& p : patents) byRegion[text(p[1])].emplace_back(text(p[0]));
    for (const auto& [region, numbers] : byRegion) {
        auto cur = db().openList("SELECT item_4, max(item_no) FROM zlqk WHERE item_dqdm = ? AND " +
                                     rt::db::sqltext::inList("item_4") + " GROUP BY item_4",
                                 {Value(region)}, numbers);
        std::vector<Value> row;
        int rc = cur ? rt::db::kOk : rt::db::kError;
        while (rc == rt::db::kOk && (rc = cur->fetch(row)) == rt::db::kOk)
            if (!row[1].isNull()) last[{text(row[0]), region}] = row[1].toInteger();
        // The text comes from the cursor when one was opened and from the transaction when opening
        // itself failed.
        if (rc == rt::db::kError) return fail(out, "zlqk：" + (cur ? cur.errorText() : db().SQLErrText));
    }
    rt::db::Params values;
    for (const auto& p : patents) {
        auto it = last.find({text(p[0]), text(p[1])});
        values.insert(values.end(),
                      {p[0], p[1], Value(it == last.end() ? 1LL : it->second + 1), p[2], p[3], p[4]});
    }
    if (!values.empty() &&
        db().insertRows("zlqk", {"item_4", "item_dqdm", "item_no", "patent_no", "patent_name", "patent_st"},
                        values) == rt::db::kError)
        return fail(out, "zlqk：" + db().SQLErrText);
    return true;
}

// The steps build on each other: match by name, number new first-level units, then second-level
// units below their parents, and only then fill the translation map that the experts here and the
// owning units of the records use. With no stored units the map stays empty, and foreign codes
// just get a new prefix.
bool remapUnits(ImportLists& lists, Run& run, StoreOutcome& out) {
    DataWindow& units = *lists.unitTable;
    std::vector<std::pair<std::string, std::string>> stored;  // code, trimmed name
    {
        auto cur = db().open("SELECT unitcode, item_9 FROM unit ORDER BY unitcode");
        std::vector<Value> row;
        int rc = cur ? rt::db::kOk : rt::db::kError;
        while (rc == rt::db::kOk && (rc = cur->fetch(row)) == rt::db::kOk)
            stored.emplace_back(rt::str::trim(text(row[0])), rt::str::trim(text(row[1])));
        if (rc == rt::db::kError) return fail(out, "unit：" + cur.errorText());
    }
    run.unitCount = static_cast<long>(stored.size());
    const long n = units.rowCount();

    if (run.unitCount > 0) {
        long firstSerial = 0;
        std::map<std::string, long> prefixSerial;  // the last second-level serial under a prefix
        std::map<std::string, std::string> byName;
        for (const auto& [code, name] : stored) {
            // A code is the agency (3), a first-level serial (4), a second-level serial (2) and a
            // last digit. "1230012050" counts as serial 12 for agency "123" and as 5 under
            // "1230012", so the next unit there becomes "1230012060".
            if (rt::str::left(code, 3) == run.own)
                firstSerial =
                    std::max(firstSerial, static_cast<long>(rt::str::integer(rt::str::mid(code, 4, 4))));
            if (rt::str::len(code) == 10) {
                long& s = prefixSerial[rt::str::left(code, 7)];
                s = std::max(s, static_cast<long>(rt::str::integer(rt::str::mid(code, 8, 2))));
            }
            // The first entry stays, and the rows come ordered by code, so the lowest code wins
            // when two stored units share a name. Blank names are left out and so match nothing.
            if (!name.empty()) byName.emplace(name, code);
        }
        // Matching by name, compared here: a name may hold any character.
        std::set<std::string> taken;
        // Their rows stay until the map is built, so that the sender's codes in them translate
        // too. They are then discarded from the highest number down, as each removal shifts the
        // rows after it.
        std::vector<long> repeated;  // package rows naming a unit an earlier row already took
        for (long i = 1; i <= n; ++i) {
            const Value nameV = units.getItemString(i, "item_9");
            if (nameV.isNull()) continue;
            auto it = byName.find(rt::str::trim(nameV.toString()));
            if (it == byName.end()) continue;
            const std::string sender = rt::str::trim(item(units, i, "unitcode"));
            const std::string& code = it->second;
            units.setItem(i, "unitcode", Value(code));
            // The sender's code moves here before it is lost, since the map is built from this
            // column. The "*" set next keeps the row out of both numbering passes.
            units.setItem(i, "unitcodenew", Value(sender));
            units.setItem(i, "bz", Value("*"));
            if (!taken.insert(code).second) {
                repeated.push_back(i);
                continue;
            }
            // The package's unit takes over the stored one's code, so the old row and its experts
            // have to go before the new ones are written.
            for (const char* table : {"unit", "expert"})
                if (db().execute(std::string("DELETE FROM ") + table + " WHERE unitcode = ?",
                                 {Value(code)}) == rt::db::kError)
                    return fail(out, std::string(table) + "：" + db().SQLErrText);
        }
        auto unnumbered = [&units](long i, const char* level) {
            const Value bz = units.getItemString(i, "bz");
            const Value lv = units.getItemString(i, "unitlevel");
            return !bz.isNull() && !lv.isNull() && bz.toString() != "*" && lv.toString() == level;
        };
        for (long i = 1; i <= n; ++i) {
            if (!unnumbered(i, "1")) continue;
            // A fifth digit would lengthen the code and shift every part behind it, so the run
            // fails instead.
            if (++firstSerial > 9999) return fail(out, "unit：一级单位代码已用完（" + run.own + "）");
            // Has to come before the next line, which overwrites the sender's code.
            units.setItem(i, "unitcodenew", units.getItemString(i, "unitcode"));
            units.setItem(i, "unitcode", Value(run.own + padded(firstSerial, 4) + "000"));
        }
        // Built after the first-level pass, when matched units and new first-level units all carry
        // their sender's code, so a parent of either sort can be found.
        std::map<std::string, long> rowBySender;
        for (long i = 1; i <= n; ++i) {
            const Value s = units.getItemString(i, "unitcodenew");
            if (!s.isNull()) rowBySender.emplace(s.toString(), i);
        }
        for (long i = 1; i <= n; ++i) {
            if (!unnumbered(i, "2")) continue;
            const std::string old = item(units, i, "unitcode");
            // The parent's code is the first seven characters and "000". If sender "4560003000"
            // became "1230013000", its child "4560003010" gets the prefix "1230013" and, as the
            // first below it, the code "1230013010".
            auto parent = rowBySender.find(rt::str::left(old, 7) + "000");
            if (parent == rowBySender.end()) continue;
            const std::string prefix =
                rt::str::left(rt::str::trim(item(units, parent->second, "unitcode")), 7);
            // A prefix not seen before starts at 0, so its first child gets 01.
            long& serial = prefixSerial[prefix];
            if (++serial > 99) return fail(out, "unit：二级单位代码已用完（" + prefix + "）");
            units.setItem(i, "unitcodenew", Value(old));
            units.setItem(i, "unitcode", Value(prefix + padded(serial, 2) + "0"));
            rowBySender.emplace(old, i);
        }
        for (long i = 1; i <= n; ++i) {
            const Value s = units.getItemString(i, "unitcodenew");
            if (!s.isNull()) run.senderToCode.emplace(s.toString(), item(units, i, "unitcode"));
        }
        // A unit named twice in the package is stored once.
        for (auto r = repeated.rbegin(); r != repeated.rend(); ++r)
            units.rowsDiscard(*r, *r, rt::dw::Buffer::Primary);
    } else if (run.foreign) {
        // Only the agency part changes and the serials stay as sent; with no stored units there is
        // nothing to collide with.
        for (long i = 1; i <= n; ++i)
            units.setItem(i, "unitcode", Value(replacePrefix(run.own, item(units, i, "unitcode"))));
    }
    if (!written(&units, "unit", out)) return false;

    if (!lists.experts) return true;
    DataWindow& experts = *lists.experts;
    if (run.unitCount > 0) {
        std::map<std::string, long> sequence;  // the last item_187 of a unit's experts
        long i = 1;
        // The index stands still after a discard, because the next row has moved into that place.
        // An expert whose unit has no translation is dropped.
        while (i <= experts.rowCount()) {
            auto unit = run.senderToCode.find(item(experts, i, "unitcode"));
            if (unit == run.senderToCode.end()) {
                experts.rowsDiscard(i, i, rt::dw::Buffer::Primary);
                continue;
            }
            const std::string& code = unit->second;
            auto seq = sequence.find(code);
            // The database is asked once for each unit, at its first expert; from then on the
            // serial is counted here. A highest item_187 of 4 gives 5, then 6, and a unit whose
            // experts were deleted above starts again at 1.
            if (seq == sequence.end()) {
                Value last;
                if (db().selectInto("SELECT max(item_187) FROM expert WHERE unitcode = ?", {Value(code)},
                                    {&last}) == rt::db::kError)
                    return fail(out, "expert：" + db().SQLErrText);
                seq = sequence.emplace(code, last.isNull() ? 0 : static_cast<long>(last.toInteger())).first;
            }
            experts.setItem(i, "unitcode", Value(code));
            experts.setItem(i, "item_187", Value(++seq->second));
            ++i;
        }
    } else if (run.foreign) {
        for (long i = 1; i <= experts.rowCount(); ++i)
            experts.setItem(i, "unitcode", Value(replacePrefix(run.own, item(experts, i, "unitcode"))));
    }
    if (!written(&experts, "expert", out)) return false;
    experts.reset();
    return true;
}

// The next serials of (data year, region code), continuing from the stored numbers and counters.
class Numbering {
public:
    // The first call for a year and region looks up where to continue; later calls only count on
    // in memory, as the run's records are not written until all of them have numbers. False leaves
    // a text in `error` and no usable number.
    bool next(const std::string& year, const std::string& region, std::string& number, std::string& error) {
        auto it = last_.find(keyOf(year, region));
        if (it == last_.end()) {
            auto rule = rt::fn::function<std::string(const std::string&, const std::string&)>(
                "next_registration_number");
            if (!rule) {
                error = "登记号的处理不可用";
                return false;
            }
            // No number left: the highest serial is taken, so the first one asked for is refused.
            const std::string first = rule(year, region);
            // Steps back by one because the serial is raised before use. If the rule offers
            // "2023000018" and the counters hold "2023000020", 17 and 20 give 20, and the number
            // handed out is "2023000021".
            long long serial = first.empty() ? 999999 : rt::str::integer(rt::str::right(first, 6)) - 1;
            Value top;
            if (db().selectInto("SELECT max(item_4) FROM vorn_dmtj WHERE year = ? AND dqdm = ?",
                                {Value(year), Value(region)}, {&top}) == rt::db::kError) {
                error = "vorn_dmtj：" + db().SQLErrText;
                return false;
            }
            // A counter that does not begin with the year is ignored, as its last six digits would
            // belong to another series.
            if (!top.isNull() && rt::str::left(top.toString(), 4) == year)
                serial = std::max(serial, rt::str::integer(rt::str::right(rt::str::trim(top.toString()), 6)));
            it = last_.emplace(keyOf(year, region), serial).first;
        }
        if (++it->second > 999999) {
            error = "vorn：" + year + "年度的登记号已用完";
            return false;
        }
        number = year + padded(it->second, 6);
        return true;
    }

private:
    std::map<std::string, long long> last_;
};

// Accepts exactly four ASCII digits, so a short number or one that starts with other characters
// cannot open a number series.
bool isYear(const std::string& s) {
    if (s.size() != 4) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The record list's columns the store reads and writes, resolved once per store.
struct RecordColumns {
    // Saves a lookup by name for each field of each record; the numbers hold for this list only.
    explicit RecordColumns(const DataWindow& dw)
        : item4(dw.columnNumber("item_4")),
          dqdm(dw.columnNumber("item_dqdm")),
          r51(dw.columnNumber("item_51")),
          r52(dw.columnNumber("item_52")),
          r56(dw.columnNumber("item_56")),
          owner(dw.columnNumber("outcomebelong")),
          patentType(dw.columnNumber("patent_type")),
          r51_1(dw.columnNumber("item_51_1")),
          r51_3(dw.columnNumber("item_51_3")),
          cglb(dw.columnNumber("item_cglb")),
          sjdr(dw.columnNumber("item_sjdr")) {}
    int item4, dqdm, r51, r52, r56, owner, patentType, r51_1, r51_3, cglb, sjdr;
};

// The coded-field conversion of one record at a time, its fields read and written by column
// number; the fields' map is kept from record to record.
class RecordConversion {
public:
    // The sorted order is that of the std::map used for the fields, which lets convert() walk both
    // side by side. Repeated names must go, since the map holds each once and a second entry would
    // shift every later pair.
    explicit RecordConversion(const DataWindow& dw) {
        for (const std::string& c : conversionColumns()) order_.push_back({c, dw.columnNumber(c)});
        std::stable_sort(order_.begin(), order_.end(),
                         [](const Field& a, const Field& b) { return a.name < b.name; });
        order_.erase(std::unique(order_.begin(), order_.end(),
                                 [](const Field& a, const Field& b) { return a.name == b.name; }),
                     order_.end());
        before_.resize(order_.size());
    }

    void convert(DataWindow& dw, long row, const ConversionContext& ctx) {
        // True for the first record; afterwards the map keeps its entries and only their values
        // are replaced. The names arrive sorted, so the hint at the end is right each time.
        if (fields_.size() != order_.size()) {
            fields_.clear();
            for (const Field& f : order_) fields_.emplace_hint(fields_.end(), f.name, Value());
        }
        size_t j = 0;
        for (auto& [name, v] : fields_) {
            v = dw.getItem(row, order_[j].column);
            // Kept beside the map, in the same order, so that the write-back can tell what the
            // rules changed.
            before_[j++] = v;
        }
        convertCodedFields(fields_, ctx);
        static const Value none;
        j = 0;
        for (auto it = fields_.begin(); it != fields_.end();) {
            const auto& [name, v] = *it;
            while (j < order_.size() && order_[j].name < name) ++j;
            // A column that a rule added without its being in the list has no number here; it is
            // compared with null, written by name and taken out again, which keeps the map at the
            // size the next record expects.
            const bool known = j < order_.size() && order_[j].name == name;
            const Value& was = known ? before_[j] : none;
            // Only real changes reach the list, and null against an empty text is one: a null
            // hzzhfs that became "" is written.
            if (v.isNull() != was.isNull() || v.toString() != was.toString()) {
                if (known)
                    dw.setItem(row, order_[j].column, v);
                else
                    dw.setItem(row, name, v);
            }
            it = known ? std::next(it) : fields_.erase(it);  // a field of its own is not kept
        }
    }

private:
    struct Field {
        std::string name;
        int column;
    };
    std::vector<Field> order_;  // the fields' own order
    std::vector<Value> before_;
    RecordFields fields_;
};

}  // namespace

// The lists of records, units, persons and committee must be there; the unit table, experts,
// patents and awards may be null. The order inside is fixed: units before owners, old keys before
// new ones, numbers before writing. After a false return some statements may have run, so the
// caller has to roll back.
bool storePackage(ImportLists& lists, const StoreSettings& settings, StoreOutcome& out) {
    auto progress = [&settings](const std::string& t) {
        if (settings.progress) settings.progress(t);
    };
    DataWindow& records = *lists.records;
    // A named object, so the handlers stay in place until the function returns; a temporary would
    // remove them at the end of this statement.
    const WritingShown shown({lists.unitTable, lists.experts, lists.records, lists.units, lists.persons,
                              lists.committee, lists.patents, lists.awards},
                             settings.progress);
    Run run;
    {
        Value own;
        if (db().selectInto("SELECT unit_code FROM gljg", {&own}) == rt::db::kError)
            return fail(out, "gljg：" + db().SQLErrText);
        run.ownFound = !own.isNull();
        run.own = rt::str::trim(text(own));
    }
    const bool byLevel = settings.regionRule == RegionRule::ByLevel;
    run.target = settings.mode == "wcdw"
                     ? (settings.level == "1" || !byLevel ? rt::str::trim(settings.receivingUnit) : ".")
                     : rt::str::trim(settings.mergeAgency);
    // An installation without a code of its own is not treated as foreign, so no prefix is
    // replaced there.
    run.foreign = run.ownFound && run.own != run.target;
    // Has to run before the context is built, which reads this application-wide flag to decide
    // whether missing dates are filled. A null mark leaves the flag as it was.
    if (settings.convertFields && settings.level == "1") {
        const registration::Read mark = registration::registrationDateMark();
        if (!mark) return fail(out, "gljg：" + registration::readFailure());
        if (!mark->isNull()) rt::app().registrationDateFlag = Value("Y");
    }

    for (DataWindow* dw :
         {lists.records, lists.units, lists.persons, lists.committee, lists.patents, lists.awards})
        if (dw) {
            // Records and children need the same order: each child list is walked once with a
            // cursor that only moves forward, and a row lying before the cursor would keep its old
            // key.
            dw->setSort("item_dqdm A, item_4 A");
            dw->sort();
        }

    if (settings.level == "1" && settings.remapUnits && lists.unitTable) {
        progress("正在处理单位信息......");
        // Comes before the records because their owning unit is translated through the map filled
        // here.
        if (!remapUnits(lists, run, out)) return false;
    }

    // The patents of each record, by its key as loaded.
    std::map<std::string, PatentMarks> patents;
    // Collected now because the loop below gives the patent rows new keys, after which they could
    // no longer be found by the key a record was loaded with.
    if (lists.patents) {
        const KeyColumns key(*lists.patents);
        const int patentTy = lists.patents->columnNumber("patent_ty");
        const int patentSt = lists.patents->columnNumber("patent_st");
        for (long j = 1; j <= lists.patents->rowCount(); ++j) {
            PatentMarks& m =
                patents[keyOf(item(*lists.patents, j, key.item4), item(*lists.patents, j, key.dqdm))];
            const std::string ty = item(*lists.patents, j, patentTy);
            const std::string st = item(*lists.patents, j, patentSt);
            // The digit test guards the index, so a blank or other type marks nothing.
            if (ty == "1" || ty == "2" || ty == "3") m.ty[ty[0] - '0'] = true;
            m.st1 = m.st1 || st == "1";
            m.st2 = m.st2 || st == "2";
        }
    }

    ConversionContext ctx;
    ctx.awardsLoaded = settings.awardsLoaded;
    ctx.dateFill = rt::app().registrationDateFlag.toString() == "Y";
    ctx.today = Value(rt::Date::today());
    ctx.codeName = [](const std::string& column, const std::string& code) {
        return maintenance::findxxmc(Value(column), Value(code));
    };
    Numbering numbering;
    const RecordColumns col(records);
    RecordConversion conversion(records);
    // An absent list yields no column numbers instead of being dereferenced.
    auto keyColumns = [](const DataWindow* dw) { return dw ? std::optional<KeyColumns>(*dw) : std::nullopt; };
    const auto unitKey = keyColumns(lists.units), personKey = keyColumns(lists.persons),
               committeeKey = keyColumns(lists.committee), patentKey = keyColumns(lists.patents),
               awardKey = keyColumns(lists.awards);
    std::map<std::string, std::string> tops;  // year|kind|region -> the highest number given
    // One cursor for each child list, starting at the first row; setRecordKey moves it past the
    // rows it has re-keyed.
    long startUnits = 1, startPersons = 1, startCommittee = 1, startPatents = 1, startAwards = 1;

    // Patents made of records' fields: number, region, patent number, name and status.
    std::vector<std::array<Value, 5>> fieldPatents;
    for (long i = 1; i <= records.rowCount(); ++i) {
        progress("正在处理第 " + std::to_string(i) + " 条成果");
        if (settings.record) settings.record(i);
        // Taken before anything is rewritten: the old key finds the record's patents and child
        // rows, and the fields kept beside it feed a patent row after the record itself has been
        // changed.
        const Value old4 = records.getItemString(i, col.item4);
        const Value oldDq = records.getItemString(i, col.dqdm);
        const Value r51 = records.getItemString(i, col.r51);
        const Value r52 = rt::str::trim(records.getItemString(i, col.r52));
        const Value r56 = records.getItemString(i, col.r56);

        if (settings.convertFields) conversion.convert(records, i, ctx);
        // Owning unit.
        const Value owner = settings.summarise ? records.getItemString(i, col.owner) : Value();
        // Null when summarising is off as well, so the owner is then left as it came.
        if (owner.isNull()) {
        } else if (run.unitCount > 0) {
            // A sender's code without a translation stays unchanged.
            if (auto u = run.senderToCode.find(text(owner)); !owner.isNull() && u != run.senderToCode.end())
                records.setItem(i, col.owner, Value(u->second));
        } else if (run.foreign) {
            records.setItem(i, col.owner, Value(replacePrefix(run.own, owner.toString())));
        }
        // Patent summary.
        if (auto p = patents.find(keyOf(text(old4), text(oldDq)));
            settings.summarise && !old4.isNull() && !oldDq.isNull() && p != patents.end()) {
            // The summary fills blank fields only. Patents of types 1 and 3 give "1;3;"; for
            // item_51_1 one patent of status 2 is enough for "3", otherwise one of status 1 gives
            // "2", and any other case "1".
            if (rt::str::trim(item(records, i, col.patentType)).empty()) {
                std::string kinds;
                for (int k = 1; k <= 3; ++k)
                    if (p->second.ty[k]) kinds += std::to_string(k) + ";";
                records.setItem(i, col.patentType, Value(kinds));
            }
            if (rt::str::trim(item(records, i, col.r51_1)).empty())
                records.setItem(i, col.r51_1, Value(p->second.st2 ? "3" : p->second.st1 ? "2" : "1"));
        }
        // New region code and registration number.
        std::string region;
        // A coded package merged under the installation's own agency keeps each record's region;
        // under another agency, all its records take that agency's code.
        if (settings.mode == "wcdw")
            region = run.target;
        else if (run.ownFound && !settings.mergeAgency.empty() && run.own == settings.mergeAgency)
            region = text(oldDq);
        else
            region = rt::str::trim(settings.mergeAgency);
        // The new number stays in the year of the old one, so "2023000017" is renumbered within
        // 2023. A number without a valid year stops the store.
        const std::string year = rt::str::left(text(old4), 4);
        if (!isYear(year))
            return fail(out,
                        "vorn 第" + std::to_string(i) + "条成果：登记号“" + text(old4) + "”不是有效的登记号");
        std::string number, why;
        if (!numbering.next(year, region, number, why)) return fail(out, why);
        records.setItem(i, col.item4, Value(number));
        records.setItem(i, col.sjdr, Value("1"));
        records.setItem(i, col.dqdm, Value(settings.level == "2" && byLevel ? "." : region));
        {
            std::string& top =
                tops[year + '\x1f' + item(records, i, col.cglb) + '\x1f' + item(records, i, col.dqdm)];
            // Comparing as text is enough, because every number has a four-digit year and six
            // padded digits.
            if (top < number) top = number;
        }
        // Patents.
        if (!settings.patentsLoaded) {
            // Used only when the package brought no patents member, so a patent is not stored both
            // from the fields and from the list.
            if (settings.patentsFromFields && (text(r51) == "1" || text(r51) == "2") && !r56.isNull() &&
                !r56.toString().empty()) {
                // Takes the status as loaded; the record's own "2" is changed to "1" only
                // afterwards.
                fieldPatents.push_back({number, region, r56, r52, r51});
                records.setItem(i, col.r51_1, Value("3"));
                records.setItem(i, col.r51_3, Value(1));
                if (text(r51) == "2") records.setItem(i, col.r51, Value("1"));
            }
        } else if (lists.patents) {
            startPatents =
                setRecordKey(*lists.patents, *patentKey, old4, oldDq, number, region, startPatents);
        }
        if (settings.awardsLoaded && lists.awards)
            startAwards = setRecordKey(*lists.awards, *awardKey, old4, oldDq, number, region, startAwards);
        startUnits = setRecordKey(*lists.units, *unitKey, old4, oldDq, number, region, startUnits);
        startPersons = setRecordKey(*lists.persons, *personKey, old4, oldDq, number, region, startPersons);
        startCommittee =
            setRecordKey(*lists.committee, *committeeKey, old4, oldDq, number, region, startCommittee);
    }

    if (!storeFieldPatents(fieldPatents, out)) return false;

    // Child rows of no record are dropped.
    std::set<std::string> keys;
    // Built from the records after renumbering, so a child row counts as belonging only if its new
    // key matches.
    for (long i = 1; i <= records.rowCount(); ++i)
        keys.insert(keyOf(item(records, i, col.item4), item(records, i, col.dqdm)));
    auto dropOrphans = [&keys, &settings](DataWindow* dw) {
        if (!dw || !settings.dropOrphans) return;
        const KeyColumns key(*dw);
        long j = 1;
        // Moves on only when the row stays, since a discard brings the next row to the same
        // number.
        while (j <= dw->rowCount()) {
            const Value a = dw->getItemString(j, key.item4), b = dw->getItemString(j, key.dqdm);
            if (a.isNull() || b.isNull() || !keys.count(keyOf(a.toString(), b.toString())))
                dw->rowsDiscard(j, j, rt::dw::Buffer::Primary);
            else
                ++j;
        }
    };
    dropOrphans(lists.units);
    dropOrphans(lists.persons);
    dropOrphans(lists.committee);
    // The chain stops at the first failure, so later lists are not sent and the reason names the
    // table that failed.
    if (!written(&records, "vorn", out) || !written(lists.units, "cgwcdw", out) ||
        !written(lists.persons, "cgwcr", out) || !written(lists.committee, "jdwyhmd", out))
        return false;
    if (settings.patentsLoaded) {
        dropOrphans(lists.patents);
        if (!written(lists.patents, "zlqk", out)) return false;
    }
    if (settings.awardsLoaded) {
        dropOrphans(lists.awards);
        if (!written(lists.awards, "hjqk", out)) return false;
    }
    // The counters carry the highest numbers given.
    using Counter = bool(const Value&, const Value&, const Value&, const Value&);
    auto note = rt::fn::function<Counter>("note_registration_number");
    if (!note) return fail(out, "登记号计数器的处理不可用");
    for (const auto& [k, number] : tops) {
        // Splits the key at its two separators: "2023", "1" and "123" come back as year, kind and
        // region.
        const size_t a = k.find('\x1f'), b = k.find('\x1f', a + 1);
        const std::string kind = k.substr(a + 1, b - a - 1);
        if (kind.empty()) continue;  // a record without a kind has no counter
        if (!note(Value(k.substr(0, a)), Value(kind), Value(k.substr(b + 1)), Value(number)))
            return fail(out, "vorn_dmtj：" + db().SQLErrText);
    }
    out.records = records.rowCount();
    return true;
}

}  // namespace exchange
