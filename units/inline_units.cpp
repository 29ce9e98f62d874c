#include "units/inline_units.h"

#include "runtime/app.h"

namespace units {

namespace {

const char* kConfirm = "删除本单位信息将同时其二级单位信息及所属所有学科带头人信息，确认吗？";

UnitList::Level level(bool trimmed) {
    return {1, trimmed ? nullptr : "sle_2", nullptr, kFirstLevelStem, kConfirm};
}

}  // namespace

InlineUnits::InlineUnits(const std::string& className, bool trimmed)
    : UnitList(className, level(trimmed)),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      // Ten codes per list, as the unit detail form keeps them.
      rules_(dw_2, sle_retval,
             {"1",
              {subjectFamily({"item_15", "item_15_1"}, 10), highTechFamily({"item_124_1", "item_124_2"}, 10)},
              trimmed ? std::vector<std::string>{}
                      : std::vector<std::string>{"unitintroduce", "studydirection", "advantage"}},
             [this] { markChanged(); }),
      trimmed_(trimmed) {
    manner_.highlightFound = true;
    manner_.lockedLocate = true;
    if (trimmed) {
        manner_.keepHighlights = true;
        manner_.silentLocate = true;
        manner_.askFirst = true;
        manner_.nameAtEverySave = true;
    } else {
        manner_.outsideClickRow = 1;
        manner_.blankNames = false;  // the required-field check asks for the name
        dw_2.itemfocuschanged = [this](long row, const std::string&) { rules_.itemfocuschanged(row); };
    }
    dw_2.editchanged = [this](long, const std::string&, const std::string&) { markChanged(); };
    dw_2.itemchanged = [this](long row, const std::string& column, const std::string& data) {
        return rules_.itemchanged(row, column, data);
    };
}

void InlineUnits::open() {
    changed_flag = 0;
    if (trimmed_) {
        // No tree picker fills the classification fields here: they take no typing.
        for (const auto& c : dw_2.definition().columns)
            for (const SlotFamily& f : {subjectFamily({}, 10), highTechFamily({}, 10)})
                if (slotOf(f, c.name) > 0) dw_2.setColumnProtect(c.name, true);
    }
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve();
    dw_2.setTransObject(rt::app().sqlca);
    if (dw_1.rowCount() < 1) return;
    listShown();
    unitChosen(1);
}

std::string InlineUnits::codeOf(rt::dw::DataWindow& dw, long row) {
    if (row < 1 || row > dw.rowCount()) return "";
    const rt::Value code = dw.getItemString(row, "unitcode");
    return code.isNull() ? "" : code.toString();
}

void InlineUnits::markChanged() {
    changed_flag = 1;
    cb_save.setEnabled(true);
    cb_add.setEnabled(false);
}

void InlineUnits::unitChosen(long row) {
    if (row < 1) {
        dw_2.reset();
        detail_row = 0;
        return;
    }
    detail_row = rules_.retrieve(dw_1.getItemString(row, "unitcode"));
}

void InlineUnits::rowAccepted(long row) {
    // The detail follows the list, so that a name typed in the list lands in its own unit.
    if (row < 1 || codeOf(dw_1, row) == codeOf(dw_2, detail_row)) return;
    unitChosen(row);
    current_row = row;
}

void InlineUnits::listEdited(const std::string& column, const std::string& text) {
    // Only into the unit of the same code.
    if (column == "item_9" && !codeOf(dw_2, detail_row).empty() &&
        codeOf(dw_2, detail_row) == codeOf(dw_1, dw_1.getRow()))
        dw_2.setItem(detail_row, "item_9", rt::Value(text));
}

bool InlineUnits::storeChanges() {
    // What is still being typed in the detail is stored with it.
    dw_2.acceptText();
    const long row = dw_2.getRow();
    rules_.pack(row);
    if (!trimmed_ && !requiredFilled(dw_2, "d_unitdetail", row)) return false;
    dw_2.setTransObject(rt::app().sqlca);
    if (!storeOrReport(dw_2)) return false;
    // The names typed in the list are stored with the detail.
    dw_1.resetUpdate();
    return true;
}

NewCode InlineUnits::newCode() {
    const std::optional<std::string> prefix = codePrefix();
    prefix_ = prefix.value_or("");
    return nextFirstLevelCode(prefix);
}

void InlineUnits::fillNewRow(long row, const std::string& code) {
    dw_1.setItem(row, "unitcode", rt::Value(code));
    dw_2.reset();
    detail_row = dw_2.insertRow(0);
    dw_2.setRow(detail_row);
    fillFirstLevelRow(dw_2, detail_row, code, prefix_, !trimmed_);
}

void InlineUnits::setOpenersEnabled(bool on) {
    if (trimmed_) return;
    cb_1.setEnabled(on);
    cb_2.setEnabled(on);
}

}  // namespace units
