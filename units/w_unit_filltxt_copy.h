// The earlier copy of the long-text dialog.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace units {

// The earlier copy of the dialog: it loads and writes nothing; only Cancel closes it.
class w_unit_filltxt_copy : public rt::ui::DefinedWindow {
public:
    w_unit_filltxt_copy();

    rt::ui::StaticText& st_1;
    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_1;
    rt::ui::MultiLineEdit& mle_1;
};

}  // namespace units
