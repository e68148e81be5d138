/*
 * Holds the timeline state behind the panel. advance moves the playhead through the duration or
 * loop region according to the loop mode and evaluates the linked interpolator. Tracks carry
 * time-sorted keyframe markers with a selection, beside snapping, frame conversions, the visible
 * time range and JSON text. Most public methods lock the one mutex and then work through the
 * *_locked members and the file-local helpers, which expect it to be held, so callbacks fire from
 * inside that lock. Tracks and the interpolator meet only through channel ids: a channel is
 * created, filled with keyframes and restored with the ids tracks already hold.
 */
#include "anim/timeline_editor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "anim/camera_animator.hpp"
#include "anim/json_text.hpp"
#include "anim/keyframe_interpolator.hpp"

namespace quorvel {

namespace {

constexpr float kMarkerTolerance = 0.001f;

// t held in [lo, hi]; a NaN goes to lo.
float clamp_or_low(float t, float lo, float hi) {
    // The negated comparison sends both NaN and anything at or below lo to lo; for example, with
    // lo 0 and hi 10, -3 gives 0, 4 stays 4 and 12 gives 10.
    if (!(t > lo)) return lo;
    return t < hi ? t : hi;
}

// A frame number from a product of time and rate: NaN and values below zero give 0, values
// past the range the largest frame, so no conversion is undefined.
std::uint32_t to_frame(double frames) {
    // The negated test catches NaN and negatives together, before any cast is attempted.
    if (!(frames > 0.0)) return 0;
    constexpr double largest = std::numeric_limits<std::uint32_t>::max();
    // The uint32 maximum is exactly representable as a double, so only values strictly below it
    // reach the cast, which truncates (3.9 gives 3; callers have already applied floor or ceil).
    if (frames >= largest) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(frames);
}

// std::sort is not stable, so markers with equal times may swap places; add_keyframe keeps
// near-equal times out, but move_keyframe does not.
void sort_markers(TimelineTrack& track) {
    std::sort(track.keyframes.begin(), track.keyframes.end(),
              [](const KeyframeMarker& a, const KeyframeMarker& b) { return a.time < b.time; });
}

// Returns the first marker within tolerance, which is the earliest one because the list is sorted;
// the pointer is valid only until that track's keyframe vector is changed.
KeyframeMarker* marker_at(TimelineTrack& track, float t, float tolerance) {
    for (KeyframeMarker& m : track.keyframes) {
        if (std::fabs(m.time - t) < tolerance) return &m;
    }
    return nullptr;
}

}  // namespace

// ---- transport ----

void TimelineEditor::restart_locked() {
    // Rewinding also sets the ping-pong direction forward, so a restarted ping-pong always starts
    // moving toward the end.
    playhead_ = 0.0f;
    direction_ = 1;
}

void TimelineEditor::play() {
    std::lock_guard lock(mutex_);
    // Only a stop rewinds: Paused resumes where it was, Recording turns into Playing, and the
    // callback fires even if playback was already Playing.
    if (state_ == PlaybackState::Stopped) restart_locked();
    state_ = PlaybackState::Playing;
    fire_playback_change();
}

void TimelineEditor::pause() {
    std::lock_guard lock(mutex_);
    // Pausing from Stopped or Paused is a no-op and fires no callback.
    if (state_ != PlaybackState::Playing && state_ != PlaybackState::Recording) return;
    state_ = PlaybackState::Paused;
    fire_playback_change();
}

void TimelineEditor::stop() {
    std::lock_guard lock(mutex_);
    // Fires the callback even when already stopped; the playhead returns to 0 without an
    // evaluation.
    state_ = PlaybackState::Stopped;
    restart_locked();
    fire_playback_change();
}

void TimelineEditor::toggle_play() {
    std::lock_guard lock(mutex_);
    // Recording toggles to Playing, not to Paused; only Playing pauses.
    if (state_ == PlaybackState::Playing) {
        state_ = PlaybackState::Paused;
    } else {
        if (state_ == PlaybackState::Stopped) restart_locked();
        state_ = PlaybackState::Playing;
    }
    fire_playback_change();
}

void TimelineEditor::fire_playback_change() {
    // Reports the state just set; every caller changes state_ first.
    if (on_playback_change_) on_playback_change_(state_);
}

PlaybackState TimelineEditor::playback_state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool TimelineEditor::is_playing() const {
    std::lock_guard lock(mutex_);
    return state_ == PlaybackState::Playing;
}

bool TimelineEditor::is_recording() const {
    std::lock_guard lock(mutex_);
    return state_ == PlaybackState::Recording;
}

float TimelineEditor::playhead() const {
    std::lock_guard lock(mutex_);
    return playhead_;
}

void TimelineEditor::set_playhead(float t) {
    std::lock_guard lock(mutex_);
    playhead_ = t;
    clamp_playhead();
}

void TimelineEditor::clamp_playhead() {
    // NaN and negatives become 0, and anything past the duration becomes the duration.
    playhead_ = !(playhead_ >= 0.0f) ? 0.0f : std::min(playhead_, duration_);
}

float TimelineEditor::effective_loop_out() const {
    // A region only counts while its start lies before its end; otherwise playback runs to the
    // full duration.
    if (has_loop_region_ && loop_in_ < loop_out_) return loop_out_;
    return duration_;
}

void TimelineEditor::evaluate_locked(float t) {
    if (interpolator_) interpolator_->evaluate(t);
}

bool TimelineEditor::advance(float dt) {
    std::lock_guard lock(mutex_);
    // Stopped and Paused neither move nor evaluate, and return false just as the end of a None run
    // does.
    if (state_ != PlaybackState::Playing && state_ != PlaybackState::Recording) return false;
    // lo comes from the region's start whenever a region is set, even in a case where hi falls
    // back to the duration.
    const float lo = has_loop_region_ ? loop_in_ : 0.0f;
    const float hi = effective_loop_out();

    if (loop_mode_ == LoopMode::PingPong) {
        // One reflection per call: with lo 0, hi 5, playhead 4.9 and dt 0.3, p is 5.2, reflected
        // to 4.8, and direction turns to -1; a dt longer than the range can overshoot the other
        // end, which the clamp below then limits to [0, duration].
        float p = playhead_ + dt * static_cast<float>(direction_);
        if (p >= hi) {
            p = hi - (p - hi);
            direction_ = -1;
        } else if (p <= lo) {
            p = lo + (lo - p);
            direction_ = 1;
        }
        playhead_ = p < 0.0f ? 0.0f : std::min(p, duration_);
        evaluate_locked(playhead_);
        return true;
    }

    // Loop and None always move forward; direction_ only matters to ping-pong.
    const float p = playhead_ + dt;
    if (p < hi) {
        playhead_ = p;
        evaluate_locked(p);
        return true;
    }
    if (loop_mode_ == LoopMode::Loop) {
        // A range of no length has no remainder to take: the playhead rests at its start.
        const float range = hi - lo;
        // With lo 1, hi 3 and p 3.5 the remainder is fmod(0.5, 2), giving 1.5; a large step such
        // as p 8 wraps in one go to 1 + fmod(5, 2), giving 2.
        float wrapped = range > 0.0f ? lo + std::fmod(p - hi, range) : lo;
        // An infinite or NaN dt reaches this branch, because a NaN p fails p < hi and fmod of an
        // infinite value is NaN; either way the playhead rests at the range start.
        if (!std::isfinite(wrapped)) wrapped = lo;
        playhead_ = wrapped < 0.0f ? 0.0f : std::min(wrapped, duration_);
        evaluate_locked(playhead_);
        return true;
    }
    // None, and any loop mode without a name, stops at the end of the range.
    playhead_ = hi;
    evaluate_locked(hi);
    // Because the state becomes Stopped, the next play() or toggle_play() rewinds to 0 rather than
    // starting from hi.
    state_ = PlaybackState::Stopped;
    fire_playback_change();
    return false;
}

void TimelineEditor::scrub_to(float t) {
    std::lock_guard lock(mutex_);
    playhead_ = clamp_or_low(t, 0.0f, duration_);
    // Scrubbing only moves the playhead and reports it; the interpolator is evaluated by
    // evaluate_at_playhead, not here.
    if (on_scrub_) on_scrub_(playhead_);
}

void TimelineEditor::step_forward() {
    std::lock_guard lock(mutex_);
    // One step is 1/fps seconds (about 0.0167 at 60 fps), clamped to [0, duration]; there is no
    // callback and no evaluation. The fps test matters after deserialize, which can store any
    // value.
    if (fps_ > 0.0f) playhead_ = clamp_or_low(playhead_ + 1.0f / fps_, 0.0f, duration_);
}

void TimelineEditor::step_backward() {
    std::lock_guard lock(mutex_);
    if (fps_ > 0.0f) playhead_ = clamp_or_low(playhead_ - 1.0f / fps_, 0.0f, duration_);
}

// ---- time settings ----

float TimelineEditor::duration() const {
    std::lock_guard lock(mutex_);
    return duration_;
}

void TimelineEditor::set_duration(float d) {
    std::lock_guard lock(mutex_);
    // NaN and non-positive durations give 0; the view end follows the duration only while there is
    // no loop region, and the region itself is not re-clamped.
    duration_ = d > 0.0f ? d : 0.0f;
    if (!has_loop_region_) view_end_ = duration_;
    clamp_playhead();
}

float TimelineEditor::fps() const {
    std::lock_guard lock(mutex_);
    return fps_;
}

void TimelineEditor::set_fps(float f) {
    std::lock_guard lock(mutex_);
    // Rates below 1, and NaN, give 1.
    fps_ = f >= 1.0f ? f : 1.0f;
}

std::uint32_t TimelineEditor::frame_count() const {
    std::lock_guard lock(mutex_);
    // The product is formed in float and then rounded up: 10 s at 60 fps gives 600, and 1.01 s at
    // 30 fps gives 30.3, rounded to 31.
    return to_frame(std::ceil(static_cast<double>(duration_ * fps_)));
}

std::uint32_t TimelineEditor::current_frame() const {
    std::lock_guard lock(mutex_);
    // Rounded down, so a playhead at 0.99 s at 60 fps is frame 59.
    return to_frame(std::floor(static_cast<double>(playhead_ * fps_)));
}

float TimelineEditor::frame_to_time(std::uint32_t frame) const {
    std::lock_guard lock(mutex_);
    // Exact inverse of a frame start: frame 30 at 60 fps is 0.5 s.
    return fps_ > 0.0f ? static_cast<float>(frame) / fps_ : 0.0f;
}

std::uint32_t TimelineEditor::time_to_frame(float t) const {
    std::lock_guard lock(mutex_);
    // Same rounding as current_frame for any time; negative times give 0.
    return to_frame(std::floor(static_cast<double>(fps_ * t)));
}

// ---- loop ----

LoopMode TimelineEditor::loop_mode() const {
    std::lock_guard lock(mutex_);
    return loop_mode_;
}

void TimelineEditor::set_loop_mode(LoopMode mode) {
    std::lock_guard lock(mutex_);
    loop_mode_ = mode;
    // Leaving ping-pong resets the direction, so a later switch back starts forward; entering
    // ping-pong keeps the current direction.
    if (mode != LoopMode::PingPong) direction_ = 1;
}

float TimelineEditor::loop_in() const {
    std::lock_guard lock(mutex_);
    // Without a region the getters report the full span, 0 and the duration.
    return has_loop_region_ ? loop_in_ : 0.0f;
}

float TimelineEditor::loop_out() const {
    std::lock_guard lock(mutex_);
    return effective_loop_out();
}

bool TimelineEditor::has_loop_region() const {
    std::lock_guard lock(mutex_);
    return has_loop_region_;
}

void TimelineEditor::set_loop_region(float in, float out) {
    std::lock_guard lock(mutex_);
    // NaN and negative starts become 0; the end is limited to the duration.
    loop_in_ = in > 0.0f ? in : 0.0f;
    loop_out_ = std::min(out, duration_);
    // An end not after the start is moved to start plus 0.001, so the region always has length,
    // even past the duration: set_loop_region(5, 3) with a 10 s duration gives 5 to 5.001.
    if (!(loop_in_ < loop_out_)) loop_out_ = loop_in_ + 0.001f;
    has_loop_region_ = true;
}

void TimelineEditor::clear_loop_region() {
    std::lock_guard lock(mutex_);
    // Zeroing both ends means a later look at the fields shows no stale region.
    has_loop_region_ = false;
    loop_in_ = 0.0f;
    loop_out_ = 0.0f;
}

// ---- snap ----

SnapMode TimelineEditor::snap_mode() const {
    std::lock_guard lock(mutex_);
    return snap_mode_;
}

void TimelineEditor::set_snap_mode(SnapMode mode) {
    std::lock_guard lock(mutex_);
    snap_mode_ = mode;
}

float TimelineEditor::snap_interval() const {
    std::lock_guard lock(mutex_);
    return snap_interval_;
}

void TimelineEditor::set_snap_interval(float interval) {
    std::lock_guard lock(mutex_);
    // Intervals below 0.001, and NaN, give 0.001.
    snap_interval_ = interval >= 0.001f ? interval : 0.001f;
}

float TimelineEditor::snap_time(float t) const {
    std::lock_guard lock(mutex_);
    // std::round keeps the count a float: no conversion to an integer type can overflow.
    if (snap_mode_ == SnapMode::Interval && snap_interval_ > 0.0f)
        return snap_interval_ * std::round(t / snap_interval_);
    // With the Interval mode at 0.25, t 0.6 gives 0.25 × round(2.4), which is 0.5; with Frame at
    // 30 fps, t 0.51 gives round(15.3) / 30, which is 0.5.
    if (snap_mode_ == SnapMode::Frame && fps_ > 0.0f) {
        const float frame = 1.0f / fps_;
        return frame * std::round(t / frame);
    }
    // SnapMode::None, and any value outside the named modes, returns t untouched.
    return t;
}

// ---- tracks ----

// The tracks keep their channel ids whatever the interpolator holds (a restore replaces its
// channels, another interpolator may be linked): a new channel must not take one of them.
std::vector<std::uint32_t> TimelineEditor::track_channels_locked() const {
    std::vector<std::uint32_t> ids;
    // Zero means a track without a channel and is left out of the list.
    for (const TimelineTrack& track : tracks_)
        if (track.channel_id != 0) ids.push_back(track.channel_id);
    return ids;
}

TimelineTrack* TimelineEditor::track_locked(std::uint32_t id) {
    // Linear search by id; the pointer stays valid only until tracks_ is resized.
    for (TimelineTrack& track : tracks_) {
        if (track.id == id) return &track;
    }
    return nullptr;
}

std::uint32_t TimelineEditor::add_track(const std::string& name, Color color) {
    std::lock_guard lock(mutex_);
    // Ids only grow and are never reused after a removal; a plain track gets channel_id 0.
    const std::uint32_t id = next_track_id_++;
    tracks_.push_back(TimelineTrack{id, name, color, true, false, {}});
    return id;
}

void TimelineEditor::remove_track(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    // Only the track entry is erased; the interpolator is not called.
    std::erase_if(tracks_, [id](const TimelineTrack& t) { return t.id == id; });
}

void TimelineEditor::rename_track(std::uint32_t id, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (TimelineTrack* track = track_locked(id)) track->name = name;
}

TimelineTrack* TimelineEditor::get_track(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    return track_locked(id);
}

const TimelineTrack* TimelineEditor::get_track(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    // Reuses the non-const lookup; track_locked does not modify anything, and the result goes out
    // as const.
    return const_cast<TimelineEditor*>(this)->track_locked(id);
}

const std::vector<TimelineTrack>& TimelineEditor::tracks() const {
    std::lock_guard lock(mutex_);
    return tracks_;
}

std::size_t TimelineEditor::track_count() const {
    std::lock_guard lock(mutex_);
    return tracks_.size();
}

void TimelineEditor::set_track_visible(std::uint32_t id, bool visible) {
    std::lock_guard lock(mutex_);
    if (TimelineTrack* track = track_locked(id)) track->visible = visible;
}

void TimelineEditor::set_track_locked(std::uint32_t id, bool locked) {
    std::lock_guard lock(mutex_);
    if (TimelineTrack* track = track_locked(id)) track->locked = locked;
}

// ---- keyframe markers ----

void TimelineEditor::add_keyframe(std::uint32_t track_id, float t) {
    std::lock_guard lock(mutex_);
    TimelineTrack* track = track_locked(track_id);
    // A missing or locked track, a non-finite time or a marker already within tolerance makes this
    // a silent no-op with no callback; t is not clamped to the duration.
    if (!track || track->locked || !std::isfinite(t) || marker_at(*track, t, kMarkerTolerance))
        return;
    track->keyframes.push_back({t, track_id, false});
    // Appending and then re-sorting keeps the sorted-by-time rule the marker lookup relies on.
    sort_markers(*track);
    if (on_keyframe_added_) on_keyframe_added_(track_id, t);
}

void TimelineEditor::remove_keyframe(std::uint32_t track_id, float t) {
    std::lock_guard lock(mutex_);
    TimelineTrack* track = track_locked(track_id);
    if (!track || track->locked) return;
    KeyframeMarker* marker = marker_at(*track, t, kMarkerTolerance);
    if (!marker) return;
    // The marker points into the vector's storage, so the pointer difference is its index; erasing
    // keeps the rest in order.
    track->keyframes.erase(track->keyframes.begin() + (marker - track->keyframes.data()));
    // Reports the requested time, not the stored time of the marker it matched.
    if (on_keyframe_removed_) on_keyframe_removed_(track_id, t);
}

void TimelineEditor::move_keyframe(std::uint32_t track_id, float from, float to) {
    std::lock_guard lock(mutex_);
    TimelineTrack* track = track_locked(track_id);
    if (!track || track->locked) return;
    KeyframeMarker* marker = marker_at(*track, from, kMarkerTolerance);
    if (!marker) return;
    // The destination is clamped to [0, duration] (NaN gives 0) but not checked against other
    // markers, and no callback fires.
    marker->time = clamp_or_low(to, 0.0f, duration_);
    sort_markers(*track);
}

void TimelineEditor::clear_keyframes(std::uint32_t track_id) {
    std::lock_guard lock(mutex_);
    // Unlike the other marker edits, this one does not check the locked flag.
    if (TimelineTrack* track = track_locked(track_id)) track->keyframes.clear();
}

KeyframeMarker* TimelineEditor::find_keyframe(std::uint32_t track_id, float t, float tolerance) {
    TimelineTrack* track = track_locked(track_id);
    // No lock is taken here; select_keyframe and deselect_keyframe call it while holding the
    // mutex.
    return track ? marker_at(*track, t, tolerance) : nullptr;
}

std::size_t TimelineEditor::total_keyframe_count() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const TimelineTrack& track : tracks_) count += track.keyframes.size();
    return count;
}

