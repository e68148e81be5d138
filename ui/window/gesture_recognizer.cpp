/*
 * Turns a window's raw clicks, scrolls and pinches into gesture state, reading time only through
 * `now` so tests can control it.
 */
#include "ui/window/gesture_recognizer.hpp"

#include <cmath>

namespace quorvel {
namespace {
// Scroll events closer together than this continue a burst.
constexpr std::chrono::nanoseconds burst_gap{50'000'000};
}  // namespace

bool GestureRecognizer::on_click(double x, double y) {
    const Clock::time_point t = now();
    // Integer division truncates toward whole milliseconds, so a gap of 399.9 ms counts as 399 and
    // is still under the default 400.
    const auto ms = std::chrono::duration_cast<std::chrono::nanoseconds>(t - last_click_time)
                        .count() / 1'000'000;
    const double dx = x - last_click_x;
    const double dy = y - last_click_y;
    const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    const bool is_double = ms < double_click_ms && distance < double_click_distance;
    last_click_time = t;
    last_click_x = x;
    last_click_y = y;
    return is_double;
}

void GestureRecognizer::on_scroll(double dx, double dy, bool precise) {
    const Clock::time_point t = now();
    bool looks_like_trackpad = false;
    // Events less than 50 ms apart belong to one burst. Because the count is checked before it is
    // incremented, only the fourth and later events of a burst look like a trackpad.
    if (t - last_scroll_time < burst_gap) {
        looks_like_trackpad = scroll_burst_count > 2;
        ++scroll_burst_count;
    } else {
        scroll_burst_count = 1;
    }
    last_scroll_time = t;
    // This is recomputed on every event, so a slow scroll clears it unless `precise` is set.
    is_trackpad = looks_like_trackpad || precise;
    // Deltas add up until consumed_scroll_dx or consumed_scroll_dy reads and clears them.
    scroll_dx += static_cast<float>(dx);
    scroll_dy += static_cast<float>(dy);
}

void GestureRecognizer::on_pinch(float scale, float center_x, float center_y) {
    pinch_active = true;
    pinch_scale = scale;
    pinch_center_x = center_x;
    pinch_center_y = center_y;
}

void GestureRecognizer::end_pinch() {
    pinch_active = false;
    pinch_scale = 1.0f;
}

float GestureRecognizer::consumed_scroll_dx() {
    const float v = scroll_dx;
    scroll_dx = 0.0f;
    return v;
}

float GestureRecognizer::consumed_scroll_dy() {
    const float v = scroll_dy;
    scroll_dy = 0.0f;
    return v;
}

}  // namespace quorvel
