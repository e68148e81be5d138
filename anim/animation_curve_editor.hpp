#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "anim/animation_channel.hpp"
#include "anim/curve_view_transform.hpp"
#include "core/types.hpp"

namespace quorvel {

class KeyframeInterpolator;

struct ChannelDisplay {
    std::uint32_t channel_id = 0;
    Color color;
    bool visible = true;
};

enum class CurveHitKind : std::uint8_t {
    None = 0,
    Keyframe = 1,
    TangentIn = 2,
    TangentOut = 3,
    Background = 5,  // nothing within the radius
};

struct CurveHit {
    CurveHitKind kind = CurveHitKind::None;
    std::uint32_t channel_id = 0;
    std::size_t index = 0;  // keyframe index in the channel
    float time = 0.0f;      // of that keyframe
    float value = 0.0f;
};

// The channels of a keyframe interpolator as value-over-time curves: per-channel colour and
// visibility, the view, selection (the keyframes' own `selected` marks), deletion, modes,
// hit testing and dragging of keyframes and tangent handles, and the drawing.
//
// No lock of its own: it edits the interpolator's channels in place on the UI thread, which
// must be the only one touching them. Without an interpolator every operation that needs
// channels does nothing (or returns 0, null or a hit of kind None). Coordinates given to the
// hit test and the drags are screen pixels in the view of the last draw.
class AnimationCurveEditor {
public:
    // The colour of display n is entry n mod 8.
    static const std::array<Color, 8>& palette();

    void set_interpolator(KeyframeInterpolator* interpolator);
    KeyframeInterpolator* interpolator() const { return interpolator_; }

    CurveViewTransform& view() { return view_; }
    const CurveViewTransform& view() const { return view_; }

    // Channel displays, in creation order. A display is created with the palette colour of
    // the number of displays before it, visible.
    ChannelDisplay& ensure_display(std::uint32_t channel_id);
    ChannelDisplay* find_display(std::uint32_t channel_id);
    const ChannelDisplay* find_display(std::uint32_t channel_id) const;
    const std::vector<ChannelDisplay>& displays() const { return displays_; }
    void set_channel_visible(std::uint32_t channel_id, bool visible);
    // True for a channel without a display.
    bool is_channel_visible(std::uint32_t channel_id) const;
    void set_channel_color(std::uint32_t channel_id, Color color);
    // The display's colour, else the palette colour of id mod 8.
    Color channel_color(std::uint32_t channel_id) const;
    // Only that channel's display stays visible; channels without a display are untouched.
    void solo_channel(std::uint32_t channel_id);
    void show_all_channels();

    void fit_view();
    void reset_view();

    void select_keyframe(std::uint32_t channel_id, std::size_t index);
    void deselect_all();
    // Marks every keyframe inside the rectangle in the visible channels; other marks stay.
    void select_keyframes_in_rect(float t0, float t1, float low_value, float high_value);
    std::size_t selected_count() const;
    void delete_selected();
    void set_selected_interp(InterpMode mode);
    void set_selected_tangent_mode(TangentMode mode);

    // The nearest keyframe or tangent handle within `radius` pixels (ties keep the earlier);
    // kind Background when there is none.
    CurveHit hit_test(float x, float y, float radius) const;
    void begin_drag(float x, float y);
    void update_drag(float x, float y);
    void end_drag();
    void cancel_drag();
    bool is_dragging() const { return dragging_; }
    CurveHitKind drag_kind() const { return drag_kind_; }
    std::uint32_t drag_channel() const { return drag_channel_; }
    std::size_t drag_index() const { return drag_index_; }

    // (channel id, keyframe index) when a keyframe drag ends.
    void set_on_keyframe_moved(std::function<void(std::uint32_t, std::size_t)> callback);
    // (channel id, time, old value, new value) on every update of a keyframe drag.
    void set_on_value_changed(std::function<void(std::uint32_t, float, float, float)> callback);
    // (channel id, keyframe index) on every update of a handle drag.
    void set_on_tangent_changed(std::function<void(std::uint32_t, std::size_t)> callback);

    std::uint32_t sample_count() const { return sample_count_; }
    void set_sample_count(std::uint32_t count) { sample_count_ = count; }
    bool show_grid() const { return show_grid_; }
    void set_show_grid(bool show) { show_grid_ = show; }
    bool show_tangents() const { return show_tangents_; }
    void set_show_tangents(bool show) { show_tangents_ = show; }
    bool show_values() const { return show_values_; }
    void set_show_values(bool show) { show_values_ = show; }
    float playhead() const { return playhead_; }
    void set_playhead(float t) { playhead_ = t; }

    // Paints grid, curves, keyframes, handles and playhead into a child region of this size
    // at the current ImGui cursor, and makes it the view's area. Nothing without an
    // interpolator. Inside an ImGui frame.
    void draw(float width, float height);

private:
    void clear_drag();

    KeyframeInterpolator* interpolator_ = nullptr;
    CurveViewTransform view_;
    bool dragging_ = false;
    CurveHitKind drag_kind_ = CurveHitKind::None;
    std::uint32_t drag_channel_ = 0;
    std::size_t drag_index_ = 0;
    std::vector<ChannelDisplay> displays_;
    std::uint32_t sample_count_ = 200;
    bool show_grid_ = true;
    bool show_tangents_ = true;
    bool show_values_ = false;
    float playhead_ = 0.0f;
    std::function<void(std::uint32_t, std::size_t)> on_keyframe_moved_;
    std::function<void(std::uint32_t, float, float, float)> on_value_changed_;
    std::function<void(std::uint32_t, std::size_t)> on_tangent_changed_;
};

// The grid step for `range` units over `pixels`: about one line per 60 px, rounded to 1, 2
// or 5 times a power of ten; 0 when there is no usable step.
float curve_grid_step(float range, float pixels);
// The grid lines of one direction: every multiple of `step` from the one at or below `lo` up
// to `hi`, counted by index and at most 1000, so no view can stall a frame.
std::vector<float> curve_grid_lines(float lo, float hi, float step);

}  // namespace quorvel
