// Notices that hold the script that opened them until the user presses the button. Packing
// and unpacking run in-process, so nothing waits on them; they remain for the windows that
// show a notice before going on.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class w_delay_base : public rt::ui::DefinedWindow {
public:
    explicit w_delay_base(const char* className);
    rt::ui::GroupBox& gb_1;
    rt::ui::StaticText& st_1;
    rt::ui::CommandButton& cb_1;
};

// The notice shown while a package is written or read.
class w_delay : public w_delay_base {
public:
    w_delay();
};

// The notice shown while the database is restored.
class w_delay_hf : public w_delay_base {
public:
    w_delay_hf();
};

// The notice shown while a package is taken apart.
class w_delay1 : public w_delay_base {
public:
    w_delay1();
};

}  // namespace maintenance
