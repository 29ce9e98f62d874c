// What the statistics benchmarks share: an installation with `n` records of 2024, timing and
// the peak memory of the process.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ini.h"
#include "runtime/ui/scripted_ui.h"
#include "statistics/run_frame.h"
#include "tests/statistics/many_records.h"

namespace statsbench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

// The peak resident memory in kB since the last resetPeak().
inline long peakKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The scripted Ui without its log of progress texts (which grows with the records).
struct QuietUi : rt::ui::ScriptedUi {
    void showProgress(const std::string&, int, int) override {}
};

// A fresh installation in a temporary folder with `n` records of 2024, connected; the statistics
// year is 2024. Returns the folder.
inline std::filesystem::path installation(const std::string& name, long n) {
    const auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(n));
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
    for (const std::string& sql : statstest::manyRecords(n)) exec(sql);
    rt::ini::setProfileString(a.appFolder + "vorn11.ini", "TjReport", "Year", "2024");
    statistics::setCurrentYearForTests(2026);
    return dir;
}

}  // namespace statsbench