// ---- selection ----

void TimelineEditor::select_keyframe(std::uint32_t track_id, float t) {
    std::lock_guard lock(mutex_);
    KeyframeMarker* marker = find_keyframe(track_id, t, kMarkerTolerance);
    // When no marker matches, nothing changes and the selection callback does not fire.
    if (!marker) return;
    marker->selected = true;
    fire_selection_change();
}

void TimelineEditor::deselect_keyframe(std::uint32_t track_id, float t) {
    std::lock_guard lock(mutex_);
    KeyframeMarker* marker = find_keyframe(track_id, t, kMarkerTolerance);
    if (!marker) return;
    marker->selected = false;
    fire_selection_change();
}

void TimelineEditor::select_all_keyframes() {
    std::lock_guard lock(mutex_);
    for (TimelineTrack& track : tracks_) {
        for (KeyframeMarker& m : track.keyframes) m.selected = true;
    }
    fire_selection_change();
}

void TimelineEditor::deselect_all() {
    std::lock_guard lock(mutex_);
    for (TimelineTrack& track : tracks_) {
        for (KeyframeMarker& m : track.keyframes) m.selected = false;
    }
    fire_selection_change();
}

void TimelineEditor::select_keyframes_in_range(float t0, float t1) {
    std::lock_guard lock(mutex_);
    for (TimelineTrack& track : tracks_) {
        for (KeyframeMarker& m : track.keyframes) {
            // Inclusive at both ends and additive, so earlier selections stay selected; t0 greater
            // than t1, or a NaN bound, selects nothing.
            if (t0 <= m.time && m.time <= t1) m.selected = true;
        }
    }
    // Fires even when nothing in the range matched.
    fire_selection_change();
}

