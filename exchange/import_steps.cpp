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

void Unpacked::remove(const std::string& memberName) const {
    const std::string f = file(memberName);
    if (!f.empty()) rt::files::fileDelete(f);
}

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
    dw.reset();
    if (file.empty()) {
        reason = "文件包中没有 " + memberName;
        return -5;
    }
    const long n = dw.importFile(file);
    if (n < 0 && n != -2) {
        // The reason names the member, not the private folder.
        std::string why = dw.lastError();
        const std::string folder = fs::path(file).parent_path().string() + "/";
        for (auto at = why.find(folder); at != std::string::npos; at = why.find(folder))
            why.erase(at, folder.size());
        const std::string onDisk = fs::path(file).filename().string();
        if (why.find(onDisk) == std::string::npos) why = memberName + "：" + why;
        reason = why;
    }
    return n;
}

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

KeyColumns::KeyColumns(const rt::dw::DataWindow& dw)
    : item4(dw.columnNumber("item_4")), dqdm(dw.columnNumber("item_dqdm")) {}

bool rowHasKey(const rt::dw::DataWindow& dw, const KeyColumns& key, long row, const Value& item4,
               const Value& dqdm) {
    if (item4.isNull() || dqdm.isNull()) return false;
    const Value a = dw.getItemString(row, key.item4);
    const Value b = dw.getItemString(row, key.dqdm);
    return !a.isNull() && !b.isNull() && a.toString() == item4.toString() && b.toString() == dqdm.toString();
}

bool rowHasKey(const rt::dw::DataWindow& dw, long row, const Value& item4, const Value& dqdm) {
    return rowHasKey(dw, KeyColumns(dw), row, item4, dqdm);
}

void RecordKeys::add(const Value& item4, const Value& dqdm) {
    if (!item4.isNull() && !dqdm.isNull()) keys_.emplace(item4.toString(), dqdm.toString());
}

bool RecordKeys::has(const Value& item4, const Value& dqdm) const {
    return !item4.isNull() && !dqdm.isNull() && keys_.count({item4.toString(), dqdm.toString()}) > 0;
}

size_t RecordKeys::Hash::operator()(const std::pair<std::string, std::string>& k) const {
    return std::hash<std::string>()(k.first) * 31 + std::hash<std::string>()(k.second);
}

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

StoredRecords storedCopies(const Value& name, const Value& unit) {
    if (name.isNull() || unit.isNull()) return std::vector<StoredRecord>();
    return storedRecords("trim(item_3) = ? AND trim(item_9) = ?",
                         {Value(rt::str::trim(name.toString())), Value(rt::str::trim(unit.toString()))});
}

StoredRecords storedNamesakes(const Value& name, const Value& year) {
    if (name.isNull() || year.isNull()) return std::vector<StoredRecord>();
    rt::db::Params values = rt::db::sqltext::startsWithBounds(year.toString());
    values.insert(values.begin(), Value(rt::str::trim(name.toString())));
    return storedRecords("trim(item_3) = ? AND " + rt::db::sqltext::startsWith("item_4"), values);
}

StoredNames::StoredNames(const std::vector<std::string>& names) {
    const std::set<std::string> wanted(names.begin(), names.end());
    const std::vector<std::string> all(wanted.begin(), wanted.end());
    constexpr size_t kSlice = 500;
    for (size_t at = 0; at < all.size(); at += kSlice) {
        const size_t end = std::min(all.size(), at + kSlice);
        std::string marks;
        rt::db::Params values;
        for (size_t i = at; i < end; ++i) {
            marks += i == at ? "?" : ", ?";
            values.push_back(Value(all[i]));
        }
        auto cur = rt::app().sqlca.open(
            "SELECT trim(item_3), trim(item_9) FROM vorn WHERE trim(item_3) IN (" + marks + ")", values);
        if (!cur) {
            failed_ = true;
            return;
        }
        std::vector<Value> row;
        int rc;
        while ((rc = cur->fetch(row)) == rt::db::kOk) {
            if (row[0].isNull()) continue;
            names_.insert(row[0].toString());
            if (!row[1].isNull()) pairs_.emplace(row[0].toString(), row[1].toString());
        }
        if (rc == rt::db::kError) {
            failed_ = true;
            return;
        }
    }
}

bool deleteStoredRecord(const StoredRecord& r, std::string& reason) {
    auto& sqlca = rt::app().sqlca;
    for (const std::string& table : maintenance::recordKeyTables()) {
        if (sqlca.execute("DELETE FROM " + table + " WHERE item_4 = ? AND item_dqdm = ?",
                          {r.item_4, r.item_dqdm}) == rt::db::kError) {
            reason = table + "：" + sqlca.SQLErrText;
            return false;
        }
        if (table == "vorn" && sqlca.SQLNRows < 1) return true;  // gone already: nothing more to do
    }
    using Counter = bool(const Value&, const Value&, const Value&, const Value&);
    auto release = rt::fn::function<Counter>("release_registration_number");
    if (!release) {
        reason = "登记号计数器的处理不可用";
        return false;
    }
    const Value year(r.item_4.isNull() ? std::string() : rt::str::left(r.item_4.toString(), 4));
    if (!release(year, r.item_cglb, r.item_dqdm, r.item_4)) {
        reason = "vorn_dmtj：" + sqlca.SQLErrText;
        return false;
    }
    return true;
}

}  // namespace exchange
