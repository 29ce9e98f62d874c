/*
 * Runs a start script under Qt, then the event loop if windows remain open.
 */
#include "gui/exec.h"

#include <QApplication>

#include "gui/binding.h"
#include "gui/qtui.h"
#include "gui/style.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

int vorn11_gui_exec(int argc, char** argv, std::function<void()> start) {
    QApplication app(argc, argv);
    app.setApplicationName("vorn11");
    app.setQuitOnLastWindowClosed(false);
    gui::setupFonts(app);
    gui::installQtTranslations(app);

    int code = 0;
    {
        gui::QtUi ui;
        rt::ui::setUi(&ui);
        gui::guarded([&] { rt::ui::runScript([&] { start(); }); });
        // A script that leaves no window open skips the loop, and the result stays 0.
        if (!rt::ui::openWindows().empty()) {
            ui.setQuitWhenLastClosed(true);
            code = app.exec();
        }
        // Close while ui is still registered; the pointer is cleared before ui is destroyed.
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
    }
    return code;
}
