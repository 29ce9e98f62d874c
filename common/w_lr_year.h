// The data-year change dialog: the new data year of the workspace's current record.
// Answers the typed year (OK) or the workspace's current year (cancel).
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace common {

class w_lr_year : public rt::ui::DefinedWindow {
public:
    w_lr_year();
    void open() override;
    int closeQuery() override;

    rt::ui::CommandButton& cb_exit;
    rt::ui::StaticText& st_dispcuryear;
    rt::ui::StaticText& st_curyy;
    rt::ui::StaticText& st_yy;
    rt::ui::SingleLineEdit& sle_year;
    rt::ui::CommandButton& cb_1;

    void sle_year_losefocus();
    void cb_1_clicked();
    void cb_exit_clicked();

private:
    bool answered_ = false;
};

}  // namespace common
