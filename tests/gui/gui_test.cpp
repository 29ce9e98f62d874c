// The Qt front end over the window model, offscreen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "gui/dialogs.h"
#include "gui/print.h"
#include "gui/qtui.h"
#include "gui/style.h"
#include "gui/window_view.h"
#include "runtime/app.h"
#include "runtime/db/connection.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/windef.h"
#include "tests/gui/person.h"
#include "tests/gui/qapp.h"
#include "tests/gui/sample_window.h"
#include "tests/support/appfolder.h"

namespace {

using guitest::w_gui_dialog;
using guitest::w_gui_frame;
using guitest::w_gui_sample;

using guitest::qapp;

// Gives each test its own front end and helpers that go from a model control to the Qt widget
// showing it. Tests act on one side and check the other.
class GuiTest : public ::testing::Test {
protected:
    // The application object comes first, because widgets cannot be made without it. The front end
    // is set before any window opens, so that opened windows get widgets.
    void SetUp() override {
        qapp();
        ui = std::make_unique<gui::QtUi>();
        rt::ui::setUi(ui.get());
    }
    // Windows close while the front end can still take their widgets down. The runtime then lets
    // go of the pointer before the object is destroyed, and events still queued run before the
    // next test.
    void TearDown() override {
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
        ui.reset();
        QApplication::processEvents();
    }
    // Opens the sample by name and lets queued events run, so that showing, layout and first focus
    // are done before the test acts. Loops that call it again close the previous window first.
    w_gui_sample& openSample() {
        auto* w = dynamic_cast<w_gui_sample*>(rt::ui::open("w_gui_sample"));
        EXPECT_NE(w, nullptr);
        QApplication::processEvents();
        return *w;
    }
    // Reports two failures apart: no widget at all, or a widget of another class, whose name goes
    // into the message. The result is null in both cases.
    template <class T>
    T* widget(const rt::ui::Control& c) {
        QWidget* w = ui->widgetFor(c);
        EXPECT_NE(w, nullptr) << c.name();
        auto* t = qobject_cast<T*>(w);
        EXPECT_NE(t, nullptr) << c.name() << " is a " << (w ? w->metaObject()->className() : "nothing");
        return t;
    }
    // Puts the keyboard focus into a control's widget as a person would.
    void focus(QWidget* w) {
        // A widget gets the keyboard focus only while its window is active, so the window is
        // activated first. The events are then run so that the focus change has happened on
        // return.
        w->window()->activateWindow();
        w->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    std::unique_ptr<gui::QtUi> ui;
};

// Chinese text arrives through the input method, as a commit.
void typeText(QWidget* w, const QString& text) {
    // The commit is sent directly to the widget, without key events. It replaces a selection,
    // which is why some tests call selectAll first.
    QInputMethodEvent ev;
    ev.setCommitString(text);
    QApplication::sendEvent(w, &ev);
}

TEST_F(GuiTest, EveryControlKindBecomesItsWidget) {
    w_gui_sample& w = openSample();
    struct Case {
        std::string control;
        const char* qtClass;
    } cases[] = {
        {"st_title", "QLabel"},      {"gb_1", "QGroupBox"},        {"sle_name", "QLineEdit"},
        {"em_date", "QLineEdit"},    {"cbx_sjdc", "QCheckBox"},    {"rb_wcdw", "QRadioButton"},
        {"ddlb_kind", "QComboBox"},  {"ddplb_level", "QComboBox"}, {"mle_note", "QPlainTextEdit"},
        {"lb_files", "QListWidget"}, {"tv_units", "QTreeWidget"},  {"tab_1", "QTabWidget"},
        {"p_logo", "QLabel"},        {"cb_ok", "QPushButton"},     {"pb_exit", "QPushButton"},
        {"st_person", "QLabel"},     {"sle_unit", "QLineEdit"},
    };
    // The class name comes from Qt's meta-object. A subclass that declares Q_OBJECT would report
    // its own name and fail here, while one without it reports its base.
    for (const auto& c : cases) {
        QWidget* wd = ui->widgetFor(w.control(c.control));
        ASSERT_NE(wd, nullptr) << c.control;
        EXPECT_STREQ(wd->metaObject()->className(), c.qtClass) << c.control;
    }
    // Geometry comes from the control's own definition; the title and password echo from the model.
    EXPECT_EQ(ui->widgetFor(w.sle_name)->geometry(), gui::pxRect(124, 68, 270, 26));
    EXPECT_EQ(ui->widgetOf(w)->windowTitle(), QString("科技成果登记 - 样例窗口"));
    EXPECT_EQ(widget<QLineEdit>(w.sle_pw)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(widget<QGroupBox>(w.gb_1)->title(), QString("基本信息"));
    EXPECT_EQ(widget<QComboBox>(w.ddlb_kind)->count(), 3);
    EXPECT_EQ(widget<QTabWidget>(w.tab_1)->tabText(1), QString("单位"));
    // The tree shows an expander for the lazily filled root before it is populated.
    auto* tree = widget<QTreeWidget>(w.tv_units);
    // The root has an expander although its children are not loaded yet. Without the explicit
    // policy Qt would draw none for an item with no children, and a person could not open it.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
}

// The text follows into the model at each change, but the modified event waits until the edit is
// finished, here by Enter. The empty log between the two steps holds that difference.
TEST_F(GuiTest, TypingInAnEditReachesTheModelAndEnterRaisesModified) {
    w_gui_sample& w = openSample();
    auto* e = widget<QLineEdit>(w.sle_name);
    focus(e);
    ASSERT_EQ(QApplication::focusWidget(), e);
    EXPECT_EQ(w.focused(), &w.sle_name);
    typeText(e, "新成果");
    EXPECT_EQ(w.sle_name.text(), "新成果");
    EXPECT_TRUE(w.log.empty());
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_FALSE(w.log.empty());
    // Looks at the first entry alone, so anything that Enter causes after modified does not matter
    // here.
    EXPECT_EQ(w.log.front(), "modified 新成果");
}

// The focus moves away without Enter. Comparing the whole log shows that leaving raises one
// modified event and no second.
TEST_F(GuiTest, LeavingAnEditedFieldRaisesModifiedOnce) {
    w_gui_sample& w = openSample();
    auto* e = widget<QLineEdit>(w.sle_name);
    focus(e);
    typeText(e, "甲");
    focus(widget<QLineEdit>(w.sle_pw));
    EXPECT_EQ(w.focused(), &w.sle_pw);
    EXPECT_EQ(w.log, std::vector<std::string>{"modified 甲"});
}

// The model counts items and pages from 1 and Qt counts from 0. So selectItem(2) selects Qt's item
// 1, selectTab(2) gives index 1, and hiding page 1 hides tab 0.
TEST_F(GuiTest, ModelChangesShowInTheWidgets) {
    w_gui_sample& w = openSample();
    w.sle_name.setText("由脚本写入");
    EXPECT_EQ(widget<QLineEdit>(w.sle_name)->text(), QString("由脚本写入"));
    w.cbx_sjdc.setChecked(true);
    EXPECT_TRUE(widget<QCheckBox>(w.cbx_sjdc)->isChecked());
    w.ddlb_kind.selectItem(2);
    EXPECT_EQ(widget<QComboBox>(w.ddlb_kind)->currentText(), QString("应用技术"));
    w.lb_files.addItem("新文件.zip");
    EXPECT_EQ(widget<QListWidget>(w.lb_files)->count(), 4);
    w.lb_files.selectItem(2);
    EXPECT_TRUE(widget<QListWidget>(w.lb_files)->item(1)->isSelected());
    w.tab_1.selectTab(2);
    EXPECT_EQ(widget<QTabWidget>(w.tab_1)->currentIndex(), 1);
    w.tab_1.setPageVisible(1, false);
    EXPECT_FALSE(widget<QTabWidget>(w.tab_1)->isTabVisible(0));
    w.sle_pw.hide();
    // isHidden tells that the widget itself was hidden. A false isVisible could also come from a
    // parent that is not showing.
    EXPECT_TRUE(widget<QLineEdit>(w.sle_pw)->isHidden());
    w.rb_gljg.setEnabled(false);
    EXPECT_FALSE(widget<QRadioButton>(w.rb_gljg)->isEnabled());
    w.sle_name.setGeometry(100, 300, 200, 30);
    EXPECT_EQ(ui->widgetFor(w.sle_name)->geometry(), gui::pxRect(100, 300, 200, 30));
    w.setTitle("新标题");
    EXPECT_EQ(ui->widgetOf(w)->windowTitle(), QString("新标题"));
    w.mle_note.setText("第一行");
    // Position 4 with length 0 is a bare caret after the three characters of the text, so
    // replaceText appends there instead of replacing anything.
    w.mle_note.selectText(4, 0);
    w.mle_note.replaceText("，第二句");
    EXPECT_EQ(widget<QPlainTextEdit>(w.mle_note)->toPlainText(), QString("第一行，第二句"));
}

TEST_F(GuiTest, ClicksRunTheScriptsOnTheModel) {
    w_gui_sample& w = openSample();
    QTest::mouseClick(widget<QCheckBox>(w.cbx_sjdc), Qt::LeftButton);
    EXPECT_TRUE(w.cbx_sjdc.checked());
    // Choosing one radio button clears the other of its group. That is checked in the model and in
    // the widget, since each keeps a state of its own.
    QTest::mouseClick(widget<QRadioButton>(w.rb_gljg), Qt::LeftButton);
    EXPECT_TRUE(w.rb_gljg.checked());
    EXPECT_FALSE(w.rb_wcdw.checked());
    EXPECT_FALSE(widget<QRadioButton>(w.rb_wcdw)->isChecked());
    QTest::mouseClick(widget<QPushButton>(w.cb_ok), Qt::LeftButton);
    // A QLabel has no click signal, so the picture's press must reach the model by the front end's
    // own handling.
    QTest::mouseClick(widget<QLabel>(w.p_logo), Qt::LeftButton);
    EXPECT_EQ(w.log, (std::vector<std::string>{"cbx on", "rb_gljg", "cb_ok", "p_logo"}));
}

// While a call waits on the database server, its turn paints the windows and says that the
// program waits (the wait pointer, the window's title), and nothing else runs: a click and a close
// that come meanwhile are dropped, a timer and the program's deferred work wait for the answer.
TEST_F(GuiTest, AWaitOnTheServerPaintsTheWindowsAndRunsNothingElse) {
    w_gui_sample& w = openSample();
    QWidget* top = ui->widgetOf(w);
    QWidget* ok = widget<QPushButton>(w.cb_ok);
    top->activateWindow();
    QApplication::processEvents();
    const QString title = top->windowTitle();
    // Counts the paint events of the top window and returns false, so that they still take effect.
    // The filter sits on that window alone, so painting of child widgets is not counted.
    struct Paints : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++n;
            return false;
        }
    } paints;
    top->installEventFilter(&paints);
    // setWaitHook returns the hook that was set before. The first call takes it out and the second
    // puts it back, which leaves a copy that the test can call directly, without a slow database
    // statement.
    const auto turn = rt::db::setWaitHook({});
    rt::db::setWaitHook(turn);
    ASSERT_TRUE(turn);
    int timer = 0, deferred = 0;
    // The zero timer has to fire before afterServerWait can register the work, so two stages lie
    // between this line and the counter. Neither may complete during the wait.
    QTimer::singleShot(0, top, [&] { gui::QtUi::afterServerWait(top, [&] { ++deferred; }); });
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] { ++timer; });
    // A timer of 0 fires whenever the event loop is free to run timers. A count still at 0 after
    // two turns therefore shows that the turns did not serve timers.
    t.start(0);
    const QPoint at = ok->rect().center();
    // The events are posted, not sent, so they are already in the queue when the wait begins. The
    // buttons held are left for the press and none for the release, as Qt reports them for a real
    // click.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            ok, new QMouseEvent(type, at, ok->mapToGlobal(at), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
    // The queue owns posted events and deletes them, so they are made with new and not kept.
    QCoreApplication::postEvent(top, new QCloseEvent);
    top->update();
    auto* grid = ui->widgetFor(w.dw_grid)->findChild<QTableView*>();
    ASSERT_NE(grid, nullptr);
    const int gridRows = grid->model()->rowCount();
    w.dw_grid.insertRow(0);  // the command changed the rows just before its statement
    // The first turn paints and brings the grid up to the inserted row, but is too early for the
    // wait pointer. That appears somewhere after 120 and by 400, so a quick answer does not make
    // the pointer flicker.
    turn(120, false);        // a moment: painted, not yet said
    EXPECT_GE(paints.n, 1);
    EXPECT_EQ(grid->model()->rowCount(), gridRows + 1);
    EXPECT_FALSE(QApplication::overrideCursor());
    turn(400, false);
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The waiting text goes onto the active window's title. Some platforms may not grant
    // activation, so the check applies only when this window has it.
    if (QApplication::activeWindow() == top)
        EXPECT_EQ(top->windowTitle(), title + QString::fromUtf8("（正在等待数据库服务器应答……）"));
    EXPECT_EQ(timer, 0);
    EXPECT_EQ(deferred, 0);
    EXPECT_TRUE(w.log.empty());
    EXPECT_TRUE(top->isVisible());
    // The true flag ends the wait: pointer and title must be as before, even though queued work
    // has not run yet.
    turn(450, true);
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_EQ(top->windowTitle(), title);
    // Now the normal event loop runs. The timer and the deferred work catch up, but the click and
    // the close were discarded during the wait and must not turn up late.
    QTest::qWait(60);
    EXPECT_GE(timer, 1);
    EXPECT_EQ(deferred, 1);
    EXPECT_TRUE(w.log.empty());  // the click during the wait was dropped
    EXPECT_TRUE(top->isVisible());
    // paints is a local object, while the window lives on until TearDown.
    top->removeEventFilter(&paints);
}

