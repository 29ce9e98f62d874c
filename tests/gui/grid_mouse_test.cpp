// The mouse on grid rows as a person uses it: a double-click anywhere on a row runs the
// control's doubleclicked (the query result opens the detail view, the unit list the unit's
// detail form), and only a cell the data object lets the person edit opens an editor.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "gui/qtui.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/dw/dataobject.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "tests/gui/person.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

using rt::Value;

// A list whose columns are protected, in the tab order, out of it, a check box and a drop-down.
class w_gui_rows : public rt::ui::Window {
public:
    // The members are set up before the body runs, so dw_1 is already bound to the control that
    // add returns when its geometry, definition and rows are given. The window owns that control
    // and dw_1 is just a reference to it.
    w_gui_rows()
        : Window("w_gui_rows", rt::ui::WindowType::Main), dw_1(add<rt::ui::DataWindowControl>("dw_1")) {
        setGeometry(0, 0, 700, 300);
        dw_1.setGeometry(10, 10, 660, 240);
        // The tests address these columns by their place in the view, counted from 0: code 0, name
        // 1, note 2, flag 3, sex 4. A column added or moved here shifts the numbers in their case
        // tables.
        dw_1.setDefinition(rt::dw::DataObject::fromYaml(R"(
style: grid
columns:
  - {name: code, type: char(10), caption: 代码, width: 90, protect: true}
  - {name: name, type: char(40), caption: 名称, width: 160, taborder: 10}
  - {name: note, type: char(40), caption: 说明, width: 160}
  - {name: flag, type: char(1), caption: 标记, width: 60, taborder: 20, edit: {checkbox: {on: "1", off: "0"}}}
  - {name: sex, type: char(1), caption: 性别, width: 60, taborder: 30, edit: {ddlb: [{display: 男, code: '1'}, {display: 女, code: '2'}]}}
)",
                                                        "d_gui_rows", "d_gui_rows"));
        // insertRow(0) appends and returns the new row's number, counted from 1. The rows are thus
        // A01 = 1, A02 = 2 and A03 = 3, while the Qt view counts the same rows 0, 1 and 2.
        for (const char* code : {"A01", "A02", "A03"}) {
            long r = dw_1.insertRow(0);
            dw_1.setItem(r, "code", Value(code));
            dw_1.setItem(r, "name", Value(std::string("单位") + code));
            dw_1.setItem(r, "note", Value("备注"));
            dw_1.setItem(r, "flag", Value("0"));
            dw_1.setItem(r, "sex", Value("1"));
        }
        dw_1.setTabOrder(10);
        // Writes row and column as one line, for instance "doubleclicked 2 name". An empty column
        // name leaves a trailing blank, which the case of the row's heading expects.
        dw_1.doubleclicked = [this](long row, const std::string& col) {
            log.push_back("doubleclicked " + std::to_string(row) + " " + col);
            return 0;
        };
    }
    rt::ui::DataWindowControl& dw_1;
    std::vector<std::string> log;
};

// Each test gets a new front end and a new window, so focus, open editors and the log do not carry
// over from one test to the next.
class GridMouse : public ::testing::Test {
protected:
    // The application object has to exist before any Qt widget is made, and the front end has to
    // be set before a window opens, because the tests ask it for that window's widgets.
    void SetUp() override {
        guitest::qapp();
        rt::ui::registerWindow("w_gui_rows", [] { return std::unique_ptr<rt::ui::Window>(new w_gui_rows); });
        ui = std::make_unique<gui::QtUi>();
        rt::ui::setUi(ui.get());
    }
    // The windows close while the front end is still in place. The runtime's pointer to it is
    // cleared before the object is destroyed, and the last call runs events still queued, so that
    // they do not reach the next test.
    void TearDown() override {
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
        ui.reset();
        QApplication::processEvents();
    }
    // Opens the window by its registered name inside runScript. The wait lets Qt show the window
    // and lay it out, since the cell positions used for clicks are read from the finished layout.
    w_gui_rows& open() {
        auto* w = dynamic_cast<w_gui_rows*>(rt::ui::runScript([] { return rt::ui::open("w_gui_rows"); }));
        EXPECT_NE(w, nullptr);
        QTest::qWait(50);
        return *w;
    }
    // widgetFor gives the control's outer widget, and the table is searched among its descendants.
    // The result is null when there is no table, which the first test asserts on.
    QTableView* table(rt::ui::Control& dw) { return ui->widgetFor(dw)->findChild<QTableView*>(); }
    // Takes row and column counted from 0 and returns a rectangle in the coordinates of the
    // table's viewport. Clicks must therefore be sent to t->viewport(), not to t.
    QRect cell(QTableView* t, int row, int col) { return t->visualRect(t->model()->index(row, col)); }
    std::unique_ptr<gui::QtUi> ui;
};

