/*
 * Supplies the building blocks of an import: it tells a package's kind from its file name, unpacks
 * chosen members into a staging folder, loads each into a list, and finds, drops or re-keys rows
 * by the pair item_4 and item_dqdm. A null in either part of that pair matches nothing. The stored
 * side reads vorn for records of the same name and deletes records together with their dependent
 * rows. Database steps share the application's sqlca and leave the commit to the caller; a failed
 * read puts its reason there, while a deletion hands it back as text.
 */
#include "exchange/import_steps.h"

#include <filesystem>

#include "maintenance/record_keys.h"
#include "runtime/app.h"
#include "runtime/db/sqltext.h"
#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/functions.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"

namespace exchange {

namespace fs = std::filesystem;
using rt::Value;

std::optional<PackageKind> reportPackageKind(const std::string& fileName) {
    // Lengths and places are GBK bytes: a Chinese character counts 2.
    using rt::gbk::midBytes;
    // Only the tests use the lowered name; the code is cut from the name as given. "CgsbAb1.ZIP"
    // has 11 bytes, starts with "cgsb" and ends in "zip" from byte 9, so it gives "cgjg" with the
    // code "Ab1". "cgsbqy.zip" has 10 bytes and can only match the fixed names.
    const std::string lname = rt::str::lower(fileName);
    if (lname == "cgsbqy.zip" || lname == "cgsbqy.arj") return PackageKind{"wcdw", ""};
    const std::string ending = midBytes(lname, 9, 3);
    if (rt::gbk::byteLength(lname) == 11 && midBytes(lname, 1, 4) == "cgsb" &&
        (ending == "zip" || ending == "arj"))
        return PackageKind{"cgjg", midBytes(fileName, 5, 3)};
    return std::nullopt;
}

std::string Unpacked::file(const std::string& memberName) const {
    return rt::files::findFileNoCase(folder_, memberName);
}

// A member the package did not hold has an empty path, which must not reach the delete, so
// removing it does nothing.
void Unpacked::remove(const std::string& memberName) const {
    const std::string f = file(memberName);
    if (!f.empty()) rt::files::fileDelete(f);
}

// The returned object owns the staging folder, so paths from file() are good only while it lives.
// Each early return destroys it, and a refused archive therefore leaves no half-filled folder in
// the caller's hands.
std::unique_ptr<Unpacked> unpackMembers(const std::string& archivePath,
                                        const std::vector<std::string>& members, std::string& error,
                                        const UnpackProgress& progress) {
    auto out = std::make_unique<Unpacked>();
    out->dir_ = std::make_unique<rt::files::StagingDir>();
    if (!out->dir_->ok()) {
        error = out->dir_->error();
        return nullptr;
    }
    out->folder_ = out->dir_->path();
    rt::formats::UnpackOptions options;
    options.progress = progress;
    if (auto r = rt::formats::unpackNamed(archivePath, out->folder_, members, options); !r) {
        error = r.error;
        return nullptr;
    }
    return out;
}

long importMember(rt::dw::DataWindow& dw, const std::string& file, const std::string& memberName,
                  std::string& reason) {
    // Emptied before the file is even looked for, so that a missing member leaves an empty list
    // and not the rows of an earlier import.
    dw.reset();
    if (file.empty()) {
        reason = "文件包中没有 " + memberName;
        return -5;
    }
    const long n = dw.importFile(file);
    // An empty file, -2, passes through with `reason` untouched; a caller has to tell it from a
    // failure by the code.
    if (n < 0 && n != -2) {
        // The reason names the member, not the private folder.
        std::string why = dw.lastError();
        const std::string folder = fs::path(file).parent_path().string() + "/";
        // Every occurrence of the folder goes. The loop ends because each pass shortens the text.
        for (auto at = why.find(folder); at != std::string::npos; at = why.find(folder))
            why.erase(at, folder.size());
        const std::string onDisk = fs::path(file).filename().string();
        // Once the folder is cut, the text may still name the file; the member's name is put in
        // front only when it does not.
        if (why.find(onDisk) == std::string::npos) why = memberName + "：" + why;
        reason = why;
    }
    return n;
}

// The total counts every row, while a null or other kind adds to none of the three parts, so these
// may sum to less. Kinds 1, 1, 3, 2 and null give 5 with 2, 1 and 1.
std::string kindCountLine(const rt::dw::DataWindow& records) {
    long applied = 0, theory = 0, soft = 0;
    for (long i = 1; i <= records.rowCount(); ++i) {
        const Value k = records.getItemString(i, "item_cglb");
        if (k.isNull()) continue;
        if (k.toString() == "1") ++applied;
        if (k.toString() == "3") ++theory;
        if (k.toString() == "2") ++soft;
    }
    return "总共导入：" + std::to_string(records.rowCount()) + "   " + "其中：应用成果：" +
           std::to_string(applied) + "基础理论：" + std::to_string(theory) + "软科学：" +
           std::to_string(soft);
}

// The numbers belong to the list they were resolved in and must be used with that list only.
KeyColumns::KeyColumns(const rt::dw::DataWindow& dw)
    : item4(dw.columnNumber("item_4")), dqdm(dw.columnNumber("item_dqdm")) {}

bool rowHasKey(const rt::dw::DataWindow& dw, const KeyColumns& key, long row, const Value& item4,
               const Value& dqdm) {
    if (item4.isNull() || dqdm.isNull()) return false;
    const Value a = dw.getItemString(row, key.item4);
    const Value b = dw.getItemString(row, key.dqdm);
    return !a.isNull() && !b.isNull() && a.toString() == item4.toString() && b.toString() == dqdm.toString();
}

// Resolves the columns by name on each call; a loop over rows should build KeyColumns once and use
// the other overload.
bool rowHasKey(const rt::dw::DataWindow& dw, long row, const Value& item4, const Value& dqdm) {
    return rowHasKey(dw, KeyColumns(dw), row, item4, dqdm);
}

void RecordKeys::add(const Value& item4, const Value& dqdm) {
    if (!item4.isNull() && !dqdm.isNull()) keys_.emplace(item4.toString(), dqdm.toString());
}

bool RecordKeys::has(const Value& item4, const Value& dqdm) const {
    return !item4.isNull() && !dqdm.isNull() && keys_.count({item4.toString(), dqdm.toString()}) > 0;
}

// The standard library has no hash for a pair. The factor 31 makes the order of the parts count,
// so a pair and its swapped twin do not collide as a matter of course.
size_t RecordKeys::Hash::operator()(const std::pair<std::string, std::string>& k) const {
    return std::hash<std::string>()(k.first) * 31 + std::hash<std::string>()(k.second);
}

// With no keys the list is not walked at all, so `progress` hears nothing. Otherwise the predicate
// reports the row and then answers whether its key is in the set.
void deleteKeyRows(rt::dw::DataWindow& dw, const RecordKeys& keys,
                   const std::function<void(long)>& progress) {
    if (keys.empty()) return;
    const KeyColumns key(dw);
    dw.deleteRows([&](long i) {
        if (progress) progress(i);
        return keys.has(dw.getItemString(i, key.item4), dw.getItemString(i, key.dqdm));
    });
}

void deleteKeyRows(rt::dw::DataWindow& dw, const Value& item4, const Value& dqdm,
                   const std::function<void(long)>& progress) {
    RecordKeys keys;
    keys.add(item4, dqdm);
    deleteKeyRows(dw, keys, progress);
}

// Meant for a cursor that moves forward through a list sorted like its records. With rows A, A, B
// and start 1, re-keying A changes rows 1 and 2 and returns 3, where the search for B begins. Rows
// already passed are not looked at again, so a new key that equals a later record's old key is not
// changed twice.
long setRecordKey(rt::dw::DataWindow& dw, const KeyColumns& key, const Value& oldItem4, const Value& oldDqdm,
                  const std::string& newItem4, const std::string& newDqdm, long start) {
    bool run = false;
    for (long i = start; i <= dw.rowCount(); ++i) {
        if (rowHasKey(dw, key, i, oldItem4, oldDqdm)) {
            dw.setItem(i, key.item4, Value(newItem4));
            dw.setItem(i, key.dqdm, Value(newDqdm));
            run = true;
        } else if (run) {
            return i;
        }
    }
    return run ? dw.rowCount() + 1 : start;
}

long setRecordKey(rt::dw::DataWindow& dw, const Value& oldItem4, const Value& oldDqdm,
                  const std::string& newItem4, const std::string& newDqdm, long start) {
    return setRecordKey(dw, KeyColumns(dw), oldItem4, oldDqdm, newItem4, newDqdm, start);
}

namespace {
// The condition goes into the statement as it stands, so it has to be fixed SQL with its values
// passed as parameters. Rows fetched before an error are dropped, so a caller gets the full answer
// or nothing.
StoredRecords storedRecords(const std::string& where, const rt::db::Params& values) {
    rt::db::Transaction& sqlca = rt::app().sqlca;
    std::vector<StoredRecord> out;
    auto cur = sqlca.open(
        "SELECT item_4, item_dqdm, item_cglb FROM vorn WHERE " + where + " ORDER BY item_4, item_dqdm",
        values);
    std::vector<Value> row;
    int rc = cur ? rt::db::kOk : rt::db::kError;
    while (rc == rt::db::kOk && (rc = cur->fetch(row)) == rt::db::kOk)
        out.push_back({row[0], row[1], row[2]});
    if (rc != rt::db::kError) return out;
    sqlca.SQLCode = rt::db::kError;
    sqlca.SQLErrText = cur.errorText();
    return std::nullopt;
}
}  // namespace

// A null name or unit gives an empty list, which means "none stored"; an absent result means the
// read failed.
StoredRecords storedCopies(const Value& name, const Value& unit) {
    if (name.isNull() || unit.isNull()) return std::vector<StoredRecord>();
    return storedRecords("trim(item_3) = ? AND trim(item_9) = ?",
                         {Value(rt::str::trim(name.toString())), Value(rt::str::trim(unit.toString()))});
}

StoredNames::StoredNames(const std::vector<std::string>& names, bool records) {
    // The set drops repeated names, so no name is asked for twice. Names have to come trimmed, as
    // they are compared with trim(item_3).
    const std::set<std::string> wanted(names.begin(), names.end());
    const rt::db::Params list(wanted.begin(), wanted.end());
    // The records of a name come in one slice of the list: in the order of their keys.
    auto cur = rt::app().sqlca.openList(std::string("SELECT trim(item_3), trim(item_9)") +
                                            (records ? ", item_4, item_dqdm, item_cglb" : "") +
                                            " FROM vorn WHERE " + rt::db::sqltext::inList("trim(item_3)") +
                                            (records ? " ORDER BY item_4, item_dqdm" : ""),
                                        {}, list);
    if (!cur) {
        failed_ = true;
        return;
    }
    std::vector<Value> row;
    int rc;
    while ((rc = cur->fetch(row)) == rt::db::kOk) {
        if (row[0].isNull()) continue;
        const std::string& name = row[0].toString();
        names_.insert(name);
        // A record without a unit makes its name held but adds no pair, so the two held()
        // overloads can differ for it.
        if (!row[1].isNull()) pairs_.emplace(name, row[1].toString());
        if (records)
            records_[name].push_back({row[1].isNull() ? std::string() : row[1].toString(),
                                      row[1].isNull(),
                                      {row[2], row[3], row[4]}});
    }
    if (rc != rt::db::kError) return;
    // From here both held() overloads say yes, which sends the caller to look each name up instead
    // of taking it as new. copies() and namesakes() do not test this flag, so ask read() before
    // relying on them.
    failed_ = true;
    rt::app().sqlca.SQLCode = rt::db::kError;
    rt::app().sqlca.SQLErrText = cur.errorText();
}

// Needs an object built with `records`; otherwise nothing was kept and the answer is empty. The
// unitNull flag keeps a stored null unit from matching an empty one.
std::vector<StoredRecord> StoredNames::copies(const Value& name, const Value& unit) const {
    std::vector<StoredRecord> out;
    if (name.isNull() || unit.isNull()) return out;
    auto it = records_.find(rt::str::trim(name.toString()));
    if (it == records_.end()) return out;
    const std::string u = rt::str::trim(unit.toString());
    for (const Named& n : it->second)
        if (!n.unitNull && n.unit == u) out.push_back(n.record);
    return out;
}

std::vector<StoredRecord> StoredNames::namesakes(const Value& name, const Value& year) const {
    std::vector<StoredRecord> out;
    if (name.isNull() || year.isNull()) return out;
    auto it = records_.find(rt::str::trim(name.toString()));
    if (it == records_.end()) return out;
    // As the range of sqltext::startsWith: the number begins with the year.
    const std::string y = year.toString();
    // For the year "2023" the number "2023000017" is taken and "2022000017" is not.
    for (const Named& n : it->second)
        if (!n.record.item_4.isNull() && n.record.item_4.toString().starts_with(y)) out.push_back(n.record);
    return out;
}

// Works in three steps: reduce the records to distinct keys, delete their rows table by table,
// then step the counters back. A false return can leave deletes already done in the open unit of
// work, so the caller has to roll it back.
bool deleteStoredRecords(const std::vector<StoredRecord>& records, std::string& reason) {
    auto& sqlca = rt::app().sqlca;
    // A key with a null part names no stored record.
    std::vector<const StoredRecord*> keyed;
    // A number is unique only together with its region, so each statement fixes one region and
    // lists the numbers within it.
    std::map<std::string, rt::db::Params> byRegion;
    RecordKeys seen;
    for (const StoredRecord& r : records) {
        // A repeated key must count once: the check on vorn compares the rows deleted with the
        // keys kept, and a second release would move the counter again.
        if (r.item_4.isNull() || r.item_dqdm.isNull() || seen.has(r.item_4, r.item_dqdm)) continue;
        seen.add(r.item_4, r.item_dqdm);
        keyed.push_back(&r);
        byRegion[r.item_dqdm.toString()].push_back(r.item_4);
    }
    if (keyed.empty()) return true;
    // vorn comes first so that a record already gone stops the work before any child table is
    // touched; it is skipped in the table list to avoid a second pass.
    std::vector<std::string> tables = {"vorn"};
    for (const std::string& t : maintenance::recordKeyTables())
        if (t != "vorn") tables.push_back(t);
    for (const std::string& table : tables) {
        long rows = 0;
        for (const auto& [region, numbers] : byRegion) {
            if (sqlca.executeList(
                    "DELETE FROM " + table + " WHERE item_dqdm = ? AND " + rt::db::sqltext::inList("item_4"),
                    {Value(region)}, numbers) == rt::db::kError) {
                reason = table + "：" + sqlca.SQLErrText;
                return false;
            }
            // Summed over the regions, as the check below compares it with the keys of all of
            // them.
            rows += sqlca.SQLNRows;
        }
        // The records were read in this unit of work: each of them is there to be deleted.
        if (table == "vorn" && rows < static_cast<long>(keyed.size())) {
            reason = "vorn：要删除的成果记录已不在数据库中";
            return false;
        }
    }
    using Counter = bool(const Value&, const Value&, const Value&, const Value&);
    auto release = rt::fn::function<Counter>("release_registration_number");
    if (!release) {
        reason = "登记号计数器的处理不可用";
        return false;
    }
    // Each counter is read after its records are gone, as each step of a counter looks only at
    // its own records: it ends as it would after the records went one by one.
    for (const StoredRecord* r : keyed)
        if (!release(Value(rt::str::left(r->item_4.toString(), 4)), r->item_cglb, r->item_dqdm, r->item_4)) {
            reason = "vorn_dmtj：" + sqlca.SQLErrText;
            return false;
        }
    return true;
}

}  // namespace exchange
