/*
 * Shows one unit, tracks whether it has unsaved edits and stores it. The code arrives in the
 * window's parameter and rules_ reads the row; typing, picker answers and dialog texts all end in
 * markChanged. Closing with changes pending leads to cb_2_clicked, which offers the save first.
 */
#include "units/unit_detail.h"

#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Buttons;
using rt::ui::Icon;

namespace units {

UnitDetail::UnitDetail(const std::string& className, Form form)
    : DefinedWindow(className),
      sle_retval(bind<rt::ui::SingleLineEdit>("sle_retval")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      rules_(dw_1, sle_retval, std::move(form), [this] { markChanged(); }) {
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
    dw_1.editchanged = [this](long, const std::string&, const std::string&) { markChanged(); };
    dw_1.itemchanged = [this](long row, const std::string& column, const std::string& data) {
        return rules_.itemchanged(row, column, data);
    };
    dw_1.itemfocuschanged = [this](long row, const std::string&) { rules_.itemfocuschanged(row); };
}

void UnitDetail::markChanged() {
    changed_flag = 1;
    cb_save.setEnabled(true);
}

void UnitDetail::open() {
    const std::string p = stringParm().isNull() ? "" : stringParm().toString();
    changed_flag = 0;
    // The list's double-click sends code and name, such as "A010001000/省农业科学院"; only the leading
    // code is used.
    rules_.retrieve(rt::Value(rt::str::left(p, static_cast<long long>(kCodeLength))));
}

bool UnitDetail::cb_save_clicked() {
    if (changed_flag < 1) return true;
    const long row = dw_1.getRow();
    // Packing comes first, since the check and the store work on the row as it stands.
    rules_.pack(row);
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
    // After a "no" changed_flag is still 1; closing_ lets closeQuery pass instead of asking again.
    closing_ = true;
    closeWindow();
}

int UnitDetail::closeQuery() {
    if (closing_ || changed_flag == 0) return 0;
    // This close is refused with 1, and the question runs afterwards from the posted call.
    post([this] { cb_2_clicked(); });
    return 1;
}

}  // namespace units
