// The notice that stands on the screen while a long menu action runs, and the shell's idle
// objects.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace shell {

// Opened modeless with no parameter and closed by its opener; the user cannot close it.
class w_wait : public rt::ui::DefinedWindow {
public:
    w_wait();
    int closeQuery() override { return closing_ ? 0 : 1; }
    rt::ui::StaticText& st_1;
    // How far the work has come, set by the opener ("" until it counts).
    rt::ui::StaticText& st_count;
    // Lets the opener's close through.
    void allowClose() { closing_ = true; }

private:
    bool closing_ = false;
};

// A window without controls; nothing opens it.
class w_mywin : public rt::ui::DefinedWindow {
public:
    w_mywin() : DefinedWindow("w_mywin") {}
};

// A window with four buttons without behaviour; nothing opens it.
class w_sk : public rt::ui::DefinedWindow {
public:
    w_sk();
    rt::ui::CommandButton& cb_4;
    rt::ui::CommandButton& cb_3;
    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_1;
};

// A structure of the shell with no members in use.
struct str_help {};

// Closes the open w_wait, if any.
void closeWait();

}  // namespace shell
