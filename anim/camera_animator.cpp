/*
 * Holds a time-sorted list of camera keyframes behind mutex_ and turns it into a Camera for any
 * time: in Orbit mode by interpolating orbit parameters and rebuilding the position, in free
 * flight by interpolating position and target and slerping an orientation built from each
 * keyframe's view to get up. Public methods take the lock and call *_locked or helpers that expect
 * it held; keyframes() alone returns the vector without locking. evaluate_at writes into the
 * camera given to set_target_camera. serialize writes JSON by hand, and deserialize reads it
 * through json_text, parsing the whole list before replacing any state.
 */
#include "anim/camera_animator.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "anim/json_text.hpp"
#include "core/vec3_math.hpp"

namespace quorvel {

namespace {

// Keyframes closer than this merge in add_keyframe_locked.
constexpr float kSameTime = 0.001f;
// Marks "no bracket" for an empty list.
constexpr std::uint32_t kNoIndex = std::numeric_limits<std::uint32_t>::max();

using namespace vec3_math;

bool by_time(const CameraKeyframe& a, const CameraKeyframe& b) { return a.time < b.time; }

float lerp(float a, float b, float u) { return a + (b - a) * u; }
// The double overload serves vec3 and quaternion components.
double lerp(double a, double b, float u) { return a + (b - a) * static_cast<double>(u); }
vec3 lerp(const vec3& a, const vec3& b, float u) {
    return {lerp(a.x, b.x, u), lerp(a.y, b.y, u), lerp(a.z, b.z, u)};
}

// The fraction of the segment [a, b] at t; 0 for a segment too short to divide by.
float segment_fraction(float t, float a, float b) {
    const float span = b - a;
    // The negated test also sends a NaN span to 0; t outside the segment is clamped.
    if (!(span > 1e-6f)) return 0.0f;
    return std::clamp((t - a) / span, 0.0f, 1.0f);
}

// The image of the y axis under q, each component rounded to float, normalised.
vec3 rotated_up(const quat& q) {
    const vec3 up{static_cast<float>(2.0 * (q.x * q.y - q.z * q.w)),
                  static_cast<float>(1.0 - 2.0 * (q.x * q.x + q.z * q.z)),
                  static_cast<float>(2.0 * (q.y * q.z + q.x * q.w))};
    return normalized(up);
}

// The direction and length of v; zero direction when the length is at most 1e-12.
vec3 direction_of(const vec3& v, double& length) {
    length = std::sqrt(dot(v, v));
    return length > 1e-12 ? scale(v, 1.0 / length) : vec3{};
}

}  // namespace

// ---- path ----

CameraPathMode CameraAnimator::path_mode() const {
    std::lock_guard lock(mutex_);
    return path_mode_;
}

void CameraAnimator::set_path_mode(CameraPathMode mode) {
    std::lock_guard lock(mutex_);
    path_mode_ = mode;
}

void CameraAnimator::add_keyframe(float time, const Camera& camera) {
    add_keyframe(CameraKeyframe{time, camera});
}

void CameraAnimator::add_keyframe(const CameraKeyframe& keyframe) {
    std::lock_guard lock(mutex_);
    add_keyframe_locked(keyframe);
}

// On a near match only the camera is replaced; the time stays, so no sort is needed.
void CameraAnimator::add_keyframe_locked(const CameraKeyframe& keyframe) {
    if (!std::isfinite(keyframe.time)) return;
    for (CameraKeyframe& existing : keyframes_) {
        if (std::fabs(existing.time - keyframe.time) < kSameTime) {
            existing.camera = keyframe.camera;
            return;
        }
    }
    keyframes_.push_back(keyframe);
    sort_keyframes();
}

void CameraAnimator::sort_keyframes() {
    // Stable, so keyframes with equal times keep their insertion order.
    std::stable_sort(keyframes_.begin(), keyframes_.end(), by_time);
}

bool CameraAnimator::remove_keyframe(float time, float tolerance) {
    std::lock_guard lock(mutex_);
    // The first match in time order is removed.
    const auto it = std::find_if(keyframes_.begin(), keyframes_.end(), [&](const CameraKeyframe& k) {
        return std::fabs(k.time - time) < tolerance;
    });
    if (it == keyframes_.end()) return false;
    keyframes_.erase(it);
    return true;
}

void CameraAnimator::clear() {
    std::lock_guard lock(mutex_);
    keyframes_.clear();
}

// Takes no lock, unlike the other accessors; the reference aliases keyframes_ and sees every later
// edit.
const std::vector<CameraKeyframe>& CameraAnimator::keyframes() const { return keyframes_; }

std::size_t CameraAnimator::keyframe_count() const {
    std::lock_guard lock(mutex_);
    return keyframes_.size();
}

bool CameraAnimator::empty() const {
    std::lock_guard lock(mutex_);
    return keyframes_.empty();
}

float CameraAnimator::duration() const {
    std::lock_guard lock(mutex_);
    // The last keyframe's time, not last minus first.
    return keyframes_.empty() ? 0.0f : keyframes_.back().time;
}

// ---- evaluation ----

std::pair<std::uint32_t, std::uint32_t> CameraAnimator::find_bracket(float t) const {
    // Example with keyframes at 0, 2 and 5 s: t = 3 gives {1, 2}, t = −1 gives {0, 0}, t = 9 gives
    // {2, 2}; a NaN t fails every test and gets {2, 2}.
    const std::size_t n = keyframes_.size();
    if (n == 0) return {kNoIndex, kNoIndex};
    const auto last = static_cast<std::uint32_t>(n - 1);
    if (n == 1 || t <= keyframes_.front().time) return {0, 0};
    if (t >= keyframes_.back().time) return {last, last};
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (keyframes_[i].time <= t && t <= keyframes_[i + 1].time) {
            return {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1)};
        }
    }
    // Only unsorted times get here.
    return {last, last};
}

