// The merge-agency chooser: the own agency and the subordinate units; the chosen one goes into
// the fields of the import window that opened it (a MergeTarget).
#pragma once

#include "registration/merge_target.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"
#include "runtime/ui/window.h"

namespace registration {

class w_jgxz : public rt::ui::DefinedWindow {
public:
    w_jgxz();
    void open() override;
    void close() override;

    rt::ui::StaticText& st_1;
    rt::ui::DataWindowControl& dw_1;  // unit_code, unit_name
    rt::ui::CommandButton& cb_1;      // OK
    rt::ui::CommandButton& cb_2;      // cancel

    void cb_1_clicked();
    void cb_2_clicked();

private:
    void highlightCurrent();
    void clearTarget();
    MergeTarget* target_ = nullptr;
    bool answered_ = false;
};

}  // namespace registration
