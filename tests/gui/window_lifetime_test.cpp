// Windows closed on the real front end leave nothing of theirs behind that could still run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "common/structures.h"
#include "gui/qtui.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "tests/gui/person.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

TEST(WindowLifetime, CertificateFormClosedAfterASaveOrAtOnceLeavesTheProgramRunning) {
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    ASSERT_EQ(
        rt::app().sqlca.execute("INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_302) VALUES "
                                "('2007000001', '001', '1', '多级热泵干燥技术', '2007.01.10')"),
        0)
        << rt::app().sqlca.SQLErrText;
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    // The form opens over a window of the program, as over the workspace.
    ASSERT_NE(rt::ui::runScript([] { return rt::ui::open("w_gui_sample"); }), nullptr);
    QTest::qWait(50);
    common::str_parm parm{"鉴定证书内容", "2007000001", "001", "d_vorn_jdzsnr", "多级热泵干燥技术", "0"};
    // Saved, confirmed and closed four times; then closed four times as soon as it opens,
    // before the window system has activated it.
    for (int round = 1; round <= 8; ++round) {
        const bool save = round <= 4;
        QString saved;
        bool closed = false;
        auto steps = [&] {
            rt::ui::Window* w = rt::ui::find("w_single_input_jdzs");
            QWidget* saveButton = ui.widgetFor(w->control("cb_save"));
            QWidget* close = ui.widgetFor(w->control("cb_close"));
            ASSERT_TRUE(saveButton && close);
            auto answer = guitest::answerNextBox("确定", &saved);
            // Clicked one after the other, as fast as a program clicks.
            if (save) QTest::mouseClick(saveButton, Qt::LeftButton);
            QTest::mouseClick(close, Qt::LeftButton);
            closed = !rt::ui::isValid("w_single_input_jdzs");
        };
        auto watch = guitest::when([save] { return save && rt::ui::isValid("w_single_input_jdzs"); }, steps);
        if (!save) QTimer::singleShot(0, steps);
        rt::ui::runScript([&] { rt::ui::openModalWithParmObject("w_single_input_jdzs", parm); });
        QTest::qWait(100);
        if (save) EXPECT_EQ(saved, QString("数据存盘成功!")) << "round " << round;
        EXPECT_TRUE(closed) << "round " << round;
    }
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

// On a display the window system tells of focus changes late: a wait window shown and closed by
// one script can be made the focus after it is gone. The window under it, and the one under a
// box answered, gets the keyboard back, with the focus where it was.
TEST(WindowLifetime, TheWindowUnderAWaitWindowOrABoxGetsTheKeyboardBack) {
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    rt::ui::Window* sample = rt::ui::runScript([] { return rt::ui::open("w_gui_sample"); });
    ASSERT_NE(sample, nullptr);
    QWidget* top = ui.widgetOf(*sample);
    QWidget* field = ui.widgetFor(sample->control("sle_name"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == top; }, 2000));
    field->setFocus();
    auto keyboardBack = [&] {
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == top; }, 1500) &&
               QApplication::focusWidget() == field;
    };
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "a box" : "a wait window");
        std::unique_ptr<QTimer> answer;
        if (box) answer = guitest::answerNextBox("确定");
        bool done = false;
        // As a button's script runs it: the notice opened and closed, then the box.
        QTimer::singleShot(0, [&] {
            QPointer<QWidget> gone;
            rt::ui::runScript([&] {
                rt::ui::Window* prompt = rt::ui::open("w_save_prompt");
                if (!prompt) return;
                gone = ui.widgetOf(*prompt);
                prompt->closeWindow();
                if (box) rt::ui::messageBox("完成!", "存贮完成!");
            });
            // The late news: the notice gone becomes the active window.
            if (gone) gone->windowHandle()->requestActivate();
            done = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
        EXPECT_TRUE(keyboardBack());
    }
    {
        // The late news long after the close (a window system slow under load): a window shown
        // and hidden again becomes the active one a few seconds later.
        SCOPED_TRACE("late news");
        QWidget notice;
        notice.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &notice; }, 2000));
        notice.hide();
        top->activateWindow();
        ASSERT_TRUE(keyboardBack());
        QTest::qWait(2500);
        QApplication::setActiveWindow(&notice);  // as the window system's news of it sets it
        EXPECT_TRUE(keyboardBack());
    }
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

}  // namespace
