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
#include "maintenance/database.h"
#include "query/w_query.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::ms;
using bench::fail;
using bench::exec;
using rt::Value;

namespace {

constexpr int kRuns = 5;

// Every row of a statement read into memory as texts; the number of rows.
long readAll(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    std::vector<std::vector<std::string>> rows;
    const int nc = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> r;
        for (int c = 0; c < nc; ++c) {
            const unsigned char* t = sqlite3_column_text(st, c);
            r.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return static_cast<long>(rows.size());
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorn11-query-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "vorn11.db").string();

    rt::App& a = rt::app();
    a.appFolder = dir.string() + "/";
    a.dataDir = rt::defaultDataDir();
    a.registeredLevel = Value("1");
    std::string error;
    auto backend = rt::db::openSqlite(path, true, error);
    if (!backend) fail(error);
    backend->begin();
    if (!maintenance::createSchema(*backend, error)) fail(error);
    backend->commit();
    a.sqlca.attach(std::move(backend));
    a.sqlca.AutoCommit = true;

    // Five data years of records, kinds in turn, three units, a research period on each.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
    exec(db, "BEGIN");
    const long perYear = n / 5;
    for (long i = 0; i < n; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04ld%06ld", 2001 + i / perYear, i % perYear + 1);
        const long m = i % 12 + 1;
        char period[32];
        std::snprintf(period, sizeof period, "2003.%02ld-----2004.%02ld", m, 13 - m);
        exec(db,
             std::string("INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_cglb, item_8, item_45) "
                         "VALUES ('") +
                 number + "', '" + std::to_string(310 + i % 3) + "', '成果名称" + std::to_string(i) +
                 (i % 7 == 0 ? "研究" : "") + "', '第一完成单位" + std::to_string(i % 50) + "', '" +
                 std::to_string(i % 3 + 1) + "', '" + period + "', " + std::to_string(i % 9) + ")");
    }
    exec(db, "COMMIT");

    rt::ui::ScriptedUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    rt::ui::runScript([] { rt::ui::open("w_query"); });
    auto* w = rt::ui::find<query::w_query>("w_query");
    if (!w) fail("w_query did not open");

    // Retrieval of 2002 to 2004, every row marked; the two sides in turn.
    const std::string rangeSql =
        "SELECT item_4, item_120, item_3, item_9, item_dqdm, item_cglb, item_sjdr, item_sjdc, item_121, "
        "outcomebelong, item_8, item_12, item_12_1, item_15, item_15_1, item_125, item_124_1, "
        "item_200, item_126, item_41_1, item_14, item_21, item_51, item_305, item_63, item_64, "
        "item_32_1, wyytyyy, item_45, item_151, "
        "ROW_NUMBER() OVER (ORDER BY item_4, item_dqdm), item_dqdm || item_4 FROM vorn "
        "WHERE item_4 BETWEEN '2002000000' AND '2004999999' ORDER BY item_4, item_dqdm";
    std::vector<double> retrieveRuns, plainRuns;
    long range = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto t0 = Clock::now();
        rt::ui::runScript([&] {
            w->dw_yy.setItem(1, "yyear", Value("2002"));
            w->dw_yy1->setItem(1, "yyear", Value("2004"));
            w->year_itemchanged();
            w->cb_find->userClick();
        });
        auto t1 = Clock::now();
        range = w->dw_1.rowCount();
        if (range != 3 * perYear || w->sle_1.text() != " 当前记录: 1/" + std::to_string(range))
            fail("the retrieval did not list the range: " + w->sle_1.text());
        auto p0 = Clock::now();
        if (readAll(db, rangeSql) != range) fail("plain range read");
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
        if (run > 0) rt::ui::runScript([&] { w->cb_reset.userClick(); });
        auto t2 = Clock::now();
        rt::ui::runScript([&] {
            w->mle_1.setText(expression);
            w->cb_query.userClick();
        });
        auto t3 = Clock::now();
        kept = w->dw_1.rowCount();
        auto p2 = Clock::now();
        const long plainKept = readAll(
            db,
            "SELECT item_4 FROM vorn WHERE item_4 BETWEEN '2002000000' AND '2004999999' AND item_cglb = '1' "
            "AND substr(item_8, 1, 7) >= '2003.06' AND instr(item_3, '研究') > 0");
        auto p3 = Clock::now();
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
    if (filter >= 100) std::printf("the filter took 100 ms or more\n");
    std::printf("peak memory of the process %.1f MB\n", bench::peakMb());
    rt::ui::closeAll();
    return 0;
}
