// The fields of the achievement bulletin: the query's fields and four fixed ones as candidates,
// the stored choice in the chosen list; OK stores the chosen fields in their order.
#pragma once

#include "pickers/dual_list.h"

namespace pickers {

class w_sele_gbitem : public dual_list_window {
public:
    w_sele_gbitem();
    void open() override;

    rt::ui::StaticText& st_2;
    rt::ui::StaticText& st_1;
    rt::ui::CommandButton& cb_3;  // reset
    rt::ui::StaticText& st_6;
    rt::ui::CommandButton& cb_1;  // OK: store
    rt::ui::CommandButton& cb_2;  // cancel
    rt::ui::GroupBox& gb_4;

    void cb_1_clicked();
};

}  // namespace pickers
