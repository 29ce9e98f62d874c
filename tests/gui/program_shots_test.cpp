// Pictures of the program's own first windows (login, frame and what the frame opens) under the
// Qt front end, for checking their look by eye. Runs only with VORN11_SCREENSHOT_DIR set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "gui/qtui.h"
#include "gui/screenshot.h"
#include "gui/style.h"
#include "maintenance/database.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

// Pictures whatever runs modally, then answers or closes it, so that nothing waits for a person.
class ModalWatcher {
public:
    ModalWatcher(gui::QtUi& ui, std::string dir, std::string prefix)
        : ui_(ui), dir_(std::move(dir)), prefix_(std::move(prefix)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(300);
    }
    void look() {
        QWidget* m = QApplication::activeModalWidget();
        if (!m) return;
        if (auto* box = qobject_cast<QMessageBox*>(m)) {
            gui::screenshot(box, dir_ + "/" + prefix_ + "message-" + std::to_string(++n_) + ".png");
            box->buttons().front()->click();
            return;
        }
        if (rt::ui::Window* w = rt::ui::activeWindow(); w && ui_.widgetOf(*w) == m) {
            gui::screenshot(m, dir_ + "/" + prefix_ + w->className() + ".png");
            if (const char* screen = std::getenv("VORN11_SCREENSHOT_SCREEN"); screen && *screen) {
                // the X server's picture: the window manager's frame included
                const std::string cmd = "import -window root '" + dir_ + "/modal-" + w->className() + ".png'";
                if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "%s failed\n", cmd.c_str());
            }
            w->closeWindow();
            if (w->isOpen()) rt::ui::closeAll();
            return;
        }
        if (auto* d = qobject_cast<QDialog*>(m)) d->done(QDialog::Rejected);
    }

private:
    gui::QtUi& ui_;
    std::string dir_, prefix_;
    QTimer timer_;
    int n_ = 0;
};

// Every registered window class, opened with no parameter: all-<class>.png.
TEST(ProgramShots, EveryRegisteredWindow) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    const std::string dir = env;
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Schema};
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    ModalWatcher watcher(ui, dir, "all-");
    for (const std::string& cls : rt::ui::registeredClasses()) {
        if (cls.rfind("w_gui_", 0) == 0) continue;
        try {
            rt::ui::open(cls);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", cls.c_str(), e.what());
        }
        QTest::qWait(200);
        for (rt::ui::Window* w : rt::ui::openWindows())
            ui.screenshot(*w, dir + "/all-" + w->className() + ".png");
        // On a display with a window manager: the whole screen, the window with its frame.
        if (const char* screen = std::getenv("VORN11_SCREENSHOT_SCREEN"); screen && *screen) {
            QTest::qWait(400);
            QGuiApplication::primaryScreen()->grabWindow(0).save(gui::q(dir + "/screen-" + cls + ".png"));
        }
        rt::ui::closeAll();
        QApplication::processEvents();
    }
    rt::ui::setUi(nullptr);
}

TEST(ProgramShots, LoginFrameAndFirstWindows) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    if (!rt::ui::isRegistered("w_login")) GTEST_SKIP() << "no login window";
    const std::string dir = env;
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Schema};
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    ModalWatcher watcher(ui, dir, "program-");

    rt::ui::Window* login = rt::ui::open("w_login");
    ASSERT_NE(login, nullptr);
    QTest::qWait(300);
    EXPECT_TRUE(ui.screenshot(*login, dir + "/program-w_login.png"));
    if (auto* ok = qobject_cast<QPushButton*>(ui.widgetFor(login->control("p_3"))))
        QTest::mouseClick(ok, Qt::LeftButton);
    QTest::qWait(500);
    for (rt::ui::Window* w : rt::ui::openWindows())
        ui.screenshot(*w, dir + "/program-" + w->className() + ".png");
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

}  // namespace
