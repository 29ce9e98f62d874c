#include "units/unit_detail.h"

#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::Value;
using rt::ui::Buttons;
using rt::ui::Icon;

namespace units {

namespace {

// The column that takes the focus after every chooser.
const char* kParking = "item_61";

bool sameText(const Value& a, const Value& b) {
    const std::string x = a.isNull() ? "" : a.toString();
    const std::string y = b.isNull() ? "" : b.toString();
    return x == y;
}

}  // namespace

UnitDetail::UnitDetail(const std::string& className, Form form)
    : DefinedWindow(className),
      sle_retval(bind<rt::ui::SingleLineEdit>("sle_retval")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      form_(std::move(form)) {
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
    dw_1.editchanged = [this](long, const std::string&, const std::string&) {
        changed_flag = 1;
        cb_save.setEnabled(true);
    };
    dw_1.itemchanged = [this](long row, const std::string& column, const std::string& data) {
        return dw_1_itemchanged(row, column, data);
    };
    dw_1.itemfocuschanged = [this](long row, const std::string&) { dw_1_itemfocuschanged(row); };
}

void UnitDetail::open() {
    const std::string p = stringParm().isNull() ? "" : stringParm().toString();
    const std::string code = rt::str::left(p, static_cast<long long>(kCodeLength));
    changed_flag = 0;
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve(code);
    for (long r = 1; r <= dw_1.rowCount(); ++r)
        for (const auto& f : form_.families) unpackSlots(dw_1, r, f);
    // The slots are shown, not changed.
    dw_1.resetUpdate();
}

int UnitDetail::dw_1_itemchanged(long row, const std::string& column, const std::string& data) {
    changed_flag = 1;
    cb_save.setEnabled(true);
    if (column == "item_62" && data != "3") {
        dw_1.setItem(row, "item_163", Value("0"));
        dw_1.setItem(row, "item_41_3", Value(" "));
    }
    return 0;
}

void UnitDetail::dw_1_itemfocuschanged(long row) {
    const auto starts = [this](const SlotFamily& f) {
        return dw_1.getColumnName().rfind(f.pickerPrefix, 0) == 0;
    };
    if (!form_.families.empty() && starts(form_.families[0])) return pickerFlow(row, form_.families[0]);
    for (const auto& column : form_.longTexts)
        if (dw_1.getColumnName() == column) return textFlow(row, column);
    for (std::size_t i = 1; i < form_.families.size(); ++i)
        if (starts(form_.families[i])) return pickerFlow(row, form_.families[i]);
}

void UnitDetail::pickerFlow(long row, const SlotFamily& family) {
    const rt::Message answer = rt::ui::openModalWithParmObject("w_selectfl", family.tree);
    sle_retval.setText(answer.stringParm.isNull() ? "null" : answer.stringParm.toString());
    const int slot = slotOf(family, dw_1.getColumnName());
    const std::string entry = family.entryPrefix + std::to_string(slot);
    if (sle_retval.text() != "null") {
        if (slot > 0) setSlot(dw_1, row, family, slot, rt::str::trim(sle_retval.text()));
        dw_1.setColumn(kParking);
        changed_flag = 1;
        cb_save.setEnabled(true);
        return;
    }
    // Cancelling empties the slot; emptying a filled slot is a change to be saved.
    if (slot > 0) {
        if (!sameText(dw_1.getItemString(row, entry), Value(""))) {
            changed_flag = 1;
            cb_save.setEnabled(true);
        }
        setSlot(dw_1, row, family, slot, "");
    }
    dw_1.setColumn(kParking);
}

void UnitDetail::textFlow(long row, const std::string& column) {
    const Value before = dw_1.getItemString(row, column);
    rt::ui::openModalWithParm("w_unit_filltxt", Value(column + form_.levelDigit));
    // A text written in the dialog is a change to be saved.
    if (!sameText(before, dw_1.getItemString(row, column))) {
        changed_flag = 1;
        cb_save.setEnabled(true);
    }
    dw_1.setColumn(kParking);
}

bool UnitDetail::cb_save_clicked() {
    if (changed_flag < 1) return true;
    const long row = dw_1.getRow();
    if (row >= 1)
        for (const auto& f : form_.families) packSlots(dw_1, row, f);
    if (!requiredFilled(dw_1, "d_unitdetail", row) || !storeOrReport(dw_1)) return false;
    changed_flag = 0;
    return true;
}

void UnitDetail::cb_2_clicked() {
    if (changed_flag == 1 &&
        rt::ui::messageBox("系统提示信息", "已做改动,希望存储所做的更新吗?", Icon::Exclamation,
                           Buttons::YesNo, 1) == 1 &&
        !cb_save_clicked())
        return;  // a refused or failed save keeps the form and its changes
    closing_ = true;
    closeWindow();
}

int UnitDetail::closeQuery() {
    if (closing_ || changed_flag == 0) return 0;
    post([this] { cb_2_clicked(); });
    return 1;
}

}  // namespace units
