// Data tidying: the data check of one data year's records, written to "vorncheck.txt" and shown
// in the report viewer, and the recomputation of the registration-number counters.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace statistics {

class w_sjzl : public rt::ui::DefinedWindow {
public:
    w_sjzl();
    void open() override;

    rt::ui::StaticText& st_1;  // progress of the check
    rt::ui::StaticText& st_2;
    rt::ui::CommandButton& cb_jsxh;
    rt::ui::CommandButton& cb_exit;
    rt::ui::CommandButton& cb_check;
    rt::ui::GroupBox& gb_2;
    rt::ui::StaticText& st_yy;
    rt::ui::DataWindowControl& dw_yy;  // the year: one row, column yyear

    void cb_check_clicked();
    void cb_jsxh_clicked();
};

// The findings of one record, in report order; empty when the record is complete. Markers are
// "" for a section never entered; kind "1" is applied technology.
struct CheckedRecord {
    rt::Value kind, localNumber, name, firstUnit;
    std::string overview, firstUnitSection, project, ip;
    bool hasPersons = false;
};
std::vector<std::string> checkFindings(const CheckedRecord& r);
// The five heading lines and the finding lines of an incomplete record; empty when complete.
std::vector<std::string> checkBlock(const CheckedRecord& r);

}  // namespace statistics