std::vector<KeyframeMarker*> TimelineEditor::selected_locked() {
    // Ordered by track, then by time; the pointers last only until some track's markers change.
    std::vector<KeyframeMarker*> selected;
    for (TimelineTrack& track : tracks_) {
        for (KeyframeMarker& m : track.keyframes) {
            if (m.selected) selected.push_back(&m);
        }
    }
    return selected;
}

std::vector<KeyframeMarker*> TimelineEditor::selected_keyframes() {
    std::lock_guard lock(mutex_);
    return selected_locked();
}

std::size_t TimelineEditor::selected_count() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const TimelineTrack& track : tracks_) {
        for (const KeyframeMarker& m : track.keyframes) count += m.selected ? 1 : 0;
    }
    return count;
}

void TimelineEditor::delete_selected() {
    std::lock_guard lock(mutex_);
    for (TimelineTrack& track : tracks_) {
        // Selected markers on locked tracks survive and stay selected, so they appear in the
        // callback list; on_keyframe_removed does not fire and the interpolator is not told.
        if (!track.locked)
            std::erase_if(track.keyframes, [](const KeyframeMarker& m) { return m.selected; });
    }
    fire_selection_change();
}

void TimelineEditor::fire_selection_change() {
    // The list is built at call time, so the callback sees the selection after the change.
    if (on_selection_change_) on_selection_change_(selected_locked());
}

