// The one QApplication of the front-end tests (offscreen unless a display is chosen).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include "gui/style.h"
#include "maintenance/database.h"
#include "tests/gui/sample_window.h"
#include "tests/support/appfolder.h"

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

// Every application folder made from now on has the schema and the starter data.
inline void starterDatabases() {
    vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
        std::string error;
        ASSERT_TRUE(maintenance::populateDatabase(t, &error)) << error;
    });
}

}  // namespace guitest
