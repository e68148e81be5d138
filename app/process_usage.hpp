#pragma once

#include <optional>

namespace quorvel {

// What the process has used, from its own accounting in the kernel.
struct ProcessUsage {
    double cpu_seconds = 0.0;  // user and system time of all its threads so far
    std::optional<double> resident_bytes;  // none where it cannot be read
};

ProcessUsage read_process_usage();

}  // namespace quorvel