// ---- view ----

float TimelineEditor::view_start() const {
    std::lock_guard lock(mutex_);
    return view_start_;
}

float TimelineEditor::view_end() const {
    std::lock_guard lock(mutex_);
    return view_end_;
}

void TimelineEditor::set_view_range(float start, float end) {
    std::lock_guard lock(mutex_);
    view_start_ = start > 0.0f ? start : 0.0f;
    // The view is always at least 0.01 s wide: start 2 with end 1 gives 2 to 2.01.
    view_end_ = end > view_start_ + 0.01f ? end : view_start_ + 0.01f;
}

float TimelineEditor::zoom() const {
    std::lock_guard lock(mutex_);
    return zoom_;
}

void TimelineEditor::set_zoom(float zoom) {
    std::lock_guard lock(mutex_);
    // Zoom stays in [10, 10000]; NaN gives 10.
    zoom_ = clamp_or_low(zoom, 10.0f, 10000.0f);
}

void TimelineEditor::zoom_in() {
    std::lock_guard lock(mutex_);
    // Centres a view 1/1.25 as wide on the playhead: view 0 to 10 with the playhead at 4 gives
    // half-width 4 and view 0 to 8. When the start clamps at 0 the end does not move out, so the
    // view narrows further.
    const float h = (view_end_ - view_start_) * 0.5f / 1.25f;
    view_start_ = std::max(playhead_ - h, 0.0f);
    view_end_ = playhead_ + h;
    zoom_ = std::min(zoom_ * 1.25f, 10000.0f);
}

