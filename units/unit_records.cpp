/*
 * Gives out unit codes, looks up names and ownership, stores and removes unit rows, and converts
 * code lists between their stored form and single form fields. The numbering functions share
 * nextCode, which reads the highest code in use and adds one to its serial. Row changes and any
 * extra deletes go through storeInOneUnit, so they stand or fall together. For a SlotFamily,
 * unpackSlots spreads the lists over the fields and setSlot changes one slot; packSlots must run
 * before the row is stored, or the lists miss the change.
 */
#include "units/unit_records.h"

#include <cstdio>

#include "common/f_validation.h"
#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/dw/expr.h"
#include "runtime/dw/unit_of_work.h"
#include "runtime/functions.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/ui.h"

namespace units {

namespace {

// unread and readFailed take their message from this shared transaction, so call them right after
// the statement that failed.
rt::db::Transaction& sqlca() { return rt::app().sqlca; }

// False for an empty text as well, so a text that passes can go to stol or stoi and has a first
// character.
bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Pads but never cuts: 7 at width 4 gives "0007", while 12345 would give five digits, so the
// caller checks the limit first.
std::string zeroPadded(long n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", width, n);
    return buf;
}

// No code is offered that was not read.
NewCode unread() { return {"", rt::ui::readFailureText(sqlca().SQLErrText, "无法生成单位代码！")}; }

// The serial after the one at bytes `from`..`from + width - 1` (0-based, GBK) of the highest code.
NewCode nextCode(const std::string& start, std::size_t from, int width, long limit, const char* full) {
    // The greatest code beginning with `start`; null when there is none.
    rt::Value highest;
    // The text maximum is also the numeric one because serials are zero-padded to a fixed width.
    // For a first-level search it may be a second-level code such as "1230005020", whose bytes 3
    // to 6 still hold the first-level serial "0005".
    if (sqlca().selectInto("SELECT max(unitcode) FROM unit WHERE substr(unitcode, 1, length(?)) = ?",
                           {rt::Value(start), rt::Value(start)}, {&highest}) == rt::db::kError)
        return unread();
    // Stays 0 when no code begins with `start`, so numbering begins at 1.
    long last = 0;
    if (!highest.isNull()) {
        const std::string code = highest.toString();
        // `from` is 0-based and mid counts from 1, hence the + 1.
        const std::string serial = rt::str::mid(code, static_cast<long long>(from) + 1, width);
        if (!allDigits(serial)) return {"", "单位代码“" + code + "”中的序号不是数字，无法生成新的单位代码！"};
        last = std::stol(serial);
    }
    // Tested before padding: one more than the limit would need an extra digit and lengthen the
    // code.
    if (last + 1 > limit) return {"", full};
    return {start + zeroPadded(last + 1, width), ""};
}

}  // namespace

// Keeps two cases apart for nextFirstLevelCode: no "agency_code" function gives "", a function
// that returns nothing gives nullopt, and each leads to its own refusal.
std::optional<std::string> codePrefix() {
    auto f = rt::fn::function<std::optional<std::string>()>("agency_code");
    if (!f) return std::string();
    const std::optional<std::string> code = f();
    if (!code) return std::nullopt;
    return rt::str::trim(*code);
}

NewCode nextFirstLevelCode(const std::optional<std::string>& read) {
    if (!read) return unread();
    const std::string& prefix = *read;
    if (prefix.empty()) return {"", "尚未注册管理机构代码，无法生成单位代码！"};
    // nextCode reads the serial at a fixed position, so a prefix of any other length would make it
    // read the wrong bytes.
    if (rt::gbk::byteLength(prefix) != kPrefixLength)
        return {"", "管理机构代码“" + prefix + "”不是三位，无法生成单位代码！"};
    NewCode c = nextCode(prefix, kPrefixLength, 4, 9999, "一级单位已有9999个，不能再增加！");
    // The zeros fill the second-level part: prefix "123" with highest code "1230005000" gives
    // "123" + "0006" + "000", ten bytes in all.
    if (c.ok()) c.code += "000";
    return c;
}

NewCode nextSecondLevelCode(const std::string& parentCode) {
    if (rt::gbk::byteLength(parentCode) != kFirstLevelStem)
        return {"", "上级单位代码不完整，无法生成单位代码！"};
    // The parent's own code matches too and counts as serial 0: with only "1230005000" stored, the
    // serial read is "00" and the new code is "1230005010".
    NewCode c = nextCode(parentCode, kFirstLevelStem, 2, 99, "本单位的二级单位已有99个，不能再增加！");
    if (c.ok()) c.code += "0";
    return c;
}

bool prefixIsKnownCode(const std::string& prefix) {
    for (const char* sql : {"SELECT xxdm FROM cdxx_lsbw WHERE TRIM(xxdm) = ?",
                            "SELECT xxdm FROM cdxx_dqdm WHERE TRIM(xxdm) = ?"}) {
        rt::Value check;
        // Only a default of the new unit's: a failure is said and the field left empty.
        sqlca().selectInto(sql, {rt::Value(prefix)}, {&check}).orSay();
        // A failed read leaves `check` null, so it counts as not found and the next table is still
        // tried.
        if (!check.isNull()) return true;
    }
    return false;
}

void fillFirstLevelRow(rt::dw::DataWindow& dw, long row, const std::string& code, const std::string& prefix,
                       bool checkPrefix) {
    dw.setItem(row, "unitcode", rt::Value(code));
    dw.setItem(row, "endlevel", rt::Value(1LL));
    dw.setItem(row, "unitlevel", rt::Value("1"));
    // Without `checkPrefix` the test stops at its first half and no query is run.
    if (!checkPrefix || prefixIsKnownCode(prefix)) dw.setItem(row, "item_64", rt::Value(prefix));
}

// The result has three states, so test for a value first: a plain `if` on the optional is also
// true when it holds false. A null name counts as free without a query.
std::optional<bool> nameTaken(const rt::Value& name, const std::string& exceptCode) {
    if (name.isNull()) return false;
    rt::Value found;
    if (sqlca().selectInto("SELECT unitcode FROM unit WHERE item_9 = ? AND unitcode <> ? LIMIT 1",
                           {name, rt::Value(exceptCode)}, {&found}) == rt::db::kError)
        return std::nullopt;
    return !found.isNull();
}

// Three states as in nameTaken: an empty result means unknown and must not be taken for "owns
// none". A 7-byte stem also covers the second-level units below it.
std::optional<bool> ownsAchievements(const std::string& stem) {
    rt::Value found;
    if (sqlca().selectInto(
            "SELECT outcomebelong FROM vorn WHERE substr(outcomebelong, 1, length(?)) = ? LIMIT 1",
            {rt::Value(stem), rt::Value(stem)}, {&found}) == rt::db::kError)
        return std::nullopt;
    return !found.isNull();
}

void readFailed(const std::string& refused) { rt::ui::readFailed(sqlca().SQLErrText, refused); }

bool storeInOneUnit(rt::dw::DataWindow& dw, std::string& reason, const std::function<bool()>& more) {
    rt::dw::UnitOfWork unit(sqlca());
    // `more` runs only after the rows were written and before the commit, so its statements belong
    // to the same unit, and a false from it fails the whole.
    if (unit.update(dw) && more) unit.check(more());
    reason = unit.commit() ? std::string() : unit.reason();
    return unit.ok();
}

// Works on the current row, which the caller must have set. The position is noted before deleteRow
// because the row has to return there if the store fails.
bool removeUnitWith(rt::dw::DataWindow& list, const std::string& stem, bool removeUnits,
                    std::string& reason) {
    const long row = list.getRow();
    // Passed on as `more`, so it runs after the list's own update. Matching on the stem lets a
    // 7-byte stem take a first-level unit together with its second-level units, and a 9-byte stem
    // just one second-level unit.
    auto removals = [&] {
        const rt::db::Params p{rt::Value(stem), rt::Value(stem)};
        if (removeUnits &&
            sqlca().execute("DELETE FROM unit WHERE substr(unitcode, 1, length(?)) = ?", p) == rt::db::kError)
            return false;
        return sqlca().execute("DELETE FROM expert WHERE substr(unitcode, 1, length(?)) = ?", p) !=
               rt::db::kError;
    };
    list.deleteRow(row);
    if (storeInOneUnit(list, reason, removals)) return true;
    // The unit comes back where it stood.
    const long n = list.deletedCount();
    // Takes the last row of the delete buffer as the one just deleted and moves it back to its old
    // place; an empty buffer has nothing to restore.
    if (n > 0) list.rowsMove(n, n, rt::dw::Buffer::Delete, list, row, rt::dw::Buffer::Primary);
    list.setRow(row);  // and stays the current one
    return false;
}

void reportSaveFailure(const std::string& reason) {
    rt::ui::messageBox("系统信息", reason.empty() ? "数据存盘失败!" : "数据存盘失败!\n" + reason,
                       rt::ui::Icon::Exclamation);
}

bool storeOrReport(rt::dw::DataWindow& dw) {
    std::string reason;
    if (storeInOneUnit(dw, reason)) return true;
    reportSaveFailure(reason);
    return false;
}

// f_validation answers with the name of the missing column or with kNothingMissing. The row is set
// before the column so that the cursor lands in the row that was checked.
bool requiredFilled(rt::ui::DataWindowControl& dw, const std::string& key, long row) {
    const std::string missing = common::f_validation(dw, key, row);
    if (missing == common::kNothingMissing) return true;
    if (row >= 1) dw.setRow(row);
    dw.setFocus();
    dw.setColumn(missing);
    return false;
}

// ---- code lists

std::vector<std::string> unpackCodeList(const rt::Value& list, int slots) {
    std::vector<std::string> out(static_cast<std::size_t>(slots));
    if (list.isNull()) return out;
    std::string rest = list.toString();
    for (auto& entry : out) {
        const auto at = rest.find(';');
        // Stops at the first gap or unterminated text: "A01;B02;" in three slots gives "A01",
        // "B02", "", while "A01;B02" gives only "A01".
        if (at == std::string::npos || at == 0) break;
        entry = rest.substr(0, at);
        rest = rest.substr(at + 1);
    }
    return out;
}

// Closes gaps, since unpackCodeList would stop at an empty entry: "A01", "", "C03" becomes
// "A01;C03;", and C03 comes back in slot 2.
std::string packCodeList(const std::vector<rt::Value>& entries) {
    std::string out;
    for (const auto& e : entries)
        if (!e.isNull() && !e.toString().empty()) out += e.toString() + ";";
    return out;
}

namespace {

std::string entryField(const SlotFamily& f, int n) { return f.entryPrefix + std::to_string(n); }
std::string pickerField(const SlotFamily& f, int n) { return f.pickerPrefix + std::to_string(n); }

// What a picker field shows: the code and its name.
std::string shown(const SlotFamily& f, const std::string& code) {
    if (code.empty()) return "";
    rt::Value name;
    // A name not read is said; the field shows the code alone.
    sqlca()
        .selectInto("SELECT xxmc FROM " + f.codeTable + " WHERE TRIM(xxdm) = ?", {rt::Value(code)}, {&name})
        .orSay();
    // A null name means either no such code or a failed read; both show the bare code.
    return name.isNull() ? code : code + " " + rt::str::trim(name.toString());
}

}  // namespace

// Writes both fields together, as only the entry field is read back by packSlots; the picker field
// is display. An empty code clears both.
void setSlot(rt::dw::DataWindow& dw, long row, const SlotFamily& f, int n, const std::string& code) {
    dw.setItem(row, entryField(f, n), rt::Value(code));
    dw.setItem(row, pickerField(f, n), rt::Value(shown(f, code)));
}

void unpackSlots(rt::dw::DataWindow& dw, long row, const SlotFamily& f) {
    // Runs on across the lists: with two lists of 10, the second starts at slot 11. unpackCodeList
    // returns `perList` entries even for a null list, so old values in unused slots are
    // overwritten.
    int n = 1;
    for (const auto& list : f.lists)
        for (const auto& code : unpackCodeList(dw.getItemString(row, list), f.perList))
            setSlot(dw, row, f, n++, code);
}

// Reads the slots in the order unpackSlots filled them. Gaps close within a list, but no code
// moves from one list to another.
void packSlots(rt::dw::DataWindow& dw, long row, const SlotFamily& f) {
    int n = 1;
    for (const auto& list : f.lists) {
        std::vector<rt::Value> entries;
        for (int i = 0; i < f.perList; ++i) entries.push_back(dw.getItemString(row, entryField(f, n++)));
        dw.setItem(row, list, rt::Value(packCodeList(entries)));
    }
}

SlotFamily subjectFamily(std::vector<std::string> lists, int perList) {
    return {"xkfl",           "sxkfl",
            std::move(lists), perList,
            "cdxx_xkfl",      {"d_cdxx_xkfl1", "d_cdxx_xkfl2", "d_cdxx_xkfl3", "d_cdxx_xkfl4", "学科分类"}};
}

SlotFamily highTechFamily(std::vector<std::string> lists, int perList) {
    return {"gxjs",  "sgxjs",     std::move(lists),
            perList, "cdxx_gxjs", {"d_cdxx_gxjs1", "d_cdxx_gxjs2", "", "", "高新技术领域"}};
}

// The picker prefix must stand at the very start, so the entry field "sxkfl3" gives 0. With 20
// slots "xkfl12" gives 12, while "xkfl21", "xkfl07" and "xkfl" give 0.
int slotOf(const SlotFamily& f, const std::string& column) {
    if (column.rfind(f.pickerPrefix, 0) != 0) return 0;
    const std::string number = column.substr(f.pickerPrefix.size());
    // At most three digits pass, which keeps stoi within range.
    if (!allDigits(number) || number[0] == '0' || number.size() > 3) return 0;
    const int n = std::stoi(number);
    return n <= f.slots() ? n : 0;
}

std::string rowCounter(long current, long count) {
    return "单位名称" + rt::str::space(40) + std::to_string(current) + "/" + std::to_string(count);
}

// An empty text becomes "%%" and matches any name that is not null.
bool nameMatches(const rt::Value& name, const std::string& text) {
    if (name.isNull()) return false;
    return rt::dw::expr::like(rt::str::upper(name.toString()), "%" + rt::str::upper(text) + "%");
}

}  // namespace units
