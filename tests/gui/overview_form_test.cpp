// The overview section form on screen: the classification picker opened from it, and pictures
// of both kinds and of the picker with realistic content (only with VORN11_SCREENSHOT_DIR set).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "common/structures.h"
#include "gui/qtui.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/structures.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

// Drives the overview form and the classification picker as real Qt widgets over a database that
// Fixture fills with one record of each kind. Both windows open modally and the opening call
// blocks, so whatever acts on a window is queued on a timer beforehand and runs inside the modal
// loop; closing the windows lets the call return. The focus test answers the picker from a
// repeating timer and counts how often it came up. The picture test runs only with a target folder
// set. Each test installs its QtUi before opening a window and takes it out before the object
// dies.
extern "C" int vorn11_sjcl_library_present();

namespace {

// One paragraph: adjacent literals join without a separator, so each piece carries its own
// punctuation. Both records store it in item_13_1.
const char* kAbstract =
    "本成果针对高含水物料干燥能耗高、产品质量不稳定的问题，研制了多级热泵与微波联合干燥工艺及成套装置。"
    "通过建立物料内部湿热迁移模型，优化了热风温度、风速与微波功率的匹配关系，实现了干燥过程的分段自适应控制。"
    "与传统热风干燥相比，单位能耗降低百分之三十五以上，干燥时间缩短百分之四十，产品色泽和有效成分保持率明显提"
    "高。"
    "成果已在省内三家食品及中药材加工企业推广应用，新增产值一点二亿元，具有良好的经济效益和社会效益。";

// A database with the starter data and two records, one of each kind.
struct Fixture {
    // The member folder is built before this body runs, so the database is there when fill()
    // inserts.
    Fixture() : folder(vorn::test::Database::Starter) { fill(); }
    // Kept out of the constructor because ASSERT macros return from the function they stand in,
    // which a constructor does not allow.
    void fill();
    vorn::test::AppFolder folder;
};

// A failed insert returns from here only: the failure is recorded, but the test that made the
// Fixture goes on.
void Fixture::fill() {
    auto& sqlca = rt::app().sqlca;
    // Of the 22 columns, item_dqdm and item_1 are fixed in the text and the other 20 are bound by
    // position. A column added here needs its place in the VALUES list and in both parameter lists
    // below.
    const char* insert =
        "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_1, item_121, item_8, item_12, "
        "item_12_1,"
        " item_15, item_15_1, item_14, item_123, item_201, item_124_1, item_125, item_200, item_210, "
        "yjxs_qt_sm,"
        " cgtxxs_bzh, cgtxxs_bzmc, item_13_1) VALUES (?, '001', ?, ?, '1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?,"
        " ?, ?, ?)";
    using V = rt::Value;
    // Holds the place of a column that one kind leaves unfilled; leaving the entry out would shift
    // each later value into the wrong column.
    const V none;
    for (const rt::db::Params& p : {rt::db::Params{V("2007000001"),
                                                   V("1"),
                                                   V("高含水物料多级热泵微波联合干燥技术及装备"),
                                                   V("2007-03-09"),
                                                   V("2005.03   至2006.12"),
                                                   V("TK173"),
                                                   V("TS205.1"),
                                                   V("4704520"),
                                                   V("5504720"),
                                                   V("热泵干燥;微波干燥;节能;湿热迁移;自适应控制"),
                                                   V("B"),
                                                   V("2"),
                                                   V("07;"),
                                                   V("03;"),
                                                   none,
                                                   none,
                                                   none,
                                                   V("GB/T 14456.1"),
                                                   V("绿茶 第1部分：基本要求"),
                                                   V(kAbstract)},
                                    rt::db::Params{V("2007000002"),
                                                   V("2"),
                                                   V("区域科技创新体系建设对策研究"),
                                                   V("2007-05-20"),
                                                   V("2006.01   至2006.12"),
                                                   V("F124.3"),
                                                   none,
                                                   V("7903010"),
                                                   none,
                                                   V("科技创新;区域经济;政策建议"),
                                                   none,
                                                   V("9"),
                                                   none,
                                                   V("23;"),
                                                   V("06;"),
                                                   V("4"),
                                                   V("产学研联合攻关"),
                                                   none,
                                                   none,
                                                   V(kAbstract)}})
        ASSERT_EQ(sqlca.execute(insert, p), 0) << sqlca.SQLErrText;
}

// Pictures the modal window when it has been shown, then closes it.
void shootModal(gui::QtUi& ui, const std::string& png) {
    // Must be called before the modal window opens, as nothing after that call runs until the
    // window closes. The lambda copies png, which is gone when the timer fires, but refers to ui,
    // which has to outlive the wait.
    QTimer::singleShot(700, [&ui, png] {
        if (rt::ui::Window* w = rt::ui::activeWindow()) {
            ui.screenshot(*w, png);
            rt::ui::closeAll();
        }
    });
}

// A click into a picker column of the form opens the picker; when it closes and the form is
// active again, the focus goes to the column the form chose and the picker does not open again.
TEST(OverviewForm, FocusBackFromThePickerDoesNotReopenIt) {
    ASSERT_EQ(vorn11_sjcl_library_present(), 1);
    guitest::qapp();
    Fixture f;
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    // Counts the times the picker was answered. The final check for exactly 1 covers both faults:
    // a picker that never opened and one that opened again.
    int pickers = 0;
    // Whenever the picker is up: the first code is chosen and OK pressed.
    QTimer watcher;
    // The timer repeats because the click that opens the picker does not return while it is up;
    // only a timer can answer it. A picker that reopened would be answered too, giving a count of
    // 2 instead of a hanging test.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* picker = rt::ui::find("w_selectfl");
        // The window can be registered before its widget exists or is shown; such ticks do nothing
        // and the next one looks again.
        if (!picker || !ui.widgetOf(*picker) || !ui.widgetOf(*picker)->isVisible()) return;
        auto& tv = picker->control<rt::ui::TreeView>("tv_1");
        // childrenOf(0) gives the top level of the tree, so this selects the first child of the
        // first top entry, the code 110 expected in item_15 below.
        tv.userSelect(tv.childrenOf(tv.childrenOf(0).front()).front());
        ++pickers;
        picker->control("cb_1").userClick();
    });
    watcher.start(50);
    // Queued now, run once the modal call further down processes events. A failed ASSERT inside
    // leaves only this lambda.
    QTimer::singleShot(0, [&] {
        auto* form = rt::ui::find("w_single_input_cgkg");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form && ui.widgetOf(*form) && ui.widgetOf(*form)->isVisible(); }));
        QWidget* dw = ui.widgetFor(form->control("dw_1"));
        ASSERT_NE(dw, nullptr);
        auto* pickerField = dw->findChild<QWidget*>("xkfl1");
        ASSERT_NE(pickerField, nullptr);
        QWidget* top = ui.widgetOf(*form);
        top->activateWindow();
        // Qt reports a focus widget only while one of its windows is active, so activation is set
        // directly instead of waiting for a window manager.
        QApplication::setActiveWindow(top);
        QTest::qWaitFor(
            [&] { return QApplication::focusWidget() && top->isAncestorOf(QApplication::focusWidget()); },
            3000);
        QTest::mouseClick(pickerField, Qt::LeftButton);  // returns when the picker has closed
        // The form becomes the active window again, as a window manager makes it.
        top->activateWindow();
        QApplication::setActiveWindow(top);
        // The field widgets are named after their columns, so the object name tells which column
        // has the focus.
        QTest::qWaitFor(
            [] {
                return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "item_12";
            },
            3000);
        // Four ticks of the 50 ms watcher, time enough for a picker opened again by the returning
        // focus to be seen and counted.
        QTest::qWait(200);
        auto& dw_1 = form->control<rt::ui::DataWindowControl>("dw_1");
        // The Fixture stored 4704520 here, so 110 can only have come from the picker.
        EXPECT_EQ(dw_1.getItemString(1, "item_15").toString(), "110");
        // The current column of the data window and the Qt focus are kept separately; both have to
        // have moved to item_12.
        EXPECT_EQ(dw_1.getColumnName(), "item_12");
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "item_12");
        rt::ui::closeAll();
    });
    {
        // The second and third values are the item_4 and item_dqdm of the first Fixture record and
        // must match its row.
        common::str_parm parm{
            "成果概况", "2007000001", "001", "d_vorn_cggk", "高含水物料多级热泵微波联合干燥技术及装备", "0"};
        rt::ui::openModalWithParmObject("w_single_input_cgkg", parm);
        QApplication::processEvents();
    }
    EXPECT_EQ(pickers, 1);
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

