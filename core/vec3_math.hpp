#pragma once

#include <cmath>

#include "core/types.hpp"

// Double-precision vector helpers of the camera and the 3D axes.
namespace quorvel::vec3_math {

inline vec3 add(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 sub(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 scale(const vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline vec3 cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A vector of length at most 1e-12 becomes zero rather than NaN, so degenerate views give
// zero rows instead of NaN.
inline vec3 normalized(const vec3& v) {
    const double length = std::sqrt(dot(v, v));
    if (length <= 1e-12) {
        return {};
    }
    return scale(v, 1.0 / length);
}

// The camera's screen axes: right = forward x up and camera-up = right x forward, both for
// the view from `eye` to `target`.
struct ViewBasis {
    vec3 forward;
    vec3 right;
    vec3 up;
};

inline ViewBasis view_basis(const vec3& eye, const vec3& target, const vec3& up) {
    ViewBasis basis;
    basis.forward = normalized(sub(target, eye));
    basis.right = normalized(cross(basis.forward, up));
    basis.up = cross(basis.right, basis.forward);
    return basis;
}

}  // namespace quorvel::vec3_math
