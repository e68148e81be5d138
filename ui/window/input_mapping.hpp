#pragma once

#include <algorithm>

#include "core/axes.hpp"
#include "core/types.hpp"

// Screen-to-data arithmetic of the input handler, shared by its event files.
namespace quorvel::detail {

// Closed bounds, compared in single precision.
inline bool contains(const Rect& r, double x, double y) {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    return fx >= r.x && fx <= r.x + r.w && fy >= r.y && fy <= r.y + r.h;
}

// The point of `r` nearest to (x, y): a drag that leaves its plot stops at the plot's edge.
inline void clamp_into(const Rect& r, double& x, double& y) {
    x = std::clamp(x, static_cast<double>(r.x), static_cast<double>(r.x) + r.w);
    y = std::clamp(y, static_cast<double>(r.y), static_cast<double>(r.y) + r.h);
}

// A window point in the data of `axes` shown in `viewport` (y grows downwards on screen and
// upwards in data), in double: a view of a latitude or of epoch times is finer than a float
// holds.
inline void map_to_data(const Axes& axes, const Rect& viewport, double sx, double sy, double& x,
                        double& y) {
    const AxisLimits xl = axes.x_limits();
    const AxisLimits yl = axes.y_limits();
    const double rx = (sx - viewport.x) / viewport.w;
    const double ry = (sy - viewport.y) / viewport.h;
    x = xl.min + rx * (xl.max - xl.min);
    y = yl.min + (1.0 - ry) * (yl.max - yl.min);
}

}  // namespace quorvel::detail
