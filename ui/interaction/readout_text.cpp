#include "ui/interaction/readout_text.hpp"

#include <cmath>
#include <vector>

#include "core/line_series.hpp"
#include "data/number_text.hpp"

namespace quorvel {
namespace {

// The smaller non-zero finite distance from values[i] to its neighbours; 0 when neither
// neighbour differs.
double neighbour_step(const std::vector<double>& values, std::size_t i, std::size_t n) {
    double step = 0.0;
    const auto consider = [&](std::size_t j) {
        const double d = std::fabs(values[j] - values[i]);
        if (d > 0.0 && std::isfinite(d) && (step == 0.0 || d < step)) step = d;
    };
    if (i > 0) consider(i - 1);
    if (i + 1 < n) consider(i + 1);
    return step;
}

double pixel_span(const AxisLimits& limits, float pixels) {
    const double span = std::fabs(limits.max - limits.min);
    return pixels > 0.0f && std::isfinite(span) ? span / pixels : 0.0;
}

}  // namespace

ReadoutSteps sample_steps(const Series* series, std::size_t index, const AxisLimits& x,
                          const AxisLimits& y, const Rect& viewport) {
    ReadoutSteps steps{pixel_span(x, viewport.w), pixel_span(y, viewport.h)};
    const std::vector<double>* xs = nullptr;
    const std::vector<double>* ys = nullptr;
    if (!point_arrays(series, xs, ys)) return steps;
    const std::size_t n = std::min(xs->size(), ys->size());
    if (index >= n) return steps;
    if (const double step = neighbour_step(*xs, index, n); step > 0.0) steps.x = step;
    if (const double step = neighbour_step(*ys, index, n); step > 0.0) steps.y = step;
    return steps;
}

PointReadout point_readout(double x, double y, double slope, const ReadoutSteps& steps) {
    return {format_readout(x, steps.x), format_readout(y, steps.y),
            slope == 0.0 ? std::string("0") : format_general(slope)};
}

std::string measure_readout(double dx, double dy, const ReadoutSteps& steps) {
    const double dist = std::sqrt(dx * dx + dy * dy);
    // The distance mixes both units; the coarser step keeps it short.
    const double dist_step = std::max(steps.x, steps.y);
    return "dX: " + format_readout(dx, steps.x) + "  dY: " + format_readout(dy, steps.y) +
           "  dist: " + format_readout(dist, dist_step);
}

}  // namespace quorvel
