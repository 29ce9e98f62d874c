// The import's store (cb_save) in the real window (the Qt front end, offscreen unless a platform
// is chosen) of a package of records with ten child rows each, on the embedded file and on a
// PostgreSQL server through ODBC in turn (bench/server.h; the file alone without one), beside
// the same store in the window model on the file: the times, their ratios, the peak memory, and
// what reached the screen: how many texts of the progress line were painted, the last one, and
// the longest time from the click to the end that went by without a paint in the program.
// With VORN_BENCH_PAUSE_MS set, the window waits that long on the screen before each store, so
// that screenshots from outside can be taken.
//
//   bench_import_store_window_bench [records]   (10000 when none given)
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/duplicates_setup.h"
#include "bench/installation.h"
#include "bench/paint_log.h"
#include "bench/peak.h"
#include "bench/server.h"
#include "bench/turn_probe.h"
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

struct Screen {
    double ms = 0, longestTurnlessMs = 0;  // the store, the longest without a turn of the event loop
    bench::PaintLog::Figures paint;
};

void prepare(exchange::w_sjdr_copy& w, const std::vector<Loaded>& p) {
    fill(w, p);
    w.st_jgdm().setText("A01");
    w.cb_save.setEnabled(true);
}

void checkStored(long n) {
    rt::Value stored;
    rt::app().sqlca.selectInto("SELECT count(*) FROM cgwcr", {&stored});
    if (stored.toInteger() != 4 * n) fail("the store did not write every person");
}

