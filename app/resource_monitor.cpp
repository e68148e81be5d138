#include "app/resource_monitor.hpp"

#include <chrono>
#include <cstdio>

#include "core/logger.hpp"

namespace quorvel {

ResourceMonitor::ResourceMonitor(FrameClock& clock, double interval_s)
    : clock_(&clock), interval_s_(interval_s), last_report_(clock.now()) {}

void ResourceMonitor::record_frame(double frame_ms, double gpu_ms) {
    frame_sum_ms_ += frame_ms;
    gpu_sum_ms_ += gpu_ms;
    ++frame_count_;
    const auto now = clock_->now();
    if (std::chrono::duration<double>(now - last_report_).count() < interval_s_) return;
    const double count = static_cast<double>(frame_count_);
    const double frame_avg = frame_count_ > 0 ? frame_sum_ms_ / count : 0.0;
    const double gpu_avg = frame_count_ > 0 ? gpu_sum_ms_ / count : 0.0;
    QUORVEL_LOG_INFO("resources", "{}", status_line(frame_avg, gpu_avg));
    frame_sum_ms_ = 0.0;
    gpu_sum_ms_ = 0.0;
    frame_count_ = 0;
    last_report_ = now;
}

std::string ResourceMonitor::status_line(double average_frame_ms, double average_gpu_ms) {
    const double fps = average_frame_ms > 0.0 ? 1000.0 / average_frame_ms : 0.0;
    char text[160];
    std::snprintf(text, sizeof text,
                  "CPU: %.1f%%  RAM: %.0f MB  frame: %.1f ms (%.0f fps)  GPU: %.2f ms", 0.0, 0.0,
                  average_frame_ms, fps, average_gpu_ms);
    return text;
}

}  // namespace quorvel
