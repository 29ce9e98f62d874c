// The second-level units of one first-level unit.
#pragma once

#include "units/unit_list.h"

namespace units {

class w_unit_2 : public UnitList {
public:
    w_unit_2();
    void open() override;

    rt::ui::SingleLineEdit& sle_3;  // the row counter
    rt::ui::SingleLineEdit& sle_2;  // the first-level unit's name
    rt::ui::StaticText& st_2;

    std::string parent_code;  // the first 7 characters of the first-level unit's code

protected:
    NewCode newCode() override;
    void fillNewRow(long row, const std::string& code) override;
    std::string searchText() const override;
};

}  // namespace units
