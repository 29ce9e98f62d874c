// Windows closed on the real front end leave nothing of theirs behind that could still run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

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

}  // namespace
