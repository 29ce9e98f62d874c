// The achievement query on 100,000 records, each figure beside the same work done with plain
// SQL on the same database: retrieving a range of three data years into the result list (all
// rows marked), and applying a three-condition expression that filters and marks the list.
//
//   bench_query_bench [records]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/peak.h"
#include "bench/query_setup.h"
#include "query/w_query.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::fail;
using bench::kQueryRangeSql;
using bench::ms;
using bench::readAll;
using rt::Value;

namespace {

constexpr int kRuns = 5;

}  // namespace

int main(int argc, char** argv) {
    // Best a multiple of five: with 100003, queryDatabase puts 20000 records in a year and the
    // three left over under 2006, outside the years read here.
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    sqlite3* db = bench::queryDatabase("vorn11-query-bench", n);
    // The same division as in queryDatabase: 100000 records give 20000 a year for 2001 to 2005, so
    // 2002 to 2004 must list 60000.
    const long perYear = n / 5;

    rt::ui::ScriptedUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    query::w_query* w = &bench::openQuery();

    // Retrieval of 2002 to 2004, every row marked; the two sides in turn.
    std::vector<double> retrieveRuns, plainRuns;
    long range = 0;
    // The sides alternate within a run, so a slow spell of the machine tends to fall on both
    // rather than on one.
    for (int run = 0; run < kRuns; ++run) {
        auto t0 = Clock::now();
        // The choice of the years is inside the timed span here, along with the click that
        // retrieves.
        rt::ui::runScript([&] {
            bench::chooseYears(*w, "2002", "2004");
            w->cb_find->userClick();
        });
        auto t1 = Clock::now();
        range = w->dw_1.rowCount();
        // Checked after t1, so it costs the figure nothing. The text must also stand on the first
        // record, " 当前记录: 1/60000" for the default size.
        if (range != 3 * perYear || w->sle_1.text() != " 当前记录: 1/" + std::to_string(range))
            fail("the retrieval did not list the range: " + w->sle_1.text());
        auto p0 = Clock::now();
        if (readAll(db, kQueryRangeSql) != range) fail("plain range read");
        auto p1 = Clock::now();
        retrieveRuns.push_back(ms(t0, t1));
        plainRuns.push_back(ms(p0, p1));
    }

    // A three-condition expression applied to the list, the rows in view marked.
    const std::string expression =
        "item_cglb=\"1\" And Mid(item_8,1,7)>=\"2003.06\" And POS(item_3,\"研究\")>0";
    std::vector<double> filterRuns, plainFilterRuns;
    long kept = 0;
    for (int run = 0; run < kRuns; ++run) {
        // From the second run on, the list is reset before t2 is taken, which keeps the reset out
        // of the filter's time.
        if (run > 0) rt::ui::runScript([&] { w->cb_reset.userClick(); });
        auto t2 = Clock::now();
        rt::ui::runScript([&] {
            // Text comparison works on the months because they have two digits. Record i = 20013
            // has kind 1, 研究 in its name and period 2003.10, so it stays; i = 20055 differs in its
            // period, 2003.04, and drops out.
            w->mle_1.setText(expression);
            w->cb_query.userClick();
        });
        auto t3 = Clock::now();
        kept = w->dw_1.rowCount();
        auto p2 = Clock::now();
        // The table holds five years but the window's list three, so the SQL has to repeat the
        // range beside the three conditions.
        const long plainKept = readAll(
            db,
            "SELECT item_4 FROM vorn WHERE item_4 BETWEEN '2002000000' AND '2004999999' AND item_cglb = '1' "
            "AND substr(item_8, 1, 7) >= '2003.06' AND instr(item_3, '研究') > 0");
        auto p3 = Clock::now();
        // Zero is refused even when both sides agree on it, since a filter that keeps nothing
        // would make the comparison meaningless.
        if (kept == 0 || kept != plainKept)
            fail("the filter kept " + std::to_string(kept) + ", SQL " + std::to_string(plainKept));
        filterRuns.push_back(ms(t2, t3));
        plainFilterRuns.push_back(ms(p2, p3));
    }

    std::printf("records: %ld, in the range: %ld, kept by the expression: %ld\n", n, range, kept);
    std::printf("median of %d runs, the two sides in turn\n", kRuns);
    std::printf("%-44s %10s %10s %8s\n", "", "w_query", "plain SQL", "ratio");
    const double retrieve = bench::median(retrieveRuns), plain = bench::median(plainRuns);
    const double filter = bench::median(filterRuns), plainFilter = bench::median(plainFilterRuns);
    std::printf("%-44s %8.1fms %8.1fms %7.2fx\n", "retrieve 3 years, mark every row", retrieve, plain,
                retrieve / plain);
    std::printf("%-44s %8.1fms %8.1fms %7.2fx\n", "three-condition filter and mark", filter, plainFilter,
                filter / plainFilter);
    // A remark in the output; the exit code stays 0.
    if (filter >= 100) std::printf("the filter took 100 ms or more\n");
    std::printf("peak memory of the process %.1f MB\n", bench::peakMb());
    // The windows are closed while ui, a local handed over by its address, still exists.
    rt::ui::closeAll();
    return 0;
}