void TimelineEditor::zoom_out() {
    std::lock_guard lock(mutex_);
    // Widens about the current centre: 0 to 10 gives centre 5, half-width 6.25, so the view
    // becomes 0 to 11.25; the end is not limited to the duration.
    const float c = (view_start_ + view_end_) / 2.0f;
    const float h = (view_end_ - view_start_) * 0.5f * 1.25f;
    view_start_ = std::max(c - h, 0.0f);
    view_end_ = c + h;
    zoom_ = std::max(zoom_ / 1.25f, 10.0f);
}

void TimelineEditor::scroll_to_playhead() {
    std::lock_guard lock(mutex_);
    const float w = view_end_ - view_start_;
    // Keeps the width and centres the playhead unless that would start before 0.
    view_start_ = std::max(playhead_ - w / 2.0f, 0.0f);
    view_end_ = view_start_ + w;
}

// ---- callbacks and links ----

void TimelineEditor::set_on_playback_change(std::function<void(PlaybackState)> callback) {
    std::lock_guard lock(mutex_);
    // Callbacks are replaced under the lock, so none is swapped while a locked operation is
    // calling it.
    on_playback_change_ = std::move(callback);
}

void TimelineEditor::set_on_scrub(std::function<void(float)> callback) {
    std::lock_guard lock(mutex_);
    on_scrub_ = std::move(callback);
}

