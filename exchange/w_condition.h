// The condition-type dialog: one of four kinds of condition, named by the label of the value field.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace exchange {

class w_condition : public rt::ui::DefinedWindow {
public:
    w_condition();

    rt::ui::StaticText& st_2;
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::StaticText& st_1;
    rt::ui::RadioButton& rb_sbdw;
    rt::ui::RadioButton& rb_yyhy;
    rt::ui::RadioButton& rb_nf;
    rt::ui::RadioButton& rb_ztfl;
};

}  // namespace exchange
