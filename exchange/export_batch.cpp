#include "exchange/export_batch.h"

#include <cstdio>

#include "runtime/gbk.h"
#include "runtime/value.h"

namespace exchange {

std::string exportYear() {
    const rt::Date d = rt::Date::today();
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", d.year);
    return buf;
}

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

std::string nextBatch(rt::db::Transaction& trans, const std::string& logTable, const std::string& year,
                      std::string* error) {
    auto cur = trans.open("SELECT DISTINCT dcpc FROM " + logTable + " WHERE nf = ?", {rt::Value(year)});
    if (!cur) {
        if (error) *error = trans.SQLErrText;
        return "";
    }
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
    if (rc < 0) {
        if (error) *error = cur->errorText();
        return "";
    }
    return std::to_string(max + 1);
}

int insertLogEntry(rt::db::Transaction& trans, const std::string& logTable, const std::string& batch,
                   const std::string& year, const LogEntry& e) {
    return trans.execute(
        "INSERT INTO " + logTable +
            " (dcpc, nf, sj, item_4, item_3, item_dqdm, item_120, sfdc) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, '0')",
        {rt::Value(batch), rt::Value(year), rt::Value(rt::Date::today()), rt::Value(e.item4),
         rt::Value(e.item3), rt::Value(e.dqdm), rt::Value(rt::gbk::leftBytes(e.item120, 20))});
}

}  // namespace exchange