TEST(OverviewShots, BothKindsAndThePicker) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    // Unset and empty both skip, before any database or window is made.
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    const std::string dir = env;
    ASSERT_EQ(vorn11_sjcl_library_present(), 1);  // the library that registers the windows
    guitest::qapp();
    Fixture f;
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    struct Shot {
        const char *key, *dataobject, *png;
    };
    // The data object has to fit the kind of the record: d_vorn_cggk for kind 1, d_vorn_cggk_jcll
    // for kind 2. The png names start with a slash because they are appended straight to dir.
    for (const Shot& s : {Shot{"2007000001", "d_vorn_cggk", "/overview-kind1.png"},
                          Shot{"2007000002", "d_vorn_cggk_jcll", "/overview-kind2.png"}}) {
        shootModal(ui, dir + s.png);
        common::str_parm parm{"成果概况", s.key, "001", s.dataobject, "", "0"};
        // Read back by key, so the name handed to the form is the one stored in the record.
        rt::Value name;
        rt::app().sqlca.selectInto("SELECT item_3 FROM vorn WHERE item_4 = ?", {rt::Value(s.key)}, {&name});
        parm.achievement_name = name.toString();
        rt::ui::openModalWithParmObject("w_single_input_cgkg", parm);
        QApplication::processEvents();
    }
    // The picker is opened by itself this time, with its four data objects and title passed
    // directly, so it is the active window when the timer fires.
    shootModal(ui, dir + "/picker-xkfl.png");
    rt::ui::openModalWithParmObject(
        "w_selectfl",
        rt::str_multifl{"d_cdxx_xkfl1", "d_cdxx_xkfl2", "d_cdxx_xkfl3", "d_cdxx_xkfl4", "学科分类"});
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

}  // namespace
