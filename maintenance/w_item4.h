// The renumbering of the records of one data year and region code: consecutive registration
// numbers counted down to the typed "最大值", rewritten in every table that carries the record
// key, in one unit of work. Opened only through the restore password prompt.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class w_item4 : public rt::ui::DefinedWindow {
public:
    w_item4();
    void open() override;

    rt::ui::CommandButton& cb_3;  // save the list's edits
    rt::ui::CommandButton& cb_2;  // close
    rt::ui::StaticText& st_3;
    rt::ui::DataWindowControl& dw_1;  // the records renumbered
    rt::ui::StaticText& st_2;         // progress: old number / region code
    rt::ui::StaticText& st_1;         // progress: new number
    rt::ui::SingleLineEdit& sle_1_1;
    rt::ui::SingleLineEdit& sle_3;  // region code
    rt::ui::CommandButton& cb_1;    // renumber
    rt::ui::SingleLineEdit& sle_2;  // the maximum value: year and serial
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::StaticText& st_4;  // label of sle_2
    rt::ui::StaticText& st_5;  // label of sle_3

    void cb_1_clicked();
    void cb_3_clicked();

private:
    // Rewrites item_4 from each old number to its new one in every record-key table; false
    // with the database's message, or with `taken` the highest new number that a row outside the
    // list holds (nothing written then).
    bool renumber(const std::vector<std::string>& olds, const std::vector<std::string>& news,
                  const std::string& region, std::string& error, std::string& taken);
};

}  // namespace maintenance
