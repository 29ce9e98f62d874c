/*
 * Derives the names and the column layout of a report package from one table of members. The
 * registration row decides between plain and coded names, while the columns, the SELECT list and
 * the data object text come from the schema definition of the member's table. Whatever takes a
 * Member uses it as an index into that one table.
 */
#include "exchange/package_members.h"

#include <stdexcept>

#include "maintenance/schema.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

namespace exchange {

const std::vector<PackageMember>& packageMembers() {
    // The rows must stand in the order of enum Member, because at(m) picks them by its value:
    // kPatents is 4 and has to find zlqk. The static is built once, so the returned reference
    // stays valid.
    static const std::vector<PackageMember> m = {
        {"vorn", "vorn", "vorn", "item_4, item_dqdm"},
        {"cgwcdw", "cgwcdw", "cgdw", "item_4, item_dqdm, item_176"},
        {"cgwcr", "cgwcr", "cgwcr", "item_4, item_dqdm, item_187"},
        {"jdwyhmd", "jdwyhmd", "jdmd", "item_4, item_dqdm, item_190"},
        {"zlqk", "zlqk", "zlqk", "item_4, item_dqdm, item_no"},
        {"hjqk", "hjqk", "hjqk", "item_4, item_dqdm, item_no"},
        {"unit", "unit", "unit", "unitcode"},
        {"expert", "expert", "exp", "unitcode, item_187"},
    };
    return m;
}

std::string memberFileName(const PackageMember& m, const std::string& code) {
    return code.empty() ? std::string(m.plainStem) + kMemberEnding
                        : std::string(m.codedStem) + code + kMemberEnding;
}

PackageNames packageNames(bool coded, const std::string& code) {
    PackageNames n;
    n.coded = coded;
    // Plain naming drops any code passed in, so the loop below appends nothing. Coded with "A01",
    // the stem is "cgsbA01" and the cgwcdw member is "cgdwA01.TXT".
    n.code = coded ? rt::str::trim(code) : "";
    n.stem = coded ? "cgsb" + n.code : "cgsbqy";
    for (const PackageMember& s : packageMembers())
        n.members.push_back(std::string(coded ? s.codedStem : s.plainStem) + n.code + kMemberEnding);
    return n;
}

PackageNames namingFromRegistration(rt::db::Transaction& trans, rt::Value* level) {
    // Without a registration row both stay "".
    rt::Value lv(""), code("");
    // Only kError counts as a failed read; a missing row leaves "" in both values and so yields
    // plain names.
    const bool read =
        trans.selectInto("SELECT unit_level, unit_code FROM gljg", {&lv, &code}) != rt::db::kError;
    if (level) *level = lv;
    const bool coded = !lv.isNull() && lv.toString() == "1";
    PackageNames n = packageNames(coded, code.isNull() ? "" : code.toString());
    if (!read) n.unread = rt::ui::readFailureText(trans.SQLErrText);
    return n;
}

static const maintenance::TableDef& tableOf(Member m) {
    const auto* t = maintenance::findTable(packageMembers().at(m).table);
    if (!t) throw std::logic_error(std::string("no table ") + packageMembers().at(m).table);
    return *t;
}

std::vector<rt::formats::ColumnInfo> memberColumns(Member m) {
    std::vector<rt::formats::ColumnInfo> cols;
    for (const auto& c : tableOf(m).columns) {
        auto info = rt::formats::ColumnInfo::make(c.name, c.type);
        // A type that make rejects is a mistake in the schema definition, so it throws; leaving
        // the column out would shift the ones after it.
        if (!info) throw std::logic_error("column type " + c.type);
        cols.push_back(*info);
    }
    return cols;
}

std::string memberSelectList(Member m) {
    std::string s;
    for (const auto& c : tableOf(m).columns) s += (s.empty() ? "" : ", ") + c.name;
    return s;
}

std::string memberDataObjectYaml(Member m) {
    const auto& spec = packageMembers().at(m);
    std::string y = "style: grid\nselect: \"SELECT " + memberSelectList(m) + " FROM " + spec.table +
                    " ORDER BY " + spec.order + "\"\ncolumns:\n";
    // The type is quoted because a comma or parenthesis inside it could otherwise be taken for
    // part of the YAML flow mapping.
    for (const auto& c : tableOf(m).columns) y += "  - {name: " + c.name + ", type: \"" + c.type + "\"}\n";
    return y;
}

}  // namespace exchange
