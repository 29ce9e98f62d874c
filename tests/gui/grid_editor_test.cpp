// The editor of a DataWindow's item on the real windows follows the buffer: the refresh after
// each action leaves an open editor and its drop-down list alone, an editor shows the value a
// script put under it, and a message box of the edit's own checks ends nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTableView>
#include <QTest>

#include "gui/qtui.h"
#include "runtime/dw/dataobject.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "tests/gui/person.h"
#include "tests/gui/qapp.h"

namespace {

using rt::Value;

// A list with a name and a drop-down kind, and a form of the same row.
class w_gui_editing : public rt::ui::Window {
public:
    w_gui_editing()
        : Window("w_gui_editing", rt::ui::WindowType::Main),
          dw_1(add<rt::ui::DataWindowControl>("dw_1")),
          dw_2(add<rt::ui::DataWindowControl>("dw_2")) {
        setGeometry(0, 0, 760, 320);
        dw_1.setGeometry(10, 10, 420, 240);
        dw_2.setGeometry(440, 10, 300, 240);
        const char* columns = R"(
columns:
  - {name: code, type: char(10), caption: 代码, width: 90, protect: true}
  - {name: name, type: char(40), caption: 名称, width: 160}
  - {name: kind, type: char(1), caption: 类别, width: 100,
     edit: {ddlb: [{display: 基础理论, code: "1"}, {display: 应用技术, code: "2"}, {display: 软科学, code: "3"}]}}
)";
        dw_1.setDefinition(rt::dw::DataObject::fromYaml(std::string("style: grid") + columns, "d_e1", "d_e1"));
        dw_2.setDefinition(rt::dw::DataObject::fromYaml(std::string("style: freeform") + columns, "d_e2", "d_e2"));
        for (auto* dw : {&dw_1, &dw_2})
            for (const char* code : {"A03", "A01", "A02"}) {
                long r = dw->insertRow(0);
                dw->setItem(r, "code", Value(code));
                dw->setItem(r, "name", Value(std::string("单位") + code));
                dw->setItem(r, "kind", Value("1"));
            }
        dw_1.setTabOrder(10);
        dw_2.setTabOrder(20);
        // A script of the press, as the lists that are dragged from have.
        dw_1.mousedown = [this] { ++presses; };
        dw_1.itemchanged = [this](long, const std::string& col, const std::string& data) {
            if (col == "name" && data.size() > 6) {
                rt::ui::messageBox("系统信息", "名称太长", rt::ui::Icon::Information);
                ++boxes;
                return 2;
            }
            return 0;
        };
    }
    rt::ui::DataWindowControl& dw_1;
    rt::ui::DataWindowControl& dw_2;
    int presses = 0, boxes = 0;
};

class GridEditor : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::qapp();
        rt::ui::registerWindow("w_gui_editing",
                               [] { return std::unique_ptr<rt::ui::Window>(new w_gui_editing); });
        ui = std::make_unique<gui::QtUi>();
        rt::ui::setUi(ui.get());
        w = dynamic_cast<w_gui_editing*>(rt::ui::runScript([] { return rt::ui::open("w_gui_editing"); }));
        ASSERT_NE(w, nullptr);
        QTest::qWait(50);
        t = ui->widgetFor(w->dw_1)->findChild<QTableView*>();
        ASSERT_NE(t, nullptr);
    }
    void TearDown() override {
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
        ui.reset();
        QApplication::processEvents();
    }
    // Clicks the cell (view row and column) and returns the editor that opened there.
    QWidget* edit(int row, int col) {
        guitest::click(t->viewport(), t->visualRect(t->model()->index(row, col)).center());
        QTest::qWait(30);
        return t->indexWidget(t->model()->index(row, col));
    }
    std::unique_ptr<gui::QtUi> ui;
    w_gui_editing* w = nullptr;
    QTableView* t = nullptr;
};

TEST_F(GridEditor, APressOnADropDownEditorKeepsItsListOpenAndTheChoiceReachesTheRow) {
    auto* cb = qobject_cast<QComboBox*>(edit(1, 2));
    ASSERT_NE(cb, nullptr);
    QPointer<QComboBox> alive(cb);
    guitest::click(cb);  // the press runs the control's script, the list opens
    QTest::qWait(30);
    EXPECT_GT(w->presses, 0);
    ASSERT_TRUE(alive);
    ASSERT_TRUE(cb->view()->isVisible()) << "the list closed as it opened";
    QAbstractItemView* list = cb->view();
    const QModelIndex item = cb->model()->index(2, 0);
    list->setCurrentIndex(item);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::qWait(30);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::qWait(30);
    EXPECT_EQ(w->dw_1.getItemString(2, "kind").toString(), "3");
}

