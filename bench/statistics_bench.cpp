// The statistics computations of the current and the earlier indicator set over 10,000 and
// 100,000 records, each beside the SQL aggregate that its reconciliation test checks it against,
// and the peak memory of the computation.
//
//   bench_statistics_bench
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

void run(long n) {
    const auto dir = installation("vorn11-statistics-bench", n);
    measure(n, "w_tjbb", "vorn11.ini", statstest::kFacts);
    measure(n, "w_tjbb_c", "vorn9.ini", statstest::kEarlierFacts);
    std::filesystem::remove_all(dir);
}

}  // namespace

int main() {
    run(10000);
    run(100000);
    return 0;
}
