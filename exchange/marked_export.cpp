#include "exchange/marked_export.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "maintenance/schema.h"
#include "runtime/dw/dataobject.h"
#include "runtime/dw/datawindow.h"
#include "runtime/formats/table.h"
#include "runtime/formats/writers.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"
#include "runtime/ui/interfaces.h"

namespace fs = std::filesystem;

namespace exchange {

namespace {

const char* kMark = "item_sjdr = '1'";
const char* kStaging = "vorn_temp";

std::string text(const rt::Value& v) { return v.isNull() ? "" : v.toString(); }

// The names a person knows the fields by, from the record's entry forms.
const std::map<std::string, std::string>& fieldCaptions() {
    static const std::map<std::string, std::string> captions = [] {
        std::map<std::string, std::string> m;
        for (const char* form :
             {"d_vorn_cggk", "d_vorn_lxpjjl", "d_vorn_zscqcgyy", "d_vorn_dywcdw", "d_vorn_zyyzry",
              "d_vorn_jdwyhmd", "d_vorn_hzwcdw", "d_vorn_zlqk", "d_vorn_hjqk"}) {
            rt::dw::DataWindow dw;
            if (dw.setDataObject(form) != 1 || !dw.hasDefinition()) continue;
            for (int c = 1; c <= dw.columnCount(); ++c) {
                const std::string label = dw.fieldLabel(c);
                if (label.rfind("第 ", 0) != 0) m.emplace(dw.columnName(c), label);
            }
        }
        return m;
    }();
    return captions;
}

std::string quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) q += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return q + "\"";
}

std::string columnsYaml(const maintenance::TableDef& t) {
    std::string y = "columns:\n";
    for (const auto& c : t.columns) {
        y += "  - {name: " + c.name + ", type: \"" + c.type + "\"";
        if (auto it = fieldCaptions().find(c.name); it != fieldCaptions().end())
            y += ", caption: " + quoted(it->second);
        y += "}\n";
    }
    return y;
}

// The rows of one record of a member's table (the per-record view).
std::string perRecordYaml(Member m) {
    const auto& spec = packageMembers()[m];
    return "style: grid\narguments: [{name: item_4, type: string}, {name: item_dqdm, type: string}]\n"
           "select: \"SELECT " +
           memberSelectList(m) + " FROM " + spec.table +
           " WHERE item_4 = :item_4 AND item_dqdm = :item_dqdm ORDER BY " + spec.order + "\"\n" +
           columnsYaml(*maintenance::findTable(spec.table));
}

void useDefinition(rt::dw::DataWindow& dw, const std::string& yaml, const std::string& origin) {
    dw.setDefinition(rt::dw::DataObject::fromYaml(yaml, origin));
}

// The staged rows as the main records' columns, read where they are.
class StagedRows : public rt::formats::Table {
public:
    explicit StagedRows(rt::dw::DataWindow& dw) : dw_(dw), cols_(memberColumns(kRecords)) {}
    const std::vector<rt::formats::ColumnInfo>& columns() const override { return cols_; }
    long rowCount() const override { return dw_.rowCount(); }
    rt::Value value(long row, int column) const override {
        return column <= dw_.columnCount() ? dw_.getItem(row, column) : rt::Value();
    }

private:
    rt::dw::DataWindow& dw_;
    std::vector<rt::formats::ColumnInfo> cols_;
};

}  // namespace

MarkedChoice chooseMarked(rt::ui::QueryView& query, std::vector<RecordKey>& keys) {
    keys.clear();
    rt::dw::DataWindow& list = query.resultList();
    if (list.rowCount() == 0 || list.find("item_sjdr ='1' ", 1, list.rowCount()) < 1)
        return MarkedChoice::NoRecords;
    const std::string expression = query.expression();
    const std::string filter =
        rt::str::trim(expression).empty() ? std::string(kMark) : "(" + expression + ") and " + kMark;
    const std::string before = list.getFilter();
    if (list.setFilter(filter) != 1) {
        list.setFilter(before);
        return MarkedChoice::BadExpression;
    }
    list.filter();
    for (long r = 1; r <= list.rowCount(); ++r)
        keys.push_back({text(list.getItemString(r, "item_4")), text(list.getItemString(r, "item_dqdm"))});
    list.setFilter(expression);
    list.filter();
    return keys.empty() ? MarkedChoice::NoRecords : MarkedChoice::Chosen;
}

MarkedFileNames markedFileNames(const PackageNames& naming) {
    MarkedFileNames n;
    auto stem = [&](Member m) {
        const auto& s = packageMembers()[m];
        return naming.coded ? std::string(s.codedStem) + naming.code : std::string(s.plainStem);
    };
    n.text = stem(kRecords) + ".TXT";
    for (int m = kCompletingUnits; m <= kAwards; ++m)
        n.childs.push_back(stem(static_cast<Member>(m)) + ".DBF");
    n.table = stem(kRecords) + ".dbf";
    n.memo = stem(kRecords) + ".dbt";
    return n;
}

std::string stagingObjectYaml() {
    const auto& t = *maintenance::findTable(kStaging);
    std::string cols, written;
    for (const auto& c : t.columns) {
        cols += (cols.empty() ? "" : ", ") + c.name;
        if (c.name != "item_4" && c.name != "item_dqdm") written += (written.empty() ? "" : ", ") + c.name;
    }
    return "style: grid\nselect: \"SELECT " + cols + " FROM " + kStaging + "\"\nupdate: {table: " + kStaging +
           ", key: [item_4, item_dqdm], columns: [" + written + "]}\n" + columnsYaml(t);
}