TEST_F(GuiTest, ListsTreesAndTabsReportTheChoice) {
    w_gui_sample& w = openSample();
    auto* combo = widget<QComboBox>(w.ddlb_kind);
    // activated is the signal Qt gives for a person's choice in a combo box; a change made by
    // program does not raise it. Qt's index 2 becomes item 3 in the model.
    emit combo->activated(2);
    EXPECT_EQ(w.ddlb_kind.selectedIndex(), 3);
    EXPECT_EQ(w.ddlb_kind.text(), "软科学");

    auto* list = widget<QListWidget>(w.lb_files);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(w.lb_files.selectedIndex(), 2);

    auto* tree = widget<QTreeWidget>(w.tv_units);
    // Opening the root is what loads its children: itempopulate runs and the two units appear.
    // Before this step child(1) would be null.
    tree->expandItem(tree->topLevelItem(0));
    QApplication::processEvents();
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), QString("清华大学"));
    // The model knows the current item by a handle, so the label is looked up through item() and
    // compared with the text of the Qt node.
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    QApplication::processEvents();
    EXPECT_EQ(w.tv_units.item(w.tv_units.currentItem())->label, "清华大学");

    // The switch from Qt's tab 0 to tab 1 is logged in the model's counting, "tab 1->2".
    widget<QTabWidget>(w.tab_1)->setCurrentIndex(1);
    EXPECT_EQ(w.tab_1.selectedTab(), 2);
    EXPECT_EQ(w.log, (std::vector<std::string>{"ddlb 3", "lb cgsb002.zip", "itempopulate",
                                               "tv selectionchanged 清华大学", "tab 1->2"}));
}

