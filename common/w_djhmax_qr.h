// The start-number dialog: confirms or changes the number from which a batch of records of one
// kind receives local registration numbers. Takes a str_cglbmax; answers the number (as the
// message's number) or -1 on cancel.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace common {

class w_djhmax_qr : public rt::ui::DefinedWindow {
public:
    w_djhmax_qr();
    void open() override;
    int closeQuery() override;

    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_1;
    rt::ui::SingleLineEdit& sle_y;
    rt::ui::StaticText& st_2;
    rt::ui::StaticText& st_1;
    rt::ui::GroupBox& gb_1;

    long proposed_number = 0;

    void cb_1_clicked();
    void cb_2_clicked();

private:
    bool answered_ = false;
};

}  // namespace common
