#pragma once

#include "core/axes.hpp"
#include "core/types.hpp"

// The per-frame arithmetic that the animation controller and the transition engine share.
namespace quorvel::detail {

inline float progress(float elapsed, float duration) {
    if (!(duration > 0.0f)) return 1.0f;
    const float t = elapsed / duration;
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

// One eased step of a limit animation. Bounds are blended in double and rounded to float, so
// the view moves in the steps the renderer can show; the last step lands on the exact targets.
inline void step_limits(Axes& axes, const AxisLimits& start_x, const AxisLimits& start_y,
                        const AxisLimits& target_x, const AxisLimits& target_y, float e,
                        bool last) {
    if (last) {
        axes.xlim(target_x.min, target_x.max);
        axes.ylim(target_y.min, target_y.max);
        return;
    }
    const double w = static_cast<double>(e);
    auto blend = [w](double a, double b) {
        return static_cast<double>(static_cast<float>(a + (b - a) * w));
    };
    axes.xlim(blend(start_x.min, target_x.min), blend(start_x.max, target_x.max));
    axes.ylim(blend(start_y.min, target_y.min), blend(start_y.max, target_y.max));
}

// One step of an inertial pan: the velocity decays quadratically to zero at t = 1.
inline void step_inertial(Axes& axes, float velocity_x, float velocity_y, float t, float dt) {
    const float decay = (1.0f - t) * (1.0f - t);
    const float sx = velocity_x * decay * dt;
    const float sy = velocity_y * decay * dt;
    const AxisLimits x = axes.x_limits();
    const AxisLimits y = axes.y_limits();
    axes.xlim(x.min + sx, x.max + sx);
    axes.ylim(y.min + sy, y.max + sy);
}

}  // namespace quorvel::detail
