#pragma once

#include <cstdint>

namespace quorvel::adapters::px4 {

// The clock every view of a log shares: seconds since the log's start
// (`ULogMetadata::start_time`), as the plots' x axis counts them, so that a time read in one
// place is found at the same x in another. Timestamps are microseconds of the log's clock;
// the difference is taken in 64 bits and signed, so wall-clock logs keep their resolution
// and a timestamp before the start is negative rather than half a million years on.
inline double seconds_since_log_start(std::uint64_t timestamp, std::uint64_t start_time) {
    return static_cast<double>(static_cast<std::int64_t>(timestamp - start_time)) * 1e-6;
}

}  // namespace quorvel::adapters::px4
