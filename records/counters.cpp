#include "records/counters.h"

#include <cstdio>
#include <optional>

#include "runtime/app.h"
#include "runtime/db/sqltext.h"
#include "runtime/strings.h"

namespace records {

namespace {

rt::db::Transaction& db() { return rt::app().sqlca; }

// The bounds of the data year's numbers, then `more`.
rt::db::Params inYear(const rt::Value& year, rt::db::Params more) {
    rt::db::Params p = rt::db::sqltext::startsWithBounds(year.isNull() ? "" : year.toString());
    p.insert(p.end(), more.begin(), more.end());
    return p;
}

std::string serialText(long long serial) {
    if (serial < 0) serial = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06lld", serial);
    return buf;
}

// The counter's top for the combination; null when it has no counter row, nothing when the read
// failed.
std::optional<rt::Value> counterTop(const rt::Value& year, const rt::Value& kind, const rt::Value& dqdm) {
    rt::Value found;
    if (db().selectInto("SELECT item_4 FROM vorn_dmtj WHERE year = ? AND cglb = ? AND dqdm = ?",
                        {year, kind, dqdm}, {&found}) == rt::db::kError)
        return std::nullopt;
    return found;
}

}  // namespace

bool note_registration_number(const rt::Value& year, const rt::Value& kind, const rt::Value& dqdm,
                              const rt::Value& number) {
    const std::optional<rt::Value> top = counterTop(year, kind, dqdm);
    if (!top) return false;
    const rt::Value& found = *top;
    if (found.isNull())
        return db().execute("INSERT INTO vorn_dmtj (year, cglb, dqdm, xh, item_4) VALUES (?, ?, ?, 1, ?)",
                            {year, kind, dqdm, number}) >= 0;
    if (!number.isNull() && found.toString() < number.toString())
        return db().execute(
                   "UPDATE vorn_dmtj SET item_4 = ?, xh = coalesce(xh, 0) + 1 "
                   "WHERE year = ? AND cglb = ? AND dqdm = ?",
                   {number, year, kind, dqdm}) >= 0;
    return db().execute(
               "UPDATE vorn_dmtj SET xh = coalesce(xh, 0) + 1 WHERE year = ? AND cglb = ? AND dqdm = ?",
               {year, kind, dqdm}) >= 0;
}

bool release_registration_number(const rt::Value& year, const rt::Value& kind, const rt::Value& dqdm,
                                 const rt::Value& number) {
    const std::optional<rt::Value> top = counterTop(year, kind, dqdm);
    if (!top) return false;
    rt::Value found = *top;
    if (found.isNull()) return true;
    if (!number.isNull() && found.toString() == number.toString())
        found = rt::Value(stepBack(found.toString()));
    rt::Value remaining(0);
    // The remaining count is read from the records themselves; xh keeps it as well.
    if (db().selectInto("SELECT count(*) FROM vorn WHERE " + rt::db::sqltext::startsWith("item_4") +
                            " AND item_cglb = ? AND item_dqdm = ?",
                        inYear(year, {kind, dqdm}), {&remaining}) < 0)
        return false;
    if (db().execute("UPDATE vorn_dmtj SET item_4 = ?, xh = ? WHERE year = ? AND cglb = ? AND dqdm = ?",
                     {found, remaining, year, kind, dqdm}) < 0)
        return false;
    if (!remaining.isNull() && remaining.toInteger() == 0)
        return db().execute("DELETE FROM vorn_dmtj WHERE year = ? AND cglb = ? AND dqdm = ?",
                            {year, kind, dqdm}) >= 0;
    return true;
}

std::string stepBack(const std::string& number) {
    return rt::str::left(number, 4) + serialText(rt::str::integer(rt::str::right(number, 6)) - 1);
}

std::string next_registration_number(const std::string& year, const std::string& dqdm, bool* unread) {
    rt::Value top;
    const int rc = db().selectInto("SELECT max(substr(item_4, 5, 6)) FROM vorn WHERE " +
                                       rt::db::sqltext::startsWith("item_4") + " AND item_dqdm = ?",
                                   inYear(rt::Value(year), {rt::Value(dqdm)}), {&top});
    if (unread) *unread = rc == rt::db::kError;
    if (rc == rt::db::kError) return "";  // the failed read is said by the connection
    const long long serial = top.isNull() ? 0 : rt::str::integer(rt::str::trim(top.toString()));
    if (serial >= kLastSerial) return "";
    return year + serialText(serial + 1);
}

}  // namespace records
