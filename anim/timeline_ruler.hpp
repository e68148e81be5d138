#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The geometry of the timeline drawing: a header column of track names on the left, a time
// ruler on top, one row per track, and the mapping of ruler pixels to time.
namespace quorvel::timeline_ruler {

inline constexpr float header_width = 140.0f;
inline constexpr float ruler_height = 24.0f;
inline constexpr float track_height = 28.0f;
// However long the view, no more ticks than this are laid out in one frame.
inline constexpr std::size_t max_ticks = 4096;

struct Tick {
    double time = 0.0;
    bool major = false;  // every fifth step, labelled
};

// Pixels per second of a drawing `width` pixels wide (header included) showing the view; a
// view range that is not positive counts as one second.
float pixels_per_second(float width, float view_start, float view_end);
// 5 s below 30 px/s, 2 s below 60, 0.1 s above 600, 0.5 s above 300, else 1 s.
double tick_step(float pixels_per_second);
// The ticks from the step's multiple at or before `view_start` up to `view_end`. Ticks are
// counted by an integer index, so a view far from zero or a step below the float precision
// there still ends; a view that is not finite has no ticks.
std::vector<Tick> ticks(float view_start, float view_end, double step);
// The label of a major tick: seconds with one decimal ("2.0s").
std::string tick_label(double time);
// The time under ruler pixel `mouse_x` of a drawing whose left edge is at `origin_x`, held
// in [0, duration]; a result that is not a number gives 0.
float scrub_time(float mouse_x, float origin_x, float view_start, float pixels_per_second,
                 float duration);

}  // namespace quorvel::timeline_ruler
