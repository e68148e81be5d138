#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/types.hpp"

namespace quorvel {

class CameraAnimator;
class KeyframeInterpolator;

enum class PlaybackState : std::uint32_t { Stopped = 0, Playing = 1, Paused = 2, Recording = 3 };
enum class LoopMode : std::uint32_t { None = 0, Loop = 1, PingPong = 2 };
enum class SnapMode : std::uint32_t { None = 0, Frame = 1, Interval = 2 };

struct KeyframeMarker {
    float time = 0.0f;
    std::uint32_t track_id = 0;
    bool selected = false;
};

struct TimelineTrack {
    std::uint32_t id = 0;
    std::string name;
    Color color;
    bool visible = true;
    bool locked = false;
    std::vector<KeyframeMarker> keyframes;  // sorted by time
    // The interpolator channel this track's keyframes go to; 0 for a track without one.
    // Kept per track because track and channel ids part ways as soon as a plain track is
    // added or an interpolator brings channels of its own.
    std::uint32_t channel_id = 0;
};

// The state behind the timeline panel: a transport moving a playhead through a duration,
// loop and ping-pong playback over an optional region, snapping, tracks of keyframe markers
// with a selection, the visible time range, and change callbacks.
//
// Every operation takes the mutex except the five that serve callers already holding it
// (fire_playback_change, fire_selection_change, clamp_playhead, effective_loop_out,
// find_keyframe). Callbacks run while it is held and must not call back into the timeline;
// the timeline calls into its interpolator under its own lock, never the other way round.
//
// Tracks hold names, not pointers: whatever a track animates is reached through the
// interpolator's bindings, which their owner ends with `KeyframeInterpolator::unbind_owner`.
class TimelineEditor {
public:
    // Transport.
    void play();
    void pause();
    void stop();
    void toggle_play();
    void fire_playback_change();
    PlaybackState playback_state() const;
    bool is_playing() const;
    bool is_recording() const;
    float playhead() const;
    // Clamped to [0, duration] (a NaN gives 0); no callback, no evaluation.
    void set_playhead(float t);
    void clamp_playhead();
    // One frame of playback; whether playback goes on.
    bool advance(float dt);
    float effective_loop_out() const;
    void scrub_to(float t);
    void step_forward();
    void step_backward();

    // Time settings. The frame conversions never overflow: a product that is not a number
    // or not positive gives frame 0, one beyond the range the largest frame.
    float duration() const;
    void set_duration(float d);
    float fps() const;
    void set_fps(float f);
    std::uint32_t frame_count() const;
    std::uint32_t current_frame() const;
    float frame_to_time(std::uint32_t frame) const;
    std::uint32_t time_to_frame(float t) const;

    // Loop.
    LoopMode loop_mode() const;
    void set_loop_mode(LoopMode mode);
    float loop_in() const;
    float loop_out() const;
    bool has_loop_region() const;
    void set_loop_region(float in, float out);
    void clear_loop_region();

    // Snap; nothing here snaps by itself.
    SnapMode snap_mode() const;
    void set_snap_mode(SnapMode mode);
    float snap_interval() const;
    void set_snap_interval(float interval);
    float snap_time(float t) const;

    // Tracks. Pointers into them stay valid until a track is added or removed.
    std::uint32_t add_track(const std::string& name, Color color);
    void remove_track(std::uint32_t id);
    void rename_track(std::uint32_t id, const std::string& name);
    TimelineTrack* get_track(std::uint32_t id);
    const TimelineTrack* get_track(std::uint32_t id) const;
    const std::vector<TimelineTrack>& tracks() const;
    std::size_t track_count() const;
    void set_track_visible(std::uint32_t id, bool visible);
    void set_track_locked(std::uint32_t id, bool locked);

    // Keyframe markers; "the marker at t" lies less than 0.001 s away.
    void add_keyframe(std::uint32_t track_id, float t);
    void remove_keyframe(std::uint32_t track_id, float t);
    void move_keyframe(std::uint32_t track_id, float from, float to);
    void clear_keyframes(std::uint32_t track_id);
    KeyframeMarker* find_keyframe(std::uint32_t track_id, float t, float tolerance);
    std::size_t total_keyframe_count() const;