// Qt counts the gaps between characters from 0, the model counts positions from 1. With the caret
// after two characters Qt says 2 and the model 3, and the inserted character becomes the third.
TEST_F(GuiTest, CaretOfAMultiLineEditIsWhereReplaceTextInserts) {
    w_gui_sample& w = openSample();
    auto* e = widget<QPlainTextEdit>(w.mle_note);
    focus(e);
    // textCursor returns a copy, so moving it has no effect on the edit until it is set back.
    QTextCursor cur = e->textCursor();
    cur.setPosition(2);  // after "成果"
    e->setTextCursor(cur);
    EXPECT_EQ(w.mle_note.position(), 3);
    w.mle_note.replaceText("的");
    EXPECT_EQ(e->toPlainText(), QString("成果的简介："));
}

// The widget's close is a request that the model decides. The answer 1 refuses it and leaves
// window and widget alive, so the same top can be closed again; the answer 0 lets the window go.
TEST_F(GuiTest, ClosingTheWidgetAsksTheModel) {
    w_gui_sample& w = openSample();
    w.closeQueryAnswer = 1;
    QWidget* top = ui->widgetOf(w);
    top->close();
    EXPECT_TRUE(rt::ui::isValid("w_gui_sample"));
    w.closeQueryAnswer = 0;
    top->close();
    EXPECT_FALSE(rt::ui::isValid("w_gui_sample"));
}

TEST_F(GuiTest, ModalWindowRunsItsOwnLoopAndReturnsItsResult) {
    openSample();
    // openModal blocks until the dialog closes. The zero timer is set beforehand and fires in the
    // dialog's own event loop, where it types the answer and presses the button.
    QTimer::singleShot(0, [this] {
        auto* d = rt::ui::find<w_gui_dialog>("w_gui_dialog");
        // An assertion inside a lambda leaves the lambda and not the test.
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(ui->widgetOf(*d)->isModal());
        typeText(ui->widgetFor(d->sle_answer), "好的");
        QTest::mouseClick(qobject_cast<QPushButton*>(ui->widgetFor(d->cb_ok)), Qt::LeftButton);
    });
    // The dialog is destroyed by the time the call returns. Its answer survives in the message
    // that openModal hands back.
    rt::Message m = rt::ui::openModal("w_gui_dialog");
    EXPECT_EQ(m.stringParm.toString(), "好的");
    EXPECT_FALSE(rt::ui::isValid("w_gui_dialog"));
}

TEST_F(GuiTest, FrameMenuFollowsTheModel) {
    auto* f = dynamic_cast<w_gui_frame*>(rt::ui::open("w_gui_frame"));
    ASSERT_NE(f, nullptr);
    auto* mw = qobject_cast<QMainWindow*>(ui->widgetOf(*f));
    ASSERT_NE(mw, nullptr);
    gui::WindowView* v = ui->view(*f);
    // Menu items are found by path, the names joined with dots from the top-level item downwards.
    rt::ui::MenuItem& m5 = f->menu()->item("m_glrz.m_5");
    QAction* a5 = v->actionFor(m5);
    ASSERT_NE(a5, nullptr);
    EXPECT_EQ(a5->text(), QString("导入用户注册信息"));
    EXPECT_TRUE(v->actionFor(f->menu()->item("m_glrz.m_-1"))->isSeparator());
    m5.setVisible(false);
    EXPECT_FALSE(a5->isVisible());
    m5.setVisible(true);
    m5.setEnabled(false);
    EXPECT_FALSE(a5->isEnabled());
    a5->trigger();  // a disabled item does nothing
    m5.setEnabled(true);
    a5->trigger();
    rt::ui::MenuItem& ex = f->menu()->item("m_exit");
    // The toolbar button and the menu entry of one item are shown independently: hiding the button
    // leaves the entry visible and usable.
    ex.setToolbarItemVisible(false);
    EXPECT_FALSE(v->toolbarActionFor(ex)->isVisible());
    EXPECT_TRUE(v->actionFor(ex)->isVisible());
    v->actionFor(ex)->trigger();
    // m_5 was triggered twice but is logged once, because the first trigger came while the item
    // was disabled.
    EXPECT_EQ(f->log, (std::vector<std::string>{"m_5", "m_exit"}));
    // A window opened over the frame is a top-level of its own above it.
    w_gui_sample& w = openSample();
    // The frame is the Qt parent of the new widget, which is still a window of its own. The parent
    // link keeps it above the frame without placing it inside.
    EXPECT_EQ(ui->widgetOf(w)->parentWidget(), mw);
    EXPECT_TRUE(ui->widgetOf(w)->isWindow());
}

// A toolbar button of an item with a drop-down runs the sub-item of its own name, or drops the
// item's menu down; it is shown and enabled with that sub-item and with its own item.
TEST_F(GuiTest, ToolbarButtonsDoWhatTheirMenuItemsDo) {
    auto* f = dynamic_cast<w_gui_frame*>(rt::ui::open("w_gui_frame"));
    ASSERT_NE(f, nullptr);
    gui::WindowView* v = ui->view(*f);
    rt::ui::MenuItem& glrz = f->menu()->item("m_glrz");
    rt::ui::MenuItem& m6 = f->menu()->item("m_glrz.m_6");
    rt::ui::MenuItem& sjcl = f->menu()->item("m_sjcl");
    QAction* reg = v->toolbarActionFor(glrz);
    QAction* data = v->toolbarActionFor(sjcl);
    ASSERT_NE(reg, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reg->text(), QString("用户注册"));
    EXPECT_EQ(data->text(), QString("数据处理"));

    // The button's caption is also the name of the sub-item m_6, so a press runs that item and not
    // the parent m_glrz.
    reg->trigger();
    EXPECT_EQ(f->log, (std::vector<std::string>{"m_6"}));
    // No sub-item is named like this button, so its press opens the item's menu. The second entry
    // is then run from that open menu.
    QMenu* drop = v->actionFor(sjcl)->menu();
    ASSERT_NE(drop, nullptr);
    data->trigger();
    EXPECT_TRUE(drop->isVisible());
    drop->actions().at(1)->trigger();
    // Triggering an action by program does not close the menu as a mouse click would, so it is
    // hidden by hand.
    drop->hide();
    EXPECT_EQ(f->log, (std::vector<std::string>{"m_6", "m_sjcl_unit"}));

    struct Case {
        const char* what;
        rt::ui::MenuItem& item;
        std::function<void(bool)> set;
        QAction* button;
    } cases[] = {
        {"item hidden", glrz, [&](bool on) { glrz.setVisible(on); }, reg},
        {"button hidden", glrz, [&](bool on) { glrz.setToolbarItemVisible(on); }, reg},
        {"sub-item of the same name hidden", m6, [&](bool on) { m6.setVisible(on); }, reg},
        {"drop-down item hidden", sjcl, [&](bool on) { sjcl.setVisible(on); }, data},
        {"drop-down button hidden", sjcl, [&](bool on) { sjcl.setToolbarItemVisible(on); }, data},
    };
    // Each case switches one thing off and on again, so the next case starts with the buttons
    // visible. One failing case is named by its text.
    for (const auto& c : cases) {
        c.set(false);
        EXPECT_FALSE(c.button->isVisible()) << c.what;
        c.set(true);
        EXPECT_TRUE(c.button->isVisible()) << c.what;
    }
    // The button follows the sub-item it runs: with m_6 disabled it is disabled too, although
    // m_glrz stays enabled. The trigger in that state adds nothing to the log.
    m6.setEnabled(false);
    EXPECT_FALSE(reg->isEnabled());
    reg->trigger();
    m6.setEnabled(true);
    EXPECT_TRUE(reg->isEnabled());
    EXPECT_EQ(f->log, (std::vector<std::string>{"m_6", "m_sjcl_unit"}));
}

// The frame's own menu pairs each toolbar button with the menu item of its name.
TEST_F(GuiTest, MainMenuToolbarButtonsNameTheirMenuItems) {
    vorn::test::AppFolder folder;
    auto m = rt::ui::loadMenu("m_main");
    // The addresses are compared, so the target must be the very item in this menu. m_glrz leads
    // to its sub-item, while m_sjcl and m_exit have no sub-item to lead to and give themselves.
    EXPECT_EQ(gui::WindowView::toolbarTarget(m->item("m_glrz")), &m->item("m_glrz.m_6"));
    EXPECT_EQ(gui::WindowView::toolbarTarget(m->item("m_sjcl")), &m->item("m_sjcl"));
    EXPECT_EQ(gui::WindowView::toolbarTarget(m->item("m_exit")), &m->item("m_exit"));
}

