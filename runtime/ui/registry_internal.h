// Internal access of the registry to the window state.
#pragma once

#include "runtime/app.h"
#include "runtime/ui/window.h"

namespace rt::ui {

struct Registry {
    static void activate(Window* w);
    static void setOpen(Window& w, const rt::Message& m, bool modal);
    static int close(Window& w);
    static void finishClose(Window& w);
    static void forceClose(Window& w);
    static void markClosed(Window& w);
};

}  // namespace rt::ui
