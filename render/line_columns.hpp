#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "render/line_reduction.hpp"

namespace quorvel {

// A dense line drawn as columns: the screen is cut into vertical strips half a device pixel
// wide, and what the line draws inside each strip is kept as two shapes whose union,
// widened by the line's half width, covers the same pixels:
// - the chord, from where the line enters the strip (its left edge) to where it leaves it
//   (its right edge), which is the line itself where it is smooth or sparse;
// - the bar, a vertical span cut square at its ends, for whatever the line reaches above or
//   below the chord inside the strip (dense noise, a spike): it covers the whole strip
//   beside a chord, and stands at the strip's centre where a piece of the line starts or
//   ends inside the strip (there is no chord then).
// One quad per device pixel column then shades each covered pixel once, from the strips
// within reach (line_columns.frag), where a polyline of many short segments would shade it
// many times over and blend a translucent line into itself.

// One strip in viewport pixels (y grows downwards). The chord runs from (left, enter_y) to
// (left + width, leave_y); the bar from bar_low to bar_high. A chord or bar that is absent
// holds `empty_column` in both of its values.
struct LineColumn {
    float enter_y;
    float leave_y;
    float bar_low;
    float bar_high;
};

// Far above any drawn pixel: marks an absent chord or bar.
inline constexpr float empty_column = -1.0e6f;

// The strips of a viewport: strip k covers viewport x in [left + k * width, left + (k + 1) * width).
struct ColumnGrid {
    double left = 0.0;
    double width = 0.5;
    std::size_t count = 0;
};

// Maps data into viewport pixels: x' = (x - x0) * x_scale, y' = (y - y0) * y_scale.
struct ScreenMap {
    double x0 = 0.0;
    double x_scale = 1.0;
    double y0 = 0.0;
    double y_scale = 1.0;
};

// The strips of the polyline through the points `indices` of (x, y) (x sorted; a point with
// a non-finite coordinate, or the index `kept_break` (line_reduction.hpp), breaks the line, and
// a piece of one point draws nothing). Parts of
// the line outside the grid are cut away at its edges; y is kept within 32768 pixels of the
// viewport of height `viewport_height`. `out` is resized to the grid.
// The pieces on either side of a break stay apart: where one ends and the next begins inside
// a strip, no chord joins them, and the one that goes on is drawn from the next strip when
// they lie apart. False when a strip holds what one bar cannot keep apart (a piece that
// begins and ends inside it, far from the pieces before it): the columns do not show that
// line, which must then be drawn otherwise.
[[nodiscard]] bool build_line_columns(const double* x, const double* y, const std::size_t* indices,
                        std::size_t count, const ScreenMap& map, const ColumnGrid& grid,
                        double viewport_height, std::vector<LineColumn>& out);

// Calls segment(ax, ay, bx, by) for each segment of the polyline through the points `indices`
// of (x, y), taken into viewport pixels by `map`, in the polyline's order, and piece_break()
// where a break (`kept_break`) or a point without a place ends a piece of it.
template <typename Segment, typename Break>
void for_each_polyline_segment(const double* x, const double* y, const std::size_t* indices,
                               std::size_t count, const ScreenMap& map, Segment&& segment,
                               Break&& piece_break) {
    bool have_previous = false;
    double previous_x = 0.0, previous_y = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = indices[n];
        const double sx = i == kept_break ? 0.0 : (x[i] - map.x0) * map.x_scale;
        const double sy = i == kept_break ? 0.0 : (y[i] - map.y0) * map.y_scale;
        if (i == kept_break || !std::isfinite(sx) || !std::isfinite(sy)) {
            piece_break();
            have_previous = false;
            continue;
        }
        if (have_previous) segment(previous_x, previous_y, sx, sy);
        previous_x = sx;
        previous_y = sy;
        have_previous = true;
    }
}

}  // namespace quorvel
