#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/frame_clock.hpp"
#include "app/process_usage.hpp"

namespace quorvel {

// One report: what was measured over an interval. A value that was not measured is left out
// of the status line rather than shown as 0.
struct ResourceReport {
    std::optional<double> cpu_percent;  // of one core; 200 for two cores kept busy
    std::optional<double> resident_bytes;
    double frame_ms = 0.0;
    std::optional<double> gpu_ms;
};

// Sums frame times and logs every few seconds (INFO, "resources") the process's CPU share
// over the interval, its resident memory, the average frame time and, where frames carried
// one, the average GPU time.
class ResourceMonitor {
public:
    using UsageSource = std::function<ProcessUsage()>;

    explicit ResourceMonitor(FrameClock& clock = FrameClock::steady(), double interval_s = 5.0,
                             UsageSource usage = read_process_usage);

    // `gpu_ms` only where the frame's GPU time was measured.
    void record_frame(double frame_ms, std::optional<double> gpu_ms = std::nullopt);

    // "CPU: 12.5%  RAM: 180 MB  frame: 16.0 ms (62 fps)  GPU: 0.80 ms", without the parts
    // that were not measured.
    static std::string status_line(const ResourceReport& report);

private:
    FrameClock* clock_;
    double interval_s_;
    UsageSource usage_;
    FrameClock::TimePoint last_report_;
    ProcessUsage last_usage_;
    double frame_sum_ms_ = 0.0;
    double gpu_sum_ms_ = 0.0;
    std::uint64_t frame_count_ = 0;
    std::uint64_t gpu_count_ = 0;
};

}  // namespace quorvel
