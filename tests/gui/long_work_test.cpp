// Long work in the real windows: a grid refreshes once per yield, not once per item, so that a
// retrieval of many rows keeps the window answering and the statistics of many records take
// about the time they take without a screen.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <limits>

#include "gui/qtui.h"
#include "maintenance/database.h"
#include "query/query_window.h"
#include "runtime/app.h"
#include "runtime/dw/dataobject.h"
#include "runtime/ini.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "statistics/run_frame.h"
#include "tests/gui/person.h"
#include "tests/gui/qapp.h"
#include "tests/statistics/many_records.h"
#include "tests/support/appfolder.h"

namespace {

using rt::Value;

class w_gui_long : public rt::ui::Window {
public:
    w_gui_long()
        : Window("w_gui_long", rt::ui::WindowType::Main), dw_1(add<rt::ui::DataWindowControl>("dw_1")) {
        setGeometry(0, 0, 600, 400);
        dw_1.setGeometry(10, 10, 560, 340);
        dw_1.setDefinition(rt::dw::DataObject::fromYaml(R"(
style: grid
columns:
  - {name: code, type: char(10), caption: 代码, width: 90}
  - {name: amount, type: long, caption: 数量, width: 90}
)",
                                                        "d_gui_long", "d_gui_long"));
        for (int i = 1; i <= 200; ++i) dw_1.setItem(dw_1.insertRow(0), "code", Value(std::to_string(i)));
    }
    rt::ui::DataWindowControl& dw_1;
};

// How often the grid's table told its views to look again.
struct Refreshes {
    explicit Refreshes(QAbstractItemModel* m) {
        for (auto c : {QObject::connect(m, &QAbstractItemModel::dataChanged, [this] { ++n; }),
                       QObject::connect(m, &QAbstractItemModel::modelReset, [this] { ++n; }),
                       QObject::connect(m, &QAbstractItemModel::headerDataChanged, [this] { ++n; })})
            connections.push_back(c);
    }
    ~Refreshes() {
        for (auto& c : connections) QObject::disconnect(c);
    }
    int n = 0;
    std::vector<QMetaObject::Connection> connections;
};

void exec(const std::string& sql) {
    ASSERT_GE(rt::app().sqlca.execute(sql), 0) << sql << ": " << rt::app().sqlca.SQLErrText;
}

TEST(LongWork, ALoopOfSetItemRefreshesTheGridOncePerYield) {
    guitest::qapp();
    rt::ui::registerWindow("w_gui_long", [] { return std::unique_ptr<rt::ui::Window>(new w_gui_long); });
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    auto* w = dynamic_cast<w_gui_long*>(rt::ui::runScript([] { return rt::ui::open("w_gui_long"); }));
    ASSERT_NE(w, nullptr);
    QTest::qWait(50);
    auto* table = ui.widgetFor(w->dw_1)->findChild<QTableView*>();
    Refreshes seen(table->model());
    int yields = 0;
    rt::ui::runScript([&] {
        for (long i = 1; i <= 2000; ++i) {
            w->dw_1.setItem(1 + i % 200, "amount", Value(static_cast<long long>(i)));
            w->dw_1.setRow(1 + i % 200);
            if (i % 100 == 0) {
                rt::ui::yield();
                ++yields;
            }
        }
    });
    QTest::qWait(1200);
    EXPECT_GE(seen.n, 1);
    // A refresh is a values notice and the mark of the current row moving: three at most.
    EXPECT_LE(seen.n, 3 * (yields + 1));
    EXPECT_EQ(table->model()->data(table->model()->index(0, 1)).toString(), QString("2000"));
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

// An agency's installation with n records of 1999, kind 1.
void agencyWithRecordsOf1999(int n) {
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
    exec("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + std::to_string(n) +
         ") INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3) SELECT printf('1999%06d', i), '310', '1', "
         "'成果' || i FROM s");
    rt::app().registeredLevel = Value("1");
}

// The query window with the years 1999 to 1999 chosen.
rt::ui::Window* queryOf1999() {
    rt::ui::Window* q = rt::ui::runScript([] { return rt::ui::open("w_query"); });
    if (q)
        rt::ui::runScript([&] {
            q->control<rt::ui::DataWindowControl>("dw_yy").setItem(1, "yyear", Value("1999"));
            q->control<rt::ui::DataWindowControl>("dw_yy1").setItem(1, "yyear", Value("1999"));
        });
    return q;
}

TEST(LongWork, TenThousandRowsRetrieveShowingTheCountAndTheStopButtonTakesAClick) {
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    agencyWithRecordsOf1999(10000);
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    rt::ui::Window* q = queryOf1999();
    ASSERT_NE(q, nullptr);
    QTest::qWait(50);
    auto& dw = q->control<rt::ui::DataWindowControl>("dw_1");
    QWidget* find = ui.widgetFor(q->control("cb_find"));
    ASSERT_NE(find, nullptr);

    // The whole retrieval: the count shown as it goes, the window never long without a look
    // at its events.
    std::vector<int> counts;
    QElapsedTimer clock;
    qint64 last = 0, longestPause = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, clock.elapsed() - last);
        last = clock.elapsed();
        if (rt::ui::Window* c = rt::ui::find("w_cancel_button"))
            if (auto* l = qobject_cast<QLabel*>(ui.widgetFor(c->control("st_count"))))
                counts.push_back(l->text().toInt());
    });
    watch.start(5);
    clock.start();
    guitest::click(find);
    const qint64 whole = clock.elapsed();
    longestPause = std::max(longestPause, whole - last);
    watch.stop();
    EXPECT_EQ(dw.rowCount(), 10000);
    EXPECT_EQ(ui.widgetFor(dw)->findChild<QTableView*>()->model()->rowCount(), 10000);
    // at least two looks while the rows came, and the count moved between them
    ASSERT_GE(counts.size(), 2u) << "the count was not shown while the rows came (" << whole << " ms)";
    EXPECT_LT(counts.front(), counts.back());
    EXPECT_LT(longestPause, 2000) << "the window took no events for " << longestPause << " ms";
    EXPECT_LT(whole, 20000);

    // Again (the years chosen anew), stopped by a click on 停止 once a thousand rows have come.
    rt::ui::runScript([&] { dynamic_cast<query::QueryWindow&>(*q).year_itemchanged(); });
    auto stop = guitest::when(
        [&] {
            rt::ui::Window* c = rt::ui::find("w_cancel_button");
            auto* l = c ? qobject_cast<QLabel*>(ui.widgetFor(c->control("st_count"))) : nullptr;
            return l && l->text().toInt() >= 1000;
        },
        [&] { guitest::click(ui.widgetFor(rt::ui::find("w_cancel_button")->control("cb_1"))); }, 60000);
    guitest::click(find);
    EXPECT_GE(dw.rowCount(), 1000);
    EXPECT_LT(dw.rowCount(), 10000);
    EXPECT_FALSE(rt::ui::isValid("w_cancel_button"));
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