// A cell's list opens at the row's own item, none for an empty cell (Down then goes to the first),
// and a click on an item takes it also at once after the list opened, before any move of the
// pointer reached the list.
TEST_F(GridEditor, ACellsListOpensAtItsOwnItemAndAClickOnAnItemTakesIt) {
    rt::ui::runScript([&] { w->dw_1.setItem(3, "kind", Value()); });
    QTest::qWait(30);
    auto* empty = qobject_cast<QComboBox*>(edit(2, 2));
    ASSERT_NE(empty, nullptr);
    guitest::click(empty);
    QTest::qWait(30);
    ASSERT_TRUE(empty->view()->isVisible());
    EXPECT_FALSE(empty->view()->currentIndex().isValid()) << "row " << empty->view()->currentIndex().row();
    QTest::keyClick(empty->view(), Qt::Key_Down);
    EXPECT_EQ(empty->view()->currentIndex().row(), 0);
    QTest::keyClick(empty->view(), Qt::Key_Escape);
    QTest::qWait(30);

    auto* cb = qobject_cast<QComboBox*>(edit(0, 2));
    ASSERT_NE(cb, nullptr);
    guitest::click(cb);
    QTest::qWait(30);
    QAbstractItemView* list = cb->view();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(cb->model()->index(2, 0)).center());
    QTest::qWait(30);
    EXPECT_FALSE(list->isVisible()) << "the list stayed open";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::qWait(30);
    EXPECT_EQ(w->dw_1.getItemString(1, "kind").toString(), "3");
}

// A paste that comes before the current cell's editor opened (a row just added, a cell just
// clicked) goes into that editor.
TEST_F(GridEditor, APasteBeforeTheCellsEditorOpenedGoesIntoIt) {
    auto* e = qobject_cast<QLineEdit*>(edit(0, 1));
    ASSERT_NE(e, nullptr);
    QApplication::clipboard()->setText("粘贴的名称");
    // The current item moved by a script (as 增加 does): its editor opens only later.
    rt::ui::runScript([&] {
        w->dw_1.setRow(2);
        w->dw_1.setColumn("name");
    });
    t->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(t, Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(30);
    auto* now = qobject_cast<QLineEdit*>(t->indexWidget(t->model()->index(1, 1)));
    ASSERT_NE(now, nullptr) << "no editor in the current cell";
    EXPECT_EQ(now->text(), QString("粘贴的名称"));  // over the text the opened editor selected
}

TEST_F(GridEditor, AnOpenEditorShowsWhatAScriptPutUnderItAndFollowsTheCurrentRow) {
    auto* e = qobject_cast<QLineEdit*>(edit(0, 1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), "单位A03");
    // The rows sorted: the editor is on the current item and shows its value.
    rt::ui::runScript([&] {
        w->dw_1.setSort("code A");
        w->dw_1.sort();
    });
    QTest::qWait(30);
    auto editorOfCurrent = [&]() -> QLineEdit* {
        const int r = static_cast<int>(w->dw_1.getRow()) - 1;
        for (int i = 0; i < t->model()->rowCount(); ++i)
            if (i != r && t->indexWidget(t->model()->index(i, 1))) return nullptr;  // a stale one
        return qobject_cast<QLineEdit*>(t->indexWidget(t->model()->index(r, 1)));
    };
    QLineEdit* now = editorOfCurrent();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(), QString::fromStdString(w->dw_1.getItemString(w->dw_1.getRow(), "name").toString()));
    // The current row moved by a script: the editor goes with it.
    const long other = w->dw_1.getRow() == 1 ? 2 : 1;
    rt::ui::runScript([&] { w->dw_1.setRow(other); });
    QTest::qWait(30);
    QLineEdit* moved = editorOfCurrent();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->text(), QString::fromStdString(w->dw_1.getItemString(other, "name").toString()));
}

TEST_F(GridEditor, AMessageBoxOfTheEditsChecksShowsOnceAndCommitsNothing) {
    auto* e = qobject_cast<QLineEdit*>(edit(0, 1));
    ASSERT_NE(e, nullptr);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, "TOO LONG NAME");
    // Every box is answered, however many come.
    QStringList shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->buttons().first()->click();
        }
    });
    answer.start(10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::qWait(300);
    EXPECT_EQ(shown, QStringList{"名称太长"});
    EXPECT_EQ(w->boxes, 1);
    EXPECT_EQ(w->dw_1.getItemString(1, "name").toString(), "单位A03");
    // The table's value is the record's; the refused text was the editor's.
    EXPECT_EQ(t->model()->data(t->model()->index(0, 1), Qt::EditRole).toString(), "单位A03");
}

TEST_F(GridEditor, AFormsDropDownTakesTheItemClickedInItsList) {
    QComboBox* cb = nullptr;
    for (auto* c : ui->widgetFor(w->dw_2)->findChildren<QComboBox*>("kind")) cb = c;
    ASSERT_NE(cb, nullptr);
    // The click that opens the list makes the field current (the form is refreshed).
    guitest::click(cb);
    QTest::qWait(30);
    ASSERT_TRUE(cb->view()->isVisible());
    QAbstractItemView* list = cb->view();
    const QPoint at = list->visualRect(cb->model()->index(1, 0)).center();
    QTest::mouseMove(list->viewport(), at);
    QTest::qWait(QApplication::doubleClickInterval() + 10);
    ASSERT_TRUE(list->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(30);
    EXPECT_EQ(w->dw_2.getItemString(1, "kind").toString(), "2");
}

}  // namespace
