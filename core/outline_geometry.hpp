#pragma once

#include <limits>
#include <vector>

// Helpers for the geometry arrays of the 2D statistical and shape series: outline points
// in which a point with both coordinates NaN ends a polyline, and fill vertices as
// (x, y, alpha factor) triples forming a plain triangle list.
namespace quorvel::outline {

// Alpha factor of the fill vertices on the shaded side of a bar, box or violin.
inline constexpr float kGradientAlpha = 0.45f;

inline void push_point(std::vector<float>& xs, std::vector<float>& ys, float x, float y) {
    xs.push_back(x);
    ys.push_back(y);
}

inline void push_break(std::vector<float>& xs, std::vector<float>& ys) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    xs.push_back(nan);
    ys.push_back(nan);
}

inline void push_vertex(std::vector<float>& fill, float x, float y, float alpha) {
    fill.push_back(x);
    fill.push_back(y);
    fill.push_back(alpha);
}

}  // namespace quorvel::outline
