#pragma once

#include <cstdint>

namespace quorvel::adapters::px4 {

// Seconds from `origin` to `timestamp`, both in microseconds of one clock. The difference is
// taken in 64 bits and signed, so wall-clock stamps keep their resolution and a stamp before
// the origin is negative rather than half a million years on. Divided, not multiplied by
// 1e-6 (which no double holds exactly), so a time logged as 100000 us reads 0.1, not
// 0.09999999999999999.
inline double seconds_between(std::uint64_t origin, std::uint64_t timestamp) {
    return static_cast<double>(static_cast<std::int64_t>(timestamp - origin)) / 1e6;
}

// The clock every view of a log shares: seconds since the log's start
// (`ULogMetadata::start_time`), as the plots' x axis counts them, so that a time read in one
// place is found at the same x in another.
inline double seconds_since_log_start(std::uint64_t timestamp, std::uint64_t start_time) {
    return seconds_between(start_time, timestamp);
}

}  // namespace quorvel::adapters::px4
