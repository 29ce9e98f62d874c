/*
 * Turns stored codes into display names, one code through a single-row query or a list of codes
 * through a cursor over the whole set. Database failures are reported to the user here, not
 * returned to the caller.
 */
#include "maintenance/f_text.h"

#include "runtime/app.h"
#include "runtime/strings.h"

namespace maintenance {

namespace {
// Flat code sets kept per key (a field name of the record), in display order.
const char* kNameOfCode = "SELECT xxmc FROM cdxx_zd WHERE zddm = ? AND xxdm = ?";
const char* kNameOfCode2 = "SELECT cdxx_zd.xxmc FROM cdxx_zd WHERE cdxx_zd.zddm = ? AND cdxx_zd.xxdm = ?";
// Rows with equal xh are ordered by xxdm, which keeps the joined names in a repeatable order.
const char* kCodeSet = "SELECT xxdm, xxmc FROM cdxx_zd WHERE zddm = ? ORDER BY xh, xxdm";

rt::Value lookup(const char* sql, const rt::Value& key, const rt::Value& code) {
    rt::Value result = std::string();
    rt::app().sqlca.selectInto(sql, {key, code}, {&result}).orSay();  // a name shown: said, left empty
    return result;
}
}  // namespace

std::string f_ntrim(const rt::Value& text) {
    if (text.isNull()) return "";
    return rt::str::trim(text.toString());
}

rt::Value findxxmc(const rt::Value& key, const rt::Value& code) { return lookup(kNameOfCode, key, code); }

rt::Value f_findxxmc(const rt::Value& key, const rt::Value& code) { return lookup(kNameOfCode2, key, code); }

std::string findname(const rt::Value& key, const rt::Value& codes) {
    std::string result;
    if (codes.isNull() || rt::str::trim(codes.toString()).empty()) return result;
    const std::string list = codes.toString();
    auto cursor = rt::app().sqlca.open(kCodeSet, {key});
    if (!cursor.orSay()) return result;  // names shown: a failure is said
    std::vector<rt::Value> row;
    while (cursor->fetch(row) == 0) {
        std::string code = f_ntrim(row[0]);
        std::string name = f_ntrim(row[1]);
        // The match ignores code boundaries: with codes "12", the members "1", "2" and "12" are
        // all named. The codes of a set must not contain one another if whole codes are meant.
        if (rt::str::pos(list, code) > 0) result = result.empty() ? name : result + "、" + name;
    }
    return result;
}

}  // namespace maintenance