TEST_F(GuiTest, MessageBoxShowsChineseButtonsAndReturnsTheChosenNumber) {
    qapp();
    // The answer is the button's place in the box's own order, counted from 1. With 是, 否 and 取消,
    // pressing 取消 gives 3.
    struct Case {
        rt::ui::Buttons buttons;
        QString press;
        int answer;
        QStringList labels;
    } cases[] = {
        {rt::ui::Buttons::Ok, "确定", 1, {"确定"}},
        {rt::ui::Buttons::OkCancel, "取消", 2, {"确定", "取消"}},
        {rt::ui::Buttons::YesNo, "否", 2, {"是", "否"}},
        {rt::ui::Buttons::YesNoCancel, "取消", 3, {"是", "否", "取消"}},
        {rt::ui::Buttons::RetryCancel, "重试", 1, {"重试", "取消"}},
    };
    for (const auto& c : cases) {
        QStringList seen;
        QString title, defaultText;
        // messageBox blocks until it is answered, so the look at the box and the click run from a
        // timer in the box's event loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            if (box->defaultButton()) defaultText = box->defaultButton()->text();
            for (QAbstractButton* b : box->buttons()) seen << b->text();
            // The texts were all collected in the loop before, because the click here ends the
            // box.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == c.press) b->click();
        });
        // The last argument is the number of the default button. Passing the count of labels makes
        // the last button the default, which the final check compares with labels.back().
        int r = ui->messageBox("系统提示信息", "对不起，您没有使用本系统的权限。", rt::ui::Icon::Exclamation,
                               c.buttons, c.labels.size());
        EXPECT_EQ(r, c.answer) << c.press.toStdString();
        EXPECT_EQ(title, QString("系统提示信息"));
        // Qt arranges the buttons by platform habit, so both lists are sorted and the test
        // compares which buttons there are, not their order.
        std::sort(seen.begin(), seen.end());
        QStringList want = c.labels;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(seen, want);
        EXPECT_EQ(defaultText, c.labels.back());
    }
}

// Escape and the close button answer 取消 or a box's only button; a box of 是/否 or
// 中止/重试/忽略 stays open until a button is clicked (a "是否存盘?" is never answered by a reflex).
TEST_F(GuiTest, EscapeAndCloseAnswerOnlyWhereABoxHasAWayOut) {
    qapp();
    const struct {
        rt::ui::Buttons buttons;
        int escaped;  // the answer Escape gives, 0: the box stays open
    } cases[] = {
        {rt::ui::Buttons::Ok, 1},          {rt::ui::Buttons::OkCancel, 2},
        {rt::ui::Buttons::YesNoCancel, 3}, {rt::ui::Buttons::RetryCancel, 2},
        {rt::ui::Buttons::YesNo, 0},       {rt::ui::Buttons::AbortRetryIgnore, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        bool open = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The key goes to the focused widget, usually a button, as from a keyboard. The box
            // itself takes it when nothing has the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Escape);
            QApplication::processEvents();
            // If Escape ended the box, it is no longer the active modal widget, and the handler
            // leaves without touching it.
            if (QApplication::activeModalWidget() != box) return;
            // The box survived Escape, so closing it is tried as well. open records whether it
            // withstood both.
            box->close();
            QApplication::processEvents();
            open = QApplication::activeModalWidget() == box;
            // Clicks a real button, because messageBox would otherwise not return and the test
            // would hang.
            box->buttons().back()->click();
        });
        const int r = ui->messageBox("系统信息", "数据窗中有尚未存盘的信息，是否存盘？",
                                     rt::ui::Icon::Question, c.buttons, 1);
        // For the boxes with no way out r comes from the forced click and says nothing, so open is
        // checked in its place.
        if (c.escaped) {
            EXPECT_EQ(r, c.escaped);
        } else {
            EXPECT_TRUE(open) << "closed without an answer";
        }
    }
}

// A box is wide enough for its title beside the title bar's buttons and for its longest line.
TEST_F(GuiTest, MessageBoxesAreAsWideAsTheirTitleAndLongestLine) {
    const struct {
        const char* title;
        const char* text;
    } cases[] = {
        {"系统提示信息", "是"},
        {"系统提示",
         "“成果名称”的值“测测测测测测测测测测测测测测测测测测……”不符合要求：最多 140 个字节（一个汉字算 2 "
         "个字节），这里有 142 个字节。"},
        {"信息", "数据导入失败!\n与已有的记录重复"},
    };
    for (const auto& c : cases) {
        int width = 0, titleNeeds = 0, lineNeeds = 0, screen = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Measured with the box's own font, as the widths depend on the font the platform
            // gives.
            const QFontMetrics fm(box->font());
            width = box->width();
            screen = box->screen()->availableGeometry().width();
            // The 120 pixels added to the title's width leave room for the title bar's buttons.
            titleNeeds = fm.horizontalAdvance(box->windowTitle()) + 120;
            // The longest line is sought among the lines that the text itself breaks with \n,
            // before any wrapping by the box.
            for (const QString& l : box->text().split('\n'))
                lineNeeds = std::max(lineNeeds, fm.horizontalAdvance(l));
            box->buttons().front()->click();
        });
        ui->messageBox(c.title, c.text, rt::ui::Icon::Information, rt::ui::Buttons::Ok, 1);
        EXPECT_GE(width, titleNeeds) << c.title;
        // a long line is not wrapped into a narrow column while the screen has room
        EXPECT_GE(width, std::min(lineNeeds, screen / 2)) << c.text;
        EXPECT_LE(width, screen) << c.text;
    }
}

// A long path without a blank wraps inside its box: no part of the text lies beyond the box.
TEST_F(GuiTest, ALongPathInABoxWrapsInsideIt) {
    // The path comes to 289 characters without a blank: 6 for the start, 7 times 39 for the folder
    // name and 10 for the file name. Wrapping at blanks alone could not break it.
    const QString path =
        "/home/" + QString("very_long_folder_name_of_an_institution").repeated(7) + "/vorn11.db";
    const QString text = "数据库文件 " + path + " 无法使用，系统不能启动，数据库没有打开。\n文件名太长";
    int boxWidth = 0, labelRight = 0, labelNeeds = 0;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // qt_msgbox_label is the name Qt gives to the text label inside a QMessageBox.
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        boxWidth = box->width();
        labelRight = label->geometry().right();
        labelNeeds = label->minimumSizeHint().width();
        // Zero-width spaces (U+200B) let a long word break without showing. They are taken out
        // before comparing, so the visible text must equal what was passed in.
        shown = box->text().remove(QChar(0x200B));
        box->buttons().front()->click();
    });
    ui->messageBox("系统错误", text.toStdString(), rt::ui::Icon::StopSign, rt::ui::Buttons::Ok, 1);
    EXPECT_EQ(shown, text);
    // Two views of the same rule: the label's right edge lies inside the box, and the width it
    // needs at least is smaller than the box, so no text is cut off.
    EXPECT_LT(labelRight, boxWidth);
    EXPECT_LT(labelNeeds, boxWidth);
}

// ---- DataWindow controls ----

