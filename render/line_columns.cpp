#include "render/line_columns.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {
namespace {

// While the strips are filled, a LineColumn holds where the line enters and leaves the
// strip (empty_column when it does not) and the lowest and highest y it reaches there
// (bar_low > bar_high while it reaches nothing).
constexpr float nothing_low = std::numeric_limits<float>::max();
constexpr float nothing_high = -std::numeric_limits<float>::max();

// Below this a bar is no higher than the chord it leaves from.
constexpr float bar_tolerance = 1e-3f;

class StripWalker {
public:
    StripWalker(const ColumnGrid& grid, double viewport_height, std::vector<LineColumn>& strips)
        : grid_(grid), low_y_(-32768.0), high_y_(viewport_height + 32768.0), strips_(strips) {}

    // Adds the segment from a to b (a.x <= b.x) to every strip it crosses.
    void add_segment(double ax, double ay, double bx, double by) {
        const double last = static_cast<double>(grid_.count) - 1.0;
        const double first_strip = strip_of(ax);
        const double last_strip = strip_of(bx);
        if (last_strip < 0.0 || first_strip > last) return;
        // By the fraction of the way from a to b: a slope would overflow to infinity for
        // points a hair apart in x and far apart in y, and put bars where the line is not.
        const auto y_at = [&](double x) {
            if (!(bx > ax)) return ay;
            return std::lerp(ay, by, std::clamp((x - ax) / (bx - ax), 0.0, 1.0));
        };
        const double from = std::max(first_strip, 0.0);
        const double to = std::min(last_strip, last);
        // The y where the segment enters the first strip drawn: its own start, or its
        // crossing of that strip's left edge.
        double enter = from == first_strip ? ay : y_at(left_edge(from));
        for (double k = from; k <= to; k += 1.0) {
            const double leave = k == last_strip ? by : y_at(left_edge(k + 1.0));
            LineColumn& strip = strips_[static_cast<std::size_t>(k)];
            const float enter_y = clamp_y(enter);
            const float leave_y = clamp_y(leave);
            if (k != first_strip && strip.enter_y == empty_column) strip.enter_y = enter_y;
            if (k != last_strip) strip.leave_y = leave_y;
            strip.bar_low = std::min({strip.bar_low, enter_y, leave_y});
            strip.bar_high = std::max({strip.bar_high, enter_y, leave_y});
            enter = leave;
        }
    }

    // Whether all the strip reaches is held at one edge of the band kept around the
    // viewport: the line lies wholly beyond it there and draws nothing.
    bool beyond_band(const LineColumn& strip) const {
        return strip.bar_high <= static_cast<float>(low_y_) ||
               strip.bar_low >= static_cast<float>(high_y_);
    }

private:
    // The strip holding x, as a whole number; far-off values are kept just outside the grid.
    double strip_of(double x) const {
        const double k = std::floor((x - grid_.left) / grid_.width);
        return std::clamp(k, -1.0, static_cast<double>(grid_.count));
    }
    double left_edge(double k) const { return grid_.left + k * grid_.width; }
    float clamp_y(double y) const { return static_cast<float>(std::clamp(y, low_y_, high_y_)); }

    const ColumnGrid& grid_;
    double low_y_;
    double high_y_;
    std::vector<LineColumn>& strips_;
};

// Turns what the walk gathered into a chord and a bar.
void finish(LineColumn& strip, const StripWalker& walker) {
    const float low = strip.bar_low;
    const float high = strip.bar_high;
    if (low > high || walker.beyond_band(strip)) {
        strip = {empty_column, empty_column, empty_column, empty_column};
        return;
    }
    const bool chord = strip.enter_y != empty_column && strip.leave_y != empty_column;
    if (!chord) {
        // The line starts or ends in this strip: its content as a bar.
        strip = {empty_column, empty_column, low, high};
        return;
    }
    // The bar reaches from the chord's middle to whatever lies beyond the chord; a strip the
    // chord covers keeps a bar of no length on the chord.
    const float middle = 0.5f * (strip.enter_y + strip.leave_y);
    const float chord_low = std::min(strip.enter_y, strip.leave_y);
    const float chord_high = std::max(strip.enter_y, strip.leave_y);
    strip.bar_low = low < chord_low - bar_tolerance ? low : middle;
    strip.bar_high = high > chord_high + bar_tolerance ? high : middle;
}

}  // namespace

void build_line_columns(const float* x, const float* y, const std::size_t* indices,
                        std::size_t count, const ScreenMap& map, const ColumnGrid& grid,
                        double viewport_height, std::vector<LineColumn>& out) {
    if (!(grid.width > 0.0)) {
        out.assign(grid.count, LineColumn{empty_column, empty_column, empty_column, empty_column});
        return;
    }
    out.assign(grid.count, LineColumn{empty_column, empty_column, nothing_low, nothing_high});
    if (grid.count == 0) return;
    StripWalker walker(grid, viewport_height, out);
    bool have_previous = false;
    double previous_x = 0.0, previous_y = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = indices[n];
        const double sx = (static_cast<double>(x[i]) - map.x0) * map.x_scale;
        const double sy = (static_cast<double>(y[i]) - map.y0) * map.y_scale;
        if (!std::isfinite(sx) || !std::isfinite(sy)) {
            have_previous = false;
            continue;
        }
        if (have_previous) {
            if (sx >= previous_x) {
                walker.add_segment(previous_x, previous_y, sx, sy);
            } else {
                walker.add_segment(sx, sy, previous_x, previous_y);
            }
        }
        previous_x = sx;
        previous_y = sy;
        have_previous = true;
    }
    for (LineColumn& strip : out) finish(strip, walker);
}

}  // namespace quorvel
