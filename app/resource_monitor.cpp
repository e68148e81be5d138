/*
 * Adds each frame's time, and its GPU time where given, into running sums. Once the injected clock
 * shows the interval has passed, record_frame samples usage, builds a report from the sums and the
 * CPU time since the previous sample, and logs it. It then resets the sums and makes this sample
 * the new baseline. The constructor takes the first sample, so the first report counts only CPU
 * time used since construction.
 */
#include "app/resource_monitor.hpp"

#include <chrono>
#include <cstdio>
#include <utility>

#include "core/logger.hpp"

namespace quorvel {

ResourceMonitor::ResourceMonitor(FrameClock& clock, double interval_s, UsageSource usage)
    : clock_(&clock),
      interval_s_(interval_s),
      usage_(std::move(usage)),
      last_report_(clock.now()),
      last_usage_(usage_()) {}

void ResourceMonitor::record_frame(double frame_ms, std::optional<double> gpu_ms) {
    frame_sum_ms_ += frame_ms;
    ++frame_count_;
    if (gpu_ms) {
        gpu_sum_ms_ += *gpu_ms;
        ++gpu_count_;
    }
    const auto now = clock_->now();
    const double elapsed_s = std::chrono::duration<double>(now - last_report_).count();
    // The check comes after the sums are updated, so the frame that crosses the interval is
    // counted in this report.
    if (elapsed_s < interval_s_) return;

    const ProcessUsage usage = usage_();
    ResourceReport report;
    // CPU time over wall time: the share of one core the process used in the interval.
    if (elapsed_s > 0.0) report.cpu_percent = (usage.cpu_seconds - last_usage_.cpu_seconds) / elapsed_s * 100.0;
    report.resident_bytes = usage.resident_bytes;
    report.frame_ms = frame_count_ > 0 ? frame_sum_ms_ / static_cast<double>(frame_count_) : 0.0;
    // With no GPU times in the interval, gpu_ms stays empty and is left out of the line.
    if (gpu_count_ > 0) report.gpu_ms = gpu_sum_ms_ / static_cast<double>(gpu_count_);
    QUORVEL_LOG_INFO("resources", "{}", status_line(report));
    frame_sum_ms_ = 0.0;
    gpu_sum_ms_ = 0.0;
    frame_count_ = 0;
    gpu_count_ = 0;
    // The new interval starts at this frame's clock reading.
    last_report_ = now;
    last_usage_ = usage;
}

std::string ResourceMonitor::status_line(const ResourceReport& report) {
    std::string line;
    // snprintf truncates any part that would pass 63 characters.
    char part[64];
    const auto add = [&] {
        // Parts are separated by two spaces.
        if (!line.empty()) line += "  ";
        line += part;
    };
    if (report.cpu_percent) {
        std::snprintf(part, sizeof part, "CPU: %.1f%%", *report.cpu_percent);
        add();
    }
    if (report.resident_bytes) {
        std::snprintf(part, sizeof part, "RAM: %.0f MB", *report.resident_bytes / (1024.0 * 1024.0));
        add();
    }
    // Example: 20 ms frames give 50 fps; a zero frame time shows 0 fps instead of dividing by
    // zero.
    const double fps = report.frame_ms > 0.0 ? 1000.0 / report.frame_ms : 0.0;
    std::snprintf(part, sizeof part, "frame: %.1f ms (%.0f fps)", report.frame_ms, fps);
    add();
    if (report.gpu_ms) {
        std::snprintf(part, sizeof part, "GPU: %.2f ms", *report.gpu_ms);
        add();
    }
    return line;
}

}  // namespace quorvel
