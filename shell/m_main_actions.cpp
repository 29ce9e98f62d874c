// The inline actions of 系统维护: the unit-table rebuild, the log clearing and the deletion
// of empty records. Each runs in one unit of work: a failure undoes it and is shown.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/app.h"
#include "runtime/db/sqltext.h"
#include "runtime/dw/datawindow.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "shell/m_main.h"
#include "shell/unit_code.h"
#include "shell/w_wait.h"

namespace shell {

namespace {

const char* kTitle = "系统提示信息";

using rt::ui::Buttons;
using rt::ui::Icon;

// Runs `work` between BEGIN and COMMIT; false (rolled back) when a statement fails, with the
// database's message in `error`.
template <class F>
bool unitOfWork(F&& work, std::string& error) {
    rt::db::Transaction& sqlca = rt::app().sqlca;
    if (sqlca.begin() != 0) {
        error = sqlca.SQLErrText;
        return false;
    }
    if (!work()) {
        error = sqlca.SQLErrText;
        sqlca.rollback();
        return false;
    }
    if (sqlca.commit() != 0) {
        error = sqlca.SQLErrText;
        sqlca.rollback();
        return false;
    }
    return true;
}

bool ok(int code) { return code != rt::db::kError; }

// The wait window counts how far the work has come, as the retrieval's window counts its rows.
void showProgress(const std::string& what, long done, long total) {
    if (auto* w = rt::ui::find<w_wait>("w_wait"))
        w->st_count.setText(what + std::to_string(done) + " / " + std::to_string(total));
    rt::ui::yield();
}

// Fetches every row of `cur`, the windows drawn meanwhile (and with `what`, the rows read counted
// against `total`); false with the reason in SQLErrText.
template <class F>
bool eachRow(rt::db::Cursor& cur, F&& take, const char* what = nullptr, long total = 0) {
    std::vector<rt::Value> row;
    int rc;
    for (long read = 1; (rc = cur.fetch(row)) == rt::db::kOk; ++read) {
        if (read % 256 == 0) {
            if (what)
                showProgress(what, read, std::max(read, total));
            else
                rt::ui::yield();
        }
        take(row);
    }
    if (rc != rt::db::kError) return true;
    rt::app().sqlca.SQLErrText = cur.errorText();
    return false;
}

// What the rebuild takes from the records in one pass over their keys and first completing units:
// their number, their registration numbers, and the key of each unit's newest record (the highest
// registration number, of equal ones the first region code).
using Attributes = std::vector<rt::Value>;
struct Records {
    long total = 0;
    std::vector<std::string> numbers;  // in order when the clearing goes in slices
    std::unordered_map<std::string, std::pair<std::string, std::string>> newest;
};

// Records of one clearing statement: on the file a slice keeps the windows drawn between the
// statements; a server's statement keeps them drawn while it waits, and one of many rows costs
// there what many of few rows cost on the file.
long clearingSlice(rt::db::Transaction& sqlca) { return 2000L * sqlca.batchRows(); }

bool readRecords(rt::db::Transaction& sqlca, Records& r) {
    auto cur = sqlca.open("SELECT item_4, item_dqdm, item_9 FROM vorn");
    if (!cur || !eachRow(*cur, [&](const std::vector<rt::Value>& row) {
            if (row[0].isNull()) return;
            const std::string item4 = row[0].toString();
            ++r.total;
            r.numbers.push_back(item4);
            if (row[2].isNull()) return;
            const std::string dqdm = row[1].isNull() ? "" : row[1].toString();
            auto [it, added] = r.newest.try_emplace(row[2].toString(), item4, dqdm);
            auto& key = it->second;
            if (!added && (item4 > key.first || (item4 == key.first && dqdm < key.second)))
                key = {item4, dqdm};
        }))
        return false;
    if (r.total > clearingSlice(sqlca)) std::sort(r.numbers.begin(), r.numbers.end());
    return true;
}

// The eleven unit attributes of each unit's newest record, read by registration number in one
// statement of the list: six before the name, four after it, and one more.
bool newestAttributes(rt::db::Transaction& sqlca, const Records& r,
                      std::unordered_map<std::string, Attributes>& attributes) {
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> wanted;  // region, name
    rt::db::Params numbers;
    for (const auto& [name, key] : r.newest) {
        auto& w = wanted[key.first];
        if (w.empty()) numbers.push_back(rt::Value(key.first));
        w.emplace_back(key.second, name);
    }
    auto cur = sqlca.openList(
        "SELECT item_4, item_dqdm, item_37, item_38, item_40, item_41, item_41_2, item_41_3, item_60, "
        "item_61, item_62, item_63, item_64 FROM vorn WHERE " +
            rt::db::sqltext::inList("item_4"),
        {}, numbers);
    return cur && eachRow(*cur, [&](const std::vector<rt::Value>& row) {
               const auto w = wanted.find(row[0].toString());
               if (w == wanted.end()) return;
               const std::string dqdm = row[1].isNull() ? "" : row[1].toString();
               for (const auto& [region, name] : w->second)
                   if (region == dqdm) attributes[name] = Attributes(row.begin() + 2, row.end());
           });
}

// Clears the owning unit of every record, a slice of registration numbers at a time, counting
// the records in the wait window.
bool clearOwningUnits(rt::db::Transaction& sqlca, const Records& r) {
    const size_t slice = static_cast<size_t>(clearingSlice(sqlca));
    std::vector<rt::Value> bounds;  // the last number of each slice
    for (size_t at = slice; at <= r.numbers.size(); at += slice)
        if (bounds.empty() || bounds.back().toString() != r.numbers[at - 1])
            bounds.push_back(rt::Value(r.numbers[at - 1]));
    const std::string clear = "UPDATE vorn SET outcomebelong = NULL WHERE outcomebelong IS NOT NULL";
    for (size_t k = 0; k <= bounds.size(); ++k) {
        std::string where;
        rt::db::Params p;
        if (k > 0) where += " AND item_4 > ?", p.push_back(bounds[k - 1]);
        if (k < bounds.size()) where += " AND item_4 <= ?", p.push_back(bounds[k]);
        if (!ok(sqlca.execute(clear + where, p))) return false;
        showProgress("已清除成果归属：", std::min(r.total, static_cast<long>((k + 1) * slice)), r.total);
    }
    return bounds.empty() || ok(sqlca.execute(clear + " AND item_4 IS NULL"));
}
constexpr size_t kAttributeCount = 11;
// The columns of a made unit: its code, six attributes, the name, five more, level and end level.
const std::vector<std::string> kUnitColumns = {"unitcode",  "item_37",   "item_38", "item_40",   "item_41",
                                               "item_41_2", "item_41_3", "item_9",  "item_60",   "item_61",
                                               "item_62",   "item_63",   "item_64", "unitlevel", "endlevel"};

}  // namespace

std::string codeStart(const std::string& agencyCode) {
    const std::string code = rt::str::trim(agencyCode);
    if (rt::gbk::byteLength(code) == kPrefixBytes) return code;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03lld", rt::str::integer(code));
    return buf;
}

std::string unitCode(const std::string& agencyCode, long serial) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04ld000", serial);
    return codeStart(agencyCode) + buf;
}

