#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/camera.hpp"
#include "core/types.hpp"

namespace quorvel {

enum class ModeTransitionDirection : std::uint32_t { To3D = 0, To2D = 1 };
enum class ModeTransitionState : std::uint32_t { Idle = 0, Animating = 1, Finished = 2 };

// The flat side of a transition; stored, not read.
struct ModeTransition2DState {
    AxisLimits xlim{0.0, 1.0};
    AxisLimits ylim{0.0, 1.0};
    std::string xlabel;
    std::string ylabel;
    std::string title;
    bool grid_visible = true;
};

// The 3D side: its limits and grid planes are shown throughout, its camera is flown to or
// from. The fields after `grid_planes` are carried without being read.
struct ModeTransition3DState {
    AxisLimits xlim{0.0, 1.0};
    AxisLimits ylim{0.0, 1.0};
    AxisLimits zlim{0.0, 1.0};
    Camera camera;
    std::uint32_t grid_planes = 1;
    bool show_bounding_box = true;
    bool grid_visible = true;
    double x_scale = 1.0;
    double y_scale = 1.0;
    double z_scale = 1.0;
};

// Animates a 3D axes between a flat top-down look and its 3D view: an eased progress, an
// interpolated camera, the limits and grid planes to show and the opacity of 3D decorations.
//
// Callbacks are copied out and called after the mutex is released, so they may call the
// transition again (start the opposite transition from `on_complete`, for one).
class ModeTransition {
public:
    explicit ModeTransition(float duration = 0.6f);

    // Durations that are not above 0 give 0.01.
    void set_duration(float seconds);
    float duration() const;
    // An empty function restores smoothstep.
    void set_easing(std::function<float(float)> easing);

    // 0, with nothing changed, while a transition runs; otherwise the new transition's id.
    std::uint32_t begin_to_3d(const ModeTransition2DState& from_2d,
                              const ModeTransition3DState& to_3d);
    std::uint32_t begin_to_2d(const ModeTransition3DState& from_3d,
                              const ModeTransition2DState& to_2d);
    Camera make_top_down_camera(const ModeTransition2DState& state) const;
    // Back to Idle; the outputs keep their last values; no callback.
    void cancel();
    void update(float dt);

    // For callers that hold the mutex.
    float compute_eased_t() const;
    void interpolate_to_3d(float e);
    float interpolate_to_2d(float e);

    // Reading Finished reports it once: the state becomes Idle.
    ModeTransitionState state();
    ModeTransitionDirection direction() const;
    float progress() const;
    Camera interpolated_camera() const;
    AxisLimits interpolated_xlim() const;
    AxisLimits interpolated_ylim() const;
    AxisLimits interpolated_zlim() const;
    std::uint32_t interpolated_grid_planes() const;
    float element_3d_opacity() const;
    bool is_active() const;

    void set_on_progress(std::function<void(float)> callback);
    void set_on_complete(std::function<void(ModeTransitionDirection)> callback);

    // {"duration":…,"direction":…,"state":…}; reading never throws and always succeeds.
    std::string serialize() const;
    bool deserialize(const std::string& json);

private:
    void start_locked(ModeTransitionDirection direction);

    mutable std::mutex mutex_;
    float duration_ = 0.6f;
    std::function<float(float)> easing_;
    ModeTransitionState state_ = ModeTransitionState::Idle;
    ModeTransitionDirection direction_ = ModeTransitionDirection::To3D;
    float elapsed_ = 0.0f;
    std::uint32_t next_id_ = 1;
    std::uint32_t current_id_ = 0;
    ModeTransition2DState from_2d_;
    ModeTransition3DState from_3d_;
    Camera camera_;
    AxisLimits xlim_;
    AxisLimits ylim_;
    AxisLimits zlim_;
    std::uint32_t grid_planes_ = 1;
    float element_3d_opacity_ = 0.0f;
    std::function<void(float)> on_progress_;
    std::function<void(ModeTransitionDirection)> on_complete_;
};

}  // namespace quorvel