Camera CameraAnimator::evaluate(float t) const {
    std::lock_guard lock(mutex_);
    return evaluate_locked(t);
}

Camera CameraAnimator::evaluate_locked(float t) const {
    if (keyframes_.empty()) return Camera{};
    return path_mode_ == CameraPathMode::Orbit ? evaluate_orbit(t) : evaluate_free_flight(t);
}

Camera CameraAnimator::evaluate_orbit(float t) const {
    const auto [i, j] = find_bracket(t);
    if (i == kNoIndex) return Camera{};
    const CameraKeyframe& a = keyframes_[i];
    // Outside the keyframe range the end camera is held unchanged.
    if (i == j) return a.camera;
    const CameraKeyframe& b = keyframes_[j];
    const float u = segment_fraction(t, a.time, b.time);

    Camera c = a.camera;
    c.fov = lerp(a.camera.fov, b.camera.fov, u);
    c.ortho_size = lerp(a.camera.ortho_size, b.camera.ortho_size, u);
    // A plain number: 350 to 10 sweeps back through 180, as the keyframes say.
    c.azimuth = lerp(a.camera.azimuth, b.camera.azimuth, u);
    c.elevation = lerp(a.camera.elevation, b.camera.elevation, u);
    c.distance = lerp(a.camera.distance, b.camera.distance, u);
    c.target = lerp(a.camera.target, b.camera.target, u);
    // Position is rebuilt from the interpolated orbit; near_clip, far_clip and up stay those of a.
    c.update_position_from_orbit();
    return c;
}

Camera CameraAnimator::evaluate_free_flight(float t) const {
    const auto [i, j] = find_bracket(t);
    if (i == kNoIndex) return Camera{};
    const CameraKeyframe& a = keyframes_[i];
    if (i == j) return a.camera;
    const CameraKeyframe& b = keyframes_[j];
    const float u = segment_fraction(t, a.time, b.time);

    Camera c = a.camera;
    c.position = lerp(a.camera.position, b.camera.position, u);
    c.target = lerp(a.camera.target, b.camera.target, u);

    const quat qa = orientation_from_camera(a.camera);
    quat qb = orientation_from_camera(b.camera);
    // The dot product is taken in float; its sign decides the flip below.
    float d = static_cast<float>(qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w);
    // The two quaternions name one rotation: take the one on the short arc.
    if (d < 0.0f) {
        qb = {-qb.x, -qb.y, -qb.z, -qb.w};
        d = -d;
    }
    quat q;
    // Near 1, theta ≈ 0.032 rad or less and sin(theta) nears zero, so a normalised lerp replaces
    // the slerp.
    if (d > 0.9995f) {
        q = {lerp(qa.x, qb.x, u), lerp(qa.y, qb.y, u), lerp(qa.z, qb.z, u), lerp(qa.w, qb.w, u)};
        const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = length < 1e-12 ? quat{} : quat{q.x / length, q.y / length, q.z / length, q.w / length};
    } else {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        // At u = 0.5 both weights equal sin(theta/2) / sin(theta).
        const double wa = std::sin((1.0f - u) * theta) / s;
        const double wb = std::sin(u * theta) / s;
        q = {qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb,
             qa.w * wa + qb.w * wb};
    }
    // Only up comes from the slerp; the viewing direction follows the lerped position and target.
    c.up = rotated_up(q);

    c.fov = lerp(a.camera.fov, b.camera.fov, u);
    c.near_clip = lerp(a.camera.near_clip, b.camera.near_clip, u);
    c.far_clip = lerp(a.camera.far_clip, b.camera.far_clip, u);
    c.ortho_size = lerp(a.camera.ortho_size, b.camera.ortho_size, u);
    c.azimuth = lerp(a.camera.azimuth, b.camera.azimuth, u);
    c.elevation = lerp(a.camera.elevation, b.camera.elevation, u);
    c.distance = lerp(a.camera.distance, b.camera.distance, u);
    // up_axis is forced to Y whatever the keyframes held.
    c.up_axis = UpAxis::Y;
    return c;
}