TEST_F(GuiTest, GridDataWindowIsATableOverTheBuffer) {
    w_gui_sample& w = openSample();
    auto* table = ui->widgetFor(w.dw_grid)->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    QAbstractItemModel* m = table->model();
    ASSERT_EQ(m->rowCount(), 3);
    ASSERT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QString("成果名称"));
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), QString("高速列车减振技术"));
    EXPECT_EQ(m->data(m->index(1, 2), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);  // protected
    // The selection and the current row show.
    EXPECT_TRUE(m->data(m->index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::BackgroundRole).isValid());
    // The model's row 3 is the view's row 2; the marker moves to that heading and must be gone
    // from the others' place.
    w.dw_grid.setRow(3);
    EXPECT_TRUE(m->headerData(2, Qt::Vertical).toString().startsWith("▶"));
    EXPECT_FALSE(m->headerData(0, Qt::Vertical).toString().startsWith("▶"));
    // Script changes follow.
    w.dw_grid.setItem(3, "item_3", rt::Value("城市水资源综合规划"));
    EXPECT_EQ(m->data(m->index(2, 1)).toString(), QString("城市水资源综合规划"));
    // insertRow(0) appends, which gives 4 rows. Deleting row 1 brings the count back to 3 and
    // moves the former second record up to view row 0.
    w.dw_grid.insertRow(0);
    EXPECT_EQ(m->rowCount(), 4);
    w.dw_grid.deleteRow(1);
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QString("2026000002"));
}

TEST_F(GuiTest, ClickAndEditInTheGridRunTheControlEvents) {
    w_gui_sample& w = openSample();
    auto* table = ui->widgetFor(w.dw_grid)->findChild<QTableView*>();
    QAbstractItemModel* m = table->model();
    // Index (1, 1) is row 2, column item_3, in the control's terms. The checks and the log below
    // use those.
    QRect cell = table->visualRect(m->index(1, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    EXPECT_EQ(w.dw_grid.getRow(), 2);
    EXPECT_EQ(w.dw_grid.getColumnName(), "item_3");
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the click opens the cell's edit";
    // With the old text selected, the commit replaces it instead of adding to it.
    editor->selectAll();
    typeText(editor, "磁悬浮列车减振技术");
    EXPECT_EQ(w.dw_grid.editText(), "磁悬浮列车减振技术");
    // Until Tab the new text is pending in the edit. Tab accepts it, which raises itemchanged and
    // writes the item, and the view then shows the stored value.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(w.dw_grid.getItemString(2, "item_3").toString(), "磁悬浮列车减振技术");
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), QString("磁悬浮列车减振技术"));
    // The order matters to scripts: clicked comes before the row changes, and itemchanged comes
    // when the edit is left.
    EXPECT_EQ(w.log, (std::vector<std::string>{"dw_grid clicked 2 item_3", "dw_grid rowfocuschanged 2",
                                               "dw_grid itemchanged 2 item_3 磁悬浮列车减振技术"}));
    // A click on a check box cell toggles it through itemchanged.
    w.log.clear();
    // The click lands on another row and so logs more than the toggle. The check takes the last
    // entry, which is the change itself.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(m->index(0, 2)).center());
    EXPECT_EQ(w.dw_grid.getItemString(1, "item_sjdc").toString(), "1");
    EXPECT_EQ(w.log.back(), "dw_grid itemchanged 1 item_sjdc 1");
}

TEST_F(GuiTest, FreeformDataWindowIsAFormOfItsColumns) {
    w_gui_sample& w = openSample();
    QWidget* box = ui->widgetFor(w.dw_form);
    // The form names each field widget after its column, so a test finds a field by column name.
    auto* name = box->findChild<QLineEdit*>("item_3");
    auto* kind = box->findChild<QComboBox*>("item_cglb");
    auto* region = box->findChild<QComboBox*>("item_dqdm");
    auto* sjdc = box->findChild<QCheckBox*>("item_sjdc");
    ASSERT_TRUE(name && kind && region && sjdc);
    EXPECT_EQ(name->text(), QString("稻瘟病抗性基因研究"));
    // The items hold codes, and the drop-downs show the text that belongs to the code. Setting the
    // code 3 further down therefore shows 软科学.
    EXPECT_EQ(kind->currentText(), QString("应用技术"));
    EXPECT_EQ(region->currentText(), QString("上海市"));
    EXPECT_EQ(region->count(), 2);
    EXPECT_FALSE(sjdc->isChecked());
    EXPECT_EQ(sjdc->text(), QString("已上报"));
    // Captions come from the columns.
    QStringList captions;
    // Gathers the texts of the form's labels. The caption is shown with a colon behind it.
    for (auto* l : box->findChildren<QLabel*>()) captions << l->text();
    EXPECT_TRUE(captions.contains("成果名称："));
    // The reverse way: a script's SetItem shows at once.
    w.dw_form.setItem(1, "item_3", rt::Value("水稻抗病育种"));
    w.dw_form.setItem(1, "item_sjdc", rt::Value("1"));
    w.dw_form.setItem(1, "item_cglb", rt::Value("3"));
    EXPECT_EQ(name->text(), QString("水稻抗病育种"));
    EXPECT_TRUE(sjdc->isChecked());
    EXPECT_EQ(kind->currentText(), QString("软科学"));
}

TEST_F(GuiTest, FreeformEditsReachTheBufferThroughItemchanged) {
    // answer is what the sample's itemchanged returns. 0 stores the text. 1 refuses it and holds
    // the focus with the typed text kept for correction. 2 refuses it, puts the old value back and
    // lets the focus go.
    struct Case {
        int answer;
        std::string stored;
        bool focusStays;
    } cases[] = {
        {0, "水稻抗病育种", false},        // accepted
        {1, "稻瘟病抗性基因研究", true},   // refused, the focus stays on the field
        {2, "稻瘟病抗性基因研究", false},  // refused, the focus may move on
    };
    for (const auto& c : cases) {
        // A new window for each answer, so that the item starts with its original value and the
        // log is empty.
        w_gui_sample& w = openSample();
        w.itemchangedAnswer = c.answer;
        QWidget* box = ui->widgetFor(w.dw_form);
        auto* name = box->findChild<QLineEdit*>("item_3");
        auto* unit = box->findChild<QLineEdit*>("item_9");
        focus(name);
        EXPECT_EQ(w.dw_form.getColumnName(), "item_3");
        name->selectAll();
        typeText(name, "水稻抗病育种");
        // Moving the focus to another field is what makes the form offer the typed text to
        // itemchanged.
        unit->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(w.dw_form.getItemString(1, "item_3").toString(), c.stored) << c.answer;
        // One entry for each answer: when the focus is put back on a refused field, the event must
        // not run a second time.
        EXPECT_EQ(w.log, std::vector<std::string>{"dw_form itemchanged 1 item_3 水稻抗病育种"}) << c.answer;
        EXPECT_EQ(w.dw_form.getColumnName(), c.focusStays ? "item_3" : "item_9") << c.answer;
        if (c.answer == 1) EXPECT_EQ(name->text(), QString("水稻抗病育种"));  // the typed text stays
        if (c.answer == 2) EXPECT_EQ(name->text(), QString("稻瘟病抗性基因研究"));
        // The window has to be gone before the next round opens one under the same name.
        rt::ui::closeAll();
        QApplication::processEvents();
    }
}

TEST_F(GuiTest, FreeformCheckBoxAndDropDownEditTheItem) {
    w_gui_sample& w = openSample();
    QWidget* box = ui->widgetFor(w.dw_form);
    auto* sjdc = box->findChild<QCheckBox*>("item_sjdc");
    // The widget may be much wider than its check mark and text, so a click at its centre could
    // miss. The point 8 pixels from the left edge hits the box.
    QTest::mouseClick(sjdc, Qt::LeftButton, {}, QPoint(8, sjdc->height() / 2));  // on the box itself
    EXPECT_EQ(w.dw_form.getItemString(1, "item_sjdc").toString(), "1");
    auto* region = box->findChild<QComboBox*>("item_dqdm");
    // Picks the first entry as a person would; the item receives the entry's code, 110000, not its
    // text.
    emit region->activated(0);
    EXPECT_EQ(w.dw_form.getItemString(1, "item_dqdm").toString(), "110000");
    EXPECT_EQ(w.log, (std::vector<std::string>{"dw_form itemchanged 1 item_sjdc 1",
                                               "dw_form itemchanged 1 item_dqdm 110000"}));
}

