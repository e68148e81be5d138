/*
 * Keeps five lists of running animations, one per kind, all guarded by one mutex. Each animate
 * call marks any earlier animation of the same target finished, appends a record with a fresh id
 * and returns that id. update advances every unfinished record by dt, writes the eased value into
 * its target, then lets gc erase finished records. Cancelling only marks records, so a cancelled
 * record lingers until the next update but already drops out of active_count and
 * get_pending_target.
 */
#include "ui/window/transition_engine.hpp"

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/window/view_animation_steps.hpp"

namespace quorvel {
namespace {

// Marks records rather than erasing them; removal is left to gc at the end of update.
template <typename List, typename Pred>
void finish_if(List& list, Pred pred) {
    for (auto& r : list)
        if (pred(r)) r.finished = true;
}

template <typename List>
std::size_t unfinished(const List& list) {
    std::size_t n = 0;
    for (const auto& r : list) n += r.finished ? 0 : 1;
    return n;
}

}  // namespace

// An empty std::function tests false. The refusal is logged under the "input" category and the
// caller returns 0, an id next_id_ never hands out because ids start at 1.
bool TransitionEngine::refuse_empty(const Ease& ease, const char* what) const {
    if (ease) return false;
    QUORVEL_LOG_WARN("input", "{} transition refused: no easing curve", what);
    return true;
}

std::uint32_t TransitionEngine::animate(float& value, float to, float duration, Ease ease) {
    if (refuse_empty(ease, "Float")) return 0;
    std::lock_guard lock(mutex_);
    // Ending the earlier transition on the same float keeps two records from writing one target.
    // The new record starts from the value as it stands now, which is mid-flight if the old one
    // was running.
    finish_if(floats_, [&](const FloatTransition& f) { return f.target == &value; });
    FloatTransition f;
    f.id = next_id_++;
    f.target = &value;
    f.start = value;
    f.end = to;
    f.duration = duration;
    f.ease = std::move(ease);
    floats_.push_back(std::move(f));
    return floats_.back().id;
}

std::uint32_t TransitionEngine::animate(Color& value, Color to, float duration, Ease ease) {
    if (refuse_empty(ease, "Colour")) return 0;
    std::lock_guard lock(mutex_);
    finish_if(colors_, [&](const ColorTransition& c) { return c.target == &value; });
    ColorTransition c;
    c.id = next_id_++;
    c.target = &value;
    c.start = value;
    c.end = to;
    c.duration = duration;
    c.ease = std::move(ease);
    colors_.push_back(std::move(c));
    return colors_.back().id;
}

std::uint32_t TransitionEngine::animate_limits(Axes& axes, AxisLimits x, AxisLimits y,
                                               float duration, Ease ease) {
    if (refuse_empty(ease, "Limit")) return 0;
    std::lock_guard lock(mutex_);
    finish_if(limits_, [&](const LimitAnimation& a) { return a.axes == &axes; });
    // A limit animation also stops inertial pans on the same axes, because both rewrite its limits
    // every frame.
    finish_if(pans_, [&](const InertialPan& p) { return p.axes == &axes; });
    LimitAnimation a;
    a.id = next_id_++;
    a.axes = &axes;
    a.start_x = axes.x_limits();
    a.start_y = axes.y_limits();
    a.target_x = x;
    a.target_y = y;
    a.duration = duration;
    a.ease = std::move(ease);
    limits_.push_back(std::move(a));
    return limits_.back().id;
}

std::uint32_t TransitionEngine::animate_inertial_pan(Axes& axes, float vx, float vy,
                                                     float duration) {
    std::lock_guard lock(mutex_);
    finish_if(pans_, [&](const InertialPan& p) { return p.axes == &axes; });
    InertialPan p;
    p.id = next_id_++;
    p.axes = &axes;
    p.velocity_x = vx;
    p.velocity_y = vy;
    p.duration = duration;
    pans_.push_back(p);
    return p.id;
}

std::uint32_t TransitionEngine::animate_camera(Camera& camera, Camera target, float duration,
                                               Ease ease) {
    if (refuse_empty(ease, "Camera")) return 0;
    std::lock_guard lock(mutex_);
    finish_if(cameras_, [&](const CameraTransition& c) { return c.camera == &camera; });
    CameraTransition c;
    c.id = next_id_++;
    c.camera = &camera;
    // The whole camera is copied as start, but update blends only fov, ortho size, azimuth,
    // elevation, distance and target.
    c.start = camera;
    c.end = target;
    c.duration = duration;
    c.ease = std::move(ease);
    cameras_.push_back(std::move(c));
    return cameras_.back().id;
}

void TransitionEngine::cancel(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    // next_id_ is shared by all five kinds, so at most one record in all the lists matches.
    auto same = [id](const auto& r) { return r.id == id; };
    finish_if(floats_, same);
    finish_if(colors_, same);
    finish_if(limits_, same);
    finish_if(pans_, same);
    finish_if(cameras_, same);
}

void TransitionEngine::cancel_for_axes(const Axes* axes) {
    std::lock_guard lock(mutex_);
    cancel_for_axes_unlocked(axes);
}

void TransitionEngine::cancel_for_axes_unlocked(const Axes* axes) {
    auto of_axes = [axes](const auto& r) { return r.axes == axes; };
    finish_if(limits_, of_axes);
    finish_if(pans_, of_axes);
}

void TransitionEngine::cancel_for_figure(const Figure& figure) {
    std::lock_guard lock(mutex_);
    // Null entries in the figure's axes list are skipped. The lock is taken once and the unlocked
    // variant is used, since std::mutex is not recursive.
    for (const auto& axes : figure.axes)
        if (axes) cancel_for_axes_unlocked(axes.get());
}

void TransitionEngine::cancel_for_camera(const Camera* camera) {
    std::lock_guard lock(mutex_);
    finish_if(cameras_, [camera](const CameraTransition& c) { return c.camera == camera; });
}

void TransitionEngine::cancel_all() {
    std::lock_guard lock(mutex_);
    auto all = [](const auto&) { return true; };
    finish_if(floats_, all);
    finish_if(colors_, all);
    finish_if(limits_, all);
    finish_if(pans_, all);
    finish_if(cameras_, all);
}

void TransitionEngine::update(float dt) {
    std::lock_guard lock(mutex_);
    for (FloatTransition& f : floats_) {
        if (f.finished) continue;
        f.elapsed += dt;
        // progress clamps to [0, 1] and returns 1 for a zero or negative duration, so such an
        // animation lands on its end value in its first update. Example: duration 0.5 and elapsed
        // 0.2 give t = 0.4; with a linear ease, start 0 and end 10, the target becomes 4.
        const float t = detail::progress(f.elapsed, f.duration);
        const float e = f.ease(t);
        // The final step writes end exactly rather than relying on ease(1).
        if (t >= 1.0f) {
            *f.target = f.end;
            f.finished = true;
        } else {
            *f.target = f.start + (f.end - f.start) * e;
        }
    }
    for (ColorTransition& c : colors_) {
        if (c.finished) continue;
        c.elapsed += dt;
        const float t = detail::progress(c.elapsed, c.duration);
        const float e = c.ease(t);
        if (t >= 1.0f) {
            *c.target = c.end;
            c.finished = true;
        } else {
            auto lerp = [e](float a, float b) { return a + (b - a) * e; };
            *c.target = {lerp(c.start.r, c.end.r), lerp(c.start.g, c.end.g),
                         lerp(c.start.b, c.end.b), lerp(c.start.a, c.end.a)};
        }
    }
    for (LimitAnimation& a : limits_) {
        if (a.finished) continue;
        Axes* axes = a.axes.get();
        if (axes == nullptr) {  // removed since it started
            a.finished = true;
            continue;
        }
        a.elapsed += dt;
        const float t = detail::progress(a.elapsed, a.duration);
        const float e = a.ease(t);
        // The last-step flag makes step_limits set the exact targets; earlier steps are rounded to
        // float.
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
        // Pans use no easing: each step shifts the limits by velocity·(1−t)²·dt. Example: velocity
        // 100, t = 0.5 and dt = 0.016 shift them by 100·0.25·0.016 = 0.4.
        detail::step_inertial(*axes, p.velocity_x, p.velocity_y, t, dt);
        if (t >= 1.0f) p.finished = true;
    }
    for (CameraTransition& c : cameras_) {
        if (c.finished) continue;
        c.elapsed += dt;
        const float t = detail::progress(c.elapsed, c.duration);
        const float e = c.ease(t);
        Camera& cam = *c.camera;
        if (t >= 1.0f) {
            cam.fov = c.end.fov;
            cam.ortho_size = c.end.ortho_size;
            cam.azimuth = c.end.azimuth;
            cam.elevation = c.end.elevation;
            cam.distance = c.end.distance;
            cam.target = c.end.target;
            c.finished = true;
        } else {
            auto lerp = [e](float a, float b) { return a + (b - a) * e; };
            // The target is blended in double with the weight widened, keeping precision for large
            // world coordinates, while angles and distances blend in float.
            const double w = static_cast<double>(e);
            auto lerpd = [w](double a, double b) { return a + (b - a) * w; };
            cam.fov = lerp(c.start.fov, c.end.fov);
            cam.ortho_size = lerp(c.start.ortho_size, c.end.ortho_size);
            cam.azimuth = lerp(c.start.azimuth, c.end.azimuth);
            cam.elevation = lerp(c.start.elevation, c.end.elevation);
            cam.distance = lerp(c.start.distance, c.end.distance);
            cam.target = {lerpd(c.start.target.x, c.end.target.x),
                          lerpd(c.start.target.y, c.end.target.y),
                          lerpd(c.start.target.z, c.end.target.z)};
        }
        // The orbit values are turned into a position on every step, the final one included.
        cam.update_position_from_orbit();
    }
    // Records finished in this update, and any marked by cancel or replacement since the last one,
    // are erased here while the lock is still held.
    gc();
}

void TransitionEngine::gc() {
    auto done = [](const auto& r) { return r.finished; };
    std::erase_if(floats_, done);
    std::erase_if(colors_, done);
    std::erase_if(limits_, done);
    std::erase_if(pans_, done);
    std::erase_if(cameras_, done);
}

bool TransitionEngine::has_active_animations() const { return active_count() > 0; }

std::size_t TransitionEngine::active_count() const {
    std::lock_guard lock(mutex_);
    return unfinished(floats_) + unfinished(colors_) + unfinished(limits_) + unfinished(pans_) +
           unfinished(cameras_);
}

bool TransitionEngine::get_pending_target(const Axes* axes, AxisLimits& x,
                                          AxisLimits& y) const {
    std::lock_guard lock(mutex_);
    // Because animate_limits ends earlier animations of the same axes, at most one unfinished
    // record matches. Its targets are returned, and false leaves x and y untouched.
    for (const LimitAnimation& a : limits_) {
        if (a.finished || a.axes != axes) continue;
        x = a.target_x;
        y = a.target_y;
        return true;
    }
    return false;
}

}  // namespace quorvel
