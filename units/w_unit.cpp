/*
 * Supplies what the first-level list adds to UnitList: its level data, its numbering and the
 * buttons that open other windows for the current row.
 */
#include "units/w_unit.h"

#include "common/f_help.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"

namespace units {

namespace {

const UnitList::Level kLevel{1, "sle_2", "w_unit_detail", kFirstLevelStem,
                             "删除本单位信息将同时其二级单位信息及所属所有学科带头人信息，确认吗？"};

}  // namespace

w_unit::w_unit()
    : UnitList("w_unit", kLevel),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")) {
    cb_1.clicked = [this] { openForCurrent("w_unit_2"); };
    cb_2.clicked = [this] { openForCurrent("w_unitexpert"); };
    cb_3.clicked = [] { common::open_help("w_unit"); };
}

void w_unit::open() {
    changed_flag = 0;
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve();
    listShown();
}

NewCode w_unit::newCode() {
    // Kept for fillNewRow, which must therefore run after newCode. A failed read leaves "" in
    // prefix_, but the refusal still comes from the optional itself.
    const std::optional<std::string> prefix = codePrefix();
    prefix_ = prefix.value_or("");
    return nextFirstLevelCode(prefix);
}

void w_unit::fillNewRow(long row, const std::string& code) {
    fillFirstLevelRow(dw_1, row, code, prefix_, true);
}

void w_unit::setOpenersEnabled(bool on) {
    cb_1.setEnabled(on);
    cb_2.setEnabled(on);
}

VORN_REGISTER_WINDOW(w_unit);

}  // namespace units
