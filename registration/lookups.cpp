/*
 * Runs small queries on the application's shared transaction and wraps each answer in an optional,
 * so that a failed query stays apart from one that found nothing. Callers test the optional first
 * and then fetch the failure text, which lives in that shared transaction. The comparisons at the
 * end carry an unknown result through a rule until holds() turns it into false.
 */
#include "registration/lookups.h"

#include <functional>

#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/functions.h"
#include "runtime/strings.h"

namespace registration {

namespace {
rt::db::Transaction& sqlca() { return rt::app().sqlca; }

// The preset, the value read over it, or nothing when the read failed.
Read readOver(rt::Value preset, const std::string& sql, const rt::db::Params& params = {}) {
    if (sqlca().selectInto(sql, params, {&preset}) == rt::db::kError) return std::nullopt;
    return preset;
}
}  // namespace

std::string readFailure() { return sqlca().SQLErrText; }

std::optional<StoredRegistration> storedRegistration() {
    StoredRegistration s;
    if (sqlca().selectInto("SELECT unit_code, unit_level FROM gljg", {&s.code, &s.level}) == rt::db::kError)
        return std::nullopt;
    return s;
}

Read unitData(const rt::Value& code) {
    // No query runs for a null code; the answer is the same "*" as for a unit without records.
    if (code.isNull()) return rt::Value("*");
    return readOver(rt::Value("*"), "SELECT item_dqdm FROM vorn WHERE item_dqdm = ?",
                    {rt::str::rightTrim(code)});
}

Read storedDataCount() { return readOver(rt::Value(0), "SELECT count(*) FROM vorn"); }

Read registrationDateMark() {
    return readOver(rt::Value(), "SELECT unit_djbz FROM gljg WHERE TRIM(unit_djbz) <> ''");
}

std::optional<bool> subordinateHasCode(const rt::Value& code) {
    if (code.isNull()) return false;
    const std::string wanted = rt::str::trim(code.toString());
    auto cur = sqlca().open("SELECT unit_code FROM xsjg");
    if (!cur) return std::nullopt;
    std::vector<rt::Value> row;
    int rc;
    while ((rc = cur->fetch(row)) == rt::db::kOk)
        if (!row[0].isNull() && rt::str::trim(row[0].toString()) == wanted) return true;
    // A fetch error sits in the cursor, so it is copied into the shared transaction, where
    // readFailure() looks.
    if (rc == rt::db::kError) {
        sqlca().SQLCode = rt::db::kError;
        sqlca().SQLErrText = cur.errorText();
        return std::nullopt;
    }
    return false;
}

Read agencyCode() { return readOver(rt::Value(""), "SELECT unit_code FROM gljg"); }

Read storedUnitCode(const rt::Value& unitNo) {
    if (unitNo.isNull()) return rt::Value("*");
    return readOver(rt::Value("*"), "SELECT unit_code FROM xsjg WHERE unit_no = ?", {unitNo});
}

std::string validate(rt::dw::DataWindow& dw, const std::string& key, long row) {
    auto f = rt::fn::function<std::string(rt::dw::DataWindow&, const std::string&, long)>("f_validation");
    // When no function is found under that name, the row counts as complete.
    if (!f) return "null";
    return f(dw, key, row);
}

Truth equal(const rt::Value& a, const rt::Value& b) {
    auto c = compare(a, b);
    if (!c) return std::nullopt;
    return *c == 0;
}

Truth notEqual(const rt::Value& a, const rt::Value& b) {
    Truth t = equal(a, b);
    if (!t) return t;
    return !*t;
}

Truth both(Truth a, Truth b) {
    // One false decides even beside an unknown: false with unknown gives false, true with unknown
    // stays unknown.
    if ((a && !*a) || (b && !*b)) return false;
    if (!a || !b) return std::nullopt;
    return true;
}

Truth either(Truth a, Truth b) {
    // One true decides: true with unknown gives true, false with unknown stays unknown.
    if ((a && *a) || (b && *b)) return true;
    if (!a || !b) return std::nullopt;
    return false;
}

}  // namespace registration
