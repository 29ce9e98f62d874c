#include "registration/lookups.h"

#include <functional>

#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/functions.h"
#include "runtime/strings.h"

namespace registration {

namespace {
rt::db::Transaction& sqlca() { return rt::app().sqlca; }
}  // namespace

StoredRegistration storedRegistration() {
    StoredRegistration s;
    sqlca().selectInto("SELECT unit_code, unit_level FROM gljg", {&s.code, &s.level});
    return s;
}

rt::Value unitData(const rt::Value& code) {
    rt::Value r("*");
    if (code.isNull()) return r;
    sqlca().selectInto("SELECT item_dqdm FROM vorn WHERE item_dqdm = ?", {rt::str::rightTrim(code)}, {&r});
    return r;
}

rt::Value storedDataCount() {
    rt::Value n(0);
    sqlca().selectInto("SELECT count(*) FROM vorn", {&n});
    return n;
}

rt::Value registrationDateMark() {
    rt::Value mark;
    sqlca().selectInto("SELECT unit_djbz FROM gljg WHERE TRIM(unit_djbz) <> ''", {&mark});
    return mark;
}

bool subordinateHasCode(const rt::Value& code) {
    if (code.isNull()) return false;
    const std::string wanted = rt::str::trim(code.toString());
    auto cur = sqlca().open("SELECT unit_code FROM xsjg");
    if (!cur) return false;
    std::vector<rt::Value> row;
    while (cur->fetch(row) == rt::db::kOk)
        if (!row[0].isNull() && rt::str::trim(row[0].toString()) == wanted) return true;
    return false;
}

rt::Value agencyCode() {
    rt::Value code("");
    sqlca().selectInto("SELECT unit_code FROM gljg", {&code});
    return code;
}

rt::Value storedUnitCode(const rt::Value& unitNo) {
    rt::Value code("*");
    if (unitNo.isNull()) return code;
    sqlca().selectInto("SELECT unit_code FROM xsjg WHERE unit_no = ?", {unitNo}, {&code});
    return code;
}

std::string validate(rt::dw::DataWindow& dw, const std::string& key, long row) {
    auto f = rt::fn::function<std::string(rt::dw::DataWindow&, const std::string&, long)>("f_validation");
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
    if ((a && !*a) || (b && !*b)) return false;
    if (!a || !b) return std::nullopt;
    return true;
}

Truth either(Truth a, Truth b) {
    if ((a && *a) || (b && *b)) return true;
    if (!a || !b) return std::nullopt;
    return false;
}

}  // namespace registration
