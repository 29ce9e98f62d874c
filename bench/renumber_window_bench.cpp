// The renumbering of one data year and region code (w_item4) in the real window (the Qt front
// end, offscreen unless a platform is chosen), on the embedded file and on a PostgreSQL server
// through ODBC in turn (bench/server.h; the file alone without one), beside the same renumbering
// in the window model on the file: the times, their ratios, the peak memory, and what reached the
// screen: when the list of the records was first painted with every row, when the first
// progress text was, how many progress texts were painted, the last one, the longest time
// without a paint in the program and the longest without a new progress text painted.
// With VORN_BENCH_PAUSE_MS set, the window waits that long on the screen before and after each
// renumbering, so that screenshots from outside can be taken.
//
//   bench_renumber_window_bench [records]   (100000 when none given: 3334 renumbered)
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/installation.h"
#include "bench/paint_log.h"
#include "bench/peak.h"
#include "bench/renumber_setup.h"
#include "bench/server.h"
#include "bench/turn_probe.h"
#include "gui/qtui.h"
#include "gui/style.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::fail;
using bench::ms;

namespace {

constexpr int kRuns = 3;
// Each run gives the year's records of region 310 other numbers, up from 000101 and back.
const char* const kMaxima[] = {"2005000101", "2005000001"};

struct Screen {
    // The renumbering, the first paint of the list with every record, the longest time without a
    // turn of the event loop; the paints of the progress.
    double ms = 0, listMs = -1, longestTurnlessMs = 0;
    bench::PaintLog::Figures paint;
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gui::setupFonts(app);
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    const int pauseMs = std::atoi(qEnvironmentVariable("VORN_BENCH_PAUSE_MS").toUtf8().constData());
    rt::App& a = rt::app();
    a.registeredLevel = rt::Value("1");
    const auto dir = bench::schemaInstallation("vorn11-renumber-window-bench");
    const std::string file = (dir / "vorn11.db").string();
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        renumberbench::fill(db, n);
        sqlite3_close(db);
    }
    a.sqlca.disconnect();
    std::unique_ptr<bench::ServerDb> server;
    if (!bench::ServerDb::baseConnect().empty()) {
        server = std::make_unique<bench::ServerDb>("vorn_renumber_window_bench");
        rt::db::Transaction onServer;
        server->connectFresh(onServer);
        onServer.disconnect();
        server->copyFrom(file, {"gljg", "vorn", "cgwcr", "cgwcdw", "zlqk"});
    }
    auto connect = [&](bool onTheServer) {
        bench::reconnect(a.sqlca, onTheServer ? server.get() : nullptr, file);
    };
    const long perRegion = n / renumberbench::kYears / 3 + (n / renumberbench::kYears % 3 ? 1 : 0);

    std::vector<double> model;
    {
        rt::ui::ScriptedUi ui;
        ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
        rt::ui::setUi(&ui);
        connect(false);
        for (int run = 0; run < kRuns; ++run) {
            auto& w = renumberbench::openRenumbering(kMaxima[run % 2]);
            const auto t0 = Clock::now();
            rt::ui::runScript([&] { w.cb_1.userClick(); });
            model.push_back(ms(t0, Clock::now()));
            renumberbench::checkListed(w, perRegion);
            rt::ui::closeAll();
        }
        rt::ui::setUi(nullptr);
    }