// A new definition with other columns: the form is made anew before anything of it shows, so
// no field made for the former columns takes a value of the new ones.
TEST_F(GuiTest, ANewDefinitionRemakesTheFormBeforeItsValuesShow) {
    w_gui_sample& w = openSample();
    QWidget* box = ui->widgetFor(w.dw_form);
    QStringList taken;
    // Listens to the fields of the old form. Had they been refilled from the new definition before
    // being replaced, the change would be recorded in taken.
    for (auto* e : box->findChildren<QLineEdit*>())
        QObject::connect(e, &QLineEdit::textChanged, [&taken](const QString& t) { taken << t; });
    for (auto* b : box->findChildren<QCheckBox*>())
        QObject::connect(b, &QCheckBox::toggled, [&taken](bool on) { taken << (on ? "on" : "off"); });
    w.dw_form.setDefinition(rt::dw::DataObject::fromYaml(R"(
style: freeform
columns:
  - {name: item_x, type: char(10), caption: 其他}
)",
                                                         "d_gui_other", "d_gui_other"));
    EXPECT_TRUE(taken.isEmpty()) << taken.join(", ").toStdString();
    // The new field exists as soon as setDefinition returns, and the old one is no longer among
    // the form's children.
    EXPECT_NE(box->findChild<QLineEdit*>("item_x"), nullptr);
    EXPECT_EQ(box->findChild<QLineEdit*>("item_3"), nullptr);
}

TEST_F(GuiTest, DragFromTheGridDropsOnTheForm) {
    w_gui_sample& w = openSample();
    // With dragAuto set, the press itself begins the drag; no pointer move is needed.
    w.dw_grid.dragAuto = true;
    std::string dropped;
    w.dw_form.dragdrop = [&](rt::ui::Control& source, long row, const std::string&) {
        dropped =
            source.name() + " row " + std::to_string(row) + " from " + std::to_string(w.dw_grid.getRow());
    };
    auto* table = ui->widgetFor(w.dw_grid)->findChild<QTableView*>();
    QWidget* form = ui->widgetFor(w.dw_form);
    QPoint from = table->visualRect(table->model()->index(2, 1)).center();
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, from);
    EXPECT_EQ(rt::ui::Control::draggedObject(), &w.dw_grid);
    // Qt sends the release to the widget that took the press, even when the pointer is elsewhere.
    // The form's centre is therefore converted to the table viewport's coordinates, where it lies
    // outside the table.
    QPoint over = table->viewport()->mapFromGlobal(form->mapToGlobal(form->rect().center()));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, over);
    // Row 1 is the form's row under the pointer. The 3 is the grid's current row, which shows that
    // the press moved to the pressed row before the drop.
    EXPECT_EQ(dropped, "dw_grid row 1 from 3");
    EXPECT_EQ(rt::ui::Control::draggedObject(), nullptr);
}

// A window that closes while a box or dialog over it runs (a posted close, a timer) takes it
// along: the box or dialog ends as cancelled and nothing is freed twice.
TEST_F(GuiTest, AWindowClosedWhileItsDialogRunsEndsTheDialog) {
    struct Case {
        const char* what;
        // Each function blocks while its dialog runs and returns true if it ended without an
        // answer. For the message box that is 2, the number of the cancel button.
        std::function<bool(gui::QtUi&)> cancelled;  // runs the dialog: true when it ended unanswered
    } cases[] = {
        {"message box",
         [](gui::QtUi&) {
             return rt::ui::messageBox("系统信息", "继续吗？", rt::ui::Icon::Question,
                                       rt::ui::Buttons::OkCancel, 1) == 2;
         }},
        {"file dialog",
         [](gui::QtUi& u) {
             return !u.fileOpenDialog("导入文件选择:", "ZIP", "ZIP files(*.ZIP),*.ZIP", "");
         }},
        {"folder dialog", [](gui::QtUi& u) { return !u.folderDialog("选择目录", ""); }},
        // Offscreen has no printer: the print dialogs run over a printer to a PDF file.
        {"printer dialog",
         [](gui::QtUi&) {
             QPrinter printer;
             printer.setOutputFormat(QPrinter::PdfFormat);
             return !gui::printerDialog(printer, "打印", QApplication::activeWindow());
         }},
        {"print preview",
         [](gui::QtUi&) {
             QPrinter printer;
             printer.setOutputFormat(QPrinter::PdfFormat);
             rt::print::Document doc;
             // A single empty page is enough for the preview to have something to show.
             doc.pages.resize(1);
             gui::previewDialog(printer, doc, QApplication::activeWindow());
             // previewDialog gives no result to test. Returning from it is the point here, and the
             // checks after the call cover the rest.
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w_gui_sample& w = openSample();
        // The dialogs take the active window as their parent, so the sample must be active for its
        // closing to reach them.
        ui->activateWindow(w);
        QApplication::processEvents();
        bool closed = false;
        // The delay lets the dialog open first. The timer then fires in the dialog's own event
        // loop and closes the window underneath it.
        QTimer::singleShot(150, [&] {
            rt::ui::runScript([&] { rt::ui::close(w); });
            closed = true;
        });
        // Returns after the timer has closed the window, since nothing else ends the dialog.
        // closed confirms that the closing call itself came back.
        EXPECT_TRUE(c.cancelled(*ui));
        EXPECT_TRUE(closed);
        EXPECT_FALSE(rt::ui::isValid("w_gui_sample"));
        QApplication::processEvents();
    }
}

// A plain window opened after the sample, lying over it.
class w_gui_cover : public rt::ui::Window {
public:
    w_gui_cover() : Window("w_gui_cover", rt::ui::WindowType::Main) { setGeometry(0, 0, 900, 700); }
};

// The window brought to the front over one created after it takes the press there (mousedown,
// mouseup), and a drag ends on its own control under the pointer, not on the window below.
TEST_F(GuiTest, APressOnAWindowRaisedOverALaterOneReachesIt) {
    rt::ui::registerWindow("w_gui_cover", [] { return std::unique_ptr<rt::ui::Window>(new w_gui_cover); });
    w_gui_sample& w = openSample();
    rt::ui::Window* cover = rt::ui::open("w_gui_cover");
    ASSERT_NE(cover, nullptr);
    QWidget* top = ui->widgetOf(w);
    // Larger than the sample by 20 pixels on each side, so the later window covers it completely
    // until the sample is raised.
    ui->widgetOf(*cover)->setGeometry(top->geometry().adjusted(-20, -20, 20, 20));
    QApplication::processEvents();
    // Starts with the focus in another field, so the press on the grid is also what moves the
    // focus there.
    rt::ui::runScript([&] { w.setFocusTo(&w.sle_name); });
    ui->activateWindow(w);
    QApplication::processEvents();
    // The rest means nothing unless the sample is in front, so the test stops here if it could not
    // be activated.
    ASSERT_EQ(QApplication::activeWindow(), top);

    std::vector<std::string> seen;
    w.dw_grid.mousedown = [&] { seen.push_back("down"); };
    w.dw_grid.mouseup = [&] { seen.push_back("up"); };
    auto* table = ui->widgetFor(w.dw_grid)->findChild<QTableView*>();
    guitest::click(table->viewport(), table->visualRect(table->model()->index(1, 1)).center());
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));

    // The handlers of the first half are taken off before the grid is switched to dragging on the
    // press.
    w.dw_grid.mousedown = nullptr;
    w.dw_grid.mouseup = nullptr;
    w.dw_grid.dragAuto = true;
    std::string dropped;
    w.dw_form.dragdrop = [&](rt::ui::Control& source, long row, const std::string&) {
        dropped = source.name() + " row " + std::to_string(w.dw_grid.getRow()) + " on " + std::to_string(row);
    };
    QWidget* form = ui->widgetFor(w.dw_form);
    // Press and release go to the native window, in window coordinates. Qt then finds the widget
    // under the point by itself, as with a real pointer; sending to a widget would skip that step.
    QWindow* win = guitest::windowOf(table);
    QTest::mousePress(
        win, Qt::LeftButton, {},
        guitest::inWindow(table->viewport(), table->visualRect(table->model()->index(2, 1)).center()));
    EXPECT_EQ(rt::ui::Control::draggedObject(), &w.dw_grid);
    QTest::mouseRelease(win, Qt::LeftButton, {}, guitest::inWindow(form, form->rect().center()));
    QApplication::processEvents();
    // Grid row 3 comes from view index 2, and 1 is the form's row under the release. The drop has
    // reached the form of the raised window and not the cover.
    EXPECT_EQ(dropped, "dw_grid row 3 on 1");
    EXPECT_EQ(rt::ui::Control::draggedObject(), nullptr);
}

