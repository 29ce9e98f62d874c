// The achievement query's retrieval of 60,000 of 100,000 records (every row marked) in the real
// window (the Qt front end, offscreen unless a platform is chosen), beside the same retrieval
// without a screen, and beside plain SQL reading the same rows: times, ratios, the peak memory.
//
//   bench_query_window_bench [records]
#include <sqlite3.h>

#include <QApplication>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/peak.h"
#include "bench/query_setup.h"
#include "gui/qtui.h"
#include "gui/style.h"
#include "query/w_query.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::fail;
using bench::ms;
using bench::readAll;
using rt::Value;

namespace {

constexpr int kRuns = 3;

// The years 2002 to 2004 chosen and 检索 pressed; `press` presses it.
double retrieve(query::w_query& w, const std::function<void()>& press) {
    // The years are chosen before t0, so the time covers the press alone. The caller supplies the
    // press because the two front ends trigger it differently.
    rt::ui::runScript([&] { bench::chooseYears(w, "2002", "2004"); });
    const auto t0 = Clock::now();
    press();
    const auto t1 = Clock::now();
    return ms(t0, t1);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform when constructed. A platform
    // set by the user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gui::setupFonts(app);
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    sqlite3* db = bench::queryDatabase("vorn11-query-window-bench", n);
    const std::string sql = bench::kQueryRangeSql;

    std::vector<double> headless, screen, plain;
    long rows = 0;
    {
        // The block ends the scripted Ui's life before the Qt one is made; its windows are closed
        // and the Ui unset first.
        rt::ui::ScriptedUi ui;
        ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
        rt::ui::setUi(&ui);
        query::w_query* w = &bench::openQuery();
        for (int run = 0; run < kRuns; ++run) {
            // Without a screen the click has to be wrapped in a script; in the window the button
            // is clicked directly.
            headless.push_back(retrieve(*w, [&] { rt::ui::runScript([&] { w->cb_find->userClick(); }); }));
            // This count is what the plain read and later the window's runs are checked against.
            rows = w->dw_1.rowCount();
            auto p0 = Clock::now();
            if (readAll(db, sql) != rows) fail("plain read");
            plain.push_back(ms(p0, Clock::now()));
        }
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
    }
    // Resetting the high-water mark here keeps the database build and the runs without a screen
    // out of the peak; the resident size is then noted as the base to subtract.
    bench::resetPeak();
    const long before = bench::memoryKb("VmRSS:");
    {
        gui::QtUi ui;
        rt::ui::setUi(&ui);
        query::w_query* w = &bench::openQuery();
        // Handles the events queued by opening the window, so they do not fall into the first
        // timed press.
        QApplication::processEvents();
        // The cast gives null when the control's widget is missing or is no push button, which the
        // next line catches.
        auto* button = qobject_cast<QPushButton*>(ui.widgetFor(*w->cb_find));
        if (!button) fail("no button");
        for (int run = 0; run < kRuns; ++run) {
            // click() emits the signal at once, so directly connected work is finished when it
            // returns and falls inside the timed span.
            screen.push_back(retrieve(*w, [&] { button->click(); }));
            if (w->dw_1.rowCount() != rows) fail("the window listed another number of rows");
        }
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
        QApplication::processEvents();
    }
    // Both figures are in kB, so a difference of 51200 prints as 50.0 MB.
    const long peak = bench::memoryKb("VmHWM:") - before;
    const double h = bench::median(headless), s = bench::median(screen), p = bench::median(plain);
    std::printf("records %ld, listed %ld, median of %d runs\n", n, rows, kRuns);
    std::printf("in the window %8.1f ms, without a screen %8.1f ms, plain SQL %8.1f ms\n", s, h, p);
    std::printf("window / without a screen %.2fx, window / plain SQL %.2fx\n", s / h, s / p);
    std::printf("peak memory of the window's runs +%.1f MB\n", peak / 1024.0);
    std::filesystem::remove_all(bench::scratchPath("vorn11-query-window-bench"));
    return 0;
}
