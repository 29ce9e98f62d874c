// The earlier statistics upload: the statistics rows, the records and three of their child
// tables of the report year as five dBASE files, packed into "TJBB" + code + ".ARJ".
#pragma once

#include "statistics/upload_window.h"

namespace statistics {

class w_tjbb_sb1 : public upload_window {
public:
    w_tjbb_sb1();
    void open() override;
    void cb_ok_clicked();

    rt::ui::StaticText& st_wcr;
    rt::ui::StaticText& st_jdwy;
    rt::ui::StaticText& st_hzdw;
    rt::ui::StaticText& st_10;
    rt::ui::StaticText& st_9;
    rt::ui::StaticText& st_8;
    rt::ui::StaticText& st_7;
    rt::ui::StaticText& st_vorn;
    rt::ui::StaticText& st_arj;
    rt::ui::StaticText& st_1;

protected:
    std::string initialFolder() const override;
};

}  // namespace statistics