    // The file has been renumbered kRuns times by the model: each side starts at the run after.
    std::vector<Screen> onFile, onServer;
    long peak = 0;
    {
        gui::QtUi ui;
        rt::ui::setUi(&ui);
        std::string box;
        QTimer answer;
        bench::answerBoxes(answer, box);
        for (int run = 0; run < kRuns; ++run) {
            for (bool onTheServer : {false, true}) {
                if (onTheServer && !server) continue;
                connect(onTheServer);
                const int turn = onTheServer ? run : run + kRuns;
                auto& w = renumberbench::openRenumbering(kMaxima[turn % 2]);
                QApplication::processEvents();
                bench::holdOnScreen(pauseMs);
                auto* go = qobject_cast<QPushButton*>(ui.widgetFor(w.cb_1));
                auto* list = ui.widgetFor(w.dw_1) ? ui.widgetFor(w.dw_1)->findChild<QTableView*>() : nullptr;
                // The progress: the new number (st_1) beside the old one and the region code (st_2).
                auto* fresh = qobject_cast<QLabel*>(ui.widgetFor(w.st_1));
                auto* old = qobject_cast<QLabel*>(ui.widgetFor(w.st_2));
                if (!go || !list || !fresh || !old) fail("no button, list or progress text");
                bench::PaintLog listed(list, [list] { return QString::number(list->model()->rowCount()); });
                bench::PaintLog log({fresh, old}, [fresh, old] {
                    return old->text().isEmpty() ? QString() : fresh->text() + " " + old->text();
                });
                app.installEventFilter(&listed);
                app.installEventFilter(&log);
                const char* side = onTheServer ? "on the server" : "on the file";
                if (pauseMs > 0)
                    std::fprintf(stderr, "%s renumbering %d %s begins\n", bench::timeOfDay().c_str(), run + 1, side);
                bench::TurnProbe probe;
                bench::resetPeak();
                const long before = bench::memoryKb("VmRSS:");
                const auto t0 = Clock::now();
                go->click();
                const auto t1 = Clock::now();
                peak = std::max(peak, bench::memoryKb("VmHWM:") - before);
                app.removeEventFilter(&log);
                app.removeEventFilter(&listed);
                if (!box.empty()) fail("the renumbering said: " + box);
                renumberbench::checkListed(w, perRegion);
                Screen s;
                s.ms = ms(t0, t1);
                s.longestTurnlessMs = probe.longestWithoutATurnMs(t0, t1);
                const QString all = QString::number(perRegion);
                for (const auto& p : listed.paints)
                    if (p.watched && p.text == all) {
                        s.listMs = ms(t0, p.at);
                        break;
                    }
                s.paint = log.figures(t0, t1);
                if (pauseMs > 0)
                    std::fprintf(stderr,
                                 "%s renumbering %d %s ends: %.1f ms, list painted at %.1f ms, first progress "
                                 "at %.1f ms, %zu texts, longest unpainted %.1f ms, longest without a new text "
                                 "%.1f ms, longest without a turn %.1f ms\n",
                                 bench::timeOfDay().c_str(), run + 1, side, s.ms, s.listMs, s.paint.firstMs,
                                 s.paint.texts, s.paint.longestUnpaintedMs, s.paint.longestStillMs,
                                 s.longestTurnlessMs);
                (onTheServer ? onServer : onFile).push_back(s);
                bench::holdOnScreen(pauseMs);
                rt::ui::closeAll();
                QApplication::processEvents();
            }
        }
        a.sqlca.disconnect();
        rt::ui::setUi(nullptr);
    }

    std::printf("records %ld (%d data years, %ld renumbered), median of %d runs, the sides in turn\n", n,
                renumberbench::kYears, perRegion, kRuns);
    const double m = bench::median(model);
    std::printf("renumbering in the window model on the file   %8.1f ms\n", m);
    auto report = [](const char* what, const std::vector<Screen>& s, double base, const char* against) {
        std::vector<double> times, lists, firsts, gaps, still, turnless;
        for (const auto& r : s) {
            times.push_back(r.ms), lists.push_back(r.listMs), firsts.push_back(r.paint.firstMs);
            gaps.push_back(r.paint.longestUnpaintedMs), still.push_back(r.paint.longestStillMs);
            turnless.push_back(r.longestTurnlessMs);
        }
        const double t = bench::median(times);
        const Screen& mid = s[s.size() / 2];
        std::printf(
            "%-46s %8.1f ms, %5.2f x %s; list painted at %6.1f ms, first progress at %6.1f ms; progress "
            "painted %zu texts, last \"%s\", longest unpainted %6.1f ms, longest without a new progress text "
            "%6.1f ms, longest without a turn of the event loop %6.1f ms\n",
            what, t, t / base, against, bench::median(lists), bench::median(firsts), mid.paint.texts, mid.paint.last.c_str(),
            bench::median(gaps), bench::median(still), bench::median(turnless));
        return t;
    };
    const double f = report("renumbering in the window on the file", onFile, m, "the model");
    if (server)
        report("renumbering in the window on PostgreSQL (ODBC)", onServer, f, "the window on the file");
    else
        std::printf("no server named (VORN_BENCH_SERVER, or the test cluster in build/pg)\n");
    std::printf("peak memory of the window's renumberings +%.1f MB\n", peak / 1024.0);
    std::filesystem::remove_all(dir);
    return 0;
}
