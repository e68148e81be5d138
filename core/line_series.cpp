/*
 * Builds the 2D line and scatter series on the shared PointArrays storage. The free functions
 * reach a series' x and y arrays by trying LineSeries, then ScatterSeries, with dynamic_cast, so
 * any other kind gives false. Both kinds' record_commands bodies are empty here.
 */
#include "core/line_series.hpp"

#include <algorithm>

namespace quorvel {

LineSeries::LineSeries(std::span<const double> x_values, std::span<const double> y_values)
    : PointArrays(x_values, y_values) {}
LineSeries::LineSeries(std::span<const float> x_values, std::span<const float> y_values)
    : PointArrays(x_values, y_values) {}

// This relies on x ascending. A binary search counts the leading x values below the limit, and
// those points are erased from both arrays. Example: x = {1, 2, 3, 5} with limit 3 ends with low =
// 2, so points 0 and 1 go and 2 is returned.
std::size_t LineSeries::erase_before(double limit) {
    if (x.empty()) {
        return 0;
    }
    // Lower bound by halving; a NaN compares as not below the limit.
    std::size_t low = 0;
    std::size_t high = x.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (x[middle] < limit) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const std::size_t count = low;
    if (count == 0) {
        return 0;
    }
    x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(count));
    // y may be shorter than x, so its erase stops at y's own end.
    y.erase(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(std::min(count, y.size())));
    // The series is marked dirty only when at least one point was removed.
    dirty = true;
    return count;
}

void LineSeries::record_commands(Renderer&) {}

ScatterSeries::ScatterSeries(std::span<const double> x_values,
                             std::span<const double> y_values)
    : PointArrays(x_values, y_values) {}
ScatterSeries::ScatterSeries(std::span<const float> x_values, std::span<const float> y_values)
    : PointArrays(x_values, y_values) {}

void ScatterSeries::record_commands(Renderer&) {}

bool point_arrays(const Series* series, const std::vector<double>*& x,
                  const std::vector<double>*& y) {
    if (const auto* line = dynamic_cast<const LineSeries*>(series)) {
        x = &line->x;
        y = &line->y;
        return true;
    }
    if (const auto* scatter = dynamic_cast<const ScatterSeries*>(series)) {
        x = &scatter->x;
        y = &scatter->y;
        return true;
    }
    return false;
}

bool writable_point_arrays(Series& series, std::vector<double>*& x, std::vector<double>*& y) {
    if (auto* line = dynamic_cast<LineSeries*>(&series)) {
        x = &line->x;
        y = &line->y;
        return true;
    }
    if (auto* scatter = dynamic_cast<ScatterSeries*>(&series)) {
        x = &scatter->x;
        y = &scatter->y;
        return true;
    }
    return false;
}

bool set_point_arrays(Series& series, std::span<const double> x, std::span<const double> y) {
    if (auto* line = dynamic_cast<LineSeries*>(&series)) {
        // Each setter replaces one whole array and marks the series dirty.
        line->set_x(x).set_y(y);
        return true;
    }
    if (auto* scatter = dynamic_cast<ScatterSeries*>(&series)) {
        scatter->set_x(x).set_y(y);
        return true;
    }
    return false;
}

}  // namespace quorvel
