#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/point_arrays.hpp"

namespace quorvel {

// A 2D polyline through (x[i], y[i]). The arrays are copied as given; nothing forces them
// to one length.
class LineSeries : public PointArrays<LineSeries> {
public:
    LineSeries(std::span<const double> x_values, std::span<const double> y_values);
    LineSeries(std::span<const float> x_values, std::span<const float> y_values);

    // Drops the leading points whose x is below `limit` (x is expected to ascend, as streamed
    // data does); returns how many went.
    std::size_t erase_before(double limit);

    void record_commands(Renderer& renderer) override;

    float line_width = 2.0f;
};

// 2D markers at (x[i], y[i]).
class ScatterSeries : public PointArrays<ScatterSeries> {
public:
    ScatterSeries(std::span<const double> x_values, std::span<const double> y_values);
    ScatterSeries(std::span<const float> x_values, std::span<const float> y_values);

    void record_commands(Renderer& renderer) override;

    float point_size = 4.0f;
};

// The x and y arrays of a line or scatter series: false, and both left as they are, for
// every other kind.
bool point_arrays(const Series* series, const std::vector<double>*& x,
                  const std::vector<double>*& y);
// The same arrays, to be changed in place; the caller marks the series dirty.
bool writable_point_arrays(Series& series, std::vector<double>*& x, std::vector<double>*& y);
// Replaces the points of a line or scatter series; false, and nothing changed, for every
// other kind.
bool set_point_arrays(Series& series, std::span<const double> x, std::span<const double> y);

}  // namespace quorvel