void clearStored() {
    for (const char* t : {"vorn", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "hjqk", "vorn_dmtj"})
        if (rt::app().sqlca.execute(std::string("DELETE FROM ") + t) == rt::db::kError)
            fail(rt::app().sqlca.SQLErrText);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gui::setupFonts(app);
    const long n = argc > 1 ? std::atol(argv[1]) : 10000;
    const int pauseMs = std::atoi(qEnvironmentVariable("VORN_BENCH_PAUSE_MS").toUtf8().constData());
    (void)records::stepBack("2024000002");  // the numbering rule lives in the data-processing library
    rt::App& a = rt::app();
    a.registeredLevel = rt::Value("1");
    const auto dir = bench::freshInstallation("vorn11-import-store-window-bench");
    const std::string file = (dir / "vorn11.db").string();
    const char* agency =
        "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')";
    a.sqlca.execute(agency);
    std::unique_ptr<bench::ServerDb> server;
    if (!bench::ServerDb::baseConnect().empty()) {
        server = std::make_unique<bench::ServerDb>("vorn_import_store_window_bench");
        rt::db::Transaction onServer;
        server->connectFresh(onServer);
        if (onServer.execute(agency) != 0) fail(onServer.SQLErrText);
        onServer.disconnect();
    }
    auto connect = [&](bool onTheServer) {
        bench::reconnect(a.sqlca, onTheServer ? server.get() : nullptr, file);
    };
    const auto pkg = package(n, n, false);

    std::vector<double> model;
    {
        rt::ui::ScriptedUi ui;
        ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
        ui.onModal("w_jsxh_prompt", [](rt::ui::Window& w) {
            if (w.isOpen()) rt::ui::runScript([&] { w.closeWindow(); });
        });
        rt::ui::setUi(&ui);
        connect(false);
        for (int run = 0; run < kRuns; ++run) {
            rt::ui::runScript([] { rt::ui::open("w_sjdr_copy"); });
            auto* w = rt::ui::find<exchange::w_sjdr_copy>("w_sjdr_copy");
            if (!w) fail("no window");
            rt::ui::runScript([&] { prepare(*w, pkg); });
            const auto t0 = Clock::now();
            rt::ui::runScript([&] { w->cb_save.userClick(); });
            model.push_back(ms(t0, Clock::now()));
            checkStored(n);
            clearStored();
            rt::ui::closeAll();
        }
        rt::ui::setUi(nullptr);
    }

    std::vector<Screen> onFile, onServer;
    std::string fileSync, serverSync;
    long peak = 0;
    {
        gui::QtUi ui;
        rt::ui::setUi(&ui);
        // A box that stands in the way is answered and remembered; the renumbering prompt that
        // follows a store is closed.
        std::string box;
        QTimer answer;
        bench::answerBoxes(answer, box, [] {
            if (auto* prompt = rt::ui::find<rt::ui::Window>("w_jsxh_prompt"); prompt && prompt->isOpen())
                rt::ui::runScript([&] { prompt->closeWindow(); });
        });
        for (int run = 0; run < kRuns; ++run) {
            for (bool onTheServer : {false, true}) {
                if (onTheServer && !server) continue;
                connect(onTheServer);
                (onTheServer ? serverSync : fileSync) = bench::syncing(a.sqlca);
                rt::ui::runScript([] { rt::ui::open("w_sjdr_copy"); });
                auto* w = rt::ui::find<exchange::w_sjdr_copy>("w_sjdr_copy");
                if (!w) fail("no window");
                rt::ui::runScript([&] { prepare(*w, pkg); });
                QApplication::processEvents();
                bench::holdOnScreen(pauseMs);
                auto* save = qobject_cast<QPushButton*>(ui.widgetFor(w->cb_save));
                QWidget* line = ui.widgetFor(w->sle_3);
                if (!save || !line) fail("no button or progress line");
                bench::PaintLog log(line, [line] { return static_cast<QLineEdit*>(line)->text(); });
                app.installEventFilter(&log);
                bench::TurnProbe probe;
                bench::resetPeak();
                const long before = bench::memoryKb("VmRSS:");
                const char* side = onTheServer ? "on the server" : "on the file";
                if (pauseMs > 0) std::fprintf(stderr, "%s store %d %s begins\n", bench::timeOfDay().c_str(), run + 1, side);
                const auto t0 = Clock::now();
                save->click();
                const auto t1 = Clock::now();
                peak = std::max(peak, bench::memoryKb("VmHWM:") - before);
                app.removeEventFilter(&log);
                if (!box.empty()) fail("the store said: " + box);
                Screen s;
                s.ms = ms(t0, t1);
                s.longestTurnlessMs = probe.longestWithoutATurnMs(t0, t1);
                s.paint = log.figures(t0, t1);
                if (pauseMs > 0)
                    std::fprintf(stderr,
                                 "%s store %d %s ends: %.1f ms, %zu texts, longest unpainted %.1f ms, "
                                 "longest without a new text %.1f ms, longest without a turn %.1f ms\n",
                                 bench::timeOfDay().c_str(), run + 1, side, s.ms, s.paint.texts,
                                 s.paint.longestUnpaintedMs, s.paint.longestStillMs, s.longestTurnlessMs);
                (onTheServer ? onServer : onFile).push_back(s);
                checkStored(n);
                bench::holdOnScreen(pauseMs);
                clearStored();
                rt::ui::closeAll();
                QApplication::processEvents();
            }
        }
        a.sqlca.disconnect();
        rt::ui::setUi(nullptr);
    }

    std::printf("package of %ld records (ten child rows each), median of %d runs\n", n, kRuns);
    std::printf("%s%s%s\n", fileSync.c_str(), server ? "; " : "", serverSync.c_str());
    const double m = bench::median(model);
    std::printf("store in the window model on the file   %8.1f ms\n", m);
    auto report = [m](const char* what, const std::vector<Screen>& s, double base, const char* against) {
        std::vector<double> times, gaps, still, turnless;
        for (const auto& r : s) {
            times.push_back(r.ms), gaps.push_back(r.paint.longestUnpaintedMs);
            still.push_back(r.paint.longestStillMs);
            turnless.push_back(r.longestTurnlessMs);
        }
        const double t = bench::median(times);
        const Screen& mid = s[s.size() / 2];
        std::printf(
            "%-40s %8.1f ms, %5.2f x %s; progress painted %zu texts, last \"%s\", longest unpainted %6.1f "
            "ms, longest without a new progress text %6.1f ms, longest without a turn of the event loop %6.1f ms\n",
            what, t, t / base, against, mid.paint.texts, mid.paint.last.c_str(), bench::median(gaps), bench::median(still),
            bench::median(turnless));
        return t;
    };
    const double f = report("store in the window on the file", onFile, m, "the model");
    if (server)
        report("store in the window on PostgreSQL (ODBC)", onServer, f, "the window on the file");
    else
        std::printf("no server named (VORN_BENCH_SERVER, or the test cluster in build/pg)\n");
    std::printf("peak memory of the window's stores +%.1f MB\n", peak / 1024.0);
    std::filesystem::remove_all(dir);
    return 0;
}
