// The first-level units in one window: the unit list beside the detail of the unit shown, which
// the list's flows read, store and delete. w_unit_old is it whole; w_unit_copy is it trimmed
// (no counter, help, pickers, texts or links to other windows).
#pragma once

#include <string>

#include "units/detail_rules.h"
#include "units/unit_list.h"

namespace units {

class InlineUnits : public UnitList {
public:
    void open() override;

    rt::ui::CommandButton& cb_2;
    rt::ui::DataWindowControl& dw_2;  // the detail

    long detail_row = 0;

protected:
    InlineUnits(const std::string& className, bool trimmed);

    NewCode newCode() override;
    void fillNewRow(long row, const std::string& code) override;
    void setOpenersEnabled(bool on) override;
    void listEdited(const std::string& column, const std::string& text) override;
    void unitChosen(long row) override;
    void rowAccepted(long row) override;
    bool storeChanges() override;

    void markChanged();
    DetailRules rules_;

private:
    // The unit code of `row` of `dw`; "" for none.
    static std::string codeOf(rt::dw::DataWindow& dw, long row);
    bool trimmed_;
    std::string prefix_;  // of the last add
};

}  // namespace units
