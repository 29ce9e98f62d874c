// The query window's 打印 of its list of 100,000 retrieved records into a PDF file through the
// front end's print path, of a tenth of them (625 pages) and of all (6,250 pages), beside a bare
// QPdfWriter and QPainter loop writing the same texts page by page: pages, times, the process's
// peak memory during each print and what the print added to it, and when the print's progress
// first shows after the click and the longest it stands unchanged.
//
//   bench_long_print_window_bench [records]
#include <sqlite3.h>

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/peak.h"
#include "bench/query_setup.h"
#include "gui/print.h"
#include "gui/style.h"
#include "query/w_query.h"
#include "runtime/app.h"
#include "runtime/print/compose.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::fail;
using bench::ms;
using rt::Value;

namespace {

// Answers every question with its first button and prints through the front end's real print
// path (offscreen: a PDF file), counting the pages handed to it.
class PrintingUi : public rt::ui::ScriptedUi {
public:
    int messageBox(const std::string&, const std::string&, rt::ui::Icon, rt::ui::Buttons, int) override {
        return 1;
    }
    int print(const std::any& document, rt::ui::PrintTarget target, const std::string& file) override {
        if (auto pages = rt::print::pagesOf(document)) this->pages = pages->pages;
        return gui::printDocument(document, target, file);
    }
    // When the progress first shows after the click, and the longest it stands still.
    void showProgress(const std::string&, int, int) override {
        const auto now = Clock::now();
        if (firstMs < 0) firstMs = ms(clicked, now);
        if (firstMs >= 0 && shown) stillMs = std::max(stillMs, ms(last, now));
        shown = true;
        last = now;
    }
    void hideProgress() override {
        if (shown) stillMs = std::max(stillMs, ms(last, Clock::now()));
        shown = false;
    }
    void click() {
        clicked = Clock::now();
        firstMs = -1;
        stillMs = 0;
        shown = false;
    }
    int pages = 0;
    Clock::time_point clicked, last;
    double firstMs = -1, stillMs = 0;
    bool shown = false;
};

struct Side {
    int pages = 0;
    double ms = 0, peakMb = 0, addedMb = 0;    // the process's peak, and what the print added to it
    double firstProgressMs = -1, stillMs = 0;  // the program's progress: first shown, longest unchanged
    double fileMb = 0;                         // the PDF written
    double cpuMs = 0;                          // the processor time it took
};

// The processor time of the process so far, in ms: less moved than the clock by other work on
// a shared machine.
double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <class Work>
Side measure(Work work) {
    bench::resetPeak();
    const long before = bench::memoryKb("VmRSS:");
    const auto t0 = Clock::now();
    const double cpu0 = cpuNow();
    Side s;
    s.pages = work();
    s.ms = ms(t0, Clock::now());
    s.cpuMs = cpuNow() - cpu0;
    const long peak = bench::memoryKb("VmHWM:");
    s.peakMb = static_cast<double>(peak) / 1024.0;
    s.addedMb = static_cast<double>(peak - before) / 1024.0;
    return s;
}

// The rows in view of the list printed with 打印.
Side programPrint(PrintingUi& ui, query::w_query& w) {
    double fileMb = 0;
    Side s = measure([&] {
        ui.click();
        rt::ui::runScript([&] { w.cb_pr.userClick(); });
        if (!std::filesystem::exists(rt::app().appFolder + "report1.pdf")) fail("no report1.pdf");
        fileMb =
            static_cast<double>(std::filesystem::file_size(rt::app().appFolder + "report1.pdf")) / 1048576.0;
        std::filesystem::remove(rt::app().appFolder + "report1.pdf");
        return ui.pages;
    });
    s.fileMb = fileMb;
    s.firstProgressMs = ui.firstMs;
    s.stillMs = ui.stillMs;
    return s;
}

// The same texts of the first `records` records, 16 a page under a heading row, written the
// plain way.
Side plainPrint(sqlite3* db, long records, const std::string& file) {
    sqlite3_stmt* st = nullptr;
    // The registering unit by its name and the kind by its caption, as the list shows them.
    const std::string sql =
        "SELECT v.item_4, v.item_120, v.item_3, v.item_9, COALESCE(u.unit_name, v.item_dqdm), "
        "CASE v.item_cglb WHEN '1' THEN '应用技术' WHEN '2' THEN '软科学' WHEN '3' THEN '基础理论' "
        "ELSE v.item_cglb END FROM vorn v LEFT JOIN (SELECT unit_code, unit_name FROM gljg UNION ALL "
        "SELECT unit_code, unit_name FROM xsjg) u ON u.unit_code = v.item_dqdm ORDER BY v.item_4, "
        "v.item_dqdm LIMIT " +
        std::to_string(records);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    Side s = measure([&] {
        int pages = 0;
        QPdfWriter pdf(QString::fromStdString(file));
        pdf.setResolution(1200);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&pdf);
        QFont f;
        f.setFamilies(gui::printFamilies());
        f.setPointSizeF(9);
        p.setFont(f);
        const double mm = 1200 / 25.4;
        const double x[] = {20, 45, 70, 120, 160, 175};
        const char* heads[] = {"登记号", "成果登记号", "成果名称", "第一完成单位", "地区", "类别"};
        int onPage = 16;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (onPage == 16) {
                if (pages > 0) pdf.newPage();
                ++pages;
                onPage = 0;
                for (int c = 0; c < 6; ++c)
                    p.drawText(QPointF(x[c] * mm, 30 * mm), QString::fromUtf8(heads[c]));
                p.drawText(QPointF(90 * mm, 285 * mm), QStringLiteral("第 %1 页").arg(pages));
            }
            const double y = (40 + onPage * 14) * mm;
            for (int c = 0; c < 6; ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                p.drawText(QPointF(x[c] * mm, y),
                           QString::fromUtf8(t ? reinterpret_cast<const char*>(t) : ""));
            }
            ++onPage;
        }
        return pages;
    });
    sqlite3_finalize(st);
    s.fileMb = static_cast<double>(std::filesystem::file_size(file)) / 1048576.0;
    std::filesystem::remove(file);
    return s;
}

