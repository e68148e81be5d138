/*
 * Runs the short view animations of one window, advanced once per frame by update(dt). A new limit
 * animation marks every earlier limit animation and inertial pan of the same axes finished, while
 * a new pan finishes only earlier pans of that axes. All three kinds draw ids from one counter, so
 * cancel(id) searches every list. Cancelling only sets the finished flag: update skips flagged
 * records, and gc then erases finished limit and pan records once all walks are done.
 */
#include "ui/window/animation_controller.hpp"

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/window/view_animation_steps.hpp"

namespace quorvel {

std::uint32_t AnimationController::animate_axis_limits(Axes& axes, AxisLimits x, AxisLimits y,
                                                       float duration, EaseFn ease) {
    if (ease == nullptr) {
        QUORVEL_LOG_WARN("input", "Limit animation refused: no easing curve");
        return 0;
    }
    // Earlier animations of this axes are finished so that they stop writing limits over the new
    // ease.
    for (LimitAnimation& a : limits_)
        if (a.axes == &axes) a.finished = true;
    for (InertialPan& p : pans_)
        if (p.axes == &axes) p.finished = true;
    LimitAnimation a;
    a.id = take_id();
    a.axes = &axes;
    // The start is whatever the axes shows right now, which may be a point part-way along an
    // animation that was just finished above.
    a.start_x = axes.x_limits();
    a.start_y = axes.y_limits();
    a.target_x = x;
    a.target_y = y;
    a.duration = duration;
    a.ease = ease;
    limits_.push_back(a);
    return a.id;
}

std::uint32_t AnimationController::animate_inertial_pan(Axes& axes, float vx, float vy,
                                                        float duration) {
    // Only earlier pans are finished; a limit animation already running on the same axes keeps
    // going.
    for (InertialPan& p : pans_)
        if (p.axes == &axes) p.finished = true;
    InertialPan p;
    p.id = take_id();
    p.axes = &axes;
    p.velocity_x = vx;
    p.velocity_y = vy;
    p.duration = duration;
    pans_.push_back(p);
    return p.id;
}

std::uint32_t AnimationController::animate_camera(Camera& camera, const Camera& target,
                                                  float duration, EaseFn ease) {
    if (ease == nullptr) {
        QUORVEL_LOG_WARN("input", "Camera animation refused: no easing curve");
        return 0;
    }
    // The start values are copied from the camera at this moment; any other animations already
    // running on this camera are left as they are.
    CameraAnimation c;
    c.id = take_id();
    c.camera = &camera;
    c.start_azimuth = camera.azimuth;
    c.start_elevation = camera.elevation;
    c.start_distance = camera.distance;
    c.start_fov = camera.fov;
    c.start_ortho_size = camera.ortho_size;
    c.target_azimuth = target.azimuth;
    c.target_elevation = target.elevation;
    c.target_distance = target.distance;
    c.target_fov = target.fov;
    c.target_ortho_size = target.ortho_size;
    c.duration = duration;
    c.ease = ease;
    cameras_.push_back(c);
    return c.id;
}

// An id of 0, as returned for a refused start, matches no record, because the counter starts at 1.
void AnimationController::cancel(std::uint32_t id) {
    for (LimitAnimation& a : limits_)
        if (a.id == id) a.finished = true;
    for (InertialPan& p : pans_)
        if (p.id == id) p.finished = true;
    for (CameraAnimation& c : cameras_)
        if (c.id == id) c.finished = true;
}

// Only pointers are compared, so this may be called for an axes that is about to be destroyed.
// Camera animations are not touched.
void AnimationController::cancel_for_axes(const AxesBase* axes) {
    for (LimitAnimation& a : limits_)
        if (a.axes == axes) a.finished = true;
    for (InertialPan& p : pans_)
        if (p.axes == axes) p.finished = true;
}

void AnimationController::cancel_for_figure(const Figure& figure) {
    // Only the figure's 2D axes list is walked, and null entries are skipped.
    for (const auto& axes : figure.axes)
        if (axes) cancel_for_axes(axes.get());
}

void AnimationController::cancel_all() {
    for (LimitAnimation& a : limits_) a.finished = true;
    for (InertialPan& p : pans_) p.finished = true;
    for (CameraAnimation& c : cameras_) c.finished = true;
}

void AnimationController::update(float dt) {
    for (LimitAnimation& a : limits_) {
        if (a.finished) continue;
        Axes* axes = a.axes.get();
        if (axes == nullptr) {  // removed since it started
            a.finished = true;
            continue;
        }
        // The last argument tells step_limits whether this is the final step, which is the one
        // where progress has reached 1.
        a.elapsed += dt;
        const float t = detail::progress(a.elapsed, a.duration);
        const float e = a.ease(t);
        detail::step_limits(*axes, a.start_x, a.start_y, a.target_x, a.target_y, e, t >= 1.0f);
        if (t >= 1.0f) a.finished = true;
    }
    for (InertialPan& p : pans_) {
        if (p.finished) continue;
        Axes* axes = p.axes.get();
        if (axes == nullptr) {
            p.finished = true;
            continue;
        }
        p.elapsed += dt;
        const float t = detail::progress(p.elapsed, p.duration);
        // Pans receive the raw t and the frame's dt, with no easing curve applied.
        detail::step_inertial(*axes, p.velocity_x, p.velocity_y, t, dt);
        if (t >= 1.0f) p.finished = true;
    }
    for (CameraAnimation& c : cameras_) {
        if (c.finished) continue;
        c.elapsed += dt;
        const float t = detail::progress(c.elapsed, c.duration);
        Camera& cam = *c.camera;
        // On the last step the targets are written directly rather than through the ease, so the
        // camera ends exactly on them even when ease(1) is not exactly 1.
        if (t >= 1.0f) {
            cam.fov = c.target_fov;
            cam.ortho_size = c.target_ortho_size;
            cam.azimuth = c.target_azimuth;
            cam.elevation = c.target_elevation;
            cam.distance = c.target_distance;
            cam.update_position_from_orbit();
            c.finished = true;
            continue;
        }
        const float e = c.ease(t);
        // For example, with e = 0.25 a distance going from 10 to 18 becomes 10 + 8 * 0.25 = 12.
        auto lerp = [e](float a, float b) { return a + (b - a) * e; };
        cam.fov = lerp(c.start_fov, c.target_fov);
        cam.ortho_size = lerp(c.start_ortho_size, c.target_ortho_size);
        cam.azimuth = lerp(c.start_azimuth, c.target_azimuth);
        cam.elevation = lerp(c.start_elevation, c.target_elevation);
        cam.distance = lerp(c.start_distance, c.target_distance);
        // After the orbit values change, the camera position is recomputed from them.
        cam.update_position_from_orbit();
    }
    // gc runs after all three walks, so records flagged during this frame are still kept until
    // this point.
    gc();
}

void AnimationController::gc() {
    std::erase_if(limits_, [](const LimitAnimation& a) { return a.finished; });
    std::erase_if(pans_, [](const InertialPan& p) { return p.finished; });
}

bool AnimationController::has_active_animations() const { return active_count() > 0; }

std::size_t AnimationController::active_count() const {
    std::size_t n = 0;
    // Finished records that are still waiting for gc are not counted.
    for (const LimitAnimation& a : limits_) n += a.finished ? 0 : 1;
    for (const InertialPan& p : pans_) n += p.finished ? 0 : 1;
    for (const CameraAnimation& c : cameras_) n += c.finished ? 0 : 1;
    return n;
}

bool AnimationController::get_pending_target(const Axes* axes, AxisLimits& x,
                                             AxisLimits& y) const {
    // animate_axis_limits leaves at most one unfinished record per axes, so the first match found
    // is the current target.
    for (const LimitAnimation& a : limits_) {
        if (a.finished || a.axes != axes) continue;
        x = a.target_x;
        y = a.target_y;
        return true;
    }
    return false;
}

}  // namespace quorvel
