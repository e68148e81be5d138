#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/frame_clock.hpp"

namespace quorvel {

// Measures every frame of the main loop: the frame time handed to animations (clamped to
// 0.25 s, or a fixed step), the time since the loop began and a frame number. Keeps
// statistics over windows of 600 frames and logs them when frames were late. In Paced mode
// end_frame sleeps out the rest of the frame period, so a loop without OS windows runs at
// the target rate. Main thread only; nothing is allocated after construction.
class FrameScheduler {
public:
    enum class Mode : std::uint8_t {
        Paced = 0,        // end_frame sleeps out the period
        EventDriven = 1,  // end_frame returns at once; the event wait paces the loop
    };

    // Statistics of the last completed window of frames.
    struct Report {
        float max_ms = 0.0f;
        float average_ms = 0.0f;
        float p95_ms = 0.0f;
        std::uint32_t hitches = 0;
        std::uint64_t frame_count = 0;
    };

    static constexpr std::size_t window_size = 600;
    static constexpr std::size_t p95_index = 570;  // of the window's ascending frame times
    static constexpr float max_frame_time = 0.25f;  // seconds; longer frames are clamped
    static constexpr float default_hitch_threshold_ms = 33.334f;

    FrameScheduler(float target_fps, Mode mode, FrameClock& clock = FrameClock::steady());

    // The first frame after construction or reset only starts the clocks: dt, elapsed and
    // the frame number stay 0 and no statistics sample is taken.
    void begin_frame();
    // In Paced mode sleeps until about 1 ms before the frame period has passed.
    void end_frame();
    // Adds one frame time; every 600th closes the window and makes a report.
    void update_stats(float frame_ms);
    // Back to the fresh state; target, mode and fixed step stay.
    void reset();

    // Ignored unless fps is above 0.
    void set_target_fps(float fps);
    void set_mode(Mode mode) { mode_ = mode; }
    // While set, dt is `step` every frame and the measured time gathers in the accumulator.
    void set_fixed_timestep(float step);
    void clear_fixed_timestep();

    float target_fps() const { return target_fps_; }
    Mode mode() const { return mode_; }
    bool fixed_timestep_enabled() const { return fixed_step_enabled_; }
    float fixed_timestep() const { return fixed_step_; }
    float accumulator() const { return accumulator_; }

    // Valid right after begin_frame.
    float elapsed() const { return elapsed_; }  // seconds since the first frame
    float dt() const { return dt_; }            // seconds
    std::uint64_t frame_number() const { return frame_number_; }

    float last_frame_time_ms() const { return last_frame_time_ms_; }
    const Report& report() const { return report_; }
    // Frames gathered in the window now open.
    std::uint64_t window_sample_count() const { return sample_count_; }
    // A frame strictly longer than this is a hitch: two frame periods at the target rate.
    float hitch_threshold_ms() const;

private:
    float target_fps_;
    Mode mode_;
    bool fixed_step_enabled_ = false;
    float fixed_step_ = 1.0f / 60.0f;
    float accumulator_ = 0.0f;
    FrameClock::TimePoint start_time_{};
    FrameClock::TimePoint frame_start_{};
    FrameClock::TimePoint last_frame_{};
    FrameClock::TimePoint frame_end_{};
    bool first_frame_ = true;
    float elapsed_ = 0.0f;
    float dt_ = 0.0f;
    std::uint64_t frame_number_ = 0;
    Report report_;
    float last_frame_time_ms_ = 0.0f;
    float running_max_ms_ = 0.0f;
    double running_sum_ms_ = 0.0;
    std::uint32_t running_hitches_ = 0;
    std::uint64_t sample_count_ = 0;
    std::array<float, window_size> samples_{};
    std::array<float, window_size> selection_scratch_{};
    FrameClock* clock_;
};

}  // namespace quorvel