// Locks through evaluate.
void CameraAnimator::apply(float t, Camera& camera) const { camera = evaluate(t); }

void CameraAnimator::set_target_camera(Camera* camera) {
    std::lock_guard lock(mutex_);
    target_camera_ = camera;
}

Camera* CameraAnimator::target_camera() const {
    std::lock_guard lock(mutex_);
    return target_camera_;
}

void CameraAnimator::evaluate_at(float t) {
    std::lock_guard lock(mutex_);
    // With no target or no keyframes the target camera is left as it was, not reset.
    if (target_camera_ == nullptr || keyframes_.empty()) return;
    *target_camera_ = evaluate_locked(t);
}

// ---- building paths ----

void CameraAnimator::create_orbit_animation(const Camera& base, float start_azimuth,
                                            float end_azimuth, float duration) {
    // A duration of 0 gives two keyframes at one time; find_bracket then returns the first for t ≤
    // 0 and the last after.
    if (!std::isfinite(duration)) return;
    CameraKeyframe first{0.0f, base};
    first.camera.azimuth = start_azimuth;
    first.camera.update_position_from_orbit();
    CameraKeyframe last{duration, base};
    last.camera.azimuth = end_azimuth;
    last.camera.update_position_from_orbit();

    std::lock_guard lock(mutex_);
    // Replaces the whole list and forces Orbit mode.
    keyframes_ = {first, last};
    path_mode_ = CameraPathMode::Orbit;
}

void CameraAnimator::create_turntable(const Camera& base, float duration) {
    // Base azimuth 30 gives 30 to 390, a full turn, because azimuth is lerped as a plain number.
    create_orbit_animation(base, base.azimuth, base.azimuth + 360.0f, duration);
}

// ---- orientation ----

quat CameraAnimator::orientation_from_camera(const Camera& camera) {
    double forward_length = 0.0;
    const vec3 f = direction_of(sub(camera.target, camera.position), forward_length);
    // Position equal to target leaves no direction, so the identity quaternion is returned.
    if (static_cast<float>(forward_length) < 1e-6f) return quat{};
    double right_length = 0.0;
    const vec3 r = direction_of(cross(f, camera.up), right_length);
    // A forward parallel to up leaves no right vector; again identity.
    if (static_cast<float>(right_length) < 1e-6f) return quat{};
    // r and f are unit and perpendicular, so u is unit without normalising.
    const vec3 u = cross(r, f);

    // The rotation whose columns are right, up and back (-forward), row by row.
    const float m00 = static_cast<float>(r.x), m01 = static_cast<float>(u.x),
                m02 = static_cast<float>(-f.x);
    const float m10 = static_cast<float>(r.y), m11 = static_cast<float>(u.y),
                m12 = static_cast<float>(-f.y);
    const float m20 = static_cast<float>(r.z), m21 = static_cast<float>(u.z),
                m22 = static_cast<float>(-f.z);

    float x, y, z, w;
    const float trace = m00 + m11 + m22;
    // Branching on the largest of the trace and the diagonal terms keeps the square root's
    // argument well above 0, so s is never tiny.
    if (trace > 0.0f) {
        const float s = 0.5f / std::sqrt(trace + 1.0f);
        w = 0.25f / s;
        x = (m21 - m12) * s;
        y = (m02 - m20) * s;
        z = (m10 - m01) * s;
    } else if (m00 > m11 && m00 > m22) {
        const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        w = (m21 - m12) / s;
        x = 0.25f * s;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
    } else if (m11 > m22) {
        const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        w = (m02 - m20) / s;
        x = (m01 + m10) / s;
        y = 0.25f * s;
        z = (m12 + m21) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        w = (m10 - m01) / s;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        z = 0.25f * s;
    }
    // Renormalises against float rounding; a near-zero length is left as is.
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length > 1e-6f) {
        x /= length;
        y /= length;
        z /= length;
        w /= length;
    }
    return {x, y, z, w};
}

