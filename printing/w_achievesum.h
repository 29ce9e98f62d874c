// The project summary: the records that meet the typed criteria, one line each with the
// subject class and the completing persons by name, saved for Excel as xmhz.xls.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace printing {

class w_achievesum : public rt::ui::DefinedWindow {
public:
    w_achievesum();

    rt::ui::StaticText& st_1;
    rt::ui::StaticText& st_2;
    rt::ui::StaticText& st_3;
    rt::ui::StaticText& st_4;
    rt::ui::StaticText& st_5;
    rt::ui::StaticText& st_6;
    rt::ui::StaticText& st_7;
    rt::ui::SingleLineEdit& sle_wcdw;
    rt::ui::SingleLineEdit& sle_tjdw;
    rt::ui::SingleLineEdit& sle_djdate1;
    rt::ui::SingleLineEdit& sle_djdate2;
    rt::ui::SingleLineEdit& sle_year1;
    rt::ui::SingleLineEdit& sle_year2;
    rt::ui::CommandButton& cb_1;
    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_3;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::DataWindowControl& dw_2;

    void open() override;
    void cb_1_clicked();
    void cb_2_clicked();

    // The filter of the typed criteria.
    std::string criteria() const;

private:
    bool captioned_ = false;  // the grid's first row is the caption row of a save
};

}  // namespace printing