MarkedFilesWriter::MarkedFilesWriter(rt::db::Transaction& trans, PackageNames naming, std::string folder)
    : trans_(trans), naming_(std::move(naming)), folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

bool MarkedFilesWriter::fail(const std::string& e) {
    error_ = e;
    return false;
}

bool MarkedFilesWriter::write(const std::vector<RecordKey>& chosen, rt::dw::DataWindow& staging) {
    error_.clear();
    written_.clear();
    std::error_code ec;
    if (folder_.empty() || !fs::is_directory(folder_, ec)) return fail("目录不存在：" + folder_);
    // A folder that takes no file is known before anything is staged.
    if (std::string why; !rt::files::folderTakesFiles(folder_, &why))
        return fail("无法在目录中写入文件：" + folder_ + "\n" + why);
    const std::vector<RecordKey> keys = uniqueKeys(chosen);
    const MarkedFileNames names = markedFileNames(naming_);

    // Every file into a private folder first; only a complete set is put in place. The window
    // shows how far each file has got.
    rt::files::StagingDir staged;
    if (!staged.ok()) return fail(staged.error());
    std::string writing;
    rt::formats::RowProgress heard([&](long row, long rows) {
        report("正在导出数据,请稍候 ...... " + writing + " " + std::to_string(row) + "/" +
               std::to_string(rows));
    });
    auto read = [&](rt::dw::DataWindow& from, rt::dw::DataWindow& into, const RecordKey& k) {
        if (from.retrieve(k.item4, k.dqdm) < 0)
            return fail("读取数据失败：" + k.item4 + "\n" + trans_.SQLErrText);
        if (from.rowCount() > 0)
            from.rowsCopy(1, from.rowCount(), rt::dw::Buffer::Primary, into, into.rowCount() + 1,
                          rt::dw::Buffer::Primary);
        return true;
    };
    // One table at a time: the export copy, then each collection, filled record by record,
    // written and let go, so that one table's rows are held at once. All of it is read in one
    // unit of work: one look at the database.
    auto writeTables = [&] {
        for (int m = kRecords; m <= kAwards; ++m) {
            const std::string& name =
                m == kRecords ? names.text : names.childs[static_cast<std::size_t>(m - 1)];
            const std::string y = perRecordYaml(static_cast<Member>(m));
            rt::dw::DataWindow one, all;
            useDefinition(one, y, packageMembers()[m].table);
            useDefinition(all, y, packageMembers()[m].table);
            one.setTransObject(trans_);
            std::size_t i = 0;
            for (const auto& k : keys) {
                if (++i % 100 == 1 || i == keys.size())
                    report("正在准备要导出的数据 ...... " + name + " " + std::to_string(i));
                if (!read(one, all, k)) return false;
            }
            if (m == kRecords)
                for (long r = 1; r <= all.rowCount(); ++r) {
                    all.setItem(r, "item_sjdr", rt::Value("0"));
                    all.setItem(r, "item_sjdc", rt::Value("0"));
                }
            writing = name;
            const auto type = m == kRecords ? rt::dw::SaveAsType::Text : rt::dw::SaveAsType::DBase3;
            if (all.saveAs(staged.path() + name, type, false) != 1)
                return fail("无法写入文件：" + folder_ + name + "\n" + all.lastError());
        }
        return true;
    };
    const bool ownUnit = !trans_.inTransaction() && trans_.begin() == rt::db::kOk;
    const bool written = writeTables();
    if (ownUnit) trans_.commit();
    if (!written) return false;
    report("正在导出数据,请稍候 ...... ");

    // The staging table gets the text file's rows, in one unit of work.
    useDefinition(staging, stagingObjectYaml(), kStaging);
    staging.setTransObject(trans_);
    {
        auto rollback = [&](const std::string& why) {
            trans_.rollback();
            return fail("暂存表更新失败！\n" + why);
        };
        if (trans_.begin() != rt::db::kOk) return rollback(trans_.SQLErrText);
        if (trans_.execute(std::string("DELETE FROM ") + kStaging) == rt::db::kError)
            return rollback(trans_.SQLErrText);
        const long n = staging.importFile(staged.path() + names.text);
        if (n < 0 && n != -2) return rollback(staging.lastError());
        if (staging.update() != 1)
            return rollback(staging.lastError().empty() ? trans_.SQLErrText : staging.lastError());
        if (trans_.commit() != rt::db::kOk) return rollback(trans_.SQLErrText);
    }

    // The dBASE table of the staged records, the long texts in its memo file.
    {
        writing = names.table;
        std::string e;
        if (rt::formats::writeDbase(StagedRows(staging), staged.path() + names.table, &e, true) != 1)
            return fail("无法写入文件：" + folder_ + names.table + "\n" + e);
    }

    // Every file of the private folder goes in place.
    std::vector<std::string> order = {names.text};
    order.insert(order.end(), names.childs.begin(), names.childs.end());
    std::vector<std::string> rest;
    for (const auto& e : fs::directory_iterator(staged.path(), ec)) {
        const std::string f = e.path().filename().string();
        if (std::find(order.begin(), order.end(), f) == order.end()) rest.push_back(f);
    }
    if (ec) return fail("无法写入文件：" + folder_ + "\n" + rt::systemReason(ec));
    std::sort(rest.begin(), rest.end());
    order.insert(order.end(), rest.begin(), rest.end());
    // In place as one set: the old files or the new ones, never a mixture.
    rt::files::Placement placement;
    for (const auto& f : order) placement.add(staged.path() + f, folder_ + f);
    if (std::string why; !placement.place(&why)) return fail(why);
    placement.keep();
    written_ = order;
    return true;
}

}  // namespace exchange
