/*
 * Maps between time and ruler pixels. pixels_per_second gives the scale, and tick_step turns that
 * scale into a spacing. ticks lays out the marks, tick_label names the major ones, and scrub_time
 * maps a mouse position back to a time. The functions keep no state; callers feed the scale from
 * the first into the others.
 */
#include "anim/timeline_ruler.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvel::timeline_ruler {

float pixels_per_second(float width, float view_start, float view_end) {
    float range = view_end - view_start;
    if (!(range > 0.0f)) range = 1.0f;
    // For example, width 740 with view 0 to 10 gives (740 - 140) / 10 = 60 px/s, which tick_step
    // turns into a 1 s step.
    return (width - header_width) / range;
}

double tick_step(float pps) {
    if (pps < 30.0f) return 5.0;
    if (pps < 60.0f) return 2.0;
    if (pps > 600.0f) return 0.1;
    if (pps > 300.0f) return 0.5;
    return 1.0;
}

std::vector<Tick> ticks(float view_start, float view_end, double step) {
    std::vector<Tick> out;
    if (!std::isfinite(view_start) || !std::isfinite(view_end) || !(step > 0.0)) return out;
    const double s = step;
    const double first = std::floor(view_start / s);
    const double last = std::floor(view_end / s);
    if (!(last >= first)) return out;
    const double count = std::min(last - first + 1.0, static_cast<double>(max_ticks));
    const auto n = static_cast<std::size_t>(count);
    out.reserve(n);
    // The tick time comes from the index, never from adding steps up, so every tick lands
    // on its multiple; past 2^53 steps neighbouring ticks coincide, harmlessly.
    for (std::size_t i = 0; i < n; ++i) {
        const double k = first + static_cast<double>(i);
        // fmod(-5, 5) is -0.0, which compares equal to 0, so negative multiples of five are major
        // too.
        out.push_back({k * s, std::fmod(k, 5.0) == 0.0});
    }
    return out;
}

std::string tick_label(double time) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1fs", time);
    return text;
}

float scrub_time(float mouse_x, float origin_x, float view_start, float pps, float duration) {
    const float t = view_start + (mouse_x - origin_x - header_width) / pps;
    if (!(t >= 0.0f)) return 0.0f;
    return std::min(t, duration);
}

}  // namespace quorvel::timeline_ruler
