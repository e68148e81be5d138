/*
 * Builds readout texts whose precision fits the data around a sample. `pixel_span` gives what one
 * plot pixel covers in data units, and `neighbour_step` gives the gap from a sample to its nearest
 * differing neighbour. `sample_steps` starts each axis at the pixel span and replaces it with the
 * neighbour step wherever that step is non-zero. `point_readout` and `measure_readout` then format
 * values to those steps.
 */
#include "ui/interaction/readout_text.hpp"

#include <cmath>
#include <vector>

#include "core/line_series.hpp"
#include "data/number_text.hpp"

namespace quorvel {
namespace {

double pixel_span(const AxisLimits& limits, float pixels) {
    const double span = std::fabs(limits.max - limits.min);
    // Limits 0..10 over 500 pixels give 0.02. A zero-width viewport or an infinite span gives 0,
    // which leaves the readout without a step to resolve.
    return pixels > 0.0f && std::isfinite(span) ? span / pixels : 0.0;
}

}  // namespace

double neighbour_step(std::span<const double> values, std::size_t index) {
    if (index >= values.size()) return 0.0;
    double step = 0.0;
    const auto consider = [&](std::size_t j) {
        const double d = std::fabs(values[j] - values[index]);
        // A step of 0 means nothing has been kept yet. Zero and non-finite gaps are skipped, so
        // equal or NaN neighbours leave 0, and the pixel span stands.
        if (d > 0.0 && std::isfinite(d) && (step == 0.0 || d < step)) step = d;
    };
    if (index > 0) consider(index - 1);
    if (index + 1 < values.size()) consider(index + 1);
    return step;
}

ReadoutSteps sample_steps(const Series* series, std::size_t index, const AxisLimits& x,
                          const AxisLimits& y, const Rect& viewport) {
    ReadoutSteps steps{pixel_span(x, viewport.w), pixel_span(y, viewport.h)};
    const std::vector<double>* xs = nullptr;
    const std::vector<double>* ys = nullptr;
    // Series kinds other than 2D line or scatter, and a null series, keep the pixel spans.
    if (!point_arrays(series, xs, ys)) return steps;
    const std::size_t n = std::min(xs->size(), ys->size());
    if (index >= n) return steps;
    const std::span<const double> x_values(xs->data(), n);
    const std::span<const double> y_values(ys->data(), n);
    if (const double step = neighbour_step(x_values, index); step > 0.0) steps.x = step;
    if (const double step = neighbour_step(y_values, index); step > 0.0) steps.y = step;
    return steps;
}

PointReadout point_readout(double x, double y, double slope, const ReadoutSteps& steps) {
    // A zero slope is written as a plain "0" and is not passed to `format_general`.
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
