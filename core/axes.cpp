/*
 * Gives each axes its visible x and y ranges and gives new series unused palette colours. x comes
 * from a following streaming window, then stored limits, then [0, 1] in Manual, then the padded
 * extent of the series a FitSelection takes. y comes from stored limits, then [0, 1] in Manual,
 * then the points inside an active x window, then the full extent. data_of exposes each series
 * kind's arrays, and scan_lanes/accumulate_finite fold their finite values into a double Extent.
 * presented_buffer starts following, xlim stops it, resume_follow restarts it, and the reported
 * right edge or the newest x anchors the window.
 */
#include "core/axes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "core/bar_series.hpp"
#include "core/fit_selection.hpp"
#include "core/line_series.hpp"
#include "core/point_edit.hpp"
#include "core/shape_series.hpp"
#include "core/stat_series.hpp"

namespace quorvel {
namespace {

// Serves both as the bound of an empty Extent and as the clamp for padded limits.
constexpr double kDoubleMax = std::numeric_limits<double>::max();

// Ten RGBA colours, handed out in this order; by index they cycle modulo 10.
constexpr std::array<Color, 10> kSeriesColors = {{
    {0.122f, 0.467f, 0.706f, 1.0f},
    {1.0f, 0.498f, 0.055f, 1.0f},
    {0.173f, 0.627f, 0.173f, 1.0f},
    {0.839f, 0.153f, 0.157f, 1.0f},
    {0.580f, 0.404f, 0.741f, 1.0f},
    {0.549f, 0.337f, 0.294f, 1.0f},
    {0.890f, 0.467f, 0.761f, 1.0f},
    {0.498f, 0.498f, 0.498f, 1.0f},
    {0.737f, 0.741f, 0.133f, 1.0f},
    {0.090f, 0.745f, 0.812f, 1.0f},
}};

// The arrays the axes read of a series: the double points of the line and scatter kinds,
// or the float outline of the other kinds (and a box plot's outliers for y). Shape series
// are marked because the streaming window ignores them.
struct SeriesData {
    std::span<const double> x;
    std::span<const double> y;
    std::span<const float> outline_x;
    std::span<const float> outline_y;
    std::span<const float> extra_y;
    bool is_shape = false;
};

// Leaves the double x and y empty, so they add nothing to any extent.
SeriesData outline(std::span<const float> x, std::span<const float> y,
                   std::span<const float> extra_y = {}, bool is_shape = false) {
    return SeriesData{{}, {}, x, y, extra_y, is_shape};
}

// Each concrete kind is tried in turn with dynamic_cast. A kind not listed, like a null pointer,
// gives nullopt and is left out of every extent.
std::optional<SeriesData> data_of(const Series* s) {
    if (s == nullptr) {
        return std::nullopt;
    }
    if (const auto* line = dynamic_cast<const LineSeries*>(s)) {
        return SeriesData{line->x, line->y, {}, {}, {}, false};
    }
    if (const auto* scatter = dynamic_cast<const ScatterSeries*>(s)) {
        return SeriesData{scatter->x, scatter->y, {}, {}, {}, false};
    }
    if (const auto* box = dynamic_cast<const BoxPlotSeries*>(s)) {
        // A box plot's outliers join only the y extent, since they have no x.
        return outline(box->outline_x, box->outline_y, box->outlier_y);
    }
    if (const auto* violin = dynamic_cast<const ViolinSeries*>(s)) {
        return outline(violin->outline_x, violin->outline_y);
    }
    if (const auto* histogram = dynamic_cast<const HistogramSeries*>(s)) {
        return outline(histogram->outline_x, histogram->outline_y);
    }
    if (const auto* bar = dynamic_cast<const BarSeries*>(s)) {
        return outline(bar->outline_x, bar->outline_y);
    }
    if (const auto* shape = dynamic_cast<const ShapeSeries*>(s)) {
        return outline(shape->outline_x, shape->outline_y, {}, true);
    }
    return std::nullopt;
}

// Smallest and largest finite value seen; empty while lo > hi. Kept in double so that the
// range of double data is not rounded to a float's steps.
struct Extent {
    double lo = kDoubleMax;
    double hi = -kDoubleMax;