TEST_F(GridMouse, DoubleClickAnywhereOnARowRunsDoubleclicked) {
    w_gui_rows& w = open();
    QTableView* t = table(w.dw_1);
    ASSERT_NE(t, nullptr);
    struct Case {
        int column;  // of the view; -1: the row's heading
        const char* logged;
    } cases[] = {{0, "doubleclicked 2 code"},
                 {1, "doubleclicked 2 name"},
                 {2, "doubleclicked 2 note"},
                 {3, "doubleclicked 2 flag"},
                 {-1, "doubleclicked 2 "}};
    // The double-clicks go to view row 1, which is row 2 of the data object; hence the 2 in the
    // expected lines.
    for (const Case& c : cases) {
        w.log.clear();
        // The row headings are a widget of their own beside the cells. sectionViewportPosition(1)
        // is the top edge of the second row's heading, and 5 pixels more puts the point inside it.
        if (c.column < 0) {
            QHeaderView* h = t->verticalHeader();
            guitest::doubleClick(h->viewport(), QPoint(h->width() / 2, h->sectionViewportPosition(1) + 5));
        } else {
            guitest::doubleClick(t->viewport(), cell(t, 1, c.column).center());
        }
        // Comparing the whole log also catches an event that ran twice, or one reported for
        // another row.
        EXPECT_EQ(w.log, std::vector<std::string>{c.logged}) << "column " << c.column;
        // A double-click on the editable name cell may leave its editor open. Escape closes it so
        // that the next case starts from a plain grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
}

// The check box column has a tab order and can be changed, yet it opens no line edit. The
// drop-down column is left to the next test, because one click there opens a list.
TEST_F(GridMouse, OnlyACellThePersonMayEditOpensAnEditor) {
    w_gui_rows& w = open();
    QTableView* t = table(w.dw_1);
    struct Case {
        int column;
        bool editor;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, false}};
    for (const Case& c : cases) {
        guitest::click(t->viewport(), cell(t, 0, c.column).center());
        QTest::qWait(20);
        // An opened editor takes the keyboard focus, so the class of the focused widget tells
        // whether there is one.
        EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr, c.editor)
            << "column " << c.column;
        // Nor does a key typed there.
        QTest::keyClicks(QApplication::focusWidget(), "x");
        QTest::qWait(20);
        // Asks the control itself, where the check above looked at the Qt widget. Both must agree
        // after the key.
        EXPECT_EQ(w.dw_1.editing(), c.editor) << "column " << c.column;
        // Drops the typed x before leaving the cell, so that the next click does not meet a
        // pending edit.
        w.dw_1.cancelEdit();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
}

// The first round comes from the open name editor in the same row. The second comes from the
// drop-down of row 0 and lands on another row, so a change of row must not cost a second click.
TEST_F(GridMouse, OneClickOnADropDownCellOpensItsList) {
    w_gui_rows& w = open();
    QTableView* t = table(w.dw_1);
    // From another cell being edited, and from a cell of another row.
    guitest::click(t->viewport(), cell(t, 0, 1).center());
    QTest::qWait(20);
    for (int row : {0, 2}) {
        guitest::click(t->viewport(), cell(t, row, 4).center());
        QTest::qWait(50);
        // indexWidget gives the widget placed in a cell and null where there is none, so the cast
        // also fails when the click opened no combo box.
        auto* cb = qobject_cast<QComboBox*>(t->indexWidget(t->model()->index(row, 4)));
        ASSERT_NE(cb, nullptr) << "row " << row;
        EXPECT_TRUE(cb->view()->isVisible()) << "row " << row;
        // An open list takes mouse input for itself. It is closed before the next round so that
        // the click reaches the table.
        cb->hidePopup();
        QTest::qWait(20);
    }
}

