/*
 * Implements the easing curves. Each takes a normalised time t and returns progress, and each
 * gives 0 at t = 0 and 1 at t = 1. Elastic, spring and CubicBezier clamp t outside [0, 1]; the
 * polynomial curves extrapolate. CubicBezier first solves for the curve parameter whose x equals
 * t, then returns the y at that parameter.
 */
#include "anim/easing.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::ease {

float linear(float t) { return t; }

float ease_in(float t) { return t * t * t; }

float ease_out(float t) {
    const float u = 1.0f - t;
    return 1.0f - u * u * u;
}

float ease_in_out(float t) {
    // The halves meet at t = 0.5 with value 0.5: 4·0.125 = 0.5 on the left, and u = 1 gives 1 −
    // 0.5 on the right.
    if (t < 0.5f) return 4.0f * t * t * t;
    const float u = -2.0f * t + 2.0f;
    return 1.0f - u * u * u / 2.0f;
}

float bounce(float t) {
    // Four parabola pieces share this curvature. The last one reaches 1 at t = 1: 0.984375 +
    // n·0.0454546² ≈ 1.
    constexpr float n = 7.5625f;
    if (t < 0.36363637f) return n * t * t;
    if (t < 0.72727275f) {
        const float u = t - 0.54545456f;
        return n * u * u + 0.75f;
    }
    if (t < 0.90909094f) {
        const float u = t - 0.8181818f;
        return n * u * u + 0.9375f;
    }
    const float u = t - 0.95454544f;
    return n * u * u + 0.984375f;
}

float elastic(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // Oscillates and can exceed 1 between the ends before settling at 1.
    return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * 2.0943952f) + 1.0f;
}

float spring(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // The cosine term can go negative, so values above 1 occur before the clamp at t = 1.
    return 1.0f - std::exp(-6.0f * t) * std::cos(t * 14.137167f);
}

float decelerate(float t) {
    const float u = 1.0f - t;
    return 1.0f - u * u;
}

float CubicBezier::operator()(float t) const {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // Newton's method finds the curve parameter whose x is t; y is then read off.
    float s = t;
    for (int i = 0; i < 8; ++i) {
        const float r = 1.0f - s;
        const float dx = 3.0f * r * r * x1 + 6.0f * r * s * (x2 - x1) + 3.0f * s * s * (1.0f - x2);
        // A flat x'(s) would make the Newton step divide by nearly zero, so the current s is kept.
        if (std::fabs(dx) < 1e-7f) break;
        const float bx = s * s * s + 3.0f * r * r * s * x1 + 3.0f * r * s * s * x2;
        // The clamp keeps s on the curve segment even when a step overshoots.
        s = std::clamp(s - (bx - t) / dx, 0.0f, 1.0f);
    }
    const float r = 1.0f - s;
    return 3.0f * r * r * s * y1 + 3.0f * r * s * s * y2 + s * s * s;
}

}  // namespace quorvel::ease
