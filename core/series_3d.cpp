/*
 * Both constructors only pass the three coordinate spans to the shared PointArrays3D base; line
 * width and point size keep their defaults.
 */
#include "core/series_3d.hpp"

namespace quorvel {

LineSeries3D::LineSeries3D(std::span<const float> x_values, std::span<const float> y_values,
                           std::span<const float> z_values)
    : PointArrays3D(x_values, y_values, z_values) {}

ScatterSeries3D::ScatterSeries3D(std::span<const float> x_values,
                                 std::span<const float> y_values,
                                 std::span<const float> z_values)
    : PointArrays3D(x_values, y_values, z_values) {}

}  // namespace quorvel
