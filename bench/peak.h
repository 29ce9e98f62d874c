// Resident memory of the benchmark process, read from /proc/self/status.
#pragma once

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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

}  // namespace bench
