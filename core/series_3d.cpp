#include "core/series_3d.hpp"

namespace quorvel {

LineSeries3D::LineSeries3D(std::span<const float> x_values, std::span<const float> y_values,
                           std::span<const float> z_values)
    : PointArrays3D(x_values, y_values, z_values) {}

// The upload through the renderer joins here once the renderer exists; until then the hook
// has nothing to do.
void LineSeries3D::record_commands(Renderer&) {}

ScatterSeries3D::ScatterSeries3D(std::span<const float> x_values,
                                 std::span<const float> y_values,
                                 std::span<const float> z_values)
    : PointArrays3D(x_values, y_values, z_values) {}

void ScatterSeries3D::record_commands(Renderer&) {}

}  // namespace quorvel
