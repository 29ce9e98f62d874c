#include "exchange/export_package.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "maintenance/schema.h"
#include "runtime/dw/dataobject.h"
#include "runtime/formats/archive.h"
#include "runtime/formats/writers.h"

namespace fs = std::filesystem;

namespace exchange {

namespace {

using Row = std::vector<rt::Value>;
using Key = std::pair<std::string, std::string>;
using KeyRows = std::map<Key, std::vector<Row>>;

constexpr std::size_t kChunk = 400;

std::string text(const rt::Value& v) { return v.isNull() ? "" : v.toString(); }

// A member's rows, each value as a retrieval into a column of the table's type holds it.
class MemberTable : public rt::formats::Table {
public:
    explicit MemberTable(Member m) : cols_(memberColumns(m)) {
        for (const auto& c : maintenance::findTable(packageMembers()[m].table)->columns)
            types_.push_back(*rt::dw::ColumnType::parse(c.type));
    }
    void add(const Row& r) { rows_.push_back(&r); }
    const std::vector<rt::formats::ColumnInfo>& columns() const override { return cols_; }
    long rowCount() const override { return static_cast<long>(rows_.size()); }
    rt::Value value(long row, int column) const override {
        const rt::Value& v = (*rows_[row - 1])[column - 1];
        if (v.isNull()) return v;
        auto c = rt::dw::coerce(v, types_[column - 1]);
        return c ? *c : v;
    }

private:
    std::vector<rt::formats::ColumnInfo> cols_;
    std::vector<rt::dw::ColumnType> types_;
    std::vector<const Row*> rows_;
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

// The rows of a record table whose key is one of keys, grouped by key, each key's rows in the
// member's order.
bool readByKeys(rt::db::Transaction& trans, Member m, const std::vector<RecordKey>& keys, KeyRows& out,
                std::string& error) {
    const auto& spec = packageMembers()[m];
    const auto* table = maintenance::findTable(spec.table);
    const int i4 = table->columnIndex("item_4"), iDq = table->columnIndex("item_dqdm");
    std::vector<std::string> item4s;
    std::set<std::string> seen;
    for (const auto& k : keys)
        if (seen.insert(k.item4).second) item4s.push_back(k.item4);
    std::set<Key> wanted;
    for (const auto& k : keys) wanted.insert({k.item4, k.dqdm});
    const std::string head = "SELECT " + memberSelectList(m) + " FROM " + spec.table + " WHERE item_4 IN (";
    for (std::size_t at = 0; at < item4s.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, item4s.size() - at);
        std::string sql = head;
        rt::db::Params params;
        for (std::size_t i = 0; i < n; ++i) {
            sql += i ? ", ?" : "?";
            params.emplace_back(item4s[at + i]);
        }
        sql += ") ORDER BY " + std::string(spec.order);
        auto take = [&](Row& row) {
            Key key{text(row[i4]), text(row[iDq])};
            if (wanted.count(key)) out[key].push_back(std::move(row));
        };
        if (!fetchAll(trans, sql, params, take, error)) return false;
    }
    return true;
}

bool readAll(rt::db::Transaction& trans, Member m, std::vector<Row>& out, std::string& error) {
    const auto& spec = packageMembers()[m];
    return fetchAll(
        trans, "SELECT " + memberSelectList(m) + " FROM " + spec.table + " ORDER BY " + spec.order, {},
        [&](Row& r) { out.push_back(std::move(r)); }, error);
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
    removeStaging();
    discard();
}

bool PackageWriter::fail(const std::string& e) {
    error_ = e;
    removeStaging();
    discard();
    return false;
}

void PackageWriter::report(const std::string& text) const {
    if (progress_) progress_(text);
}

void PackageWriter::removeStaging() {
    if (staging_.empty()) return;
    std::error_code ec;
    fs::remove_all(staging_, ec);
    staging_.clear();
}

void PackageWriter::discard() {
    if (built_.empty()) return;
    std::error_code ec;
    fs::remove(built_, ec);
    built_.clear();
}

bool PackageWriter::build(const std::vector<RecordKey>& chosen) {
    error_.clear();
    counts_.assign(kMemberCount, 0);
    const std::vector<RecordKey> keys = uniqueKeys(chosen);
    const long n = static_cast<long>(keys.size());
    std::error_code ec;
    if (folder_.empty() || !fs::is_directory(folder_, ec)) return fail("目录不存在：" + folder_);

    // The records, in the order chosen; the exported copy is neither marked nor reported.
    KeyRows records;
    if (!readByKeys(trans_, kRecords, keys, records, error_)) return fail(error_);
    MemberTable recordMember(kRecords);
    const int iSjdr = maintenance::findTable("vorn")->columnIndex("item_sjdr");
    const int iSjdc = maintenance::findTable("vorn")->columnIndex("item_sjdc");
    const int i9 = maintenance::findTable("vorn")->columnIndex("item_9");
    std::set<std::string> unitNames;
    long count = 0;
    for (const auto& k : keys) {
        ++count;
        if (count % 100 == 0 || count == n)
            report("正在准备要导出的主表数据 ...... " + std::to_string(count));
        auto it = records.find({k.item4, k.dqdm});
        if (it == records.end()) continue;
        for (Row& r : it->second) {
            r[iSjdr] = rt::Value("0");
            r[iSjdc] = rt::Value("0");
            if (!r[i9].isNull()) unitNames.insert(r[i9].toString());
            recordMember.add(r);
        }
    }

    // The units named as first completing unit, and their experts, in table order.
    std::vector<Row> units, experts;
    if (!readAll(trans_, kUnits, units, error_) || !readAll(trans_, kExperts, experts, error_))
        return fail(error_);
    const int iUnitName = maintenance::findTable("unit")->columnIndex("item_9");
    const int iUnitCode = maintenance::findTable("unit")->columnIndex("unitcode");
    const int iExpertUnit = maintenance::findTable("expert")->columnIndex("unitcode");
    MemberTable unitMember(kUnits), expertMember(kExperts);
    std::set<std::string> unitCodes;
    for (const Row& u : units)
        if (!u[iUnitName].isNull() && unitNames.count(u[iUnitName].toString())) {
            unitMember.add(u);
            if (!u[iUnitCode].isNull()) unitCodes.insert(u[iUnitCode].toString());
        }
    for (const Row& e : experts)
        if (!e[iExpertUnit].isNull() && unitCodes.count(e[iExpertUnit].toString())) expertMember.add(e);

    // The child rows, grouped by record in the order chosen.
    std::vector<KeyRows> children(kAwards + 1);
    std::vector<MemberTable> childMembers;
    for (int m = kCompletingUnits; m <= kAwards; ++m) {
        if (!readByKeys(trans_, static_cast<Member>(m), keys, children[m], error_)) return fail(error_);
        childMembers.emplace_back(static_cast<Member>(m));
    }
    for (const auto& k : keys) {
        ++count;
        if (count % 100 == 0 || count == 2 * n)
            report("正在准备要导出的附表数据 ...... " + std::to_string(count));
        for (int m = kCompletingUnits; m <= kAwards; ++m) {
            auto it = children[m].find({k.item4, k.dqdm});
            if (it == children[m].end()) continue;
            for (const Row& r : it->second) childMembers[m - kCompletingUnits].add(r);
        }
    }
    report("正在打包导出文件，请等候...... ");

    // The members into a private folder, then packed beside the package under a temporary name.
    staging_ = folder_ + ".vorn11-export-" + std::to_string(::getpid()) + "/";
    fs::remove_all(staging_, ec);
    if (!fs::create_directory(staging_, ec)) {
        staging_.clear();
        return fail("无法在目录中写入文件：" + folder_ + "\n" + ec.message());
    }
    std::vector<const MemberTable*> tables(kMemberCount);
    tables[kRecords] = &recordMember;
    tables[kUnits] = &unitMember;
    tables[kExperts] = &expertMember;
    for (int m = kCompletingUnits; m <= kAwards; ++m) tables[m] = &childMembers[m - kCompletingUnits];
    // Writing order: records, units, experts, then the child members.
    const int order[] = {kRecords,           kUnits,     kExperts, kCompletingUnits,
                         kCompletingPersons, kCommittee, kPatents, kAwards};
    std::vector<std::string> paths;
    for (const auto& name : names_.members) paths.push_back(staging_ + name);
    for (int m : order) {
        std::string e;
        if (rt::formats::writeTable(*tables[m], paths[m], 1, false, &e) != 1) return fail(e);
        counts_[m] = tables[m]->rowCount();
    }
    discard();
    built_ = folder_ + "." + names_.stem + ".zip.part";
    auto r = rt::formats::pack(built_, paths);
    removeStaging();
    if (!r.ok) return fail(r.error);
    return true;
}

bool PackageWriter::commit() {
    if (built_.empty()) return fail("没有生成导出文件");
    std::error_code ec;
    fs::rename(built_, packagePath(), ec);
    if (ec) return fail("无法写入导出文件：" + packagePath() + "\n" + ec.message());
    built_.clear();
    return true;
}

}  // namespace exchange
