#pragma once

#include <cstdint>
#include <string>

#include "core/types.hpp"

namespace quorvel {

enum class ProjectionMode : std::uint32_t {
    Perspective = 0,
    Orthographic = 1,
};

enum class UpAxis : std::uint32_t {
    Y = 0,
    Z = 1,
};

// The view of one 3D axes: an eye looking at a target, described both by vectors and by orbit
// angles (degrees) and a distance around the target. It works in the renderer's normalised
// cube, not in data units. A plain value: copy and interpolate freely.
//
// The angles and distance are authoritative for orbit, zoom, fit and reset, which rebuild the
// eye from them; pan and dolly move the eye directly and keep the angles.
class Camera {
public:
    mat4 view_matrix() const;
    // Depth maps to 0..1 and y is flipped for the Vulkan viewport.
    mat4 projection_matrix(float aspect) const;

    // Azimuth wraps into [0, 360), elevation is held in [-89, 89].
    void orbit(float d_azimuth, float d_elevation);
    void update_position_from_orbit();
    // Moves eye and target together for a drag of (dx, dy) pixels; width and height are
    // accepted for the caller's convenience and not used.
    void pan(float dx, float dy, float width, float height);
    // Scales the distance (or the orthographic size), held in [0.1, 10000].
    void zoom(float factor);
    // Moves the eye along the view direction; refused when it would end closer than 0.1 or
    // farther than 10000 from the target.
    void dolly(float amount);
    void fit_to_bounds(vec3 min, vec3 max);
    // Back to the initial view; up axis and clip planes stay.
    void reset();

    // The camera state as one line of JSON, every number with six decimals.
    std::string serialize() const;
    // Reads the camera state from outside text. Missing keys and unreadable or non-finite
    // values keep the member's current value; never throws.
    void deserialize(const std::string& json);

    vec3 position{0.0, 0.0, 5.0};
    vec3 target{0.0, 0.0, 0.0};
    vec3 up{0.0, 1.0, 0.0};
    UpAxis up_axis = UpAxis::Y;
    ProjectionMode projection_mode = ProjectionMode::Perspective;
    float fov = 45.0f;  // vertical, degrees
    float near_clip = 0.01f;
    float far_clip = 1000.0f;
    float ortho_size = 10.0f;  // half the height of the orthographic view
    float azimuth = 45.0f;
    float elevation = 30.0f;
    float distance = 5.0f;
};

}  // namespace quorvel
