// Typing into grid cells as a person does, on the subordinate-units page: keys go to the
// focused widget, Tab moves on to the next cell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "common/structures.h"
#include "gui/qtui.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "tests/gui/person.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

// Keys to whatever has the keyboard focus, one at a time, as a keyboard sends them.
void press(const std::string& keys) {
    // The focused widget is looked up again for each key, because the first key may open an editor
    // that takes the rest. The loop goes byte by byte, so the keys have to be plain ASCII.
    for (char ch : keys) {
        QTest::keyClicks(QApplication::focusWidget(), QString(QChar(ch)));
        QApplication::processEvents();
    }
}

// Tab goes to the widget that has the focus, normally the open editor. The wait gives the grid
// time to store the value and move to the next cell.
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
    // Set before the window opens. The same level, "1", is also passed as the window's parameter.
    rt::app().registeredLevel = rt::Value("1");
    rt::ui::Window* w = rt::ui::runScript([] { return rt::ui::openWithParm("w_glrz", rt::Value("1")); });
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    // Tab pages count from 1 in the window model, so this is the second page.
    rt::ui::runScript([&] { w->control<rt::ui::Tab>("tab_1").userSelect(2); });
    QApplication::processEvents();
    QTest::mouseClick(ui.widgetFor(w->control("cb_add")), Qt::LeftButton);
    QApplication::processEvents();
    auto& dw = w->control<rt::ui::DataWindowControl>("dw_2");
    auto* table = ui.widgetFor(dw)->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    // After the click on cb_add the typing starts in the code cell. The keys below have no other
    // way to choose their column, so a wrong start stops the test here.
    ASSERT_EQ(dw.getColumnName(), "unit_code");

    press("001");
    // Before Tab the text is pending in the edit; after Tab it is read back from the row's item.
    EXPECT_EQ(dw.editText(), "001");
    pressTab();
    EXPECT_EQ(dw.getItemString(1, "unit_code").toString(), "001");
    EXPECT_EQ(dw.getColumnName(), "unit_name");
    // The code's cell is not pushed out to the left by the wide name's cell.
    EXPECT_GE(table->visualRect(table->model()->index(0, 0)).left(), 0);

    // The focus may rest on the table or on an editor inside it; from either place the next key
    // has to reach the cell.
    ASSERT_TRUE(table->isAncestorOf(QApplication::focusWidget()) || table->hasFocus());
    press("Lab");
    EXPECT_EQ(dw.editText(), "Lab");
    pressTab();
    EXPECT_EQ(dw.getItemString(1, "unit_name").toString(), "Lab");

    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

// The persons' grid puts the point after a typed year: the cell's editor shows it.
TEST(GridTyping, TheTypingAidOfTheBirthDateShowsInTheCellEditor) {
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    // Both records share item_4 and item_dqdm, 2007000001 and 001, and the window is opened below
    // with the same pair.
    for (const char* sql :
         {"INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3) VALUES ('2007000001', '001', "
          "'1', '多级热泵干燥技术')",
          "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180, item_181, item_183, item_184, "
          "item_185) VALUES ('2007000001', '001', 1, '王建国', '1', 'a', '1', '某研究所')"})
        ASSERT_EQ(rt::app().sqlca.execute(sql), 0) << rt::app().sqlca.SQLErrText;
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    // The window is gone when the modal call returns, so the handler copies its findings into
    // these two and the checks follow at the end.
    QString shown;
    std::string typed;
    // openModalWithParmObject does not return until the window closes. The typing and the closing
    // must therefore be arranged beforehand and run while the window is open.
    auto watch =
        guitest::when([] { return rt::ui::isValid("w_multi_input"); },
                      [&] {
                          rt::ui::Window* w = rt::ui::find("w_multi_input");
                          auto& dw = w->control<rt::ui::DataWindowControl>("dw_1");
                          auto* table = ui.widgetFor(dw)->findChild<QTableView*>();
                          QAbstractItemModel* m = table->model();
                          // The column is found by its heading. If none matches, vc stays -1 and
                          // the assertion leaves the handler.
                          int vc = -1;
                          for (int i = 0; i < m->columnCount(); ++i)
                              if (m->headerData(i, Qt::Horizontal).toString() == "出生年月") vc = i;
                          ASSERT_GE(vc, 0);
                          guitest::click(table->viewport(), table->visualRect(m->index(0, vc)).center());
                          QTest::qWait(20);
                          press("1965");
                          // shown comes from the Qt editor and typed from the control. The point
                          // that the typing aid adds must be in both: 1965 becomes 1965. in the
                          // editor as well as in the model.
                          if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                              shown = e->text();
                          typed = dw.editText();
                          rt::ui::runScript([&] { w->closeWindow(); });
                      });
    common::str_parm parm{"成果完成人员名单", "2007000001", "001", "d_vorn_zyyzry", "多级热泵干燥技术", "0"};
    // Closing the window with the typed year still unsaved raises a question. Its answer is
    // prepared here, since nothing after the modal call could give it in time.
    auto answer = guitest::answerNextBox("否");  // leaving unsaved typing
    rt::ui::runScript([&] { rt::ui::openModalWithParmObject("w_multi_input", parm); });
    QTest::qWait(50);
    EXPECT_EQ(typed, "1965.");
    EXPECT_EQ(shown, QString("1965."));
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

}  // namespace
