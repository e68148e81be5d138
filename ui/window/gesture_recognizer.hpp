#pragma once

#include <chrono>

namespace quorvel {

// Classifies raw pointer events of one window: double clicks, trackpad-like scroll bursts
// (with their accumulated deltas) and the state of a pinch. Main thread only.
class GestureRecognizer {
public:
    using Clock = std::chrono::steady_clock;
    // The time source; tests replace it to step time by hand.
    using ClockFn = Clock::time_point (*)();

    // True when this click completes a double click with the previous one (closer than
    // double_click_ms and double_click_distance, both exclusive).
    bool on_click(double x, double y);
    // `precise`: the caller already knows the deltas come from a trackpad.
    void on_scroll(double dx, double dy, bool precise);
    void on_pinch(float scale, float center_x, float center_y);
    // Ends the pinch; the centre keeps its last value.
    void end_pinch();
    // Return the accumulated delta and reset it.
    float consumed_scroll_dx();
    float consumed_scroll_dy();

    bool pinch_active = false;
    float pinch_scale = 1.0f;
    float pinch_center_x = 0.0f;
    float pinch_center_y = 0.0f;
    float scroll_dx = 0.0f;
    float scroll_dy = 0.0f;
    bool is_trackpad = false;
    int scroll_burst_count = 0;
    Clock::time_point last_scroll_time{};
    Clock::time_point last_click_time{};
    double last_click_x = 0.0;
    double last_click_y = 0.0;
    int double_click_ms = 400;
    float double_click_distance = 5.0f;
    ClockFn now = &Clock::now;
};

}  // namespace quorvel