    bool empty() const { return lo > hi; }
};

// Smallest and largest value of a run in eight independent lanes, which the compiler keeps
// in vector registers. `v < lo ? v : lo` is the vector minimum instruction's own rule, so a
// NaN never replaces a number; infinities do and are dealt with by the caller.
template <bool kFiniteOnly, typename T>
void scan_lanes(std::span<const T> values, Extent& extent) {
    constexpr std::size_t kLanes = 8;
    constexpr T kMax = std::numeric_limits<T>::max();
    std::array<T, kLanes> lo;
    std::array<T, kLanes> hi;
    lo.fill(kMax);
    hi.fill(-kMax);
    const T* data = values.data();
    const std::size_t n = values.size();
    const auto update = [&](std::size_t lane, T v) {
        if constexpr (kFiniteOnly) {
            // The test fails for NaN and both infinities, so only finite values reach the lanes.
            if (!(std::fabs(v) <= kMax)) {
                return;
            }
        }
        // A NaN makes the comparison false, so the lane keeps its value.
        lo[lane] = v < lo[lane] ? v : lo[lane];
        hi[lane] = v > hi[lane] ? v : hi[lane];
    };
    std::size_t i = 0;
    // Example: 19 values fill the eight lanes twice (indices 0 to 15), and the last three go to
    // lane 0.
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            update(k, data[i + k]);
        }
    }
    for (; i < n; ++i) {
        update(0, data[i]);
    }
    for (std::size_t k = 0; k < kLanes; ++k) {
        // A lane that never took a value still holds max above -max and is skipped.
        if (lo[k] <= hi[k]) {
            extent.lo = std::min(extent.lo, static_cast<double>(lo[k]));
            extent.hi = std::max(extent.hi, static_cast<double>(hi[k]));
        }
    }
}

// Widens the extent by the finite values of a run. The common case, data without
// infinities, costs one vectorised pass; only a run holding an infinity is read again with
// the per-value test.
template <typename T>
void accumulate_finite(std::span<const T> values, Extent& extent) {
    // The fast pass works on a copy, so an infinity it takes in never reaches the caller's extent.
    // Example: {1, inf, 3} makes fast.hi infinite, and the filtered second pass gives [1, 3].
    Extent fast = extent;
    scan_lanes<false>(values, fast);
    if (std::isfinite(fast.lo) && std::isfinite(fast.hi)) {
        extent = fast;
        return;
    }
    scan_lanes<true>(values, extent);
}

void accumulate_x(const SeriesData& data, Extent& extent) {
    // data_of fills only one of the double and float arrays, so folding in both adds each series
    // once.
    accumulate_finite(data.x, extent);
    accumulate_finite(data.outline_x, extent);
}

void accumulate_y(const SeriesData& data, Extent& extent) {
    accumulate_finite(data.y, extent);
    accumulate_finite(data.outline_y, extent);
    accumulate_finite(data.extra_y, extent);
}

// Widens the extent by the y of the points whose x lies in the window.
template <typename T>
void accumulate_y_in_window(std::span<const T> xs, std::span<const T> ys, AxisLimits window,
                            Extent& extent) {
    // Pairs up to the shorter array. A point with a non-finite x or y, or with x outside the
    // window, is skipped.
    const std::size_t n = std::min(xs.size(), ys.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double x = xs[i];
        const double y = ys[i];
        if (std::isfinite(x) && std::isfinite(y) && window.min <= x && x <= window.max) {
            extent.lo = std::min(extent.lo, y);
            extent.hi = std::max(extent.hi, y);
        }
    }
}

// Keeps a limit finite when padding carried it past the largest double.
double clamp_finite(double v) { return std::clamp(v, -kDoubleMax, kDoubleMax); }

