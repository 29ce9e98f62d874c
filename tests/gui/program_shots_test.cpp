// Pictures of the program's own first windows (login, frame and what the frame opens) under the
// Qt front end, for checking their look by eye. Runs only with VORN11_SCREENSHOT_DIR set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "gui/qtui.h"
#include "gui/screenshot.h"
#include "gui/style.h"
#include "maintenance/database.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

TEST(ProgramShots, LoginFrameAndFirstWindows) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    if (!rt::ui::isRegistered("w_login")) GTEST_SKIP() << "no login window";
    const std::string dir = env;
    guitest::qapp();
    vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
        std::string error;
        t.backend()->begin();
        ASSERT_TRUE(maintenance::createSchema(*t.backend(), error)) << error;
        t.backend()->commit();
    });
    vorn::test::AppFolder folder;
    gui::QtUi ui;
    rt::ui::setUi(&ui);

    // Whatever runs modally is pictured, then answered or closed.
    int n = 0;
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m) return;
        if (auto* box = qobject_cast<QMessageBox*>(m)) {
            gui::screenshot(box, dir + "/program-message-" + std::to_string(++n) + ".png");
            box->buttons().front()->click();
            return;
        }
        if (rt::ui::Window* w = rt::ui::activeWindow(); w && ui.widgetOf(*w) == m) {
            gui::screenshot(m, dir + "/program-" + w->className() + ".png");
            w->closeWindow();
        }
    });
    modal.start(300);

    rt::ui::Window* login = rt::ui::open("w_login");
    ASSERT_NE(login, nullptr);
    QTest::qWait(300);
    EXPECT_TRUE(ui.screenshot(*login, dir + "/program-w_login.png"));
    if (auto* ok = qobject_cast<QPushButton*>(ui.widgetFor(login->control("p_3"))))
        QTest::mouseClick(ok, Qt::LeftButton);
    QTest::qWait(500);
    for (rt::ui::Window* w : rt::ui::openWindows())
        ui.screenshot(*w, dir + "/program-" + w->className() + ".png");
    modal.stop();
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

}  // namespace
