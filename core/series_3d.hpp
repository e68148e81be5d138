#pragma once

#include <span>

#include "core/point_arrays.hpp"
#include "core/types.hpp"

namespace quorvel {

// A 3D polyline through (x[i], y[i], z[i]). Only the first n = the shortest array length
// points exist for the centroid and the bounds.
class LineSeries3D : public PointArrays3D<LineSeries3D> {
public:
    LineSeries3D(std::span<const float> x_values, std::span<const float> y_values,
                 std::span<const float> z_values);

    void record_commands(Renderer& renderer) override;

    float line_width = 2.0f;
    bool spare_flag = false;  // stored by figure files; nothing else reads it
};

// 3D markers at (x[i], y[i], z[i]); the twin of `LineSeries3D`.
class ScatterSeries3D : public PointArrays3D<ScatterSeries3D> {
public:
    ScatterSeries3D(std::span<const float> x_values, std::span<const float> y_values,
                    std::span<const float> z_values);

    void record_commands(Renderer& renderer) override;

    float point_size = 4.0f;
    bool spare_flag = false;  // stored by figure files; nothing else reads it
};

}  // namespace quorvel
