// The statistics computation of the current indicator set over 10,000 and 100,000 records,
// each beside the SQL aggregate that the reconciliation test checks it against, and the peak
// memory of the computation.
//
//   bench_statistics_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "statistics/run_frame.h"
#include "statistics/w_tjbb.h"
#include "tests/statistics/facts_sql.h"

using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

long peakKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The scripted Ui without its log of progress texts (which grows with the records).
struct QuietUi : rt::ui::ScriptedUi {
    void showProgress(const std::string&, int, int) override {}
};

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void run(long n) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vorn11-statistics-bench-" + std::to_string(n));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    rt::App& a = rt::app();
    a.appFolder = dir.string() + "/";
    a.dataDir = rt::defaultDataDir();
    std::string error;
    a.sqlca.disconnect();
    auto backend = rt::db::openSqlite(dir.string() + "/vorn11.db", true, error);
    if (!backend) fail(error);
    a.sqlca.attach(std::move(backend));
    a.sqlca.AutoCommit = true;
    if (!maintenance::populateDatabase(a.sqlca, &error)) fail(error);
    auto exec = [&](const std::string& sql) {
        if (a.sqlca.execute(sql) < 0) fail(sql + ": " + a.sqlca.SQLErrText);
    };
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
    const std::string count = std::to_string(n);
    exec(
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + count +
        ") INSERT INTO vorn (item_4, item_dqdm, item_62, item_cglb, item_21, item_51_3, item_123, item_126, "
        "gjkjjh_135, item_2, item_16, item_125_1, item_125, item_124_1, item_32, wyytyyy, yyxg, zytj, "
        "zhzfzc, "
        "dwzhzczc, zhjlbc, item_51, item_149, item_141, item_142, item_144, hzzhsr, jszrsr, item_153) "
        "SELECT printf('2024%06d', i), 'A01', CAST(i % 6 AS TEXT), CAST(1 + i % 3 AS TEXT), CAST(1 + i % 6 "
        "AS TEXT), "
        "i % 3, substr('ABCDEFG', 1 + i % 7, 1), CASE i % 4 WHEN 0 THEN '01;' WHEN 1 THEN '03;' ELSE '05;' "
        "END, "
        "CAST(1 + i % 5 AS TEXT), CAST(1 + i % 5 AS TEXT), CAST(1 + i % 3 AS TEXT), CAST(1 + i % 3 AS TEXT), "
        "'05;', '06;', CAST(1 + i % 3 AS TEXT), '01;99;', '1;3;', '2;', '1;9;', '6;', '2', '1;3;9;', "
        "(i % 1000) / 10.0, (i % 1000) / 20.0, (i % 700) / 3.0, 1.5, (i % 5) * 2.5, i % 3, 0.01 FROM s");
    exec(
        "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_184, item_182, item_183) "
        "SELECT item_4, item_dqdm, 1, CAST(1 + CAST(substr(item_4, 5) AS INTEGER) % 5 AS TEXT), "
        "printf('%d.01', 1950 + CAST(substr(item_4, 5) AS INTEGER) % 60), 'a' FROM vorn");
    exec(
        "INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_ty) SELECT item_4, item_dqdm, 1, '1' FROM vorn "
        "WHERE CAST(substr(item_4, 5) AS INTEGER) % 2 = 0");
    rt::ini::setProfileString(a.appFolder + "vorn11.ini", "TjReport", "Year", "2024");
    statistics::setCurrentYearForTests(2026);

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
