// Small windows that exercise the window model in the tests.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "runtime/ui/window.h"

namespace uitest {

// What the sample windows did, in order (windows are destroyed after closing, so the log
// lives outside them).
std::vector<std::string>& events();
inline void log(const std::string& e) { events().push_back(e); }

// A modeless window with a few buttons whose scripts post and trigger events.
class w_sample : public rt::ui::Window {
public:
    w_sample();
    void open() override;
    int closeQuery() override;
    void close() override;
    void activate() override;
    void deactivate() override;

    rt::ui::SingleLineEdit& sle_1;
    rt::ui::CommandButton& cb_post;
    rt::ui::CommandButton& cb_close;
    rt::ui::CommandButton& cb_dialog;
    rt::ui::CommandButton& cb_ask;
    static bool keepOpen;  // closequery refuses
};

// A response window: hands the text of sle_1 back with OK, nothing with cancel.
class w_dialog : public rt::ui::Window {
public:
    w_dialog();
    void open() override;
    void close() override;

    rt::ui::SingleLineEdit& sle_1;
    rt::ui::CommandButton& cb_ok;
    rt::ui::CommandButton& cb_cancel;
    rt::ui::CommandButton& cb_number;
};

// A frame that counts its activations.
class w_frame : public rt::ui::Window {
public:
    w_frame();
    void open() override { log("frame:open"); }
    void activate() override { log("frame:activate"); }
    void deactivate() override { log("frame:deactivate"); }
};

// Closes itself in its open event.
class w_selfclose : public rt::ui::Window {
public:
    w_selfclose() : Window("w_selfclose") {}
    void open() override { closeWindow(); }
};

}  // namespace uitest
