// The two tree pickers at real size in the real windows (the Qt front end, offscreen unless a
// platform is chosen): the unit picker with N first-level units and the classification picker
// with N subclasses under 30 classes, each opened until its window stands on the screen with the
// tree filled, beside the same opening without a screen: times, ratios, the memory the window
// took and whether it was given back.
//
//   bench_pickers_window_bench [items]
#include <malloc.h>

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/installation.h"
#include "bench/peak.h"
#include "gui/qtui.h"
#include "gui/style.h"
#include "runtime/app.h"
#include "runtime/structures.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

extern "C" int vorn11_sjcl_library_present();

using bench::Clock;
using bench::fail;
using bench::ms;
using rt::Value;

namespace {

// With three runs the median is the middle one, so a single slow opening, such as a cold first
// one, does not set the figure.
constexpr int kRuns = 3;

void exec(const std::string& sql) {
    rt::app().sqlca.execute(sql);
    if (rt::app().sqlca.SQLCode < 0) fail(rt::app().sqlca.SQLErrText);
}

// Everything goes in as one transaction. Classes get the codes 101 to 130, and the subclasses are
// dealt out to them in turn, so 3000 of them put 100 under each class.
void fill(long n) {
    exec("BEGIN");
    for (long i = 1; i <= n; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%07ld", i);
        rt::app().sqlca.execute(
            "INSERT INTO unit (unitcode, item_9, endlevel, unitlevel) VALUES (?, ?, 0, '1')",
            {Value(code), Value("中国科学院第" + std::to_string(i) + "研究所")});
    }
    for (int c = 1; c <= 30; ++c) {
        const std::string code = std::to_string(100 + c);
        rt::app().sqlca.execute("INSERT INTO cdxx_xkfl (xxdm, xxmc, endlevel, xxjb) VALUES (?, ?, 1, 1)",
                                {Value(code), Value("学科门类" + std::to_string(c))});
    }
    for (long i = 0; i < n; ++i) {
        // For i = 31 the class is 101 + 1 = 102 and the code "1020031". The running number keeps
        // codes unique, and sjdm names the class above.
        const std::string up = std::to_string(101 + i % 30);
        char code[16];
        std::snprintf(code, sizeof code, "%s%04ld", up.c_str(), i);
        rt::app().sqlca.execute(
            "INSERT INTO cdxx_xkfl (xxdm, xxmc, endlevel, xxjb, sjdm) VALUES (?, ?, 0, 2, ?)",
            {Value(code), Value("信息科学与系统科学分支" + std::to_string(i)), Value(up)});
    }
    exec("COMMIT");
}

// Both phases open the window with the same parm, so they differ only in the interface behind it.
struct Picker {
    const char* name;
    rt::str_multifl parm;
};

long treeItems(const rt::ui::Window& w) {
    const auto& tv = const_cast<rt::ui::Window&>(w).control<rt::ui::TreeView>("tv_1");
    // Counts what the tree holds at this moment, starting from handle 0, the root, which is not
    // counted itself. A class with 100 loaded children adds 101.
    std::function<long(long)> count = [&](long parent) {
        long k = 0;
        for (long h : tv.childrenOf(parent)) k += 1 + count(h);
        return k;
    };
    return count(0);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when QApplication is constructed, so the variable must be set before
    // that; a value from outside is respected.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (vorn11_sjcl_library_present() != 1) fail("the data-processing library is not loaded");
    QApplication app(argc, argv);
    gui::setupFonts(app);
    const long n = argc > 1 ? std::atol(argv[1]) : 3000;
    const auto dir = bench::freshInstallation("vorn11-pickers-window-bench");
    fill(n);
    const Picker pickers[] = {
        {"w_selectunit", {"d_cdxx_unit1", "d_cdxx_unit2", "", "", "单位名称"}},
        {"w_selectfl", {"d_cdxx_xkfl1", "d_cdxx_xkfl2", "d_cdxx_xkfl3", "d_cdxx_xkfl4", "学科分类"}},
    };
    for (const Picker& p : pickers) {
        std::vector<double> headless, screen;
        long items = 0, qtItems = 0;
        {
            rt::ui::ScriptedUi ui;
            ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
            rt::ui::setUi(&ui);
            for (int run = 0; run < kRuns; ++run) {
                ui.expectModal(p.name, [&](rt::ui::Window& w) {
                    // A placeholder pushed while the window is open; the real time replaces it
                    // once the modal call has returned. That time covers the walk over the tree
                    // and the closing as well.
                    headless.push_back(0);
                    items = treeItems(w);
                    w.closeWithReturn(Value(""));
                });
                const auto t0 = Clock::now();
                rt::ui::runScript([&] { rt::ui::openModalWithParmObject(p.name, p.parm); });
                headless.back() = ms(t0, Clock::now());
            }
            // The interface is detached before `ui` goes out of scope, so the runtime keeps no
            // pointer to a dead object.
            rt::ui::setUi(nullptr);
        }
        bench::resetPeak();
        // Taken once for each picker, before its first window, so peak and kept memory are both
        // measured against the state before all its openings.
        const long before = bench::memoryKb("VmRSS:");
        long peak = 0;
        {
            gui::QtUi ui;
            rt::ui::setUi(&ui);
            for (int run = 0; run < kRuns; ++run) {
                // The modal call below blocks, so the check is queued first and runs from that
                // call's event loop. It holds t0 by reference and reads it only after the
                // assignment below.
                Clock::time_point t0;
                // Measured from the call until the window stands with its tree on the screen.
                QTimer::singleShot(0, [&] {
                    rt::ui::Window* w = rt::ui::find(p.name);
                    if (!w) fail("the picker did not open");
                    auto* tree = ui.widgetOf(*w) ? ui.widgetOf(*w)->findChild<QTreeWidget*>() : nullptr;
                    if (!tree) fail("no tree");
                    // Counts as treeItems does, without the root, so the result can be compared
                    // with `items`.
                    std::function<long(QTreeWidgetItem*)> count = [&](QTreeWidgetItem* it) {
                        long k = 0;
                        for (int i = 0; i < it->childCount(); ++i) k += 1 + count(it->child(i));
                        return k;
                    };
                    // The tree may be filled from the event loop: wait until it holds every item.
                    while ((qtItems = count(tree->invisibleRootItem())) < items &&
                           ms(t0, Clock::now()) < 60000)
                        QApplication::processEvents();
                    // Reached when the tree is full or after 60 seconds; a tree still short by
                    // then is caught by the comparison of qtItems with items. The clock stops
                    // before the window is closed.
                    screen.push_back(ms(t0, Clock::now()));
                    peak = std::max(peak, bench::memoryKb("VmHWM:") - before);
                    // Closing ends the modal loop and lets the opening call below return; without
                    // it the run would hang.
                    rt::ui::runScript([&] { w->closeWithReturn(Value("")); });
                });
                t0 = Clock::now();
                rt::ui::runScript([&] { rt::ui::openModalWithParmObject(p.name, p.parm); });
                QApplication::processEvents();
            }
            rt::ui::closeAll();
            rt::ui::setUi(nullptr);
            // Events left over from closing are handled while `ui` still exists.
            QApplication::processEvents();
        }
        // Freed heap goes back to the system first, so that `kept` shows memory still held and not
        // just pages the allocator has cached.
        malloc_trim(0);
        const long kept = bench::memoryKb("VmRSS:") - before;
        if (qtItems != items) fail("the window's tree holds another number of items");
        const double h = bench::median(headless), s = bench::median(screen);
        std::printf("%s: %ld items, median of %d openings\n", p.name, items, kRuns);
        std::printf("  in the window %8.1f ms, without a screen %8.1f ms, window / without a screen %.2fx\n",
                    s, h, s / h);
        std::printf("  memory: peak +%.1f MB while open, +%.1f MB kept after %d openings\n", peak / 1024.0,
                    kept / 1024.0, kRuns);
    }
    // The connection is closed before the installation's folder is deleted.
    rt::app().sqlca.disconnect();
    std::filesystem::remove_all(dir);
    return 0;
}
