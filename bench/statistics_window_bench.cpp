// The statistics computation of 10,000 and 100,000 records in the real window (the Qt front end,
// offscreen unless a platform is chosen), beside the same computation without a screen: both
// times, their ratio and the peak memory of each.
//
//   bench_statistics_window_bench [RECORDS...]   (10000 100000 when none given)
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

#include "bench/statistics_setup.h"
#include "gui/qtui.h"
#include "gui/style.h"
#include "runtime/ui/registry.h"
#include "statistics/w_tjbb.h"

using namespace statsbench;

namespace {

struct Run {
    double ms = 0;
    long peakKb = 0;
};

// Times the click on 统计 of an open w_tjbb; `click` presses it.
Run timed(const std::function<void()>& click) {
    resetPeak();
    const long before = peakKb();
    const auto t0 = Clock::now();
    click();
    const auto t1 = Clock::now();
    return {ms(t0, t1), peakKb() - before};
}

void run(long n) {
    const auto dir = installation("vorn11-statistics-window-bench", n);
    Run headless, screen;
    {
        QuietUi ui;
        ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
        ui.allowMessage("提示", "统计完成！");
        rt::ui::setUi(&ui);
        auto* w = dynamic_cast<statistics::w_tjbb*>(rt::ui::runScript([] { return rt::ui::open("w_tjbb"); }));
        if (!w) fail("no window");
        headless = timed([&] { rt::ui::runScript([&] { w->cb_tj.userClick(); }); });
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
    }
    {
        gui::QtUi ui;
        rt::ui::setUi(&ui);
        auto* w = dynamic_cast<statistics::w_tjbb*>(rt::ui::runScript([] { return rt::ui::open("w_tjbb"); }));
        if (!w) fail("no window");
        QApplication::processEvents();
        auto* button = qobject_cast<QPushButton*>(ui.widgetFor(w->cb_tj));
        if (!button) fail("no button");
        // The message at the end is answered as soon as it shows.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        answer.start(20);
        screen = timed([&] { button->click(); });
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
        QApplication::processEvents();
    }
    std::printf(
        "%7ld records: headless %8.1f ms (peak +%ld kB), in the window %8.1f ms (peak +%ld kB), ratio %.2f\n",
        n, headless.ms, headless.peakKb, screen.ms, screen.peakKb, screen.ms / headless.ms);
    std::fflush(stdout);
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gui::setupFonts(app);
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atol(argv[i]));
    if (counts.empty()) counts = {10000, 100000};
    for (long n : counts) run(n);
    return 0;
}
