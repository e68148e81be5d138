#include "render/line_columns.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/line_reduction.hpp"

namespace quorvel {
namespace {

// Below this a bar is no higher than the chord it leaves from.
constexpr float bar_tolerance = 1e-3f;

// Pieces of the line (between two breaks) that come nearer than this to each other inside
// one strip are drawn there as one bar: what it adds between them lies within a pixel of
// what the pieces themselves cover.
constexpr float piece_join_distance = 1.0f;

constexpr std::size_t no_piece = std::numeric_limits<std::size_t>::max();

// A span of viewport y; empty while low > high.
struct Span {
    float low = std::numeric_limits<float>::max();
    float high = -std::numeric_limits<float>::max();

    bool empty() const { return low > high; }
    void add(float y) {
        low = std::min(low, y);
        high = std::max(high, y);
    }
    void add(const Span& other) {
        low = std::min(low, other.low);
        high = std::max(high, other.high);
    }
    bool near(const Span& other) const {
        return other.low <= high + piece_join_distance && low <= other.high + piece_join_distance;
    }
};

// What the walk gathers in one strip. Pieces reach a strip in the order of their x: only the
// first can come in through its left edge and only the last can go out through its right.
struct StripContent {
    float enter_y = empty_column;  // where the line comes in through the left edge
    float leave_y = empty_column;  // where it goes out through the right edge
    std::size_t piece = no_piece;  // the piece that `current` belongs to
    Span current;                  // what that piece reaches in the strip
    Span earlier;                  // what the pieces before it reach here, as one span
    bool several = false;          // more than one piece reaches the strip
    bool apart = false;            // and two of them lie too far apart for one bar
};

class StripWalker {
public:
    StripWalker(const ColumnGrid& grid, double viewport_height)
        : grid_(grid), low_y_(-32768.0), high_y_(viewport_height + 32768.0), strips_(grid.count) {}

    // The points that follow belong to a new piece: a break lies before them.
    void begin_piece() { ++piece_; }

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
            const auto index = static_cast<std::size_t>(k);
            StripContent& strip = reach(index);
            const float enter_y = clamp_y(enter);
            const float leave_y = clamp_y(leave);
            if (k != first_strip && strip.enter_y == empty_column) strip.enter_y = enter_y;
            strip.current.add(enter_y);
            strip.current.add(leave_y);
            if (k != last_strip) {
                strip.leave_y = leave_y;
                if (strip.several) carry_on(index);
            }
            enter = leave;
        }
    }

    // The chord and bar of strip k; false in `fits` when the strip holds pieces that one bar
    // cannot keep apart.
    LineColumn finish(std::size_t k, bool& fits) {
        StripContent& strip = strips_[k];
        constexpr LineColumn nothing{empty_column, empty_column, empty_column, empty_column};
        if (strip.several) {
            // Pieces that end and begin inside the strip: no chord joins them, the bar holds
            // what they reach.
            settle(strip);
            fits = fits && !strip.apart;
            if (strip.earlier.empty()) return nothing;
            return {empty_column, empty_column, strip.earlier.low, strip.earlier.high};
        }
        const Span span = strip.current;
        if (span.empty() || beyond_band(span)) return nothing;
        if (strip.enter_y == empty_column || strip.leave_y == empty_column) {
            // The line starts or ends in this strip: its content as a bar.
            return {empty_column, empty_column, span.low, span.high};
        }
        // The bar reaches from the chord's middle to whatever lies beyond the chord; a strip
        // the chord covers keeps a bar of no length on the chord.
        const float middle = 0.5f * (strip.enter_y + strip.leave_y);
        const float chord_low = std::min(strip.enter_y, strip.leave_y);
        const float chord_high = std::max(strip.enter_y, strip.leave_y);
        return {strip.enter_y, strip.leave_y,
                span.low < chord_low - bar_tolerance ? span.low : middle,
                span.high > chord_high + bar_tolerance ? span.high : middle};
    }

private:
    // Strip k as the current piece reaches it: what an earlier piece gathered there is
    // settled first.
    StripContent& reach(std::size_t k) {
        StripContent& strip = strips_[k];
        if (strip.piece != piece_) {
            if (strip.piece != no_piece) {
                settle(strip);
                strip.several = true;
            }
            strip.piece = piece_;
        }
        return strip;
    }

    // The current piece leaves strip k, where earlier pieces ended. Near them it is drawn
    // with them; apart from them, what it reaches in strip k joins its bar in the next strip,
    // which it enters, half a pixel on: a bar across the gap would draw the line where it is
    // broken.
    void carry_on(std::size_t k) {
        StripContent& strip = strips_[k];
        if (strip.current.empty() || beyond_band(strip.current)) {
            strip.current = {};
            return;
        }
        if (strip.earlier.empty() || strip.current.near(strip.earlier)) return;
        const Span carried = strip.current;
        strip.current = {};
        if (k + 1 < strips_.size()) reach(k + 1).current.add(carried);
    }

    // Adds what the current piece reaches to what the earlier ones reach. A piece wholly
    // beyond the band draws nothing.
    void settle(StripContent& strip) const {
        const Span span = strip.current;
        strip.current = {};
        if (span.empty() || beyond_band(span)) return;
        if (!strip.earlier.empty() && !span.near(strip.earlier)) strip.apart = true;
        strip.earlier.add(span);
    }

    // Whether a span is held at one edge of the band kept around the viewport: the line lies
    // wholly beyond it there and draws nothing.
    bool beyond_band(const Span& span) const {
        return span.high <= static_cast<float>(low_y_) || span.low >= static_cast<float>(high_y_);
    }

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
    std::vector<StripContent> strips_;
    std::size_t piece_ = 0;
};

}  // namespace

bool build_line_columns(const double* x, const double* y, const std::size_t* indices,
                        std::size_t count, const ScreenMap& map, const ColumnGrid& grid,
                        double viewport_height, std::vector<LineColumn>& out) {
    out.assign(grid.count, LineColumn{empty_column, empty_column, empty_column, empty_column});
    if (!(grid.width > 0.0) || grid.count == 0) return true;
    StripWalker walker(grid, viewport_height);
    for_each_polyline_segment(
        x, y, indices, count, map,
        [&](double ax, double ay, double bx, double by) {
            if (bx >= ax) {
                walker.add_segment(ax, ay, bx, by);
            } else {
                walker.add_segment(bx, by, ax, ay);
            }
        },
        [&] { walker.begin_piece(); });
    bool fits = true;
    for (std::size_t k = 0; k < grid.count; ++k) out[k] = walker.finish(k, fits);
    return fits;
}

}  // namespace quorvel
