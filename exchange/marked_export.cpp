/*
 * Turns the marked rows of a query list into record keys, then writes those records as a set of
 * text and dBASE files. The database is read by key, one table after another, into a private
 * folder; the finished text file is then read back to refill the staging table, and the main dBASE
 * table is made from those staged rows. The order matters: the text file must be complete before
 * staging starts, and the target folder is touched last. The two halves share only the keys, so a
 * list can change after the choice without affecting the export.
 */
#include "exchange/marked_export.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "maintenance/schema.h"
#include "runtime/dw/dataobject.h"
#include "runtime/dw/datawindow.h"
#include "runtime/dw/file_import.h"
#include "runtime/formats/dw_saveas.h"
#include "runtime/formats/table.h"
#include "runtime/formats/writers.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/ui.h"

namespace fs = std::filesystem;

namespace exchange {

namespace {

const char* kMark = "item_sjdr = '1'";
const char* kStaging = "vorn_temp";

std::string text(const rt::Value& v) { return v.isNull() ? "" : v.toString(); }

// Makes a double-quoted YAML scalar: a quote or backslash inside gets a backslash before it, so
// a"b becomes "a\"b" and cannot end the caption early.
std::string quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) q += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return q + "\"";
}

std::string columnsYaml(const maintenance::TableDef& t) {
    std::string y = "columns:\n";
    for (const auto& c : t.columns) {
        y += "  - {name: " + c.name + ", type: \"" + c.type + "\"";
        if (const std::string caption = maintenance::fieldCaption(c.name); caption != c.name)
            y += ", caption: " + quoted(caption);
        y += "}\n";
    }
    return y;
}

// The rows of one record of a member's table (the per-record view).
std::string perRecordYaml(Member m) {
    // The two arguments are filled by position from retrieve(item4, dqdm), so their order here
    // must stay. ORDER BY sorts only within one record; the order between records comes from
    // retrieving key after key. The member's table must be known to the schema, as the lookup is
    // dereferenced directly.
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
    // Keeps a reference to the DataWindow, not its rows: a view shows whatever is staged at the
    // moment it is read, and must not outlive the DataWindow. Values are fetched by column
    // position, so the staging table has to list its columns in the order of the main records. A
    // column past its last one reads as null.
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
    // The brackets keep the mark binding on the whole expression: without them "a or b" would
    // become "a or (b and mark)" and let unmarked rows of a through. A blank expression would
    // leave empty brackets, so the mark then stands alone.
    const std::string filter =
        rt::str::trim(expression).empty() ? std::string(kMark) : "(" + expression + ") and " + kMark;
    const std::string before = list.getFilter();
    // Setting the filter only parses it; rows move when filter() runs. On a parse failure, putting
    // the old text back is therefore enough to leave the list untouched.
    if (list.setFilter(filter) != 1) {
        list.setFilter(before);
        return MarkedChoice::BadExpression;
    }
    list.filter();
    // The keys must be collected while the narrowed filter is in force, before the next lines
    // widen the list to the expression again.
    for (long r = 1; r <= list.rowCount(); ++r)
        keys.push_back({text(list.getItemString(r, "item_4")), text(list.getItemString(r, "item_dqdm"))});
    list.setFilter(expression);
    list.filter();
    // Marked rows may exist and still all be hidden by the expression, which also counts as no
    // records.
    return keys.empty() ? MarkedChoice::NoRecords : MarkedChoice::Chosen;
}

MarkedFileNames markedFileNames(const PackageNames& naming) {
    MarkedFileNames n;
    auto stem = [&](Member m) {
        const auto& s = packageMembers()[m];
        return naming.coded ? std::string(s.codedStem) + naming.code : std::string(s.plainStem);
    };
    n.text = stem(kRecords) + ".TXT";
    // The children are pushed in member order starting after the records; write() relies on this
    // when it takes the name of member m from place m - 1.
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
        // The two key columns are selected but left out of the update's column list; they are
        // named in its key list only.
        if (c.name != "item_4" && c.name != "item_dqdm") written += (written.empty() ? "" : ", ") + c.name;
    }
    return "style: grid\nselect: \"SELECT " + cols + " FROM " + kStaging + "\"\nupdate: {table: " + kStaging +
           ", key: [item_4, item_dqdm], columns: [" + written + "]}\n" + columnsYaml(t);
}