// The list of `records` records shown: the first of the retrieved ones (all for 0).
void showFirst(query::w_query& w, long records) {
    rt::ui::runScript([&] {
        char last[16];
        std::snprintf(last, sizeof last, "2001%06ld", records);
        w.dw_1.setFilter(records > 0 ? std::string("item_4 <= '") + last + "'" : "");
        w.dw_1.filter();
        w.dw_1.sort();
    });
    if (records > 0 && w.dw_1.rowCount() != records)
        fail("the filter shows " + std::to_string(w.dw_1.rowCount()));
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gui::setupFonts(app);
    const long n = argc > 1 ? std::atol(argv[1]) : 100000, small = n / 10;
    sqlite3* db = bench::queryDatabase("vorn11-long-print-bench", n);
    // The agency's subordinate units, as a province keeps them: the records' registering units
    // among the last.
    bench::exec(db, "BEGIN");
    for (int u = 1; u <= 500; ++u) {
        const std::string code = u <= 497 ? "9" + std::to_string(1000 + u) : std::to_string(310 + u - 498);
        bench::exec(db, "INSERT INTO xsjg (unit_code, unit_no, unit_name, unit_lrbz) VALUES ('" + code +
                            "', " + std::to_string(u) + ", '下属单位" + std::to_string(u) + "', '0')");
    }
    bench::exec(db, "COMMIT");
    PrintingUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    query::w_query& w = bench::openQuery();
    rt::ui::runScript([&] {
        w.dw_yy.setItem(1, "yyear", Value("2001"));
        w.dw_yy1->setItem(1, "yyear", Value("2005"));
        w.year_itemchanged();
    });
    rt::ui::runScript([&] { w.cb_find->userClick(); });
    if (w.dw_1.rowCount() != n) fail("retrieved " + std::to_string(w.dw_1.rowCount()));
    // A short print first loads the fonts and the print engine, which the later prints share.
    showFirst(w, 160);
    programPrint(ui, w);
    plainPrint(db, 160, rt::app().appFolder + "plain.pdf");

    std::vector<std::pair<Side, Side>> results;
    for (long records : {small, n}) {
        showFirst(w, records == n ? 0 : records);
        const Side program = programPrint(ui, w);
        const Side plain = plainPrint(db, records, rt::app().appFolder + "plain.pdf");
        std::printf(
            "records %6ld: program %5d pages %8.1f ms (%.2f ms/page), %.1f MB of PDF, peak %.1f MB (+%.1f "
            "MB), progress shown after %.0f ms, unchanged at most %.0f ms; plain %5d pages %8.1f ms (%.2f "
            "ms/page), %.1f MB of PDF, peak %.1f MB (+%.1f MB); program/plain %.2fx (processor time %.0f / "
            "%.0f ms, %.2fx)\n",
            records, program.pages, program.ms, program.ms / program.pages, program.fileMb, program.peakMb,
            program.addedMb, program.firstProgressMs, program.stillMs, plain.pages, plain.ms,
            plain.ms / plain.pages, plain.fileMb, plain.peakMb, plain.addedMb, program.ms / plain.ms,
            program.cpuMs, plain.cpuMs, program.cpuMs / plain.cpuMs);
        std::fflush(stdout);
        results.emplace_back(program, plain);
    }
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    sqlite3_close(db);
    const auto& [a, aPlain] = results[0];
    const auto& [b, bPlain] = results[1];
    auto growth = [](double x, double y) { return 100.0 * (y - x) / x; };
    std::printf(
        "peak from %d to %d pages: program %.1f -> %.1f MB (%+.1f%%), plain %.1f -> %.1f MB (%+.1f%%); "
        "added by the print: program +%.1f -> +%.1f MB, plain +%.1f -> +%.1f MB\n",
        a.pages, b.pages, a.peakMb, b.peakMb, growth(a.peakMb, b.peakMb), aPlain.peakMb, bPlain.peakMb,
        growth(aPlain.peakMb, bPlain.peakMb), a.addedMb, b.addedMb, aPlain.addedMb, bPlain.addedMb);
    std::filesystem::remove_all(bench::scratchPath("vorn11-long-print-bench"));
    return 0;
}
