/*
 * Reads the process's CPU time through getrusage and its resident memory from /proc/self/statm. A
 * failed read leaves that field at its default: zero CPU seconds, or no resident value.
 */
#include "app/process_usage.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace quorvel {

ProcessUsage read_process_usage() {
    ProcessUsage usage;
    rusage self{};
    if (::getrusage(RUSAGE_SELF, &self) == 0) {
        const auto seconds = [](const timeval& t) {
            // Example: tv_sec 2 and tv_usec 500000 give 2.5 s.
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
        };
        usage.cpu_seconds = seconds(self.ru_utime) + seconds(self.ru_stime);
    }
    // The second field of statm is the resident size in pages.
    if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
        unsigned long size = 0, resident = 0;
        const long page = ::sysconf(_SC_PAGESIZE);
        if (std::fscanf(statm, "%lu %lu", &size, &resident) == 2 && page > 0)
            usage.resident_bytes = static_cast<double>(resident) * static_cast<double>(page);
        std::fclose(statm);
    }
    return usage;
}

}  // namespace quorvel
