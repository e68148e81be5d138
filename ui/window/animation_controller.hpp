#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/lifetime.hpp"
#include "core/camera.hpp"
#include "core/types.hpp"

namespace quorvel {

class Axes;
class AxesBase;
class Figure;

// The short view animations of one window: eased limit changes of 2D axes, inertial pans that
// coast after a pan is released, and eased camera moves. Main thread only, no lock (the
// TransitionEngine is the locked sibling).
//
// Records point at their axes and cameras without owning them: whoever removes an axes or a
// figure cancels its animations first (cancel_for_axes, cancel_for_figure or cancel_all).
// Cancelled records are only flagged; the compaction at the end of update removes them, so a
// cancel from inside a frame never disturbs a walk.
class AnimationController {
public:
    using EaseFn = float (*)(float);

    struct LimitAnimation {
        std::uint32_t id = 0;
        Checked<Axes> axes;  // null once the axes is gone
        AxisLimits start_x, start_y;
        AxisLimits target_x, target_y;
        float elapsed = 0.0f;
        float duration = 0.0f;
        EaseFn ease = nullptr;
        bool finished = false;
    };

    struct InertialPan {
        std::uint32_t id = 0;
        Checked<Axes> axes;  // null once the axes is gone
        float velocity_x = 0.0f;  // data units per second
        float velocity_y = 0.0f;
        float elapsed = 0.0f;
        float duration = 0.0f;
        bool finished = false;
    };

    struct CameraAnimation {
        std::uint32_t id = 0;
        Camera* camera = nullptr;
        float start_azimuth = 0, start_elevation = 0, start_distance = 0, start_fov = 0,
              start_ortho_size = 0;
        float target_azimuth = 0, target_elevation = 0, target_distance = 0, target_fov = 0,
              target_ortho_size = 0;
        float elapsed = 0.0f;
        float duration = 0.0f;
        EaseFn ease = nullptr;
        bool finished = false;
    };

    // Each returns the new animation's id. A null easing is refused: nothing starts, the
    // reason is logged and the id is 0 (ids handed out start at 1).
    std::uint32_t animate_axis_limits(Axes& axes, AxisLimits x, AxisLimits y, float duration,
                                      EaseFn ease);
    std::uint32_t animate_inertial_pan(Axes& axes, float vx, float vy, float duration);
    std::uint32_t animate_camera(Camera& camera, const Camera& target, float duration,
                                 EaseFn ease);

    void cancel(std::uint32_t id);
    // Limit animations and inertial pans of that axes; camera animations are untouched.
    void cancel_for_axes(const AxesBase* axes);
    // cancel_for_axes for every 2D axes of the figure: call it before the figure goes,
    // whichever window shows it.
    void cancel_for_figure(const Figure& figure);
    void cancel_all();

    void update(float dt);
    // Removes finished limit animations and inertial pans, keeping the order of the rest.
    void gc();

    bool has_active_animations() const;
    std::size_t active_count() const;
    // The targets of the first unfinished limit animation of the axes.
    bool get_pending_target(const Axes* axes, AxisLimits& x, AxisLimits& y) const;

    const std::vector<LimitAnimation>& limit_animations() const { return limits_; }
    const std::vector<InertialPan>& inertial_pans() const { return pans_; }
    const std::vector<CameraAnimation>& camera_animations() const { return cameras_; }

private:
    std::uint32_t take_id() { return next_id_++; }

    std::uint32_t next_id_ = 1;
    std::vector<LimitAnimation> limits_;
    std::vector<InertialPan> pans_;
    std::vector<CameraAnimation> cameras_;
};

}  // namespace quorvel
