// The one QApplication of the front-end tests (offscreen unless a display is chosen).
#pragma once

#include <QApplication>

#include "gui/style.h"
#include "tests/gui/sample_window.h"

namespace guitest {

inline QApplication& qapp() {
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        gui::setupFonts(*a);
        registerSampleWindows();
        return a;
    }();
    return *app;
}

}  // namespace guitest
