/*
 * Supplies the second-level variant of UnitList, limited to the units under one parent whose code
 * and name arrive in the window parameter.
 */
#include "units/w_unit_2.h"

#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"

namespace units {

namespace {

const UnitList::Level kLevel{2, "sle_3", "w_unit_detail_2", kSecondLevelStem,
                             "删除本单位信息将同时其所属所有学科带头人信息，确认吗？"};

}  // namespace

w_unit_2::w_unit_2()
    : UnitList("w_unit_2", kLevel),
      sle_3(bind<rt::ui::SingleLineEdit>("sle_3")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      st_2(bind<rt::ui::StaticText>("st_2")) {
    cb_1.clicked = [this] { openForCurrent("w_unitexpert"); };
}

void w_unit_2::open() {
    const std::string p = stringParm().isNull() ? "" : stringParm().toString();
    // Splits at the first "%": "1230005000%Name" gives parent_code "1230005" and the text "Name",
    // which may itself contain "%". With no "%" parent_code stays unset, and newCode then refuses.
    const auto at = p.find('%');
    if (at != std::string::npos) {
        parent_code = rt::str::left(p.substr(0, at), static_cast<long long>(kFirstLevelStem));
        sle_2.setText(p.substr(at + 1));
    }
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve(parent_code);
    listShown();
}

NewCode w_unit_2::newCode() { return nextSecondLevelCode(parent_code); }

void w_unit_2::fillNewRow(long row, const std::string& code) {
    dw_1.setItem(row, "unitcode", rt::Value(code));
    dw_1.setItem(row, "endlevel", rt::Value(0LL));
    dw_1.setItem(row, "unitlevel", rt::Value("2"));
    // Restores the parent's full ten-byte code from its 7-byte stem.
    dw_1.setItem(row, "upunitcode", rt::Value(parent_code + "000"));
}

std::string w_unit_2::searchText() const { return rt::str::trim(sle_1.text()); }

VORN_REGISTER_WINDOW(w_unit_2);

}  // namespace units