MarkedFilesWriter::MarkedFilesWriter(rt::db::Transaction& trans, PackageNames naming, std::string folder)
    : trans_(trans), naming_(std::move(naming)), folder_(std::move(folder)) {
    // An empty folder stays empty so that write() can refuse it; a slash added to it would name
    // the root folder.
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

bool MarkedFilesWriter::fail(const std::string& e) {
    error_ = e;
    return false;
}

bool MarkedFilesWriter::write(const std::vector<RecordKey>& chosen, rt::dw::DataWindow& staging) {
    error_.clear();
    written_.clear();
    cancelled_ = false;
    if (!naming_.unread.empty()) return fail(naming_.unread);
    if (folder_.empty() || !rt::files::isFolder(folder_)) return fail("目录不存在：" + folder_);
    // A folder that takes no file is known before anything is staged.
    if (std::string why; !rt::files::folderTakesFiles(folder_, &why))
        return fail("无法在目录中写入文件：" + folder_ + "\n" + why);
    const std::vector<RecordKey> keys = uniqueKeys(chosen);
    const MarkedFileNames names = markedFileNames(naming_);

    // Every file into a private folder first; only a complete set is put in place. The window
    // shows how far each file has got.
    rt::files::StagingDir staged;
    if (!staged.ok()) return fail(staged.error());
    // The progress listener reads this by reference, so it has to be set before each file is
    // written or the window shows the previous name.
    std::string writing;
    rt::formats::RowProgress heard([&](long row, long rows) {
        report("正在导出数据,请稍候 ...... " + writing + " " + std::to_string(row) +
               (rows > 0 ? "/" + std::to_string(rows) : std::string()));
    });
    // A part size of 0 would keep the loops below from ever advancing, so it counts as 1.
    const std::size_t part = std::max<std::size_t>(partRecords_, 1);
    // The records whose rows hold characters outside GBK, by their place in keys.
    std::vector<bool> outside(keys.size(), false);
    // The rows of keys [from, to) of one table, appended to `rows` record by record.
    auto readPart = [&](rt::dw::DataWindow& rows, std::size_t from, std::size_t to, const std::string& name) {
        // Drops the previous part; the retrievals that follow append to each other.
        rows.reset();
        for (std::size_t i = from; i < to; ++i) {
            const RecordKey& k = keys[i];
            // Reports the first record, each hundredth after it and the last: with 250 keys that
            // is 1, 101, 201 and 250.
            if ((i + 1) % 100 == 1 || i + 1 == keys.size())
                report("正在准备要导出的数据 ...... " + name + " " + std::to_string(i + 1));
            // Rows past this mark belong to the current key, so a character outside GBK is charged
            // to the right record and earlier rows are not checked again.
            const long before = rows.rowCount();
            if (rows.retrieve(k.item4, k.dqdm) < 0)
                return fail("读取数据失败：" + k.item4 + "\n" + trans_.SQLErrText);
            // A value no file can hold is named before anything of it is written.
            std::string bad;
            for (long r = before + 1; r <= rows.rowCount(); ++r)
                if (maintenance::rowOutsideGbk(rows, r, &bad)) outside[i] = true;
            if (!bad.empty()) return fail(bad);
        }
        return true;
    };
    // A view of one table's rows by record key; each retrieval appends.
    auto perRecord = [&](rt::dw::DataWindow& rows, int m) {
        useDefinition(rows, perRecordYaml(static_cast<Member>(m)), packageMembers()[m].table);
        rows.setTransObject(trans_);
        // Returning 2 from the retrieve-start event keeps the rows already there; otherwise each
        // key would wipe out the one before.
        rows.retrieveStart = [] { return 2; };
    };
    // One table at a time, a part of the records at a time: each part read, written and let go,
    // so that no more than a part's rows are held. All of it is read in one unit of work: one
    // look at the database.
    auto writeTables = [&] {
        for (int m = kRecords; m <= kAwards; ++m) {
            const std::string& name =
                m == kRecords ? names.text : names.childs[static_cast<std::size_t>(m - 1)];
            const std::string path = staged.path() + name;
            rt::dw::DataWindow rows;
            perRecord(rows, m);
            // The columns come from the definition alone, before any row is read, because the
            // writers need them to start the file.
            const std::vector<rt::formats::ColumnInfo> cols = rt::formats::DataWindowRows(rows).columns();
            writing = name;
            std::string e;
            int rc;
            if (m == kRecords) {
                rc = rt::formats::writeTextParts(
                    cols, path, false,
                    [&](const rt::formats::TablePart& put) {
                        for (std::size_t from = 0; from < keys.size(); from += part) {
                            if (!readPart(rows, from, std::min(keys.size(), from + part), name)) return false;
                            for (long r = 1; r <= rows.rowCount(); ++r) {
                                // The marks are cleared only in these rows in memory, which are
                                // never updated to the database. The staged rows are read from
                                // this text file and so carry "0" too.
                                rows.setItem(r, "item_sjdr", rt::Value("0"));
                                rows.setItem(r, "item_sjdc", rt::Value("0"));
                            }
                            if (!put(rt::formats::DataWindowRows(rows))) return false;
                        }
                        return true;
                    },
                    static_cast<long>(keys.size()), &e);
            } else if (rt::formats::DbaseWriter::fieldsNeedRows(cols, false)) {
                // The fields follow from the longest values: all rows at once.
                if (!readPart(rows, 0, keys.size(), name)) return false;
                rc = rows.saveAs(path, rt::dw::SaveAsType::DBase3, false);
                e = rows.lastError();
            } else {
                rt::formats::DbaseWriter file(cols, path);
                bool good = true;
                for (std::size_t from = 0; good && from < keys.size(); from += part) {
                    if (!readPart(rows, from, std::min(keys.size(), from + part), name)) return false;
                    good = file.add(rt::formats::DataWindowRows(rows));
                }
                rc = file.finish(&e);
            }
            // Inside the text writer's callback a failed read can only return false; its reason
            // already stands in error_ and must not be replaced by the writer's own.
            if (!error_.empty()) return false;  // a read failed
            if (rc != 1) return fail(staged.failureOf(name, folder_, e));
        }
        return true;
    };
    // A unit of work the caller has already begun is used as it is and left open. If begin fails,
    // the reading goes on without one.
    const bool ownUnit = !trans_.inTransaction() && trans_.begin() == rt::db::kOk;
    const bool written = writeTables();
    // Ends the unit before the result is looked at, so a failed read does not leave it open, nor
    // does the question below wait inside it.
    if (ownUnit) trans_.commit();
    if (!written) return false;
    if (outsideGbk_ && std::find(outside.begin(), outside.end(), true) != outside.end()) {
        std::vector<std::string> holders;
        // The flags are kept per key across all tables, so a record with such characters in
        // several tables is listed once.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!outside[i]) continue;
            rt::Value name("");
            if (trans_.selectInto("SELECT item_3 FROM vorn WHERE item_4 = ? AND item_dqdm = ?",
                                  {rt::Value(keys[i].item4), rt::Value(keys[i].dqdm)},
                                  {&name}) == rt::db::kError)
                return fail(rt::ui::readFailureText(trans_.SQLErrText));
            holders.push_back(keys[i].item4 + " " + text(name));
        }
        if (!outsideGbk_(holders)) {
            cancelled_ = true;
            // The empty reason together with cancelled_ tells a refusal by the user from a
            // failure.
            return fail("");
        }
    }
    report("正在导出数据,请稍候 ...... ");

    // The staging table gets the text file's rows, in one unit of work, a part at a time; each
    // part goes on into the dBASE table of the staged records, the long texts in its memo file.
    useDefinition(staging, stagingObjectYaml(), kStaging);
    staging.setTransObject(trans_);
    const StagedRows stagedColumns(staging);
    // When field sizes depend on the rows, the staged rows have to pile up until the table can be
    // written in one go; otherwise each part goes into the open table and is dropped.
    const bool whole = rt::formats::DbaseWriter::fieldsNeedRows(stagedColumns.columns(), true);
    std::optional<rt::formats::DbaseWriter> table;
    if (!whole)
        table.emplace(stagedColumns.columns(), staged.path() + names.table, true,
                      static_cast<long>(keys.size()));
    writing = names.table;
    {
        auto rollback = [&](const std::string& why) {
            trans_.rollback();
            staging.reset();
            return fail("暂存表更新失败！\n" + staged.shownIn(why, folder_));
        };
        if (trans_.begin() != rt::db::kOk) return rollback(trans_.SQLErrText);
        // The old staged rows go in the same unit as the new ones arrive, so a rollback brings
        // them back.
        if (trans_.execute(std::string("DELETE FROM ") + kStaging) == rt::db::kError)
            return rollback(trans_.SQLErrText);
        rt::dw::FileImport file(staged.path() + names.text);
        bool tableGood = true;
        staging.reset();
        for (;;) {
            if (!whole) staging.reset();
            const long n = file.next(staging, static_cast<long>(part));
            // Both 0 and -2 end the loop normally; other negative results undo the staging.
            if (n == 0 || n == -2) break;
            if (n < 0) return rollback(staging.lastError());
            // The unit commits below; the staged rows are dropped after it either way.
            if (staging.update(true, false) != 1)
                return rollback(staging.lastError().empty() ? trans_.SQLErrText : staging.lastError());
            // A failed add stops further adds but not the staging, which still commits; the reason
            // comes out of finish() afterwards.
            if (table && tableGood) tableGood = table->add(StagedRows(staging));
        }
        if (trans_.commit() != rt::db::kOk) return rollback(trans_.SQLErrText);
    }
    {
        std::string e;
        const int rc =
            table ? table->finish(&e)
                  : rt::formats::writeDbase(StagedRows(staging), staged.path() + names.table, &e, true);
        // Has to wait until the table is written, since in the all-at-once case the writer reads
        // these very rows.
        staging.reset();
        if (rc != 1) return fail(staged.failureOf(names.table, folder_, e));
    }

    // Every file of the private folder goes in place.
    std::vector<std::string> order = {names.text};
    order.insert(order.end(), names.childs.begin(), names.childs.end());
    std::vector<std::string> rest;
    std::string unread;
    const auto entries = rt::files::folderEntries(staged.path(), &unread);
    // The dBASE table and its memo file are not in the order list; they are found by listing the
    // folder, so whatever the writers created is placed. The sort makes their order repeatable,
    // after the text file and the children.
    for (const auto& e : entries)
        if (std::find(order.begin(), order.end(), e.name) == order.end()) rest.push_back(e.name);
    // A listing that broke off could lack a file, and placing it would deliver an incomplete set.
    if (!unread.empty()) return fail("无法写入文件：" + folder_ + "\n" + unread);
    std::sort(rest.begin(), rest.end());
    order.insert(order.end(), rest.begin(), rest.end());
    // In place as one set: the old files or the new ones, never a mixture.
    rt::files::Placement placement;
    for (const auto& f : order) placement.add(staged.path() + f, folder_ + f);
    if (std::string why; !placement.place(&why)) return fail(why);
    placement.keep();
    // Filled only after placement has succeeded, so written() is empty after a failure or a
    // cancel.
    written_ = order;
    return true;
}

}  // namespace exchange
