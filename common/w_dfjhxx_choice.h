// The local-plan class chooser: the classes of one project source; answers the chosen class
// as name + "/" + code, or "" when nothing is chosen.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace common {

class w_dfjhxx_choice : public rt::ui::DefinedWindow {
public:
    w_dfjhxx_choice();
    void open() override;
    int closeQuery() override;

    rt::ui::StaticText& st_3;
    rt::ui::StaticText& st_2;
    rt::ui::CommandButton& cb_cancel;
    rt::ui::CommandButton& cb_1;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::StaticText& st_1;

    std::string chosen_class;

    void cb_1_clicked();
    void cb_cancel_clicked();

private:
    std::string classOf(long row) const;
    bool answered_ = false;
};

}  // namespace common