std::string agencyPrefix(const std::string& registeredCode) {
    std::string code = rt::str::trim(registeredCode);
    return code == "." ? "999" : registeredCode;
}

void m_9_clicked() {
    rt::App& a = rt::app();
    rt::db::Transaction& sqlca = a.sqlca;
    rt::dw::DataStore names("d_unit_unique");
    names.setTransObject(sqlca);
    long rows = names.retrieve();

    if (rt::ui::messageBox(kTitle, "将从成果库中重新生成单位库，继续吗？", Icon::Question, Buttons::OkCancel,
                           2) != 1)
        return;
    if (rt::ui::messageBox(kTitle, "生成单位库的同时，将删除所有学科带头人信息和所有成果归属信息，继续吗？",
                           Icon::Question, Buttons::OkCancel, 2) != 1)
        return;
    if (rows < 0) {
        rt::ui::messageBox(kTitle, "读取成果库中的单位失败，单位库未改动。\n" + names.lastError(),
                           Icon::StopSign);
        return;
    }

    rt::Value code = std::string();
    if (sqlca.selectInto("SELECT unit_code FROM gljg", {&code}) == rt::db::kError)
        return rt::ui::readFailed(sqlca.SQLErrText, "单位库未改动。");
    const std::string prefix = agencyPrefix(code.toString());
    if (rows > 0 && rt::gbk::byteLength(unitCode(prefix, rows)) > kUnitCodeLength) {
        rt::ui::messageBox(kTitle,
                           rt::gbk::byteLength(codeStart(prefix)) > kPrefixBytes
                               ? "管理机构代码超过三位，无法生成单位代码，单位库未改动。"
                               : "单位超过9999个，无法生成单位代码，单位库未改动。",
                           Icon::StopSign);
        return;
    }

    rt::ui::open("w_wait");
    rt::ui::yield();  // lets the notice appear before the work starts
    std::string error;
    bool done;
    {
        rt::ui::HourGlass hourglass;
        done = unitOfWork(
            [&] {
                if (!ok(sqlca.execute("DELETE FROM unit"))) return false;
                if (!ok(sqlca.execute("DELETE FROM expert"))) return false;
                Records records;
                std::unordered_map<std::string, Attributes> newest;
                if (!readRecords(sqlca, records) || !clearOwningUnits(sqlca, records) ||
                    (rows > 0 && !newestAttributes(sqlca, records, newest)))
                    return false;
                // The units go in statements of many rows.
                const long batch = std::max(500, sqlca.batchRows());
                rt::db::Params p;
                for (long i = 1; i <= rows; ++i) {
                    showProgress("已生成单位数：", i, rows);
                    rt::Value name = names.getItemString(i, "item_9");
                    // A name no record bears exactly gets no attributes.
                    Attributes attr(kAttributeCount);
                    if (!name.isNull())
                        if (auto it = newest.find(name.toString()); it != newest.end()) attr = it->second;
                    p.push_back(rt::Value(unitCode(prefix, i)));
                    p.insert(p.end(), attr.begin(), attr.begin() + 6);
                    p.push_back(name);
                    p.insert(p.end(), attr.begin() + 6, attr.end());
                    p.push_back(rt::Value("1"));
                    p.push_back(rt::Value(1LL));
                    if (i % batch != 0 && i != rows) continue;
                    if (!ok(sqlca.insertRows("unit", kUnitColumns, p))) return false;
                    p.clear();
                }
                return true;
            },
            error);
    }
    closeWait();
    if (!done) rt::ui::messageBox(kTitle, "生成单位库失败，单位库未改动。\n" + error, Icon::StopSign);
}

