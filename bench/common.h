// What the benchmarks share: the clock, milliseconds between two instants, the median of runs,
// a failure that ends the run, and a statement on a bare sqlite3 connection.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

// The folder of a bench's files under the temporary folder, named after the process as well so
// that two runs at once keep apart.
inline std::filesystem::path scratchPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()));
}
// The same folder made new and empty.
inline std::filesystem::path scratchFolder(const std::string& name) {
    const auto dir = scratchPath(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

using Clock = std::chrono::steady_clock;

inline double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The middle one of several timings of the same work. The benchmarks run their side and the
// plain side in turn, so that a stall of the machine weighs on one run of one side only.
// Passes of each side in the benchmarks that take the best of several: a pass of well under a
// second is swayed by whatever else the machine does, the least of seven much less.
inline constexpr int kPasses = 7;

inline double median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs.empty() ? 0.0 : runs[runs.size() / 2];
}

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

inline void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
        fail(sql + ": " + (err ? err : ""));
}

}  // namespace bench