// The real windows: the query result and the unit list.
TEST(GridDoubleClick, OpensTheQueryDetailViewAndTheUnitDetailForm) {
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    // Two records per list, so that the second can be double-clicked and told from the first.
    for (const char* sql :
         {"INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')",
          "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3) VALUES ('1999000001', '310', '1', "
          "'热泵干燥节能技术'), ('1999000002', '310', '1', '区域发展战略研究')",
          "INSERT INTO unit (unitcode, item_9, unitlevel, endlevel) VALUES ('A010001000', '省农业科学院', "
          "'1', 1), ('A010002000', '省林业科学院', '1', 1)"})
        ASSERT_EQ(rt::app().sqlca.execute(sql), 0) << sql << ": " << rt::app().sqlca.SQLErrText;
    rt::app().registeredLevel = Value("1");
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    // Where shown is empty, as for w_unit, only the class of the opened window is checked.
    struct Case {
        const char *list, *column, *opens, *shown;  // shown: the control that names the row
    } cases[] = {{"w_query", "item_4", "w_query_detail", "sle_2"}, {"w_unit", "item_9", "w_unit_detail", ""}};
    for (const Case& c : cases) {
        rt::ui::Window* list = rt::ui::runScript([&] { return rt::ui::open(c.list); });
        ASSERT_NE(list, nullptr) << c.list;
        QTest::qWait(50);
        auto& dw = list->control<rt::ui::DataWindowControl>("dw_1");
        // The query window has no rows until its search has run, so both year fields are filled
        // and then cb_find is clicked. The unit list has its two rows as soon as it opens.
        if (std::string(c.list) == "w_query")
            rt::ui::runScript([&] {
                list->control<rt::ui::DataWindowControl>("dw_yy").setItem(1, "yyear", Value("1999"));
                list->control<rt::ui::DataWindowControl>("dw_yy1").setItem(1, "yyear", Value("1999"));
                list->control("cb_find").userClick();
            });
        QTest::qWait(50);
        ASSERT_EQ(dw.rowCount(), 2) << c.list;
        auto* t = ui.widgetFor(dw)->findChild<QTableView*>();
        auto* m = static_cast<QAbstractItemModel*>(t->model());
        // Finds the view column by its caption, so the test does not depend on the order in which
        // the view shows columns. columnNumber counts from 1, hence the - 1 for the vector. A vc
        // still at -1 means no heading matched.
        int vc = -1;
        for (int i = 0; i < m->columnCount(); ++i)
            if (dw.definition().columns[static_cast<size_t>(dw.columnNumber(c.column) - 1)].caption ==
                m->headerData(i, Qt::Horizontal).toString().toStdString())
                vc = i;
        ASSERT_GE(vc, 0) << c.column;
        std::string opened, shown;
        // Set up before the double-click, so that the detail window is met whenever it appears.
        // The handler copies what the checks need and then closes the window, so the checks after
        // it use the copies.
        auto watch = guitest::when([&] { return rt::ui::isValid(c.opens); },
                                   [&] {
                                       rt::ui::Window* d = rt::ui::find(c.opens);
                                       opened = d->className();
                                       if (*c.shown) shown = d->control(c.shown).text();
                                       rt::ui::runScript([&] { d->closeWindow(); });
                                   });
        // Model row 1 is the second record. A detail view that showed the first row whatever was
        // clicked would fail the text check below.
        guitest::doubleClick(t->viewport(), t->visualRect(m->index(1, vc)).center());
        QTest::qWait(100);
        // opened stays empty if the detail window did not come up, so this check covers that case
        // too.
        EXPECT_EQ(opened, c.opens) << c.list;
        if (*c.shown) EXPECT_EQ(shown, "区域发展战略研究");
        rt::ui::runScript([&] { list->closeWindow(); });
        QTest::qWait(20);
    }
    // ui is a local object here, so the runtime's pointer to it is cleared before the function
    // ends.
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

}  // namespace
