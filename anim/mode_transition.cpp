/*
 * Runs a timed camera flight between a fixed top-down orthographic view and a given 3D view, for
 * either direction. begin_to_3d and begin_to_2d store the two end states, reset the clock and hand
 * out an id. update adds time, eases it, blends the camera, and sets the opacity of 3D elements.
 * The progress and completion callbacks are copied under the mutex and called after it is
 * released. Axis limits and grid planes are taken from the 3D state as they are, not blended.
 * state() reports Finished once and then resets it to Idle.
 */
#include "anim/mode_transition.hpp"

#include <algorithm>
#include <cmath>

#include "anim/json_text.hpp"

namespace quorvel {

namespace {

constexpr vec3 kTopDownPosition{0.0, 0.0, 12.0};
constexpr vec3 kTopDownTarget{0.0, 0.0, 0.0};
constexpr vec3 kTopDownUp{0.0, 1.0, 0.0};
constexpr float kTopDownFov = 45.0f;
constexpr float kTopDownNear = 0.01f;
constexpr float kTopDownFar = 1000.0f;
constexpr float kTopDownOrthoSize = 6.8999996f;
constexpr float kTopDownDistance = 12.0f;

// e = 0 gives a and e = 1 gives b; an easing result outside [0, 1] extrapolates.
float lerp(float a, float b, float e) { return a + (b - a) * e; }

vec3 lerp(vec3 a, vec3 b, double e) {
    return {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.z + (b.z - a.z) * e};
}

vec3 normalized(vec3 v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector too short to divide by becomes zero. For example, blending up vectors (0,1,0) and
    // (0,-1,0) at 0.5 gives (0,0,0).
    if (length <= 1e-12) return {0.0, 0.0, 0.0};
    return {v.x / length, v.y / length, v.z / length};
}

// Blends every flown quantity of the camera from `a` to `b`; the orbit angles and up axis
// stay as the output camera has them.
void blend_camera(Camera& out, const Camera& a, const Camera& b, float e) {
    out.position = lerp(a.position, b.position, e);
    out.target = lerp(a.target, b.target, e);
    // A blend of unit vectors is shorter than 1, so it is rescaled: (0,1,0) and (1,0,0) at 0.5
    // give (0.5,0.5,0), which has length 0.707 before normalizing.
    out.up = normalized(lerp(a.up, b.up, e));
    out.fov = lerp(a.fov, b.fov, e);
    out.near_clip = lerp(a.near_clip, b.near_clip, e);
    out.far_clip = lerp(a.far_clip, b.far_clip, e);
    out.ortho_size = lerp(a.ortho_size, b.ortho_size, e);
    out.distance = lerp(a.distance, b.distance, e);
}

Camera top_down_camera() {
    Camera c;
    c.position = kTopDownPosition;
    c.target = kTopDownTarget;
    c.up = kTopDownUp;
    c.up_axis = UpAxis::Y;
    c.projection_mode = ProjectionMode::Orthographic;
    c.fov = kTopDownFov;
    c.near_clip = kTopDownNear;
    c.far_clip = kTopDownFar;
    c.ortho_size = kTopDownOrthoSize;
    c.azimuth = 0.0f;
    c.elevation = 0.0f;
    c.distance = kTopDownDistance;
    return c;
}

}  // namespace

// A duration of zero or less, such as 0 or -2, becomes 0.01, so compute_eased_t never divides by
// zero. The constructor does not lock.
ModeTransition::ModeTransition(float duration) { duration_ = duration > 0.0f ? duration : 0.01f; }

void ModeTransition::set_duration(float seconds) {
    std::lock_guard lock(mutex_);
    duration_ = seconds > 0.0f ? seconds : 0.01f;
}

float ModeTransition::duration() const {
    std::lock_guard lock(mutex_);
    return duration_;
}

void ModeTransition::set_easing(std::function<float(float)> easing) {
    std::lock_guard lock(mutex_);
    easing_ = std::move(easing);
}

// The caller holds the mutex. The limits are copied from from_3d_, so both begin methods set
// from_3d_ before calling this.
void ModeTransition::start_locked(ModeTransitionDirection direction) {
    state_ = ModeTransitionState::Animating;
    direction_ = direction;
    elapsed_ = 0.0f;
    current_id_ = next_id_++;
    xlim_ = from_3d_.xlim;
    ylim_ = from_3d_.ylim;
    zlim_ = from_3d_.zlim;
    grid_planes_ = from_3d_.grid_planes;
}

std::uint32_t ModeTransition::begin_to_3d(const ModeTransition2DState& from_2d,
                                          const ModeTransition3DState& to_3d) {
    std::lock_guard lock(mutex_);
    // While a flight runs, 0 is returned and nothing changes; a Finished state does not block a
    // new start.
    if (state_ == ModeTransitionState::Animating) return 0;
    from_2d_ = from_2d;
    from_3d_ = to_3d;
    start_locked(ModeTransitionDirection::To3D);
    // The flight starts from the top-down view with 3D elements fully transparent.
    camera_ = top_down_camera();
    element_3d_opacity_ = 0.0f;
    return current_id_;
}

std::uint32_t ModeTransition::begin_to_2d(const ModeTransition3DState& from_3d,
                                          const ModeTransition2DState& to_2d) {
    std::lock_guard lock(mutex_);
    if (state_ == ModeTransitionState::Animating) return 0;
    from_2d_ = to_2d;
    from_3d_ = from_3d;
    start_locked(ModeTransitionDirection::To2D);
    camera_ = from_3d.camera;
    element_3d_opacity_ = 1.0f;
    return current_id_;
}

// The 2D state is not used; the result is the same fixed camera every time.
Camera ModeTransition::make_top_down_camera(const ModeTransition2DState&) const {
    return top_down_camera();
}

// No callback is called, and the camera and opacity keep their last blended values.
void ModeTransition::cancel() {
    std::lock_guard lock(mutex_);
    state_ = ModeTransitionState::Idle;
    elapsed_ = 0.0f;
    current_id_ = 0;
}

float ModeTransition::compute_eased_t() const {
    // Example: 0.25 s elapsed of 1 s gives t = 0.25. The default curve then gives 0.0625 × 2.5 =
    // 0.15625. A custom easing result is not clamped.
    float t = duration_ > 0.0f ? elapsed_ / duration_ : 1.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    if (easing_) return easing_(t);
    return t * t * (3.0f - 2.0f * t);
}

void ModeTransition::interpolate_to_3d(float e) {
    blend_camera(camera_, top_down_camera(), from_3d_.camera, e);
    // The projection switches when the eased progress reaches one half.
    camera_.projection_mode = e < 0.5f ? ProjectionMode::Orthographic : ProjectionMode::Perspective;
    xlim_ = from_3d_.xlim;
    ylim_ = from_3d_.ylim;
    zlim_ = from_3d_.zlim;
    grid_planes_ = from_3d_.grid_planes;
    element_3d_opacity_ = e;
}

float ModeTransition::interpolate_to_2d(float e) {
    blend_camera(camera_, from_3d_.camera, top_down_camera(), e);
    camera_.projection_mode = e < 0.5f ? ProjectionMode::Perspective : ProjectionMode::Orthographic;
    xlim_ = from_3d_.xlim;
    ylim_ = from_3d_.ylim;
    zlim_ = from_3d_.zlim;
    grid_planes_ = from_3d_.grid_planes;
    element_3d_opacity_ = 1.0f - e;
    return element_3d_opacity_;
}

// The callbacks are called after the lock is released, so they may call back into this object.
// Example: duration 0.5 and three updates of 0.2 give elapsed times of 0.2, 0.4 and 0.6. The third
// update finishes the flight with e at its clamped end value, and later updates return early.
void ModeTransition::update(float dt) {
    std::function<void(float)> progress;
    std::function<void(ModeTransitionDirection)> complete;
    float e = 0.0f;
    ModeTransitionDirection direction;
    {
        std::lock_guard lock(mutex_);
        if (state_ != ModeTransitionState::Animating) return;
        elapsed_ += dt;
        e = compute_eased_t();
        if (direction_ == ModeTransitionDirection::To2D) {
            interpolate_to_2d(e);
        } else {
            interpolate_to_3d(e);
        }
        progress = on_progress_;
        if (elapsed_ >= duration_) {
            state_ = ModeTransitionState::Finished;
            complete = on_complete_;
        }
        direction = direction_;
    }
    if (progress) progress(e);
    if (complete) complete(direction);
}

// This method is not const: reading Finished turns it into Idle, so a second call returns Idle.
ModeTransitionState ModeTransition::state() {
    std::lock_guard lock(mutex_);
    const ModeTransitionState current = state_;
    if (state_ == ModeTransitionState::Finished) state_ = ModeTransitionState::Idle;
    return current;
}

ModeTransitionDirection ModeTransition::direction() const {
    std::lock_guard lock(mutex_);
    return direction_;
}

float ModeTransition::progress() const {
    std::lock_guard lock(mutex_);
    // While Finished, this still reports the eased value at the clamped end, not 0.
    return state_ == ModeTransitionState::Idle ? 0.0f : compute_eased_t();
}

Camera ModeTransition::interpolated_camera() const {
    std::lock_guard lock(mutex_);
    return camera_;
}

AxisLimits ModeTransition::interpolated_xlim() const {
    std::lock_guard lock(mutex_);
    return xlim_;
}

AxisLimits ModeTransition::interpolated_ylim() const {
    std::lock_guard lock(mutex_);
    return ylim_;
}

AxisLimits ModeTransition::interpolated_zlim() const {
    std::lock_guard lock(mutex_);
    return zlim_;
}

std::uint32_t ModeTransition::interpolated_grid_planes() const {
    std::lock_guard lock(mutex_);
    return grid_planes_;
}

float ModeTransition::element_3d_opacity() const {
    std::lock_guard lock(mutex_);
    return element_3d_opacity_;
}

bool ModeTransition::is_active() const {
    std::lock_guard lock(mutex_);
    return state_ == ModeTransitionState::Animating;
}

void ModeTransition::set_on_progress(std::function<void(float)> callback) {
    std::lock_guard lock(mutex_);
    on_progress_ = std::move(callback);
}

void ModeTransition::set_on_complete(std::function<void(ModeTransitionDirection)> callback) {
    std::lock_guard lock(mutex_);
    on_complete_ = std::move(callback);
}

std::string ModeTransition::serialize() const {
    std::lock_guard lock(mutex_);
    // Only the duration, direction and state are written, with the enums as integers. The elapsed
    // time, camera and end states are not written.
    std::string out = "{\"duration\":";
    json_text::append_number(out, duration_);
    out += ",\"direction\":" + std::to_string(static_cast<std::uint32_t>(direction_));
    out += ",\"state\":" + std::to_string(static_cast<std::uint32_t>(state_)) + "}";
    return out;
}

bool ModeTransition::deserialize(const std::string& json) {
    std::lock_guard lock(mutex_);
    const float duration = json_text::float_or(json, "duration", 0.0f);
    // A missing or non-positive duration keeps the current one.
    if (duration > 0.0f) duration_ = duration;
    const std::int64_t direction = json_text::integer_or(json, "direction", 0);
    // Any direction other than 0 or 1 is ignored. The state in the text is never used: reading
    // always leaves the transition Idle, and true is always returned.
    if (direction == 0 || direction == 1) direction_ = static_cast<ModeTransitionDirection>(direction);
    state_ = ModeTransitionState::Idle;
    elapsed_ = 0.0f;
    return true;
}

}  // namespace quorvel
