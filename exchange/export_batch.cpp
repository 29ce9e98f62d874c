/*
 * Numbers the batches of an export log, writes the log's entries and sets the reported flag of the
 * exported records. nextBatch() adds one to what lastBatchNumber() finds for the year, and the
 * caller passes the batch on to insertLogEntries(). Nothing here commits or rolls back, so a
 * failure can leave earlier statements of the same call executed in the caller's transaction.
 */
#include "exchange/export_batch.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "runtime/db/sqltext.h"
#include "runtime/gbk.h"
#include "runtime/value.h"

namespace exchange {

std::string exportYear() {
    const rt::Date d = rt::Date::today();
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", d.year);
    return buf;
}

// The limit of nine digits keeps n far from overflow. "12a" or a ten-digit text gives 0, which
// never raises the maximum.
static long long numberOf(const std::string& s) {
    // Plain decimal digits only, as a batch number is written.
    if (s.empty() || s.size() > 9) return 0;
    long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

long long lastBatchNumber(rt::db::Transaction& trans, const std::string& logTable, const std::string& year,
                          std::string* error) {
    auto cur = trans.open("SELECT DISTINCT dcpc FROM " + logTable + " WHERE nf = ?", {rt::Value(year)});
    if (!cur) {
        if (error) *error = trans.SQLErrText;
        return -1;
    }
    // The maximum is taken over numbers, not in the SQL, because dcpc is text and "9" would sort
    // above "10".
    long long max = 0;
    std::vector<rt::Value> row;
    int rc;
    while ((rc = cur->fetch(row)) == 0) {
        if (row.empty() || row[0].isNull()) continue;
        std::string s = row[0].toString();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        while (!s.empty() && s.front() == ' ') s.erase(0, 1);
        if (long long n = numberOf(s); n > max) max = n;
    }
    // A positive code merely ends the rows; a negative one is a failed fetch, and a maximum over
    // part of the rows must not be used.
    if (rc < 0) {
        if (error) *error = cur->errorText();
        return -1;
    }
    return max;
}

std::string nextBatch(rt::db::Transaction& trans, const std::string& logTable, const std::string& year,
                      std::string* error) {
    const long long max = lastBatchNumber(trans, logTable, year, error);
    // A failure is kept apart from 0: a year without entries starts with batch "1", a failed query
    // must not.
    if (max < 0) return "";
    // The batch column holds four digits.
    if (max + 1 > 9999) {
        if (error)
            *error = "“导出批次”的值“" + std::to_string(max + 1) + "”超过 4 位，不能写入导出日志。\n" + year +
                     " 年的导出批次已用完（最多 9999 批），请在下一年度再导出。";
        return "";
    }
    return std::to_string(max + 1);
}

const ExportLog& recordsLog() {
    static const ExportLog log{"dcqkk", {{"item_120", "char(20)", "地方（部门）登记号", 20}}};
    return log;
}

const ExportLog& awardsLog() {
    static const ExportLog log{"dcqkk_dfjlxx", {}};
    return log;
}

int insertLogEntries(rt::db::Transaction& trans, const ExportLog& log, const std::string& batch,
                     const std::string& year, const std::vector<LogEntry>& entries, std::string* failed) {
    const rt::Value today(rt::Date::today());
    // Each row's values are pushed below in exactly this order, with the log's further columns
    // before sfdc.
    std::vector<std::string> columns = {"dcpc", "nf", "sj", "item_4", "item_3", "item_dqdm"};
    for (const auto& c : log.more) columns.push_back(c.name);
    columns.push_back("sfdc");
    int rc = rt::db::kOk;
    // With 250 entries and 100 rows a statement, a refusal at entry 100 sets n to 0, so at stays
    // and entry 100 goes alone. Once it is in, rc is no longer an error and the next statement
    // takes many rows again.
    for (std::size_t at = 0, n = 0; at < entries.size(); at += n) {
        // A statement refused with several rows is tried row by row to name the row.
        n = std::min(rc == rt::db::kError ? std::size_t(1) : std::size_t(std::max(100, trans.batchRows())),
                     entries.size() - at);
        rt::db::Params p;
        for (std::size_t i = 0; i < n; ++i) {
            const LogEntry& e = entries[at + i];
            p.insert(p.end(), {rt::Value(batch), rt::Value(year), today, rt::Value(e.item4),
                               rt::Value(e.item3), rt::Value(e.dqdm)});
            for (std::size_t c = 0; c < log.more.size(); ++c) {
                // An entry with fewer values than the log has further columns is filled up with
                // empty text; a width of 0 means uncut.
                const std::string v = c < e.more.size() ? e.more[c] : "";
                p.emplace_back(log.more[c].bytes > 0 ? rt::gbk::leftBytes(v, log.more[c].bytes) : v);
            }
            p.emplace_back("0");
        }
        const bool single = rc == rt::db::kError;
        rc = trans.insertRows(log.table, columns, p);
        // Only a refused one-row statement ends the loop, so entries[at] is the very row at fault.
        if (rc == rt::db::kError && (single || n == 1)) {
            if (failed) *failed = entries[at].item4;
            return rc;
        }
        if (rc == rt::db::kError) n = 0;  // the same rows again, one by one
    }
    return rc;
}

int markReported(rt::db::Transaction& trans, const std::string& table,
                 const std::vector<std::pair<std::string, std::string>>& keys) {
    // Grouped by region code, then the registration numbers in one statement.
    std::map<std::string, rt::db::Params> byRegion;
    // One UPDATE binds a single region code, so three keys in regions 01, 02 and 01 make two
    // statements. Without keys nothing runs and kOk is returned.
    for (const auto& [item4, dqdm] : keys) byRegion[dqdm].emplace_back(item4);
    int rc = rt::db::kOk;
    for (const auto& [dqdm, numbers] : byRegion) {
        rc = trans.executeList("UPDATE " + table + " SET item_sjdc = '1' WHERE item_dqdm = ? AND " +
                                   rt::db::sqltext::inList("item_4"),
                               {rt::Value(dqdm)}, numbers);
        if (rc == rt::db::kError) return rc;
    }
    return rc;
}

}  // namespace exchange
