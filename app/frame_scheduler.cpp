/*
 * Times the main loop's frames through a FrameClock. Each frame, begin_frame derives dt, elapsed
 * time and the frame number from the clock and passes the measured frame time to update_stats,
 * which closes a statistics window every 600 frames. In Paced mode, end_frame then sleeps out the
 * rest of the target period. The first begin_frame after construction or reset only sets the time
 * points.
 */
#include "app/frame_scheduler.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/logger.hpp"

namespace quorvel {
namespace {

using Seconds = std::chrono::duration<double>;

// Whole microseconds of `seconds` as nanoseconds, saturating instead of overflowing
// (a tiny target rate makes an enormous period).
std::chrono::nanoseconds sleep_length(double seconds) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const double micros = seconds * 1e6;
    // Zero, negative and NaN lengths all fail this test and mean no sleep.
    if (!(micros > 0.0)) return std::chrono::nanoseconds{0};
    const std::int64_t whole =
        micros >= static_cast<double>(max) ? max : static_cast<std::int64_t>(micros);
    // Microseconds become nanoseconds by multiplying by 1000, so counts above max/1000 saturate;
    // for example, 0.0106 s gives 10600 µs, which is 10,600,000 ns.
    return std::chrono::nanoseconds{whole > max / 1000 ? max : whole * 1000};
}

}  // namespace

FrameScheduler::FrameScheduler(float target_fps, Mode mode, FrameClock& clock)
    : target_fps_(target_fps), mode_(mode), clock_(&clock) {}

void FrameScheduler::begin_frame() {
    frame_start_ = clock_->now();
    if (first_frame_) {
        first_frame_ = false;
        // All four time points start at the same instant, so the next frame is measured from here.
        start_time_ = last_frame_ = frame_end_ = frame_start_;
        elapsed_ = 0.0f;
        dt_ = 0.0f;
        frame_number_ = 0;
        return;
    }
    float measured = static_cast<float>(Seconds(frame_start_ - last_frame_).count());
    last_frame_ = frame_start_;
    // A stall such as a 3 s debugger pause reaches animations as 0.25 s.
    measured = std::min(measured, max_frame_time);
    if (fixed_step_enabled_) {
        dt_ = fixed_step_;
        accumulator_ += measured;
    } else {
        dt_ = measured;
    }
    elapsed_ = static_cast<float>(Seconds(frame_start_ - start_time_).count());
    ++frame_number_;
    // The statistics see the measured time, also under a fixed step.
    update_stats(measured * 1000.0f);
}

void FrameScheduler::end_frame() {
    frame_end_ = clock_->now();
    if (mode_ != Mode::Paced || !(target_fps_ > 0.0f)) return;
    const double period = 1.0 / static_cast<double>(target_fps_);
    const double spent = Seconds(frame_end_ - frame_start_).count();
    if (spent < period) {
        // Wake a millisecond early: sleeps overshoot more often than they undershoot.
        const auto rest = sleep_length(period - spent - 0.001);
        if (rest.count() > 0) clock_->sleep_for(rest);
    }
    // The clock is read again so that frame_end_ includes the sleep.
    frame_end_ = clock_->now();
}

float FrameScheduler::hitch_threshold_ms() const {
    // At 60 fps the threshold is 2000/60, about 33.3 ms; without a positive target the default is
    // used.
    return target_fps_ > 0.0f ? 2.0f * 1000.0f / target_fps_ : default_hitch_threshold_ms;
}

void FrameScheduler::update_stats(float frame_ms) {
    last_frame_time_ms_ = frame_ms;
    running_max_ms_ = std::max(running_max_ms_, frame_ms);
    running_sum_ms_ += frame_ms;
    // Only the first 600 samples of a window are stored, and the window closes at that count, so
    // the array index stays in range.
    if (sample_count_ < window_size) samples_[sample_count_] = frame_ms;
    ++sample_count_;
    if (frame_ms > hitch_threshold_ms()) ++running_hitches_;
    if (sample_count_ < window_size) return;

    report_.max_ms = running_max_ms_;
    // sample_count_ is 600 whenever a window closes, so this is the mean over the whole window.
    report_.average_ms = static_cast<float>(running_sum_ms_ / static_cast<double>(sample_count_));
    report_.hitches = running_hitches_;
    report_.frame_count = sample_count_;
    selection_scratch_ = samples_;
    // Element 570 of 600 in ascending order is the 95th percentile; the selection runs on the
    // scratch copy, so samples_ keep their arrival order.
    const auto p95 = selection_scratch_.begin() + p95_index;
    std::nth_element(selection_scratch_.begin(), p95, selection_scratch_.end());
    report_.p95_ms = *p95;
    if (report_.hitches > 0) {
        QUORVEL_LOG_DEBUG("perf", "Stats ({} frames): avg={}ms p95={}ms max={}ms hitches={}",
                          window_size, report_.average_ms, report_.p95_ms, report_.max_ms,
                          report_.hitches);
    }
    sample_count_ = 0;
    running_max_ms_ = 0.0f;
    running_sum_ms_ = 0.0;
    running_hitches_ = 0;
}

void FrameScheduler::reset() {
    first_frame_ = true;
    accumulator_ = 0.0f;
    elapsed_ = 0.0f;
    dt_ = 0.0f;
    frame_number_ = 0;
    report_ = Report{};
    sample_count_ = 0;
    running_max_ms_ = 0.0f;
    running_sum_ms_ = 0.0;
    running_hitches_ = 0;
}

void FrameScheduler::set_target_fps(float fps) {
    if (fps > 0.0f) target_fps_ = fps;
}

// Clearing the accumulator keeps time gathered under an earlier step from counting toward the new
// one.
void FrameScheduler::set_fixed_timestep(float step) {
    fixed_step_enabled_ = true;
    fixed_step_ = step;
    accumulator_ = 0.0f;
}

void FrameScheduler::clear_fixed_timestep() {
    fixed_step_enabled_ = false;
    accumulator_ = 0.0f;
}

}  // namespace quorvel
