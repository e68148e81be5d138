#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "core/lifetime.hpp"
#include "core/camera.hpp"
#include "core/types.hpp"

namespace quorvel {

class Axes;
class Figure;

// The thread-safe, general sibling of AnimationController: animates caller-held floats and
// colours, 2D axis limits, inertial pans and cameras, with callable easings. Every public
// operation takes the engine's mutex except cancel_for_axes_unlocked and gc, whose caller
// holds it. Easings, axis setters and camera updates run with the lock held, so an easing
// must not call back into the engine.
//
// An empty easing is refused when the animation is asked for (nothing starts, id 0, the
// reason is logged), so update never meets one.
class TransitionEngine {
public:
    using Ease = std::function<float(float)>;

    struct FloatTransition {
        std::uint32_t id = 0;
        float* target = nullptr;
        float start = 0.0f;
        float end = 0.0f;
        float elapsed = 0.0f;
        float duration = 0.0f;
        Ease ease;
        bool finished = false;
    };
    struct ColorTransition {
        std::uint32_t id = 0;
        Color* target = nullptr;
        Color start, end;
        float elapsed = 0.0f;
        float duration = 0.0f;
        Ease ease;
        bool finished = false;
    };
    struct LimitAnimation {
        std::uint32_t id = 0;
        Checked<Axes> axes;  // null once the axes is gone
        AxisLimits start_x, start_y, target_x, target_y;
        float elapsed = 0.0f;
        float duration = 0.0f;
        Ease ease;
        bool finished = false;
    };
    struct InertialPan {
        std::uint32_t id = 0;
        Checked<Axes> axes;  // null once the axes is gone
        float velocity_x = 0.0f;
        float velocity_y = 0.0f;
        float elapsed = 0.0f;
        float duration = 0.0f;
        bool finished = false;
    };
    struct CameraTransition {
        std::uint32_t id = 0;
        Camera* camera = nullptr;
        Camera start, end;
        float elapsed = 0.0f;
        float duration = 0.0f;
        Ease ease;
        bool finished = false;
    };

    std::uint32_t animate(float& value, float to, float duration, Ease ease);
    std::uint32_t animate(Color& value, Color to, float duration, Ease ease);
    std::uint32_t animate_limits(Axes& axes, AxisLimits x, AxisLimits y, float duration,
                                 Ease ease);
    std::uint32_t animate_inertial_pan(Axes& axes, float vx, float vy, float duration);
    std::uint32_t animate_camera(Camera& camera, Camera target, float duration, Ease ease);

    void cancel(std::uint32_t id);
    void cancel_for_axes(const Axes* axes);
    void cancel_for_axes_unlocked(const Axes* axes);
    // cancel_for_axes for every 2D axes of the figure, under one lock.
    void cancel_for_figure(const Figure& figure);
    void cancel_for_camera(const Camera* camera);
    void cancel_all();

    void update(float dt);
    void gc();

    bool has_active_animations() const;
    std::size_t active_count() const;
    bool get_pending_target(const Axes* axes, AxisLimits& x, AxisLimits& y) const;

private:
    bool refuse_empty(const Ease& ease, const char* what) const;

    mutable std::mutex mutex_;
    std::uint32_t next_id_ = 1;
    std::vector<FloatTransition> floats_;
    std::vector<ColorTransition> colors_;
    std::vector<LimitAnimation> limits_;
    std::vector<InertialPan> pans_;
    std::vector<CameraTransition> cameras_;
};

}  // namespace quorvel
