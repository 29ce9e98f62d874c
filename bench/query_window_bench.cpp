// The achievement query's retrieval of 60,000 of 100,000 records (every row marked) in the real
// window (the Qt front end, offscreen unless a platform is chosen), beside the same retrieval
// without a screen, and beside plain SQL reading the same rows: times, ratios, the peak memory.
//
//   bench_query_window_bench [records]
#include <QApplication>
#include <QPushButton>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/peak.h"
#include "gui/qtui.h"
#include "gui/style.h"
#include "maintenance/database.h"
#include "query/w_query.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::exec;
using bench::fail;
using bench::ms;
using rt::Value;

namespace {

constexpr int kRuns = 3;

long readAll(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    std::vector<std::vector<std::string>> rows;
    const int nc = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> r;
        for (int c = 0; c < nc; ++c) {
            const unsigned char* t = sqlite3_column_text(st, c);
            r.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return static_cast<long>(rows.size());
}

// The years 2002 to 2004 chosen and 检索 pressed; `press` presses it.
double retrieve(query::w_query& w, const std::function<void()>& press) {
    rt::ui::runScript([&] {
        w.dw_yy.setItem(1, "yyear", Value("2002"));
        w.dw_yy1->setItem(1, "yyear", Value("2004"));
        w.year_itemchanged();
    });
    const auto t0 = Clock::now();
    press();
    const auto t1 = Clock::now();
    return ms(t0, t1);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gui::setupFonts(app);
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    const auto dir = std::filesystem::temp_directory_path() / "vorn11-query-window-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "vorn11.db").string();
    rt::App& a = rt::app();
    a.appFolder = dir.string() + "/";
    a.dataDir = rt::defaultDataDir();
    a.registeredLevel = Value("1");
    std::string error;
    auto backend = rt::db::openSqlite(path, true, error);
    if (!backend) fail(error);
    backend->begin();
    if (!maintenance::createSchema(*backend, error)) fail(error);
    backend->commit();
    a.sqlca.attach(std::move(backend));
    a.sqlca.AutoCommit = true;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
    exec(db, "BEGIN");
    const long perYear = n / 5;
    for (long i = 0; i < n; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04ld%06ld", 2001 + i / perYear, i % perYear + 1);
        exec(db, std::string("INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_cglb) VALUES ('") + number +
                     "', '" + std::to_string(310 + i % 3) + "', '成果名称" + std::to_string(i) + "', '第一完成单位" +
                     std::to_string(i % 50) + "', '" + std::to_string(i % 3 + 1) + "')");
    }
    exec(db, "COMMIT");
    const std::string sql =
        "SELECT item_4, item_120, item_3, item_9, item_dqdm, item_cglb, item_sjdr, item_sjdc, item_121, "
        "outcomebelong, item_8, item_12, item_12_1, item_15, item_15_1, item_125, item_124_1, "
        "item_200, item_126, item_41_1, item_14, item_21, item_51, item_305, item_63, item_64, "
        "item_32_1, wyytyyy, item_45, item_151, "
        "ROW_NUMBER() OVER (ORDER BY item_4, item_dqdm), item_dqdm || item_4 FROM vorn "
        "WHERE item_4 BETWEEN '2002000000' AND '2004999999' ORDER BY item_4, item_dqdm";

    std::vector<double> headless, screen, plain;
    long rows = 0;
    {
        rt::ui::ScriptedUi ui;
        ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
        rt::ui::setUi(&ui);
        rt::ui::runScript([] { rt::ui::open("w_query"); });
        auto* w = rt::ui::find<query::w_query>("w_query");
        if (!w) fail("w_query did not open");
        for (int run = 0; run < kRuns; ++run) {
            headless.push_back(retrieve(*w, [&] { rt::ui::runScript([&] { w->cb_find->userClick(); }); }));
            rows = w->dw_1.rowCount();
            auto p0 = Clock::now();
            if (readAll(db, sql) != rows) fail("plain read");
            plain.push_back(ms(p0, Clock::now()));
        }
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
    }
    bench::resetPeak();
    const long before = bench::memoryKb("VmRSS:");
    {
        gui::QtUi ui;
        rt::ui::setUi(&ui);
        rt::ui::runScript([] { rt::ui::open("w_query"); });
        auto* w = rt::ui::find<query::w_query>("w_query");
        if (!w) fail("w_query did not open");
        QApplication::processEvents();
        auto* button = qobject_cast<QPushButton*>(ui.widgetFor(*w->cb_find));
        if (!button) fail("no button");
        for (int run = 0; run < kRuns; ++run) {
            screen.push_back(retrieve(*w, [&] { button->click(); }));
            if (w->dw_1.rowCount() != rows) fail("the window listed another number of rows");
        }
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
        QApplication::processEvents();
    }
    const long peak = bench::memoryKb("VmHWM:") - before;
    const double h = bench::median(headless), s = bench::median(screen), p = bench::median(plain);
    std::printf("records %ld, listed %ld, median of %d runs\n", n, rows, kRuns);
    std::printf("in the window %8.1f ms, without a screen %8.1f ms, plain SQL %8.1f ms\n", s, h, p);
    std::printf("window / without a screen %.2fx, window / plain SQL %.2fx\n", s / h, s / p);
    std::printf("peak memory of the window's runs +%.1f MB\n", peak / 1024.0);
    std::filesystem::remove_all(dir);
    return 0;
}