    // Selection.
    void select_keyframe(std::uint32_t track_id, float t);
    void deselect_keyframe(std::uint32_t track_id, float t);
    void select_all_keyframes();
    void deselect_all();
    void select_keyframes_in_range(float t0, float t1);
    std::vector<KeyframeMarker*> selected_keyframes();
    std::size_t selected_count() const;
    void delete_selected();
    void fire_selection_change();

    // View.
    float view_start() const;
    float view_end() const;
    void set_view_range(float start, float end);
    float zoom() const;
    void set_zoom(float zoom);
    void zoom_in();
    void zoom_out();
    void scroll_to_playhead();

    // Callbacks and links.
    void set_on_playback_change(std::function<void(PlaybackState)> callback);
    void set_on_scrub(std::function<void(float)> callback);
    void set_on_keyframe_added(std::function<void(std::uint32_t, float)> callback);
    void set_on_keyframe_removed(std::function<void(std::uint32_t, float)> callback);
    void set_on_selection_change(
        std::function<void(const std::vector<KeyframeMarker*>&)> callback);
    void set_interpolator(KeyframeInterpolator* interpolator);
    KeyframeInterpolator* interpolator() const;
    void set_camera_animator(CameraAnimator* animator);
    CameraAnimator* camera_animator() const;
    void evaluate_at_playhead();
    // A track whose keyframes also go to an interpolator channel made for it (its
    // `channel_id`); 0, and no track, when the interpolator refuses the channel.
    std::uint32_t add_animated_track(const std::string& name, float default_value, Color color);
    // A marker on the track and a keyframe in the track's own channel; a track without a
    // channel, or an id that names no track, reaches no channel.
    void add_animated_keyframe(std::uint32_t track_id, float time, float value, int interp);
    // The channel of that track; 0 when the track has none or does not exist.
    std::uint32_t channel_of(std::uint32_t track_id) const;

    // Track names are escaped on writing; an animated track also writes its "channel".
    // Reading stores the timing values as read, leaves the tracks alone, hands the embedded
    // interpolator object on, never throws and always returns true.
    std::string serialize() const;
    bool deserialize(const std::string& json);

    // Draws ruler, tracks, playhead and loop region into a child region of this size at the
    // current ImGui cursor; dragging on the ruler scrubs (on_scrub runs under the lock).
    // Inside an ImGui frame, UI thread.
    void draw(float width, float height);

private:
    void restart_locked();
    void evaluate_locked(float t);
    TimelineTrack* track_locked(std::uint32_t id);
    std::vector<std::uint32_t> track_channels_locked() const;
    std::vector<KeyframeMarker*> selected_locked();

    mutable std::mutex mutex_;
    PlaybackState state_ = PlaybackState::Stopped;
    float playhead_ = 0.0f;
    float duration_ = 10.0f;
    float fps_ = 60.0f;
    LoopMode loop_mode_ = LoopMode::None;
    std::int32_t direction_ = 1;
    float loop_in_ = 0.0f;
    float loop_out_ = 0.0f;
    bool has_loop_region_ = false;
    SnapMode snap_mode_ = SnapMode::Frame;
    float snap_interval_ = 0.1f;
    std::vector<TimelineTrack> tracks_;
    std::uint32_t next_track_id_ = 1;
    float view_start_ = 0.0f;
    float view_end_ = 10.0f;
    float zoom_ = 100.0f;
    KeyframeInterpolator* interpolator_ = nullptr;
    CameraAnimator* camera_animator_ = nullptr;
    std::function<void(PlaybackState)> on_playback_change_;
    std::function<void(float)> on_scrub_;
    std::function<void(std::uint32_t, float)> on_keyframe_added_;
    std::function<void(std::uint32_t, float)> on_keyframe_removed_;
    std::function<void(const std::vector<KeyframeMarker*>&)> on_selection_change_;
};

}  // namespace quorvel
