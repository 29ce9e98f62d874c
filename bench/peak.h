// Resident memory of the benchmark process, read from /proc/self/status.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// VmRSS or VmHWM of this process, in KiB.
inline long memoryKb(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key) + 1);
    return -1;
}

// Freed memory goes back to the system, and from here on VmHWM is the peak since now.
inline void resetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double peakMb() { return static_cast<double>(memoryKb("VmHWM:")) / 1024.0; }

// The times of the runs of one figure, in ms, and the highest peak memory above the resident size
// before each, in KiB.
struct Runs {
    std::vector<double> runs;
    long peak = 0;
};

// Times one run of `work` into `f`.
template <typename Work>
void timedRun(Runs& f, Work work) {
    resetPeak();
    const long before = memoryKb("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    work();
    f.runs.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    f.peak = std::max(f.peak, memoryKb("VmHWM:") - before);
}

}  // namespace bench
