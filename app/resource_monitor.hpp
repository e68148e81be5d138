#pragma once

#include <cstdint>
#include <string>

#include "app/frame_clock.hpp"

namespace quorvel {

// Sums frame times and logs their average every few seconds (INFO, "resources"). CPU load,
// memory and GPU time are not measured: their fields read 0.
class ResourceMonitor {
public:
    explicit ResourceMonitor(FrameClock& clock = FrameClock::steady(), double interval_s = 5.0);

    void record_frame(double frame_ms, double gpu_ms);

    // "CPU: 0.0%  RAM: 0 MB  frame: 16.0 ms (62 fps)  GPU: 0.00 ms" for those averages.
    static std::string status_line(double average_frame_ms, double average_gpu_ms);

private:
    FrameClock* clock_;
    double interval_s_;
    FrameClock::TimePoint last_report_;
    double frame_sum_ms_ = 0.0;
    double gpu_sum_ms_ = 0.0;
    std::uint64_t frame_count_ = 0;
};

}  // namespace quorvel
