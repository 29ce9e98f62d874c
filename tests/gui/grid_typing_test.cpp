// Typing into grid cells as a person does, on the subordinate-units page: keys go to the
// focused widget, Tab moves on to the next cell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTest>

#include "gui/qtui.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

// Keys to whatever has the keyboard focus, one at a time, as a keyboard sends them.
void press(const std::string& keys) {
    for (char ch : keys) {
        QTest::keyClicks(QApplication::focusWidget(), QString(QChar(ch)));
        QApplication::processEvents();
    }
}

void pressTab() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    QTest::qWait(20);
}

TEST(GridTyping, ACodeStaysInViewAndTheTextAfterTabLandsInTheNextCell) {
    guitest::qapp();
    vorn::test::AppFolder folder{
        {.database = vorn::test::Database::Starter, .registration = vorn::test::Registration::Agency}};
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    rt::app().registeredLevel = rt::Value("1");
    rt::ui::Window* w = rt::ui::runScript([] { return rt::ui::openWithParm("w_glrz", rt::Value("1")); });
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    rt::ui::runScript([&] { w->control<rt::ui::Tab>("tab_1").userSelect(2); });
    QApplication::processEvents();
    QTest::mouseClick(ui.widgetFor(w->control("cb_add")), Qt::LeftButton);
    QApplication::processEvents();
    auto& dw = w->control<rt::ui::DataWindowControl>("dw_2");
    auto* table = ui.widgetFor(dw)->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(dw.getColumnName(), "unit_code");

    press("001");
    EXPECT_EQ(dw.editText(), "001");
    pressTab();
    EXPECT_EQ(dw.getItemString(1, "unit_code").toString(), "001");
    EXPECT_EQ(dw.getColumnName(), "unit_name");
    // The code's cell is not pushed out to the left by the wide name's cell.
    EXPECT_GE(table->visualRect(table->model()->index(0, 0)).left(), 0);

    ASSERT_TRUE(table->isAncestorOf(QApplication::focusWidget()) || table->hasFocus());
    press("Lab");
    EXPECT_EQ(dw.editText(), "Lab");
    pressTab();
    EXPECT_EQ(dw.getItemString(1, "unit_name").toString(), "Lab");

    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

}  // namespace