void TimelineEditor::set_on_keyframe_added(std::function<void(std::uint32_t, float)> callback) {
    std::lock_guard lock(mutex_);
    on_keyframe_added_ = std::move(callback);
}

void TimelineEditor::set_on_keyframe_removed(std::function<void(std::uint32_t, float)> callback) {
    std::lock_guard lock(mutex_);
    on_keyframe_removed_ = std::move(callback);
}

void TimelineEditor::set_on_selection_change(
    std::function<void(const std::vector<KeyframeMarker*>&)> callback) {
    std::lock_guard lock(mutex_);
    on_selection_change_ = std::move(callback);
}

void TimelineEditor::set_interpolator(KeyframeInterpolator* interpolator) {
    std::lock_guard lock(mutex_);
    // Only the pointer is kept; the timeline neither owns nor deletes the interpolator.
    interpolator_ = interpolator;
}

KeyframeInterpolator* TimelineEditor::interpolator() const {
    std::lock_guard lock(mutex_);
    return interpolator_;
}

void TimelineEditor::set_camera_animator(CameraAnimator* animator) {
    std::lock_guard lock(mutex_);
    camera_animator_ = animator;
}

CameraAnimator* TimelineEditor::camera_animator() const {
    std::lock_guard lock(mutex_);
    return camera_animator_;
}