// The cancel window a long work opens for itself.
class w_gui_cancel : public rt::ui::Window {
public:
    // A small window with one button. The button's click handler is left to the test, which sets
    // it after opening.
    w_gui_cancel() : Window("w_gui_cancel"), cb_1(add<rt::ui::CommandButton>("cb_1")) {
        setTitle("请稍候");
        setGeometry(0, 0, 200, 80);
        cb_1.setText("取消");
        cb_1.setGeometry(50, 20, 100, 30);
    }
    rt::ui::CommandButton& cb_1;
};
// Makes the class known by name, so that the work in the next test can open it with rt::ui::open.
VORN_REGISTER_WINDOW(w_gui_cancel);

// Long work that yields hears a person's click on the cancel window it opened, and none on the
// windows open before it (another button of its own window).
TEST_F(GuiTest, YieldLetsOnlyTheWorksOwnWindowsTakeInput) {
    w_gui_sample& w = openSample();
    bool cancelled = false, other = false;
    int steps = 0;
    w.pb_exit.clicked = [&] { other = true; };
    // This handler is the long work. It runs inside the click on cb_ok and does not return to the
    // event loop, so input can be heard only through yield.
    w.cb_ok.clicked = [&] {
        auto* c = dynamic_cast<w_gui_cancel*>(rt::ui::open("w_gui_cancel"));
        ASSERT_NE(c, nullptr);
        c->cb_1.clicked = [&] { cancelled = true; };
        // Runs during one of the yields. The button of the older window is pressed first, so its
        // click would have been seen before the cancel ended the loop.
        QTimer::singleShot(0, [&, c] {
            QTest::mouseClick(ui->widgetFor(w.pb_exit), Qt::LeftButton);
            QTest::mouseClick(ui->widgetFor(c->cb_1), Qt::LeftButton);
        });
        QElapsedTimer clock;
        clock.start();
        // Goes on until the cancel button is heard, at most 10000 milliseconds, so that a lost
        // click fails the test instead of hanging it.
        for (steps = 0; !cancelled && clock.elapsed() < 10000; ++steps) rt::ui::yield();
        rt::ui::close("w_gui_cancel");
    };
    QTest::mouseClick(ui->widgetFor(w.cb_ok), Qt::LeftButton);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(other);
    // The work's own window must outlive the yields, as its handler is still running in it.
    EXPECT_TRUE(rt::ui::isValid(&w));
    // Afterwards the window takes input again.
    QTest::mouseClick(ui->widgetFor(w.pb_exit), Qt::LeftButton);
    EXPECT_TRUE(other);
}

// The dual lists' pattern: the press sets a flag, the first pointer move begins the drag.
TEST_F(GuiTest, PointerMovesReachTheControlAndTheWindowSurface) {
    w_gui_sample& w = openSample();
    bool pressed = false;
    int moves = 0;
    w.dw_grid.mousedown = [&] { pressed = true; };
    w.dw_grid.mouseup = [&] { pressed = false; };
    w.dw_grid.mousemove = [&] {
        ++moves;
        // A move begins the drag only while the button is held and there is a row to drag. Without
        // the flag, passing over the grid would start one.
        if (pressed && w.dw_grid.rowCount() > 0) w.dw_grid.drag(rt::ui::DragMode::Begin);
    };
    auto* table = ui->widgetFor(w.dw_grid)->findChild<QTableView*>();
    QPoint from = table->visualRect(table->model()->index(1, 1)).center();
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, from);
    // dragAuto is not set in this test, so the press alone must not start a drag.
    EXPECT_EQ(rt::ui::Control::draggedObject(), nullptr);
    QTest::mouseMove(table->viewport(), from + QPoint(0, 6));
    EXPECT_GE(moves, 1);
    EXPECT_EQ(rt::ui::Control::draggedObject(), &w.dw_grid);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, from + QPoint(0, 6));
    // Ends a drag that the release may have left open, so that the moves below reach the window
    // itself.
    rt::ui::Control::userDragCancel();

    // over a free spot of the window itself
    QWidget* canvas = ui->view(w)->canvas();
    // Negative coordinates mean that no free point is found yet, and both loops stop at the first
    // one. The search starts at the lower right and goes in steps of 7 pixels, looking for a point
    // with no child widget.
    QPoint free(-1, -1);
    // Limits the search to the part of the surface that shows, as the canvas may be larger than
    // its scroll area.
    const QRect shown = canvas->visibleRegion().boundingRect();
    for (int y = shown.bottom() - 1; y > shown.top() && free.x() < 0; y -= 7)
        for (int x = shown.right() - 1; x > shown.left() && free.x() < 0; x -= 7)
            if (!canvas->childAt(x, y)) free = QPoint(x, y);
    ASSERT_GE(free.x(), 0);
    int before = w.surfaceMoves;
    // Two moves to different points, since a pointer that is already at the place may not give a
    // move event.
    QTest::mouseMove(canvas, free);
    QTest::mouseMove(canvas, free - QPoint(1, 1));
    EXPECT_GT(w.surfaceMoves, before);
}

TEST_F(GuiTest, FileOpenDialogTakesTheWindowsFilterAndAnswersPathAndName) {
    // A folder of this run's own: test programs of other builds may run at the same time.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vorn_gui_fileopen_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "cgsb001.zip") << "x"; }
    QStringList filters;
    // The dialog runs its own event loop inside fileOpenDialog. The timer acts in it as the
    // person: it notes the filters, picks the file and confirms.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        filters = d->nameFilters();
        d->selectFile(QString::fromStdString((dir / "cgsb001.zip").string()));
        // QFileDialog declares accept as protected, so it is called by name through Qt's
        // meta-object system.
        QMetaObject::invokeMethod(d, "accept");
    });
    auto choice = ui->fileOpenDialog("导入文件选择:", "ZIP", "ZIP files(*.ZIP),*.ZIP", dir.string());
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->path, (dir / "cgsb001.zip").string());
    EXPECT_EQ(choice->fileName, "cgsb001.zip");
    // The pattern appears in upper and lower case, because file names on Linux are case-sensitive
    // and cgsb001.zip would not match *.ZIP.
    EXPECT_EQ(filters, QStringList{"ZIP files (*.ZIP *.zip)"});
    // Cancelling answers nothing.
    QTimer::singleShot(0, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
    EXPECT_FALSE(
        ui->fileOpenDialog("导入文件选择:", "ZIP", "ZIP files(*.ZIP),*.ZIP", dir.string()).has_value());
    std::filesystem::remove_all(dir);
}

TEST_F(GuiTest, PointerAndProgress) {
    ui->setPointer(rt::ui::Pointer::HourGlass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
        // The object sets the pointer for its scope and restores the former one at the end. That
        // was already the hourglass, so the inner scope must not switch it off.
        rt::ui::HourGlass again;  // nested: the former pointer comes back
    }
    EXPECT_EQ(ui->pointer(), rt::ui::Pointer::HourGlass);
    ui->setPointer(rt::ui::Pointer::Arrow);
    // The plain arrow takes the override away altogether, so widgets show their own pointers
    // again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    ui->showProgress("正在导入……", 3, 10);
    // The test has no handle to the progress window, so it is sought among the top-level widgets.
    // The visibility test passes over any that are hidden.
    QProgressDialog* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) shown = d;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->labelText(), QString("正在导入……"));
    EXPECT_EQ(shown->value(), 3);
    EXPECT_EQ(shown->maximum(), 10);
    ui->hideProgress();
    // Hiding keeps the dialog object alive, so the pointer found above can still be asked.
    EXPECT_FALSE(shown->isVisible());
}