// The visible range for an extent: Tight shows it as it is (a point widened by 0.5),
// the other modes pad 5 % of its width (0.5 for a point). No data counts as [0, 1].
AxisLimits range_of(Extent e, AutoscaleMode mode) {
    // With no data this gives [0, 1] before padding, so Padded shows [-0.05, 1.05].
    if (e.empty()) {
        e.lo = 0.0;
        e.hi = 1.0;
    }
    // Example: a single point at 2 shows [1.5, 2.5] in Tight mode.
    if (mode == AutoscaleMode::Tight) {
        if (e.lo == e.hi) {
            return {clamp_finite(e.lo - 0.5), clamp_finite(e.hi + 0.5)};
        }
        return {e.lo, e.hi};
    }
    // Halves before the difference, so that extremes near the largest double do not
    // overflow it.
    double pad = (e.hi * 0.5 - e.lo * 0.5) * 0.1;
    // Example: extent [10, 30] gives pad (15 - 5) * 0.1 = 1, so [9, 31]. A single point at 4 gives
    // pad 0, replaced by 0.5, so [3.5, 4.5].
    if (pad == 0.0) {
        pad = 0.5;
    }
    return {clamp_finite(e.lo - pad), clamp_finite(e.hi + pad)};
}

}  // namespace

Color default_series_color(std::size_t index) {
    // Example: index 12 gives the third colour.
    return kSeriesColors[index % kSeriesColors.size()];
}

// The first palette colour no present series uses, compared exactly. When all ten are taken, the
// colour for the series count is used, so with exactly ten series the next one gets the first
// colour.
Color Axes::unused_series_color() const {
    for (const Color& candidate : kSeriesColors) {
        const bool taken = std::any_of(series().begin(), series().end(), [&](const auto& other) {
            return other && other->color == candidate;
        });
        if (!taken) return candidate;
    }
    return default_series_color(series().size());
}

template <typename Kind, typename... Args>
Kind& Axes::add_series(Args&&... args) {
    // Chosen before appending, so the new series is not among those compared.
    const Color color = unused_series_color();
    Kind& added = append_series<Kind>(std::forward<Args>(args)...);
    added.color = color;
    added.dirty = true;
    return added;
}

LineSeries& Axes::line(std::span<const float> x, std::span<const float> y) {
    return add_series<LineSeries>(x, y);
}
LineSeries& Axes::line(std::span<const double> x, std::span<const double> y) {
    return add_series<LineSeries>(x, y);
}
LineSeries& Axes::line() {
    return add_series<LineSeries>(std::span<const float>{}, std::span<const float>{});
}
ScatterSeries& Axes::scatter(std::span<const float> x, std::span<const float> y) {
    return add_series<ScatterSeries>(x, y);
}
ScatterSeries& Axes::scatter(std::span<const double> x, std::span<const double> y) {
    return add_series<ScatterSeries>(x, y);
}
ScatterSeries& Axes::scatter() {
    return add_series<ScatterSeries>(std::span<const float>{}, std::span<const float>{});
}
LineSeries& Axes::plot(std::span<const float> x, std::span<const float> y,
                       std::string_view format) {
    return line(x, y).format(format);
}
LineSeries& Axes::plot(std::span<const float> x, std::span<const float> y,
                       const PlotStyle& style) {
    LineSeries& added = line(x, y);
    added.plot_style(style);
    return added;
}
LineSeries& Axes::plot(std::span<const double> x, std::span<const double> y,
                       std::string_view format) {
    return line(x, y).format(format);
}
LineSeries& Axes::plot(std::span<const double> x, std::span<const double> y,
                       const PlotStyle& style) {
    LineSeries& added = line(x, y);
    added.plot_style(style);
    return added;
}
BoxPlotSeries& Axes::box_plot() { return add_series<BoxPlotSeries>(); }
ViolinSeries& Axes::violin() { return add_series<ViolinSeries>(); }
HistogramSeries& Axes::histogram(std::span<const float> values, int bins) {
    return add_series<HistogramSeries>(values, bins);
}
BarSeries& Axes::bar(std::span<const float> positions, std::span<const float> heights) {
    return add_series<BarSeries>(positions, heights);
}
ShapeSeries& Axes::shapes() { return add_series<ShapeSeries>(); }