void TimelineEditor::evaluate_at_playhead() {
    std::lock_guard lock(mutex_);
    evaluate_locked(playhead_);
    // Evaluates both links at the playhead; advance evaluates only the interpolator.
    if (camera_animator_) camera_animator_->evaluate_at(playhead_);
}

std::uint32_t TimelineEditor::add_animated_track(const std::string& name, float default_value,
                                                 Color color) {
    std::lock_guard lock(mutex_);
    // Without a channel (the interpolator has no id left, and has said so) there is no track
    // either.
    std::uint32_t channel = 0;
    if (interpolator_) {
        // Passing the ids the tracks already hold keeps a new channel from taking one of them.
        channel = interpolator_->add_channel(name, default_value, track_channels_locked());
        // Returning before the id is drawn means a refused channel uses up no track id.
        if (channel == 0) return 0;
    }
    const std::uint32_t id = next_track_id_++;
    // Without an interpolator this is a plain track with channel 0.
    tracks_.push_back(TimelineTrack{id, name, color, true, false, {}, channel});
    return id;
}

void TimelineEditor::add_animated_keyframe(std::uint32_t track_id, float time, float value,
                                           int interp) {
    std::lock_guard lock(mutex_);
    TimelineTrack* track = track_locked(track_id);
    if (!track || track->locked) return;
    // The marker is added only when none lies within tolerance and the time is finite; the channel
    // keyframe below is still sent either way.
    if (!marker_at(*track, time, kMarkerTolerance) && std::isfinite(time)) {
        track->keyframes.push_back({time, track_id, false});
        sort_markers(*track);
        if (on_keyframe_added_) on_keyframe_added_(track_id, time);
    }
    if (interpolator_ && track->channel_id != 0) {
        TypedKeyframe keyframe;
        keyframe.time = time;
        keyframe.value = value;
        // Only the low byte of interp is kept, so 258 becomes 2; the value is cast without a check
        // against InterpMode's names.
        keyframe.interp = static_cast<InterpMode>(static_cast<std::uint8_t>(interp & 0xFF));
        keyframe.tangent_mode = TangentMode::Auto;
        interpolator_->add_keyframe(track->channel_id, keyframe);
    }
}

std::uint32_t TimelineEditor::channel_of(std::uint32_t track_id) const {
    std::lock_guard lock(mutex_);
    // Same reuse of the non-const lookup as the const get_track.
    const TimelineTrack* track = const_cast<TimelineEditor*>(this)->track_locked(track_id);
    return track ? track->channel_id : 0;
}

// ---- JSON ----

