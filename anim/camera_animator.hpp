#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/camera.hpp"

namespace quorvel {

// Orbit interpolates the orbit angles, distance and target and rebuilds the eye from them;
// free flight moves eye and target in straight lines and turns the view by slerp.
enum class CameraPathMode : std::uint32_t { Orbit = 0, FreeFlight = 1 };

struct CameraKeyframe {
    float time = 0.0f;
    Camera camera;
};

// A unit rotation quaternion.
struct quat {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

// Moves a 3D camera along a path of camera keyframes, in orbit or free-flight mode; builds
// orbit and turntable paths; writes and reads the path as JSON.
//
// Keyframe times must be finite: keyframes at other times are refused, so the list always
// sorts. The target camera is borrowed: whoever sets it clears it before the camera goes.
//
// Every operation takes the mutex except keyframes, sort_keyframes, find_bracket, the two
// evaluations and the static quaternion helpers, which serve callers already holding it.
// A timeline calls evaluate_at under its own lock (timeline first, then this).
class CameraAnimator {
public:
    CameraPathMode path_mode() const;
    void set_path_mode(CameraPathMode mode);

    // Replaces the camera of a keyframe less than 0.001 s away (keeping its time), or appends
    // and sorts.
    void add_keyframe(float time, const Camera& camera);
    void add_keyframe(const CameraKeyframe& keyframe);
    void sort_keyframes();
    // Erases the first keyframe with |time - t| below the tolerance.
    bool remove_keyframe(float time, float tolerance);
    void clear();
    const std::vector<CameraKeyframe>& keyframes() const;
    std::size_t keyframe_count() const;
    bool empty() const;
    // The last keyframe's time; 0 without keyframes.
    float duration() const;

    // The default camera without keyframes.
    Camera evaluate(float t) const;
    Camera evaluate_orbit(float t) const;
    Camera evaluate_free_flight(float t) const;
    // (lower, upper) keyframe indices around t; both all-ones without keyframes.
    std::pair<std::uint32_t, std::uint32_t> find_bracket(float t) const;
    void apply(float t, Camera& camera) const;

    void set_target_camera(Camera* camera);
    Camera* target_camera() const;
    // Writes the path at t into the target camera; nothing without one or without keyframes.
    void evaluate_at(float t);

    // Two orbit keyframes, at 0 and at `duration`, whose azimuths differ; the path mode
    // becomes Orbit. A duration that is not finite changes nothing.
    void create_orbit_animation(const Camera& base, float start_azimuth, float end_azimuth,
                                float duration);
    // One full turn from the base camera's azimuth.
    void create_turntable(const Camera& base, float duration);

    static quat orientation_from_camera(const Camera& camera);
    static void apply_orientation(Camera& camera, const quat& q, float distance);

    std::string serialize() const;
    // False, with nothing changed, when the text has no path mode, the mode or a keyframe
    // time is not a number that fits, or a time is not finite. False with the path emptied
    // when there is a mode but no keyframe list. Never throws.
    bool deserialize(const std::string& json);

private:
    void add_keyframe_locked(const CameraKeyframe& keyframe);
    Camera evaluate_locked(float t) const;

    mutable std::mutex mutex_;
    CameraPathMode path_mode_ = CameraPathMode::Orbit;
    std::vector<CameraKeyframe> keyframes_;
    Camera* target_camera_ = nullptr;
};

}  // namespace quorvel
