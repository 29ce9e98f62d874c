// The detail form of one unit: its attributes, classification slots chosen in the tree picker
// and long texts written in their dialog. w_unit_detail (first level, 20 and 20 slots, three
// texts) and w_unit_detail_2 (second level, 8 and 8, two texts) are this form.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"
#include "units/unit_records.h"

namespace units {

class UnitDetail : public rt::ui::DefinedWindow {
public:
    struct Form {
        std::string levelDigit;              // appended to a long-text column for the dialog
        std::vector<SlotFamily> families;    // subject classifications, then high-tech fields
        std::vector<std::string> longTexts;  // in the order of their tests
    };
    UnitDetail(const std::string& className, Form form);
    void open() override;

    rt::ui::SingleLineEdit& sle_retval;
    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_save;
    rt::ui::DataWindowControl& dw_1;

    int changed_flag = 0;
    // The title bar's close asks as the close button does when something is not stored.
    int closeQuery() override;
    bool closing_ = false;

    // True when nothing was pending or the row was stored.
    bool cb_save_clicked();
    void cb_2_clicked();
    void dw_1_itemfocuschanged(long row);
    int dw_1_itemchanged(long row, const std::string& column, const std::string& data);

    const Form& form() const { return form_; }

private:
    void pickerFlow(long row, const SlotFamily& family);
    void textFlow(long row, const std::string& column);
    Form form_;
};

}  // namespace units
