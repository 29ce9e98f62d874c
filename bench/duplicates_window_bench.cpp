// 排重 (cb_pc, by name and unit) and 排重删除 (cb_pcsc) of the package import in the real window
// (the Qt front end, offscreen unless a platform is chosen) beside the same in the window model:
// the times, their ratio, the peak memory of the window's runs, and what reached the screen: how
// many values of the counter "正在排重，第N" were painted, the last one, and the longest time
// from the click to the box at the end that went by without a paint in the program.
//
//   bench_duplicates_window_bench [records] [stored]   (3000 30000 when none given)
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/duplicates_setup.h"
#include "bench/installation.h"
#include "bench/paint_log.h"
#include "bench/peak.h"
#include "gui/qtui.h"
#include "gui/style.h"
#include "records/counters.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::fail;
using bench::ms;
using namespace dupbench;

namespace {

constexpr int kRuns = 3;

// What one click showed. The time runs until the click returns, the longest gap only until the box
// appears; `values` counts the different counter texts painted before the box and `last` is the
// latest of them.
struct Screen {
    double ms = 0;
    double longestUnpaintedMs = 0;
    size_t values = 0;
    std::string last;
};

// One command of the real window: the click, then the box at its end answered as it shows.
Screen clickAndWatch(QPushButton* button, bench::PaintLog& log) {
    // The zero time point stands for "no box seen yet".
    Clock::time_point boxAt{};
    // The click does not return while the modal box is open, so the box has to be answered from
    // inside its own event loop, where this timer still fires.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Only the first sighting counts, as the timer may fire again before the box is gone.
            if (boxAt == Clock::time_point{}) boxAt = Clock::now();
            box->accept();
        }
    });
    answer.start(5);
    // Paints left from filling the lists would otherwise be counted with this click.
    log.paints.clear();
    const auto t0 = Clock::now();
    button->click();
    const auto t1 = Clock::now();
    if (boxAt == Clock::time_point{}) fail("no box at the end");
    Screen s;
    s.ms = ms(t0, t1);
    std::set<QString> values;
    Clock::time_point prev = t0;
    for (const auto& p : log.paints) {
        // Painting once the box is up no longer tells how long the user waited without a sign.
        if (p.at > boxAt) break;
        s.longestUnpaintedMs = std::max(s.longestUnpaintedMs, ms(prev, p.at));
        prev = p.at;
        // Any paint in the program ends a gap, but only the counter's own paints give a value.
        if (!p.watched) continue;
        values.insert(p.text);
        s.last = p.text.toStdString();
    }
    // The stretch from the last paint to the box is a gap too. With paints at 10 and 40 ms and the
    // box at 100 ms the gaps are 10, 30 and 60, and only this line finds the 60.
    s.longestUnpaintedMs = std::max(s.longestUnpaintedMs, ms(prev, boxAt));
    s.values = values.size();
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform when the QApplication is made, so the variable must be set before
    // that.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gui::setupFonts(app);
    const long records = argc > 1 ? std::atol(argv[1]) : 3000;
    const long stored = argc > 2 ? std::atol(argv[2]) : 30000;
    (void)records::stepBack("2024000002");  // the numbering rule lives in the data-processing library
    rt::app().registeredLevel = rt::Value("1");
    const auto dir = bench::schemaInstallation("vorn11-duplicates-window-bench");
    rt::app().sqlca.execute(
        "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
    fillDatabase((dir / "vorn11.db").string(), stored);
    // With 3,000 records against 30,000 the step is 10, so package record 5 takes the unit of
    // stored record 50, counted from 0. In `again` it takes that record's name too and is a
    // duplicate; in `fresh` the name is new.
    const auto fresh = package(records, stored, false), again = package(records, stored, true);

    std::vector<double> modelCheck, modelRemoval;
    {
        rt::ui::ScriptedUi ui;
        ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
        ui.allowMessage("提示信息", "请进行存储!!!");
        rt::ui::setUi(&ui);
        rt::ui::runScript([] { rt::ui::open("w_sjdr_copy"); });
        auto* w = rt::ui::find<exchange::w_sjdr_copy>("w_sjdr_copy");
        if (!w) fail("no window");
        // Chooses the comparison by name and unit, which the package is made for; it is set once
        // and serves all runs.
        rt::ui::runScript([&] { w->rb_xd.userClick(); });
        for (int run = 0; run < kRuns; ++run) {
            // Both commands get freshly filled lists, as the removal leaves them empty; the
            // filling is not timed.
            fill(*w, fresh);
            auto t0 = Clock::now();
            rt::ui::runScript([&] { w->cb_pc.clicked(); });
            modelCheck.push_back(ms(t0, Clock::now()));
            fill(*w, again);
            t0 = Clock::now();
            rt::ui::runScript([&] { w->cb_pcsc.clicked(); });
            modelRemoval.push_back(ms(t0, Clock::now()));
            if (w->dw_1.rowCount() != 0) fail("a duplicate stayed");
        }
        rt::ui::closeAll();
        // The front end lives only in this block, so it is taken out before it is destroyed.
        rt::ui::setUi(nullptr);
    }

    std::vector<Screen> check, removal;
    // The base is taken after the model runs and before the Qt front end exists, so the figure at
    // the end is what the window's runs add to it.
    bench::resetPeak();
    const long before = bench::memoryKb("VmRSS:");
    {
        gui::QtUi ui;
        rt::ui::setUi(&ui);
        rt::ui::runScript([] { rt::ui::open("w_sjdr_copy"); });
        auto* w = rt::ui::find<exchange::w_sjdr_copy>("w_sjdr_copy");
        if (!w) fail("no window");
        // Lets the new window be laid out and shown before its widgets are used.
        QApplication::processEvents();
        auto* pc = qobject_cast<QPushButton*>(ui.widgetFor(w->cb_pc));
        auto* pcsc = qobject_cast<QPushButton*>(ui.widgetFor(w->cb_pcsc));
        QWidget* counter = ui.widgetFor(w->st_3);
        if (!pc || !pcsc || !counter) fail("no buttons or counter");
        bench::PaintLog log(counter, [counter] { return static_cast<QLabel*>(counter)->text(); });
        // Installed on the application, the filter sees the events of every widget, which the gap
        // between paints needs; on the counter alone it would miss the rest of the window.
        app.installEventFilter(&log);
        rt::ui::runScript([&] { w->rb_xd.userClick(); });
        for (int run = 0; run < kRuns; ++run) {
            rt::ui::runScript([&] {
                fill(*w, fresh);
                // Qt ignores click() on a disabled button, and the run would then end with "no box
                // at the end".
                w->cb_pc.setEnabled(true);
            });
            // Paints still waiting from the filling are worked off before the clock starts.
            QApplication::processEvents();
            check.push_back(clickAndWatch(pc, log));
            rt::ui::runScript([&] { fill(*w, again); });
            QApplication::processEvents();
            removal.push_back(clickAndWatch(pcsc, log));
            if (w->dw_1.rowCount() != 0) fail("a duplicate stayed in the window");
        }
        // The filter comes off before the windows close and before the log it points to is
        // destroyed.
        app.removeEventFilter(&log);
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
        QApplication::processEvents();
    }
    const long peak = bench::memoryKb("VmHWM:") - before;

    std::printf("%ld package records against %ld stored, median of %d runs\n", records, stored, kRuns);
    auto report = [](const char* what, const std::vector<Screen>& s, const std::vector<double>& model) {
        std::vector<double> times, gaps;
        for (const auto& r : s) times.push_back(r.ms), gaps.push_back(r.longestUnpaintedMs);
        const double t = bench::median(times), m = bench::median(model);
        // The middle run in order, not by time: of three runs the second. The counter's values and
        // last text come from this one run, while the times and gaps are medians over all of them.
        const Screen& mid = s[s.size() / 2];
        std::printf(
            "%-20s window %8.1f ms, model %8.1f ms, ratio %5.2f; counter painted %zu values, last \"%s\", "
            "longest unpainted %6.1f ms\n",
            what, t, m, t / m, mid.values, mid.last.c_str(), bench::median(gaps));
    };
    report("排重 (cb_pc)", check, modelCheck);
    report("排重删除 (cb_pcsc)", removal, modelRemoval);
    std::printf("peak memory of the window's runs +%.1f MB\n", peak / 1024.0);
    std::filesystem::remove_all(dir);
    return 0;
}