void m_clear_log_clicked() {
    rt::App& a = rt::app();
    rt::db::Transaction& sqlca = a.sqlca;
    // SQLite keeps its log in the write-ahead file: a checkpoint empties it.
    if (rt::str::upper(rt::str::trim(sqlca.DBMS)) == "SQLITE" && sqlca.connected()) {
        if (sqlca.execute("PRAGMA wal_checkpoint(TRUNCATE)") == rt::db::kError) {
            rt::ui::messageBox(kTitle, "清理数据库日志失败。\n" + sqlca.SQLErrText, Icon::StopSign);
            return;
        }
    }
    const std::string log = a.appFolder + "vorn11.log";
    if (rt::files::fileExists(log)) {
        sqlca.disconnect();
        rt::files::setAttributes(log, 32);
        bool deleted = rt::files::fileDelete(log);
        sqlca.AutoCommit = true;
        if (sqlca.connect() != 0) {
            rt::ui::messageBox(kTitle, "数据库日志清理后无法重新连接数据库。\n" + sqlca.SQLErrText,
                               Icon::StopSign);
            return;
        }
        if (!deleted) {
            rt::ui::messageBox(kTitle, "无法删除数据库日志文件 " + log + "。", Icon::StopSign);
            return;
        }
    }
    rt::ui::messageBox(kTitle, "数据库日志清理完毕。", Icon::Information);
}

namespace {
// A record is empty when it has no achievement name; child rows go with their record, and
// child rows whose record is missing go too.
const char* kChildTables[] = {"cgwcr", "jdwyhmd", "cgwcdw", "zlqk", "hjqk"};
}  // namespace

void m_delete_empty_clicked() {
    rt::db::Transaction& sqlca = rt::app().sqlca;
    std::string error;
    bool done;
    {
        rt::ui::HourGlass hourglass;
        done = unitOfWork(
            [&] {
                for (const char* t : kChildTables) {
                    std::string sql = std::string("DELETE FROM ") + t +
                                      " WHERE NOT EXISTS (SELECT 1 FROM vorn WHERE vorn.item_4 = " + t +
                                      ".item_4 AND vorn.item_dqdm = " + t +
                                      ".item_dqdm AND TRIM(COALESCE(vorn.item_3, '')) <> '')";
                    if (!ok(sqlca.execute(sql))) return false;
                }
                return ok(sqlca.execute("DELETE FROM vorn WHERE item_3 IS NULL OR TRIM(item_3) = ''"));
            },
            error);
    }
    if (!done) {
        rt::ui::messageBox(kTitle, "删除空记录失败，数据未改动。\n" + error, Icon::StopSign);
        return;
    }
    rt::ui::messageBox(kTitle, "删除完毕！！！", Icon::Information);
}

}  // namespace shell