TEST_F(GuiTest, ScriptFocusGoesIntoTheDataWindowsEditableField) {
    w_gui_sample& w = openSample();
    ui->widgetOf(w)->activateWindow();
    QApplication::processEvents();
    // A DataWindow control is one control to the script but several widgets in Qt. The focus has
    // to go on to a field that takes typing, here the line edit of item_3.
    w.dw_form.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), ui->widgetFor(w.dw_form)->findChild<QLineEdit*>("item_3"));
    w.dw_grid.setFocus();
    QApplication::processEvents();
    // The table, or its current cell's editor.
    auto* table = ui->widgetFor(w.dw_grid)->findChild<QTableView*>();
    QWidget* f = QApplication::focusWidget();
    EXPECT_TRUE(f && (f == table || table->isAncestorOf(f)));
}

// In Qt's masks 0 stands for an optional digit and x for an optional character. > turns upper case
// on and ! ends it, so each ! of the edit mask becomes >x!. Separators are escaped with a
// backslash, and ;_ makes _ the sign for an empty place. An empty mask stays empty, so the field
// is not restricted.
TEST(GuiDialogs, EditMasksBecomeQtInputMasks) {
    struct Case {
        std::string mask;
        bool date;
        QString want;
    } cases[] = {
        {"####", false, "0000;_"},
        {"yyyy.mm.dd", true, "0000\\.00\\.00;_"},
        {"!!-##", false, ">x!>x!\\-00;_"},
        {"", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(gui::qtInputMask(c.mask, c.date), c.want) << c.mask;
}

// The windows write filters as pairs of label and pattern, separated by commas. A pattern inside
// the label is not repeated; several patterns are split at semicolons, and each is given in both
// cases. *.* becomes *, so that names without a dot match too.
TEST(GuiDialogs, FiltersAsTheWindowsWriteThemBecomeQtFilters) {
    struct Case {
        std::string filter;
        QStringList want;
    } cases[] = {
        {"ZIP files(*.ZIP),*.ZIP", {"ZIP files (*.ZIP *.zip)"}},
        {"files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ", {"files (*.ZIP *.zip)", "files (*.ARJ *.arj)"}},
        {"文本文件 (*.txt),*.txt,所有文件 (*.*),*.*", {"文本文件 (*.txt *.TXT)", "所有文件 (*)"}},
        {"Word,*.doc;*.docx", {"Word (*.doc *.DOC *.docx *.DOCX)"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(gui::qtFilters(c.filter), c.want) << c.filter;
}

// Tab through the window's tab order marks each control it reaches, a check box and a drop-down
// as well as an edit, as the style marks a focus the keyboard moved.
TEST_F(GuiTest, TabMarksTheFocusItMoves) {
    w_gui_sample& w = openSample();
    focus(ui->widgetFor(w.sle_pw));
    // The order of this list is the tab order expected after sle_pw. The casts bring the three
    // kinds of control to one pointer type for the loop.
    for (const rt::ui::Control* want :
         {static_cast<rt::ui::Control*>(&w.em_date), static_cast<rt::ui::Control*>(&w.cbx_sjdc),
          static_cast<rt::ui::Control*>(&w.ddlb_kind)}) {
        // The key goes to whichever control has the focus now, so a wrong step also shifts the
        // ones after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f, ui->widgetFor(*want)) << want->name();
        // initFrom fills the option from the widget's present state, which is what a style sees
        // when it draws. KeyboardFocusChange is the flag that tells a focus moved by key from one
        // moved by mouse.
        QStyleOption opt;
        opt.initFrom(f);
        EXPECT_TRUE(opt.state & QStyle::State_HasFocus) << want->name();
        EXPECT_TRUE(opt.state & QStyle::State_KeyboardFocusChange) << want->name();
    }
}

// A window made smaller than its controls need keeps them in reach: it stays as large as they
// need, or as the screen allows, and scrolls to the rest.
TEST_F(GuiTest, AWindowIsNeverSmallerThanItsControlsOrScrolls) {
    w_gui_sample& w = openSample();
    QWidget* top = ui->widgetOf(w);
    QWidget* canvas = ui->view(w)->canvas();
    // Far smaller than the controls need; the window has to push itself back up when the events
    // run.
    top->resize(300, 200);
    QApplication::processEvents();
    // The smallest rectangle around the visible controls. Only direct children count, because
    // deeper widgets lie inside their own control.
    QRect need;
    for (QWidget* c : canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisible()) need |= c->geometry();
    // QRect::right() is the last pixel inside the rectangle, that is x + width - 1, so the width
    // needed from 0 is right() + 1. The same holds for bottom().
    EXPECT_GE(canvas->minimumWidth(), need.right() + 1);
    EXPECT_GE(canvas->minimumHeight(), need.bottom() + 1);
    EXPECT_GT(top->width(), 300);
    EXPECT_GT(top->height(), 200);
    // A widget shown in a QScrollArea is a child of the area's viewport, so the area itself is two
    // parents up.
    auto* area = qobject_cast<QScrollArea*>(canvas->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    const QSize shown = area->viewport()->size();
    // Each bar must show exactly when the viewport is smaller than the canvas needs in that
    // direction, whatever the size of the screen.
    EXPECT_EQ(area->horizontalScrollBar()->isVisible(), shown.width() < canvas->minimumWidth());
    EXPECT_EQ(area->verticalScrollBar()->isVisible(), shown.height() < canvas->minimumHeight());
    // Every control can be scrolled into view.
    for (QWidget* c : canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisible()) {
            // Scrolls as little as needed, with no margin. A control that still has no visible
            // part would be out of a person's reach.
            area->ensureWidgetVisible(c, 0, 0);
            EXPECT_FALSE(c->visibleRegion().isEmpty()) << c->objectName().toStdString();
        }
}

// A window opened while the frame shows lies below the frame's menu bar, over the frame.
TEST_F(GuiTest, WindowsOpenBelowTheFramesMenuBar) {
    auto* f = rt::ui::open("w_gui_frame");
    ASSERT_NE(f, nullptr);
    QApplication::processEvents();
    auto* frame = qobject_cast<QMainWindow*>(ui->widgetOf(*f));
    ASSERT_NE(frame, nullptr);
    w_gui_sample& w = openSample();
    QWidget* top = ui->widgetOf(w);
    // The lower edge of the menu bar in screen coordinates, to compare with the new window's
    // frame, which includes its title bar.
    const int menuBottom = frame->menuBar()->mapToGlobal(QPoint(0, frame->menuBar()->height())).y();
    EXPECT_GE(top->frameGeometry().top(), menuBottom);
    EXPECT_EQ(top->parentWidget(), frame);
    EXPECT_TRUE(top->windowType() == Qt::Dialog) << "the window system keeps it above the frame";
}

// Under Xvfb (or offscreen) with VORN11_SCREENSHOT_DIR set: pictures of the sample windows.
TEST_F(GuiTest, ScreenshotsOfTheSampleWindows) {
    const char* dir = std::getenv("VORN11_SCREENSHOT_DIR");
    // An unset and an empty variable both skip the test, so an ordinary run writes no pictures.
    if (!dir || !*dir) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    std::filesystem::create_directories(dir);
    auto* f = rt::ui::open("w_gui_frame");
    ASSERT_NE(f, nullptr);
    w_gui_sample& w = openSample();
    // The tree loads its children when the root is opened; without this the picture would show the
    // root alone.
    w.tv_units.expandItem(w.tv_units.findItem(rt::ui::TreeView::Relation::Root));
    QApplication::processEvents();
    EXPECT_TRUE(ui->screenshot(w, std::string(dir) + "/w_gui_sample.png"));
    EXPECT_TRUE(ui->screenshot(*f, std::string(dir) + "/w_gui_frame.png"));
}

}  // namespace
