// The statistics computations of the current and the earlier indicator set over 10,000 and
// 100,000 records, each beside the SQL aggregate that its reconciliation test checks it against,
// and the peak memory of the computation; then the save of the current set's result on the file
// and, where bench/server.h names a server, on the server beside it, and the plain way on the file
// (bare sqlite3: the year's rows deleted and the same rows inserted, one transaction).
//
//   bench_statistics_bench
#include <sqlite3.h>

#include <memory>

#include "bench/server.h"
#include "bench/statistics_setup.h"
#include "runtime/ui/registry.h"
#include "statistics/w_tjbb.h"
#include "statistics/w_tjbb_c.h"
#include "tests/statistics/earlier_facts_sql.h"
#include "tests/statistics/facts_sql.h"

using namespace statsbench;

namespace {

// One computation of the window `cls` (its year remembered in `ini`) beside the aggregate.
void measure(long n, const char* cls, const char* ini, const char* facts) {
    rt::App& a = rt::app();
    rt::ini::setProfileString(a.appFolder + ini, "TjReport", "Year", "2024");
    QuietUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    ui.allowMessage("提示", "统计完成！");
    rt::ui::runScript([&] { rt::ui::open(cls); });
    auto* w = dynamic_cast<statistics::tjbb_window*>(rt::ui::find(cls));
    if (!w) fail("no window");

    resetPeak();
    const long before = peakKb();
    auto t0 = Clock::now();
    rt::ui::runScript([&] { w->cb_tj.userClick(); });
    auto t1 = Clock::now();
    const long peak = peakKb();
    auto cursor = a.sqlca.open(facts);
    std::vector<rt::Value> row;
    long count = 0;
    while (cursor && cursor->fetch(row) == 0) ++count;
    auto t2 = Clock::now();
    if (!cursor || count == 0) fail("aggregate failed");
    std::printf(
        "%-8s %7ld records: computation %8.1f ms, SQL aggregate %8.1f ms, ratio %.2f; peak memory of the "
        "computation %ld kB above %ld kB\n",
        cls, n, ms(t0, t1), ms(t1, t2), ms(t0, t1) / ms(t1, t2), peak - before, before);
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
}

// The current set computed, then its save timed; the time and the peak memory above the start.
struct Saved {
    double ms = 0;
    long peak = 0;
};
Saved saveOnce() {
    rt::ini::setProfileString(rt::app().appFolder + "vorn11.ini", "TjReport", "Year", "2024");
    QuietUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    ui.allowMessage("提示", "统计完成！");
    rt::ui::runScript([&] { rt::ui::open("w_tjbb"); });
    auto* w = dynamic_cast<statistics::tjbb_window*>(rt::ui::find("w_tjbb"));
    if (!w) fail("no window");
    rt::ui::runScript([&] { w->cb_tj.userClick(); });
    w->cb_save.setEnabled(true);  // as the passed audit leaves it
    resetPeak();
    const long before = peakKb();
    auto t0 = Clock::now();
    rt::ui::runScript([&] { w->cb_save.userClick(); });
    Saved s{ms(t0, Clock::now()), peakKb() - before};
    if (w->cb_save.enabled()) fail("the save failed");
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    return s;
}

// The median of three saves, with the highest peak.
Saved save() {
    std::vector<double> runs;
    long peak = 0;
    for (int i = 0; i < 3; ++i) {
        const Saved s = saveOnce();
        runs.push_back(s.ms);
        peak = std::max(peak, s.peak);
    }
    return {bench::median(runs), peak};
}

// The plain save: the year's rows, as the save left them, deleted and written again in one
// transaction of one statement each; the median of three.
double plainSave(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    bench::exec(db, "CREATE TEMP TABLE kept AS SELECT * FROM vorn_report_result WHERE year = '2024'");
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        auto t0 = Clock::now();
        bench::exec(db, "BEGIN");
        bench::exec(db, "DELETE FROM vorn_report_result WHERE year = '2024'");
        bench::exec(db, "INSERT INTO vorn_report_result SELECT * FROM kept");
        bench::exec(db, "COMMIT");
        runs.push_back(ms(t0, Clock::now()));
    }
    sqlite3_close(db);
    return bench::median(runs);
}

void run(long n) {
    const auto dir = installation("vorn11-statistics-bench", n);
    measure(n, "w_tjbb", "vorn11.ini", statstest::kFacts);
    measure(n, "w_tjbb_c", "vorn9.ini", statstest::kEarlierFacts);
    const Saved onFile = save();
    std::printf("save    %7ld records: on the file %8.1f ms (median of 3), peak memory %ld kB\n", n,
                onFile.ms, onFile.peak);
    std::printf("save    %7ld records: plain sqlite3 %8.1f ms (median of 3)\n", n,
                plainSave((dir / "vorn11.db").string()));
    if (!bench::ServerDb::baseConnect().empty()) {
        rt::App& a = rt::app();
        const std::string file = (dir / "vorn11.db").string();
        bench::ServerDb server("vorn_statistics_bench");
        rt::db::Transaction fresh;
        server.connectFresh(fresh);
        fresh.disconnect();
        a.sqlca.disconnect();
        server.copyFrom(file, {"gljg", "vorn", "cgwcr", "zlqk"});
        bench::reconnect(a.sqlca, &server, file);
        const Saved onServer = save();
        std::printf(
            "save    %7ld records: on PostgreSQL (ODBC) %8.1f ms, %.2f x the file, peak memory %ld kB\n", n,
            onServer.ms, onServer.ms / onFile.ms, onServer.peak);
        bench::reconnect(a.sqlca, nullptr, file);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

int main() {
    run(10000);
    run(100000);
    return 0;
}