// Non-finite limits are ignored. Finite ones are stored and stop following, which is how a pan
// leaves a streaming window.
void Axes::xlim(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max)) {
        return;
    }
    stored_xlim = AxisLimits{min, max};
    follow = false;
}

void Axes::ylim(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max)) {
        return;
    }
    stored_ylim = AxisLimits{min, max};
}

void Axes::clear_ylim() { stored_ylim.reset(); }

// Any autoscaling mode drops stored limits. Entering Manual from another mode freezes the limits
// shown now, computed while mode_ still holds the old mode, and stops following.
void Axes::autoscale_mode(AutoscaleMode mode) {
    if (mode != AutoscaleMode::Manual) {
        stored_xlim.reset();
        stored_ylim.reset();
    } else if (mode_ != AutoscaleMode::Manual) {
        if (!stored_xlim) {
            stored_xlim = x_limits();
        }
        if (!stored_ylim) {
            stored_ylim = y_limits();
        }
        follow = false;
    }
    mode_ = mode;
}

// A positive finite width starts following a window of that width. Any other value, zero included,
// ends streaming and forgets the reported edge.
void Axes::presented_buffer(float width) {
    if (width > 0.0f && std::isfinite(width)) {
        presented_buffer_width = width;
        presented_buffer_full_width = width;
        follow = true;
        stored_xlim.reset();
        if (mode_ == AutoscaleMode::Manual) {
            mode_ = AutoscaleMode::Padded;
        }
    } else {
        presented_buffer_width.reset();
        presented_buffer_full_width.reset();
        follow = false;
        presented_buffer_right_edge.reset();
    }
}

void Axes::zoom_presented_buffer(float width) {
    // Changes only an active window's width; the full width is kept for follow_full_window.
    if (presented_buffer_width && width > 0.0f && std::isfinite(width)) {
        presented_buffer_width = width;
    }
}

void Axes::resume_follow() {
    if (presented_buffer_width) {
        follow = true;
        stored_xlim.reset();
        stored_ylim.reset();  // y fits what the window shows, not a range kept from before
        if (mode_ == AutoscaleMode::Manual) {
            mode_ = AutoscaleMode::Padded;  // Manual would hold y at [0, 1]
        }
    }
}

void Axes::follow_full_window() {
    if (!presented_buffer_width) {
        return;
    }
    // Goes back to the width given to presented_buffer, undoing any zoom.
    presented_buffer_width = presented_buffer_full_width.value_or(*presented_buffer_width);
    resume_follow();
}

void Axes::set_presented_buffer_right_edge(double t) {
    if (std::isfinite(t)) {
        presented_buffer_right_edge = t;
    }
}

void Axes::auto_fit() {
    stored_xlim.reset();
    stored_ylim.reset();
}

std::optional<double> Axes::largest_finite_x() const {
    // Shape series are skipped, since the streaming window ignores them.
    const FitSelection fitted(*this);
    Extent extent;
    for (const auto& s : series()) {
        if (!fitted.takes(s.get())) {
            continue;
        }
        const auto data = data_of(s.get());
        if (data && !data->is_shape) {
            accumulate_x(*data, extent);
        }
    }
    if (extent.empty()) {
        return std::nullopt;
    }
    return extent.hi;
}

// True when any taken series has no x quantity edit, or when no series is taken at all.
bool Axes::shows_source_x() const {
    const FitSelection fitted(*this);
    bool any = false;
    for (const auto& s : series()) {
        if (!fitted.takes(s.get())) {
            continue;
        }
        if (x_quantity_edit(s->point_edits) == nullptr) {
            return true;
        }
        any = true;
    }
    return !any;
}

