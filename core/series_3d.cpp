#include "core/series_3d.hpp"

#include "render/renderer.hpp"

namespace quorvel {

LineSeries3D::LineSeries3D(std::span<const float> x_values, std::span<const float> y_values,
                           std::span<const float> z_values)
    : PointArrays3D(x_values, y_values, z_values) {}

void LineSeries3D::record_commands(Renderer& renderer) {
    if (visible) {
        renderer.upload_series_data(*this);
    }
}

ScatterSeries3D::ScatterSeries3D(std::span<const float> x_values,
                                 std::span<const float> y_values,
                                 std::span<const float> z_values)
    : PointArrays3D(x_values, y_values, z_values) {}

void ScatterSeries3D::record_commands(Renderer& renderer) {
    if (visible) {
        renderer.upload_series_data(*this);
    }
}

}  // namespace quorvel
