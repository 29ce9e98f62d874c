// The detail form of one unit: its attributes, classification slots chosen in the tree picker
// and long texts written in their dialog. w_unit_detail (first level, 20 and 20 slots, three
// texts) and w_unit_detail_2 (second level, 8 and 8, two texts) are this form.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"
#include "units/detail_rules.h"

namespace units {

class UnitDetail : public rt::ui::DefinedWindow {
public:
    using Form = DetailRules::Form;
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

    const Form& form() const { return rules_.form(); }

private:
    void markChanged();
    DetailRules rules_;
};

}  // namespace units