// The x window while following: [edge - w, edge] from the reported edge, else from the
// newest finite x.
std::optional<AxisLimits> Axes::streaming_x_window() const {
    // There is no window unless following is on, a positive width is set and the axes show source
    // x.
    if (!follow || !presented_buffer_width || !(*presented_buffer_width > 0.0f) || !shows_source_x()) {
        return std::nullopt;
    }
    const float w = *presented_buffer_width;
    // Example: width 100 with a reported edge of 1000 gives [900, 1000]. Without an edge, a newest
    // x of 950 gives [850, 950].
    if (presented_buffer_right_edge) {
        const double edge = *presented_buffer_right_edge;
        return AxisLimits{edge - w, edge};
    }
    if (const auto newest = largest_finite_x()) {
        return AxisLimits{clamp_finite(*newest - w), *newest};
    }
    return std::nullopt;
}

AxisLimits Axes::x_limits() const {
    if (const auto window = streaming_x_window()) {
        return *window;
    }
    // Reached only when no streaming window applies, so a set xlim shows as it was stored.
    if (stored_xlim) {
        return *stored_xlim;
    }
    if (mode_ == AutoscaleMode::Manual) {
        return {0.0, 1.0};
    }
    const FitSelection fitted(*this);
    Extent extent;
    for (const auto& s : series()) {
        if (!fitted.takes(s.get())) {
            continue;
        }
        if (const auto data = data_of(s.get())) {
            accumulate_x(*data, extent);
        }
    }
    return range_of(extent, mode_);
}

AxisLimits Axes::y_limits() const {
    if (stored_ylim) {
        return *stored_ylim;
    }
    if (mode_ == AutoscaleMode::Manual) {
        return {0.0, 1.0};
    }

    const FitSelection fitted(*this);
    // Inside a streaming window y fits only the points whose x is visible.
    if (presented_buffer_width && *presented_buffer_width > 0.0f) {
        const float w = *presented_buffer_width;
        std::optional<AxisLimits> window;
        // While following, the window comes from the reported edge or the newest x, as on the x
        // axis. After a pan has stopped following, the stored x limits are the window.
        if (follow && shows_source_x()) {
            std::optional<double> hi;
            if (presented_buffer_right_edge) {
                hi = *presented_buffer_right_edge;
            } else {
                hi = largest_finite_x();
            }
            if (hi) {
                window = AxisLimits{*hi - w, *hi};
            }
        } else if (stored_xlim) {
            window = stored_xlim;
        }
        // If no point lies inside the window, this falls through to the full y extent.
        if (window) {
            Extent extent;
            for (const auto& s : series()) {
                const auto data = fitted.takes(s.get()) ? data_of(s.get()) : std::nullopt;
                if (!data) {
                    continue;
                }
                accumulate_y_in_window(data->x, data->y, *window, extent);
                // A box plot's outliers are left out here, because they have no x to test against
                // the window.
                accumulate_y_in_window(data->outline_x, data->outline_y, *window, extent);
            }
            if (!extent.empty()) {
                return range_of(extent, mode_);
            }
        }
    }

    // Reached when no window applies or nothing is visible in it; every taken series' y, outline
    // and outliers count.
    Extent extent;
    for (const auto& s : series()) {
        if (!fitted.takes(s.get())) {
            continue;
        }
        if (const auto data = data_of(s.get())) {
            accumulate_y(*data, extent);
        }
    }
    return range_of(extent, mode_);
}

TickResult Axes::compute_x_ticks() const {
    // Ticks follow the same limits that are drawn, streaming window included.
    const AxisLimits limits = x_limits();
    return compute_ticks(limits.min, limits.max);
}

TickResult Axes::compute_y_ticks() const {
    const AxisLimits limits = y_limits();
    return compute_ticks(limits.min, limits.max);
}

}  // namespace quorvel
