#include "records/counters.h"

#include <cstdio>
#include <optional>

#include "runtime/app.h"
#include "runtime/db/sqltext.h"
#include "runtime/strings.h"

namespace records {

namespace {

rt::db::Transaction& db() { return rt::app().sqlca; }

// `before`, the bounds of the data year's numbers, then `more`.
rt::db::Params inYear(const rt::Value& year, rt::db::Params before, const rt::db::Params& more = {}) {
    rt::db::Params p = std::move(before);
    for (rt::Value& v : rt::db::sqltext::startsWithBounds(year.isNull() ? "" : year.toString()))
        p.push_back(std::move(v));
    p.insert(p.end(), more.begin(), more.end());
    return p;
}

std::string serialText(long long serial) {
    if (serial < 0) serial = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06lld", serial);
    return buf;
}

}  // namespace

// A counter row whose top is null counts as none: noting a number inserts one beside it (which
// the key refuses) and releasing leaves it as it is.
rt::db::Batch noting_registration_number(const rt::Value& year, const rt::Value& kind, const rt::Value& dqdm,
                                         const rt::Value& number) {
    return {{"UPDATE vorn_dmtj SET item_4 = CASE WHEN item_4 < ? THEN ? ELSE item_4 END, "
             "xh = coalesce(xh, 0) + 1 WHERE year = ? AND cglb = ? AND dqdm = ? AND item_4 IS NOT NULL",
             {number, number, year, kind, dqdm}},
            {"INSERT INTO vorn_dmtj (year, cglb, dqdm, xh, item_4) SELECT ?, ?, ?, 1, ? WHERE NOT EXISTS "
             "(SELECT 1 FROM vorn_dmtj WHERE year = ? AND cglb = ? AND dqdm = ? AND item_4 IS NOT NULL)",
             {year, kind, dqdm, number, year, kind, dqdm}}};
}

// The top steps back by one when it is `number`; the count is read from the records themselves
// (xh keeps it as well).
rt::db::Batch releasing_registration_number(const rt::Value& year, const rt::Value& kind,
                                            const rt::Value& dqdm, const rt::Value& number) {
    const rt::Value stepped = number.isNull() ? number : rt::Value(stepBack(number.toString()));
    return {
        {"UPDATE vorn_dmtj SET item_4 = CASE WHEN item_4 = ? THEN ? ELSE item_4 END, xh = (SELECT "
         "count(*) FROM vorn WHERE " +
             rt::db::sqltext::startsWith("item_4") +
             " AND item_cglb = ? AND item_dqdm = ?) WHERE year = ? AND cglb = ? AND dqdm = ? AND item_4 IS "
             "NOT NULL",
         inYear(year, {number, stepped}, {kind, dqdm, year, kind, dqdm})},
        {"DELETE FROM vorn_dmtj WHERE year = ? AND cglb = ? AND dqdm = ? AND item_4 IS NOT NULL AND xh = 0",
         {year, kind, dqdm}}};
}

bool note_registration_number(const rt::Value& year, const rt::Value& kind, const rt::Value& dqdm,
                              const rt::Value& number) {
    return db().executeBatch(noting_registration_number(year, kind, dqdm, number)) >= 0;
}

bool release_registration_number(const rt::Value& year, const rt::Value& kind, const rt::Value& dqdm,
                                 const rt::Value& number) {
    return db().executeBatch(releasing_registration_number(year, kind, dqdm, number)) >= 0;
}

std::string stepBack(const std::string& number) {
    return rt::str::left(number, 4) + serialText(rt::str::integer(rt::str::right(number, 6)) - 1);
}

std::string next_registration_number(const std::string& year, const std::string& dqdm, bool* unread) {
    rt::Value top;
    // Every number of a year of four characters begins with them: the highest serial is that of
    // the highest number, which an index finds without reading the year's rows.
    const char* highest = year.size() >= 4 ? "substr(max(item_4), 5, 6)" : "max(substr(item_4, 5, 6))";
    const int rc = db().selectInto(std::string("SELECT ") + highest + " FROM vorn WHERE " +
                                       rt::db::sqltext::startsWith("item_4") + " AND item_dqdm = ?",
                                   inYear(rt::Value(year), {}, {rt::Value(dqdm)}), {&top});
    if (unread) *unread = rc == rt::db::kError;
    if (rc == rt::db::kError) return "";  // the failed read is said by the connection
    const long long serial = top.isNull() ? 0 : rt::str::integer(rt::str::trim(top.toString()));
    if (serial >= kLastSerial) return "";
    return year + serialText(serial + 1);
}

}  // namespace records