// A retrieval of 10,000 rows on the screen takes about the time it takes without one: the window
// looks at its events at a steady rate while the rows come, not once a row.
TEST(LongWork, ARetrievalInTheRealWindowTakesAboutTheHeadlessTime) {
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    agencyWithRecordsOf1999(10000);
    // Each the faster of two runs, against the noise of a busy machine.
    qint64 headless = std::numeric_limits<qint64>::max(), screen = headless;
    for (int run = 0; run < 2; ++run) {
        rt::ui::ScriptedUi scripted;
        scripted.setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        rt::ui::setUi(&scripted);
        rt::ui::Window* q = queryOf1999();
        ASSERT_NE(q, nullptr);
        QElapsedTimer clock;
        clock.start();
        rt::ui::runScript([&] { q->control("cb_find").userClick(); });
        headless = std::min(headless, clock.elapsed());
        EXPECT_EQ(q->control<rt::ui::DataWindowControl>("dw_1").rowCount(), 10000);
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
    }
    for (int run = 0; run < 2; ++run) {
        gui::QtUi ui;
        rt::ui::setUi(&ui);
        rt::ui::Window* q = queryOf1999();
        ASSERT_NE(q, nullptr);
        QTest::qWait(50);
        QElapsedTimer clock;
        clock.start();
        guitest::click(ui.widgetFor(q->control("cb_find")));
        screen = std::min(screen, clock.elapsed());
        EXPECT_EQ(q->control<rt::ui::DataWindowControl>("dw_1").rowCount(), 10000);
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
        QApplication::processEvents();
    }
    EXPECT_LE(screen, headless * 2 + 300) << "headless " << headless << " ms, on the screen " << screen << " ms";
}

// The statistics of 2,000 records on the screen take at most half as long again as without one.
TEST(LongWork, StatisticsInTheRealWindowTakeAboutTheHeadlessTime) {
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
    for (const std::string& sql : statstest::manyRecords(2000)) exec(sql);
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
    statistics::setCurrentYearForTests(2026);

    auto compute = [](rt::ui::Window& w) {
        QElapsedTimer clock;
        clock.start();
        rt::ui::runScript([&] { w.control("cb_tj").userClick(); });
        return clock.elapsed();
    };
    // Each the faster of two runs, against the noise of a busy machine.
    qint64 headless = std::numeric_limits<qint64>::max(), screen = headless;
    for (int run = 0; run < 2; ++run) {
        rt::ui::ScriptedUi scripted;
        scripted.setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        scripted.allowMessage("提示", "统计完成！");
        rt::ui::setUi(&scripted);
        rt::ui::Window* w = rt::ui::runScript([] { return rt::ui::open("w_tjbb"); });
        ASSERT_NE(w, nullptr);
        headless = std::min(headless, compute(*w));
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
    }
    for (int run = 0; run < 2; ++run) {
        gui::QtUi ui;
        rt::ui::setUi(&ui);
        rt::ui::Window* w = rt::ui::runScript([] { return rt::ui::open("w_tjbb"); });
        ASSERT_NE(w, nullptr);
        QTest::qWait(50);
        QString said;
        auto answer = guitest::answerNextBox("确定", &said);
        QElapsedTimer clock;
        clock.start();
        guitest::click(ui.widgetFor(w->control("cb_tj")));
        screen = std::min(screen, clock.elapsed());
        EXPECT_EQ(said, QString("统计完成！"));
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
        QApplication::processEvents();
    }
    statistics::setCurrentYearForTests(0);
    EXPECT_LE(screen, headless * 3 / 2 + 500)
        << "headless " << headless << " ms, on the screen " << screen << " ms";
}

}  // namespace
