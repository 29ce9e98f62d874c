/*
 * Keeps the slot fields of a unit's detail in step with the packed lists and runs the dialogs that
 * fill them. Reading unpacks the slots; the owner has to call pack before it stores, or slot edits
 * never reach the lists. When a field gets the focus, its column name selects the picker or the
 * text dialog, whose result lands in the row. Changes are reported through changed_, with which
 * the owning window marks itself as unsaved.
 */
#include "units/detail_rules.h"

#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "units/w_unit_filltxt.h"

using rt::Value;

namespace units {

namespace {

// The column that takes the focus after every chooser.
const char* kParking = "item_61";

// Null and "" become equal here, so the change tests below do not take one for an edit of the
// other.
std::string text(const Value& v) { return v.isNull() ? "" : v.toString(); }

}  // namespace

// The two controls are kept by reference and must outlive this object.
DetailRules::DetailRules(rt::ui::DataWindowControl& dw, rt::ui::SingleLineEdit& retval, Form form,
                         std::function<void()> changed)
    : dw_(dw), retval_(retval), form_(std::move(form)), changed_(std::move(changed)) {}

long DetailRules::retrieve(const Value& code) {
    dw_.setTransObject(rt::app().sqlca);
    const long n = dw_.retrieve(code);
    if (n > 0) dw_.setRow(1);
    unpackAll();
    return n;
}

// The closing resetUpdate covers the whole DataWindow, not just the slots, so this belongs right
// after a read: edits pending at that moment would no longer count as changes.
void DetailRules::unpackAll() {
    for (long r = 1; r <= dw_.rowCount(); ++r)
        for (const auto& f : form_.families) unpackSlots(dw_, r, f);
    // The slots are shown, not changed.
    dw_.resetUpdate();
}

void DetailRules::pack(long row) {
    if (row < 1) return;
    for (const auto& f : form_.families) packSlots(dw_, row, f);
}

int DetailRules::itemchanged(long row, const std::string& column, const std::string& data) {
    changed_();
    // With any value but "3", item_163 becomes "0" and item_41_3 a single space; "3" leaves both
    // as they stand.
    if (column == "item_62" && data != "3") {
        dw_.setItem(row, "item_163", Value("0"));
        dw_.setItem(row, "item_41_3", Value(" "));
    }
    return 0;
}

void DetailRules::itemfocuschanged(long row) {
    const auto starts = [this](const SlotFamily& f) {
        return dw_.getColumnName().rfind(f.pickerPrefix, 0) == 0;
    };
    // The first match wins and returns, so one focus change opens at most one dialog: first
    // family, then the long texts, then the remaining families.
    if (!form_.families.empty() && starts(form_.families[0])) return pickerFlow(row, form_.families[0]);
    for (const auto& column : form_.longTexts)
        if (dw_.getColumnName() == column) return textFlow(row, column);
    for (std::size_t i = 1; i < form_.families.size(); ++i)
        if (starts(form_.families[i])) return pickerFlow(row, form_.families[i]);
}

void DetailRules::pickerFlow(long row, const SlotFamily& family) {
    const rt::Message answer = rt::ui::openModalWithParmObject("w_selectfl", family.tree);
    // A null answer is turned into the text "null", which the test below reads as a cancelled
    // picker.
    retval_.setText(answer.stringParm.isNull() ? "null" : answer.stringParm.toString());
    const int slot = slotOf(family, dw_.getColumnName());
    const std::string entry = family.entryPrefix + std::to_string(slot);
    if (retval_.text() != "null") {
        if (slot > 0) setSlot(dw_, row, family, slot, rt::str::trim(retval_.text()));
        // Moving off the picker field makes the next click on it a new focus change, which opens
        // the picker again.
        dw_.setColumn(kParking);
        changed_();
        return;
    }
    // Cancelling empties the slot; emptying a filled slot is a change to be saved.
    if (slot > 0) {
        // The old entry has to be read before setSlot clears it. Cancelling on a slot already
        // empty reports no change.
        if (!text(dw_.getItemString(row, entry)).empty()) changed_();
        setSlot(dw_, row, family, slot, "");
    }
    dw_.setColumn(kParking);
}

void DetailRules::textFlow(long row, const std::string& column) {
    // The dialog's answer is not used; a change shows only by comparing the column before and
    // after.
    const std::string before = text(dw_.getItemString(row, column));
    {
        // The dialog writes into this row, whichever window shows it.
        const w_unit_filltxt::CallerRow target(dw_, row);
        // The parameter joins column and level digit: "unitintroduce" with "1" gives
        // "unitintroduce1".
        rt::ui::openModalWithParm("w_unit_filltxt", Value(column + form_.levelDigit));
    }
    // A text written in the dialog is a change to be saved.
    if (before != text(dw_.getItemString(row, column))) changed_();
    dw_.setColumn(kParking);
}

}  // namespace units
