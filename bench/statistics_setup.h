// What the statistics benchmarks share: an installation with `n` records of 2024, timing and
// the peak memory of the process.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/installation.h"
#include "bench/peak.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ini.h"
#include "runtime/ui/scripted_ui.h"
#include "statistics/run_frame.h"
#include "tests/statistics/many_records.h"

namespace statsbench {

using bench::Clock;
using bench::fail;
using bench::ms;

// The peak resident memory in kB since the last resetPeak().
inline long peakKb() { return bench::memoryKb("VmHWM:"); }
using bench::resetPeak;

// The scripted Ui without its log of progress texts (which grows with the records).
struct QuietUi : rt::ui::ScriptedUi {
    void showProgress(const std::string&, int, int) override {}
};

// A fresh installation in a temporary folder with `n` records of 2024, connected; the statistics
// year is 2024. Returns the folder.
inline std::filesystem::path installation(const std::string& name, long n) {
    const auto dir = bench::freshInstallation(name + "-" + std::to_string(n));
    rt::App& a = rt::app();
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