std::string TimelineEditor::serialize() const {
    std::lock_guard lock(mutex_);
    std::string out = "{\"duration\":";
    json_text::append_number(out, duration_);
    out += ",\"fps\":";
    json_text::append_number(out, fps_);
    out += ",\"loop_mode\":" + std::to_string(static_cast<std::uint32_t>(loop_mode_));
    out += ",\"snap_mode\":" + std::to_string(static_cast<std::uint32_t>(snap_mode_));
    out += ",\"snap_interval\":";
    json_text::append_number(out, snap_interval_);
    // Loop keys are written only while a region is set, which is what lets deserialize tell
    // whether one exists.
    if (has_loop_region_) {
        out += ",\"loop_in\":";
        json_text::append_number(out, loop_in_);
        out += ",\"loop_out\":";
        json_text::append_number(out, loop_out_);
    }
    out += ",\"tracks\":[";
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        const TimelineTrack& track = tracks_[i];
        if (i > 0) out += ',';
        out += "{\"id\":" + std::to_string(track.id) + ",\"name\":";
        json_text::append_string(out, track.name);
        out += ",\"color\":[";
        for (const float c : {track.color.r, track.color.g, track.color.b, track.color.a}) {
            // Puts a comma before every component except the first, which follows the opening
            // bracket.
            if (out.back() != '[') out += ',';
            json_text::append_number(out, c);
        }
        out += "],\"visible\":";
        out += track.visible ? "true" : "false";
        out += ",\"locked\":";
        out += track.locked ? "true" : "false";
        // A zero channel is left out, matching the way plain tracks are built.
        if (track.channel_id != 0) out += ",\"channel\":" + std::to_string(track.channel_id);
        out += ",\"keyframes\":[";
        for (std::size_t k = 0; k < track.keyframes.size(); ++k) {
            if (k > 0) out += ',';
            out += "{\"t\":";
            json_text::append_number(out, track.keyframes[k].time);
            // Markers are written with their time only; selection, and the track id they already
            // sit under, are not written.
            out += '}';
        }
        out += "]}";
    }
    out += ']';
    // The interpolator's own serialize output is embedded unchanged as a nested object.
    if (interpolator_) out += ",\"interpolator\":" + interpolator_->serialize();
    out += '}';
    return out;
}

bool TimelineEditor::deserialize(const std::string& json) {
    // The view is built before the lock is taken; it refers to the caller's string, which lives
    // for the whole call.
    const std::string_view text(json);
    std::lock_guard lock(mutex_);
    // Stored as read: the setters' limits are not applied, and the frame conversions cope
    // with whatever comes.
    duration_ = json_text::float_or(text, "duration", 10.0f);
    fps_ = json_text::float_or(text, "fps", 60.0f);
    loop_mode_ = static_cast<LoopMode>(json_text::integer_or(text, "loop_mode", 0));
    snap_mode_ = static_cast<SnapMode>(json_text::integer_or(text, "snap_mode", 1));
    snap_interval_ = json_text::float_or(text, "snap_interval", 0.1f);
    // -1 marks a missing key; the region is replaced only when 0 ≤ in < out, and otherwise the
    // current region, set or not, is left as it was.
    const float a = json_text::float_or(text, "loop_in", -1.0f);
    const float b = json_text::float_or(text, "loop_out", -1.0f);
    if (a >= 0.0f && a < b) {
        loop_in_ = a;
        loop_out_ = b;
        has_loop_region_ = true;
    }
    // Only the view end follows the new duration; the view start, playhead and playback state stay
    // as they were, so the playhead can lie past the new duration.
    view_end_ = duration_;
    if (interpolator_) {
        // Skips whitespace after the key, requires an opening brace, and passes the text from that
        // brace to its matching close, braces included, along with the channel ids the tracks
        // hold; if any step fails, the interpolator is not called.
        std::size_t at = json_text::find_key(text, "interpolator");
        if (at != json_text::npos) at = text.find_first_not_of(" \t\r\n", at);
        if (at != json_text::npos && text[at] == '{') {
            const std::size_t close = json_text::matching_close(text, at);
            if (close != json_text::npos)
                interpolator_->deserialize(std::string(text.substr(at, close - at + 1)),
                                           track_channels_locked());
        }
    }
    return true;
}

}  // namespace quorvel
