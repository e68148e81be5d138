/*
 * Computes the centroid and bounding box for the 3D point series, over only as many points as the
 * shortest of the three arrays holds.
 */
#include "core/point_arrays.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace detail {

vec3 points_centroid(std::span<const float> x, std::span<const float> y,
                     std::span<const float> z) {
    const std::size_t n = std::min({x.size(), y.size(), z.size()});
    if (n == 0) {
        return {};
    }
    // The sums are kept in double, so adding many float terms loses less precision before the
    // division.
    double sx = 0.0;
    double sy = 0.0;
    double sz = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sz += z[i];
    }
    const double count = static_cast<double>(static_cast<float>(n));
    return {sx / count, sy / count, sz / count};
}

void points_bounds(std::span<const float> x, std::span<const float> y, std::span<const float> z,
                   vec3& min, vec3& max) {
    const std::size_t n = std::min({x.size(), y.size(), z.size()});
    if (n == 0) {
        min = {};
        max = {};
        return;
    }
    // The first point seeds both corners, and fmin/fmax replace a NaN seed with the next number.
    // Example: x = {NaN, 2, 5} gives min.x 2 and max.x 5.
    min = {x[0], y[0], z[0]};
    max = min;
    for (std::size_t i = 1; i < n; ++i) {
        // fmin/fmax are minNum/maxNum: a NaN argument never wins over a number.
        min = {std::fmin(min.x, x[i]), std::fmin(min.y, y[i]), std::fmin(min.z, z[i])};
        max = {std::fmax(max.x, x[i]), std::fmax(max.y, y[i]), std::fmax(max.z, z[i])};
    }
}

}  // namespace detail

}  // namespace quorvel
