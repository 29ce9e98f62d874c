// The first-level units: the list of the installation's units, their second-level units,
// experts and details.
#pragma once

#include "units/unit_list.h"

namespace units {

class w_unit : public UnitList {
public:
    w_unit();
    void open() override;

    rt::ui::CommandButton& cb_3;
    rt::ui::SingleLineEdit& sle_2;  // the row counter
    rt::ui::CommandButton& cb_2;

protected:
    NewCode newCode() override;
    void fillNewRow(long row, const std::string& code) override;
    void setOpenersEnabled(bool on) override;

private:
    std::string prefix_;  // of the last add
};

}  // namespace units
