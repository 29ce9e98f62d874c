// The statistics computation of the current indicator set over 10,000 and 100,000 records,
// each beside the SQL aggregate that the reconciliation test checks it against, and the peak
// memory of the computation.
//
//   bench_statistics_bench
#include "bench/statistics_setup.h"
#include "runtime/ui/registry.h"
#include "statistics/w_tjbb.h"
#include "tests/statistics/facts_sql.h"

using namespace statsbench;

namespace {

void run(long n) {
    const auto dir = installation("vorn11-statistics-bench", n);
    rt::App& a = rt::app();

    QuietUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    ui.allowMessage("提示", "统计完成！");
    rt::ui::runScript([] { rt::ui::open("w_tjbb"); });
    auto* w = rt::ui::find<statistics::w_tjbb>("w_tjbb");
    if (!w) fail("no window");

    resetPeak();
    const long before = peakKb();
    auto t0 = Clock::now();
    rt::ui::runScript([&] { w->cb_tj.userClick(); });
    auto t1 = Clock::now();
    const long peak = peakKb();
    auto cursor = a.sqlca.open(statstest::kFacts);
    std::vector<rt::Value> row;
    long facts = 0;
    while (cursor && cursor->fetch(row) == 0) ++facts;
    auto t2 = Clock::now();
    if (!cursor || facts == 0) fail("aggregate failed");
    std::printf(
        "%7ld records: computation %8.1f ms, SQL aggregate %8.1f ms, ratio %.2f; peak memory of the "
        "computation %ld kB above %ld kB\n",
        n, ms(t0, t1), ms(t1, t2), ms(t0, t1) / ms(t1, t2), peak - before, before);
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace

int main() {
    run(10000);
    run(100000);
    return 0;
}