void CameraAnimator::apply_orientation(Camera& camera, const quat& q, float distance) {
    camera.up = rotated_up(q);
    // Forward is minus the rotated z axis: identity q gives direction (0,0,−1), so target at the
    // origin and distance 5 put the position at (0,0,5).
    const vec3 direction = normalized({-2.0 * (q.x * q.z + q.y * q.w),
                                       -2.0 * (q.y * q.z - q.x * q.w),
                                       -(1.0 - 2.0 * (q.x * q.x + q.y * q.y))});
    camera.position = sub(camera.target, scale(direction, distance));
}

// ---- JSON ----

std::string CameraAnimator::serialize() const {
    std::lock_guard lock(mutex_);
    std::string out = "{\"path_mode\":";
    out += std::to_string(static_cast<std::uint32_t>(path_mode_));
    out += ",\"keyframes\":[";
    for (std::size_t i = 0; i < keyframes_.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"time\":";
        char buffer[64];
        // Fixed with 6 decimals, so 1.5 is written "1.500000" and finer fractions of a second are
        // rounded.
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer,
                                                keyframes_[i].time, std::chars_format::fixed, 6);
        if (error == std::errc{}) {
            out.append(buffer, end);
        } else {
            out += "0.000000";
        }
        out += ",\"camera\":";
        // Each camera writes its own object.
        out += keyframes_[i].camera.serialize();
        out += '}';
    }
    out += "]}";
    return out;
}

bool CameraAnimator::deserialize(const std::string& json) {
    const std::string_view text = json;
    const std::size_t mode_at = json_text::find_key(text, "path_mode");
    if (mode_at == json_text::npos) return false;
    // The mode is read as an integer prefix ("1.5" is 1); a text that is none, or does not
    // fit 32 bits, is refused before anything changes.
    const auto mode = json_text::read_integer(text, mode_at);
    if (!mode || *mode < std::numeric_limits<std::int32_t>::min() ||
        *mode > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    // 0 means Orbit; any other integer in range means FreeFlight.
    const CameraPathMode path_mode = *mode == 0 ? CameraPathMode::Orbit : CameraPathMode::FreeFlight;

    std::size_t list = json_text::find_key(text, "keyframes");
    while (list != json_text::npos && list < text.size() &&
           (text[list] == ' ' || text[list] == '\t' || text[list] == '\n' || text[list] == '\r')) {
        ++list;
    }
    // Without a keyframe list the mode is still applied and the keyframes cleared, even though
    // false is returned.
    if (list == json_text::npos || list >= text.size() || text[list] != '[') {
        std::lock_guard lock(mutex_);
        path_mode_ = path_mode;
        keyframes_.clear();
        return false;
    }
    std::size_t list_end = json_text::matching_close(text, list);
    // An unclosed list is read up to the end of the text.
    if (list_end == json_text::npos) list_end = text.size();

    // The whole list is read before anything changes, so a bad time leaves the path as it was.
    std::vector<CameraKeyframe> read;
    std::size_t pos = list + 1;
    for (;;) {
        const std::size_t time_at = json_text::find_key(text, "time", pos);
        // Keys past the list's close are not taken as keyframes.
        if (time_at == json_text::npos || time_at > list_end) break;
        const auto time = json_text::read_float(text, time_at);
        // An unreadable time returns before any state changes.
        if (!time) return false;
        std::size_t camera_at = json_text::find_key(text, "camera", time_at);
        if (camera_at == json_text::npos || camera_at > list_end) break;
        while (camera_at < text.size() && (text[camera_at] == ' ' || text[camera_at] == '\t' ||
                                           text[camera_at] == '\n' || text[camera_at] == '\r')) {
            ++camera_at;
        }
        CameraKeyframe keyframe{*time, Camera{}};
        if (camera_at >= text.size() || text[camera_at] != '{') {
            // Not an object: the keyframe keeps the default camera.
            read.push_back(keyframe);
            // The search resumes from the camera key, so the next "time" is looked for after it.
            pos = camera_at;
            continue;
        }
        const std::size_t close = json_text::matching_close(text, camera_at);
        if (close == json_text::npos) {
            // A camera that never closes holds the rest of the text: no keyframe follows it,
            // and looking for one would scan to the end again for every "time" inside.
            read.push_back(keyframe);
            break;
        }
        // The camera's own deserialize result is not checked; the keyframe is kept either way.
        keyframe.camera.deserialize(std::string(text.substr(camera_at, close - camera_at + 1)));
        pos = close + 1;
        read.push_back(keyframe);
    }
    // Stable, so equal times keep their file order; unlike add_keyframe, near times are not
    // merged.
    std::stable_sort(read.begin(), read.end(), by_time);

    std::lock_guard lock(mutex_);
    path_mode_ = path_mode;
    // Mode and list are swapped in together under one lock.
    keyframes_ = std::move(read);
    return true;
}

}  // namespace quorvel
