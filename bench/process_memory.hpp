#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace quorvel::bench {

// A memory figure of this process from /proc/self/status ("VmRSS:", "VmHWM:"), in bytes; 0
// when it is not there.
inline std::uint64_t proc_status_bytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::strlen(key))) * 1024;
    }
    return 0;
}

// Restarts the peak-RSS mark ("VmHWM:") at the current RSS (Linux 4.0 and later).
inline void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace quorvel::bench
