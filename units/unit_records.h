// The unit and expert records: unit codes and their numbering, the code lists of the
// classifications, the name and ownership lookups and the removal of a unit with what hangs
// off it. Shared by the unit windows of both levels.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/structures.h"
#include "runtime/value.h"

namespace rt::dw {
class DataWindow;
}
namespace rt::ui {
class DataWindowControl;
}

namespace units {

// Unit code lengths and positions count GBK bytes: a Chinese character of the prefix counts 2.
inline constexpr std::size_t kCodeLength = 10;
inline constexpr std::size_t kPrefixLength = 3;
// The unit stem: shared by a first-level unit and its second-level units (7), one
// second-level unit's own (9).
inline constexpr std::size_t kFirstLevelStem = 7;
inline constexpr std::size_t kSecondLevelStem = 9;

// A new unit code, or the reason why none can be given.
struct NewCode {
    std::string code;
    std::string refusal;  // empty when `code` holds the new code
    bool ok() const { return refusal.empty(); }
};

// The installation's code prefix: the registered agency's code, blanks trimmed; "" when none;
// nothing when it could not be read.
std::optional<std::string> codePrefix();
// The next first-level code under `prefix`: prefix, serial 0001..9999, "000"; refused with the
// read's failure when the prefix was not read.
NewCode nextFirstLevelCode(const std::optional<std::string>& prefix);
// The next second-level code under `parentCode` (the parent's first 7 characters): parent
// code, serial 01..99, "0".
NewCode nextSecondLevelCode(const std::string& parentCode);
// True when the prefix is a code of the affiliated ministries or of the regions: the new
// first-level unit then takes it as its item_64.
bool prefixIsKnownCode(const std::string& prefix);
// Fills the columns of a new first-level unit `code` in `row`; item_64 takes the prefix always,
// or with `checkPrefix` only when it is a known code.
void fillFirstLevelRow(rt::dw::DataWindow& dw, long row, const std::string& code, const std::string& prefix,
                       bool checkPrefix);

// True when a unit anywhere in the unit table, other than the unit `exceptCode`, has exactly
// this name.
// Nothing when the read failed (say it with readFailed).
std::optional<bool> nameTaken(const rt::Value& name, const std::string& exceptCode = "");
// True when an achievement record belongs to a unit whose code begins with `stem`; nothing
// when the read failed.
std::optional<bool> ownsAchievements(const std::string& stem);
// Says the failed read a command stops on, and what it does not do.
void readFailed(const std::string& refused);

// Stores the pending changes of a unit list with the removal of its current row, then removes
// the units (first level: `removeUnits`) and experts under `stem`, all in one unit of work.
// False, with everything as it was and the reason in `reason`, on any failure.
bool removeUnitWith(rt::dw::DataWindow& list, const std::string& stem, bool removeUnits, std::string& reason);

// Stores `dw` and runs `more` (when given) in one unit of work; the row states are reset only
// after the commit. False, rolled back, with the reason, on any failure.
bool storeInOneUnit(rt::dw::DataWindow& dw, std::string& reason, const std::function<bool()>& more = {});
// "数据存盘失败!" with the reason on the next line.
void reportSaveFailure(const std::string& reason);
// storeInOneUnit, reporting a failure.
bool storeOrReport(rt::dw::DataWindow& dw);
// The required-field check of `row` under `key`: false, with the cursor in the first empty
// field, when one is empty.
bool requiredFilled(rt::ui::DataWindowControl& dw, const std::string& key, long row);

// ---- code lists: each code followed by ";", nothing before the first, "" when empty
// The entries of a list for `slots` slots: an entry is taken while the rest starts with a
// non-empty text before a ";"; the rest are "".
std::vector<std::string> unpackCodeList(const rt::Value& list, int slots);
// The list of the non-empty entries, in order; "" when all are empty or null.
std::string packCodeList(const std::vector<rt::Value>& entries);

// A family of classification slots held in a detail row: entry fields `entryPrefix`N and the
// picker fields that show them, stored in list columns of `perList` slots each.
struct SlotFamily {
    std::string pickerPrefix;        // "xkfl"
    std::string entryPrefix;         // "sxkfl"
    std::vector<std::string> lists;  // list columns, slots 1..perList in the first
    int perList = 10;
    std::string codeTable;  // where the names of the codes are
    rt::str_multifl tree;   // the picker's levels and title
    int slots() const { return perList * static_cast<int>(lists.size()); }
};
// The subject classifications (picker fields xkflN) and the high-tech fields (gxjsN), stored
// in `lists` of `perList` slots each.
SlotFamily subjectFamily(std::vector<std::string> lists, int perList);
SlotFamily highTechFamily(std::vector<std::string> lists, int perList);
// Unpacks the family's lists of `row` into its entry fields (and shows them in the picker fields).
void unpackSlots(rt::dw::DataWindow& dw, long row, const SlotFamily& f);
// Packs the entry fields of `row` back into the lists.
void packSlots(rt::dw::DataWindow& dw, long row, const SlotFamily& f);
// Writes `code` into slot `n` and shows it in its picker field.
void setSlot(rt::dw::DataWindow& dw, long row, const SlotFamily& f, int n, const std::string& code);
// The slot whose picker field is `column`: 1..slots, 0 for none.
int slotOf(const SlotFamily& f, const std::string& column);

// The row counter of the unit lists: "单位名称", 40 blanks, current/count.
std::string rowCounter(long current, long count);
// True when `name` contains `text` as the locate of the unit lists finds it: both upper-cased,
// "%" and "_" in the text as wildcards.
bool nameMatches(const rt::Value& name, const std::string& text);

}  // namespace units
