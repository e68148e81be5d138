/*
 * Tests TimelineEditor, which keeps a playhead, playback state, loop mode and region, snapping, a
 * view range, and tracks of keyframe markers. A track made as animated also owns a channel in a
 * linked KeyframeInterpolator, and its keyframes and playhead moves are passed on to that channel.
 * The cases cover transport calls and their callback, advance under each loop mode, frame
 * conversions for any float, setter limits, marker editing with locks and selection, and the
 * channel id each track drives across restores and removals. They also cover the JSON text the
 * editor writes and reads, and some texts are further checked by a Python script through
 * test::check_json.
 */
#include "anim/timeline_editor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "anim/json_check.hpp"
#include "anim/keyframe_interpolator.hpp"

namespace quorvel {
namespace {

// Inputs that are not finite numbers, fed to setters, conversions and the reader.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The largest frame number, which is the expected result for any time whose frame would not fit in
// 32 bits.
constexpr std::uint32_t kLastFrame = std::numeric_limits<std::uint32_t>::max();

TEST(TimelineEditor, TransportStatesAndCallbacks) {
    TimelineEditor timeline;
    std::vector<PlaybackState> seen;
    timeline.set_on_playback_change([&seen](PlaybackState s) { seen.push_back(s); });

    timeline.play();
    timeline.advance(2.0f);
    timeline.pause();
    // Pausing when not playing fires no callback, so the expected list below has six entries, not
    // seven.
    timeline.pause();  // not playing: nothing
    timeline.play();   // resumes from the paused playhead
    EXPECT_EQ(timeline.playhead(), 2.0f);
    timeline.toggle_play();
    EXPECT_EQ(timeline.playback_state(), PlaybackState::Paused);
    timeline.stop();
    EXPECT_EQ(timeline.playhead(), 0.0f);
    timeline.set_playhead(3.0f);
    // From Stopped, play resets the playhead to 0 even though it was just set to 3, while play
    // from Paused keeps the playhead.
    timeline.toggle_play();  // from Stopped: starts at 0
    EXPECT_EQ(timeline.playhead(), 0.0f);
    EXPECT_TRUE(timeline.is_playing());
    EXPECT_EQ(seen, (std::vector<PlaybackState>{PlaybackState::Playing, PlaybackState::Paused,
                                                PlaybackState::Playing, PlaybackState::Paused,
                                                PlaybackState::Stopped, PlaybackState::Playing}));
}

// Each case plays a ramp whose value equals its time, steps advance by the listed times, and then
// checks the playhead, the driven value, what advance returned and the final state. Worked cases
// include a ping-pong step of 9.5 + 1 = 10.5, reflected to 10 − 0.5 = 9.5, and a loop inside the
// region 2..4 where 3.9 + 0.2 = 4.1 wraps to 2.1.
TEST(TimelineEditor, AdvanceFollowsTheLoopMode) {
    struct Case {
        const char* what;
        LoopMode mode;
        float duration;
        float region_in, region_out;  // no region when in < 0
        float start;
        std::vector<float> steps;
        float expected;
        bool goes_on;
        PlaybackState state;
    };
    const std::vector<Case> cases = {
        {"ping-pong reflects at the end", LoopMode::PingPong, 10, -1, 0, 9.5f, {1}, 9.5f, true,
         PlaybackState::Playing},
        {"ping-pong then runs backwards", LoopMode::PingPong, 10, -1, 0, 9.5f, {1, 1}, 8.5f, true,
         PlaybackState::Playing},
        {"ping-pong reflects at the start", LoopMode::PingPong, 10, -1, 0, 9.5f, {1, 9, 1}, 0.5f,
         true, PlaybackState::Playing},
        {"loop wraps to the start", LoopMode::Loop, 10, -1, 0, 9.5f, {1}, 0.5f, true,
         PlaybackState::Playing},
        {"loop wraps inside the region", LoopMode::Loop, 10, 2, 4, 3.9f, {0.2f}, 2.1f, true,
         PlaybackState::Playing},
        {"loop inside the range runs on", LoopMode::Loop, 10, -1, 0, 1.0f, {0.5f}, 1.5f, true,
         PlaybackState::Playing},
        {"loop over a range of no length rests at its start", LoopMode::Loop, 0, -1, 0, 0.0f,
         {0.016f, 0.016f}, 0.0f, true, PlaybackState::Playing},
        {"none stops at the end", LoopMode::None, 10, -1, 0, 9.5f, {1}, 10.0f, false,
         PlaybackState::Stopped},
        {"none stops at the region's end", LoopMode::None, 10, 2, 4, 3.5f, {1}, 4.0f, false,
         PlaybackState::Stopped},
    };
    for (const Case& c : cases) {
        TimelineEditor timeline;
        KeyframeInterpolator interp;
        timeline.set_interpolator(&interp);
        // Two linear keyframes (interp 1) from (0, 0) to (10, 10), so the bound value must match
        // the playhead after every advance.
        const std::uint32_t track = timeline.add_animated_track("ramp", 0.0f, {});
        timeline.add_animated_keyframe(track, 0.0f, 0.0f, 1);
        timeline.add_animated_keyframe(track, 10.0f, 10.0f, 1);
        float driven = -1.0f;
        interp.bind(track, "ramp", &driven);

        timeline.set_duration(c.duration);
        timeline.set_loop_mode(c.mode);
        if (c.region_in >= 0.0f) timeline.set_loop_region(c.region_in, c.region_out);
        std::vector<PlaybackState> seen;
        timeline.set_on_playback_change([&seen](PlaybackState s) { seen.push_back(s); });
        timeline.play();
        // The playhead is set after play, because play from Stopped would reset it to 0.
        timeline.set_playhead(c.start);
        bool goes_on = true;
        // Only the result of the last advance is kept. Under None, the step that reaches the end
        // returns false and stops playback.
        for (const float dt : c.steps) goes_on = timeline.advance(dt);
        EXPECT_NEAR(timeline.playhead(), c.expected, 1e-5f) << c.what;
        EXPECT_NEAR(driven, c.expected, 1e-5f) << c.what << ": the interpolator follows";
        EXPECT_EQ(goes_on, c.goes_on) << c.what;
        EXPECT_EQ(timeline.playback_state(), c.state) << c.what;
        EXPECT_EQ(seen.back(), c.state) << c.what;
    }

    // A timeline never played does not move, and advance returns false.
    TimelineEditor stopped;
    EXPECT_FALSE(stopped.advance(1.0f));
    EXPECT_EQ(stopped.playhead(), 0.0f);
}

// Frame numbers come from products of float settings; whatever those hold, the conversion to
// an integer gives a defined frame (an out-of-range cast would give garbage, or trap).
TEST(TimelineEditor, FrameConversionsAreDefinedForEveryValue) {
    TimelineEditor timeline;
    // 10 s at 60 fps gives 600 frames by default.
    EXPECT_EQ(timeline.frame_count(), 600u);
    timeline.set_playhead(0.5f);
    EXPECT_EQ(timeline.current_frame(), 30u);
    // Times truncate to frames: 1.01 × 60 = 60.6 gives frame 60. Negative and NaN times give 0,
    // and infinite or huge times give kLastFrame.
    EXPECT_EQ(timeline.time_to_frame(1.01f), 60u);
    EXPECT_FLOAT_EQ(timeline.frame_to_time(30), 0.5f);
    EXPECT_EQ(timeline.time_to_frame(-1.0f), 0u);
    EXPECT_EQ(timeline.time_to_frame(kNaN), 0u);
    EXPECT_EQ(timeline.time_to_frame(kInf), kLastFrame);
    EXPECT_EQ(timeline.time_to_frame(1e30f), kLastFrame);

    // The setters keep their limits, also for values that are not numbers.
    timeline.set_fps(0.0f);
    // A zero fps is raised to the floor of 1, and a NaN fps also leaves 1.
    EXPECT_EQ(timeline.fps(), 1.0f);
    timeline.set_fps(kNaN);
    EXPECT_EQ(timeline.fps(), 1.0f);
    timeline.set_playhead(kNaN);
    EXPECT_EQ(timeline.playhead(), 0.0f);
    timeline.set_duration(kNaN);
    EXPECT_EQ(timeline.duration(), 0.0f);
    timeline.set_zoom(kNaN);
    EXPECT_EQ(timeline.zoom(), 10.0f);

    // The reader stores values as read; the conversions clamp them.
    struct Case {
        const char* text;
        std::uint32_t frames;
        float one_frame;
    };
    const std::vector<Case> cases = {
        {"{\"duration\":2,\"fps\":-30}", 0u, 0.0f},
        {"{\"duration\":2,\"fps\":0}", 0u, 0.0f},
        {"{\"duration\":-2,\"fps\":30}", 0u, 1.0f / 30.0f},
        {"{\"duration\":1e30,\"fps\":1e30}", kLastFrame, 1e-30f},
        {"{\"duration\":3e38,\"fps\":60}", kLastFrame, 1.0f / 60.0f},
        {"{\"duration\":NaN,\"fps\":inf}", 600u, 1.0f / 60.0f},  // unreadable: defaults
    };
    for (const Case& c : cases) {
        TimelineEditor t;
        ASSERT_TRUE(t.deserialize(c.text));
        EXPECT_EQ(t.frame_count(), c.frames) << c.text;
        EXPECT_FLOAT_EQ(t.frame_to_time(1), c.one_frame) << c.text;
        EXPECT_EQ(t.current_frame(), 0u) << c.text;
        // After reading odd values, a looping advance must still leave a finite playhead, and
        // converting it must be defined.
        t.play();
        t.set_loop_mode(LoopMode::Loop);
        t.advance(0.25f);
        EXPECT_TRUE(std::isfinite(t.playhead())) << c.text;
        (void)t.time_to_frame(t.playhead());
    }
}

TEST(TimelineEditor, SettingsKeepTheirLimits) {
    TimelineEditor timeline;
    timeline.set_playhead(8.0f);
    // Shrinking the duration to 5 pulls the playhead from 8 down to 5 and sets the view end to 5.
    timeline.set_duration(5.0f);
    EXPECT_EQ(timeline.view_end(), 5.0f);
    EXPECT_EQ(timeline.playhead(), 5.0f);
    timeline.set_loop_region(1.0f, 3.0f);
    timeline.set_duration(4.0f);
    // With a loop region set, a later duration change leaves both the view and the region as they
    // were.
    EXPECT_EQ(timeline.view_end(), 5.0f);  // a loop region keeps the view
    EXPECT_EQ(timeline.loop_in(), 1.0f);
    EXPECT_EQ(timeline.loop_out(), 3.0f);
    timeline.set_loop_region(3.5f, 2.0f);  // crossed: out just past in
    EXPECT_FLOAT_EQ(timeline.loop_out(), 3.501f);
    timeline.clear_loop_region();
    EXPECT_EQ(timeline.loop_in(), 0.0f);
    // With no region, the loop spans 0 to the current duration.
    EXPECT_EQ(timeline.loop_out(), 4.0f);

    struct Snap {
        SnapMode mode;
        float t;
        float expected;
    };
    // Frame snap rounds to the nearest frame: 0.26 × 60 = 15.6 gives 16/60. Interval snap at 0.1
    // rounds halves away from zero: 0.26 gives 0.3, and −0.25 gives −2.5 intervals and so −0.3.
    for (const Snap& s : std::vector<Snap>{{SnapMode::Frame, 0.26f, 16.0f / 60.0f},
                                           {SnapMode::Interval, 0.26f, 0.3f},
                                           {SnapMode::Interval, -0.25f, -0.3f},
                                           {SnapMode::None, 0.26f, 0.26f}}) {
        timeline.set_snap_mode(s.mode);
        EXPECT_NEAR(timeline.snap_time(s.t), s.expected, 1e-6f) << static_cast<int>(s.mode);
    }
    timeline.set_snap_interval(0.0f);
    // A zero snap interval is raised to the floor of 0.001.
    EXPECT_EQ(timeline.snap_interval(), 0.001f);

    TimelineEditor view;
    view.set_playhead(2.0f);
    view.zoom_in();
    EXPECT_FLOAT_EQ(view.view_start(), 0.0f);
    EXPECT_FLOAT_EQ(view.view_end(), 6.0f);
    // zoom_in multiplies the zoom by 1.25 (100 to 125), and zoom_out divides it back.
    EXPECT_FLOAT_EQ(view.zoom(), 125.0f);
    view.zoom_out();
    EXPECT_FLOAT_EQ(view.zoom(), 100.0f);
    // A reversed range with a negative start becomes start 0, with the end at least 0.01 past it.
    view.set_view_range(-1.0f, -5.0f);
    EXPECT_EQ(view.view_start(), 0.0f);
    EXPECT_FLOAT_EQ(view.view_end(), 0.01f);
}

TEST(TimelineEditor, MarkersSelectionAndLocks) {
    TimelineEditor timeline;
    std::vector<std::pair<std::uint32_t, float>> added, removed;
    std::vector<std::size_t> selections;
    timeline.set_on_keyframe_added([&added](std::uint32_t id, float t) { added.emplace_back(id, t); });
    timeline.set_on_keyframe_removed([&removed](std::uint32_t id, float t) { removed.emplace_back(id, t); });
    timeline.set_on_selection_change(
        [&selections](const std::vector<KeyframeMarker*>& s) { selections.push_back(s.size()); });

    const std::uint32_t a = timeline.add_track("a", {});
    const std::uint32_t b = timeline.add_track("b", {});
    timeline.add_keyframe(a, 1.0f);
    // A time within the merge tolerance of an existing marker fires no added callback, so three of
    // the four calls add a marker.
    timeline.add_keyframe(a, 1.0005f);  // the same marker
    timeline.add_keyframe(a, 3.0f);
    timeline.add_keyframe(b, 2.0f);
    EXPECT_EQ(added.size(), 3u);
    timeline.move_keyframe(a, 3.0f, 0.5f);
    // Markers stay sorted by time, so a marker moved to 0.5 becomes the front one.
    EXPECT_EQ(timeline.get_track(a)->keyframes.front().time, 0.5f);
    timeline.move_keyframe(a, 0.5f, 99.0f);  // clamped to the duration
    EXPECT_EQ(timeline.get_track(a)->keyframes.back().time, 10.0f);

    timeline.select_keyframes_in_range(0.9f, 2.0f);
    EXPECT_EQ(timeline.selected_count(), 2u);
    timeline.select_keyframe(b, 7.0f);  // no marker: no callback
    timeline.set_track_locked(b, true);
    timeline.delete_selected();  // the locked track keeps its marker
    EXPECT_EQ(timeline.total_keyframe_count(), 2u);
    EXPECT_EQ(selections, (std::vector<std::size_t>{2u, 1u}));
    timeline.remove_keyframe(b, 2.0f);  // locked
    timeline.remove_keyframe(a, 10.0f);
    EXPECT_EQ(removed, (std::vector<std::pair<std::uint32_t, float>>{{a, 10.0f}}));
    // Unlike remove_keyframe and delete_selected, clear_keyframes removes markers on a locked
    // track.
    timeline.clear_keyframes(b);  // ignores the lock
    EXPECT_EQ(timeline.total_keyframe_count(), 0u);
    timeline.remove_track(a);
    EXPECT_EQ(timeline.get_track(a), nullptr);
    EXPECT_EQ(timeline.track_count(), 1u);
}

TEST(TimelineEditor, AnimatedTracksFeedTheirChannel) {
    TimelineEditor timeline;
    KeyframeInterpolator interp;
    timeline.set_interpolator(&interp);
    int added = 0;
    timeline.set_on_keyframe_added([&added](std::uint32_t, float) { ++added; });

    const std::uint32_t track = timeline.add_animated_track("Series 0 Opacity", 1.0f, {0, 1, 1, 1});
    // Making an animated track also adds an interpolator channel named after the track.
    ASSERT_NE(interp.channel(track), nullptr);
    EXPECT_EQ(interp.channel(track)->name, "Series 0 Opacity");
    timeline.add_animated_keyframe(track, 0.0f, 1.0f, 1);
    timeline.add_animated_keyframe(track, 4.0f, 0.3f, 6);
    // This merges with the keyframe at 4.0: the value becomes 0.5 and the mode becomes Spring,
    // while the added callback does not fire a third time.
    timeline.add_animated_keyframe(track, 4.0005f, 0.5f, 256 + 3);  // merges; low byte: Spring
    EXPECT_EQ(added, 2);
    const AnimationChannel* channel = interp.channel(track);
    ASSERT_EQ(channel->keyframes.size(), 2u);
    EXPECT_EQ(channel->keyframes[1].value, 0.5f);
    EXPECT_EQ(channel->keyframes[1].interp, InterpMode::Spring);
    EXPECT_EQ(timeline.get_track(track)->keyframes.size(), 2u);

    timeline.set_track_locked(track, true);
    // A locked track passes no keyframe on to its channel.
    timeline.add_animated_keyframe(track, 2.0f, 9.0f, 1);
    EXPECT_EQ(channel->keyframes.size(), 2u);

    float value = 0.0f;
    interp.bind(track, "value", &value);
    timeline.set_playhead(2.0f);
    timeline.evaluate_at_playhead();
    // Halfway along the 0..4 segment the value is 1 + (0.5 − 1) × 0.5 = 0.75, the linear blend
    // that the first keyframe's mode 1 gives.
    EXPECT_FLOAT_EQ(value, 0.75f);
}

// A timeline linked to an interpolator of its own.
struct LinkedTimeline {
    // The constructor body runs after both members are built, so the interpolator pointer handed
    // over is to a built object.
    LinkedTimeline() { timeline.set_interpolator(&interp); }
    TimelineEditor timeline;
    KeyframeInterpolator interp;

    // An animated track with linear keyframes at (time, value).
    std::uint32_t animated(const std::string& name, float default_value,
                           std::initializer_list<std::pair<float, float>> keys) {
        const std::uint32_t track = timeline.add_animated_track(name, default_value, {});
        for (const auto& [time, value] : keys) timeline.add_animated_keyframe(track, time, value, 1);
        return track;
    }
};

// Track and channel ids part ways once a plain track is added or a restore brings channels
// back; every animated track must still feed the channel made for it, and no other.
TEST(TimelineEditor, EachTrackFeedsItsOwnChannel) {
    // A restore brings back channel 1 into a timeline without tracks.
    LinkedTimeline saved;
    // The saved text holds channel 1 for Alpha. The restored timeline reads that channel but no
    // tracks, so the next animated track is numbered 1 while channel 1 is taken.
    saved.animated("Alpha", 0.0f, {{0.0f, 0.2f}, {1.0f, 0.4f}});
    LinkedTimeline restored;
    ASSERT_TRUE(restored.timeline.deserialize(saved.timeline.serialize()));
    ASSERT_EQ(restored.interp.channel_count(), 1u);
    const std::uint32_t beta = restored.animated("Beta", 0.5f, {{2.0f, 0.9f}});
    ASSERT_EQ(beta, 1u);
    // Beta is track 1 but drives channel 2, since channel 1 came back from the restore.
    EXPECT_EQ(restored.timeline.channel_of(beta), 2u);
    EXPECT_EQ(restored.interp.channel(1)->keyframes.size(), 2u) << "Alpha gained Beta's keyframe";
    ASSERT_EQ(restored.interp.channel(2)->name, "Beta");
    ASSERT_EQ(restored.interp.channel(2)->keyframes.size(), 1u);
    EXPECT_EQ(restored.interp.channel(2)->keyframes[0].value, 0.9f);

    // A plain track first: the animated track is track 2 on channel 1.
    LinkedTimeline linked;
    TimelineEditor& timeline = linked.timeline;
    // A plain track takes track id 1 but no channel, so the first channel goes to the animated
    // track 2.
    const std::uint32_t plain = timeline.add_track("Markers", {});
    const std::uint32_t opacity = linked.animated("Opacity", 1.0f, {{0.0f, 1.0f}, {2.0f, 0.0f}});
    ASSERT_EQ(opacity, 2u);
    EXPECT_EQ(timeline.channel_of(opacity), 1u);
    // A channel of 0 means the track drives none.
    EXPECT_EQ(timeline.channel_of(plain), 0u);
    EXPECT_EQ(linked.interp.channel(2), nullptr);
    ASSERT_EQ(linked.interp.channel(1)->keyframes.size(), 2u);

    // A track without a channel, or no track at all, reaches none.
    timeline.add_animated_keyframe(plain, 1.0f, 7.0f, 1);
    timeline.add_animated_keyframe(99, 1.5f, 7.0f, 1);
    EXPECT_EQ(linked.interp.channel(1)->keyframes.size(), 2u);
    EXPECT_EQ(timeline.get_track(plain)->keyframes.size(), 1u) << "the marker is still set";

    float value = -1.0f;
    linked.interp.bind(timeline.channel_of(opacity), "value", &value);
    timeline.set_playhead(1.0f);
    timeline.evaluate_at_playhead();
    // Halfway from 1 to 0 on the Opacity channel gives 0.5.
    EXPECT_FLOAT_EQ(value, 0.5f);
}

// The channel a track owns survives restoring the timeline's own text and removing tracks;
// only animated tracks write it, so a plain track's text is as it always was.
TEST(TimelineEditor, TrackChannelsSurviveRestoreAndRemoval) {
    LinkedTimeline linked;
    TimelineEditor& timeline = linked.timeline;
    const std::uint32_t plain = timeline.add_track("Markers", {});
    const std::uint32_t width = linked.animated("Width", 2.0f, {{0.0f, 2.0f}});
    const std::string text = timeline.serialize();
    // A plain track's text has no channel key, while an animated one names its channel. Keyframes
    // are written as times only, and their values live in the channel.
    EXPECT_NE(text.find("\"locked\":false,\"keyframes\":[]}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"locked\":false,\"channel\":1,\"keyframes\":[{\"t\":0}]}"),
              std::string::npos)
        << text;

    // Restored onto itself: the tracks stay, the channels come back under their ids.
    ASSERT_TRUE(timeline.deserialize(text));
    ASSERT_EQ(linked.interp.channel_count(), 1u);
    timeline.add_animated_keyframe(width, 1.0f, 4.0f, 1);
    ASSERT_EQ(linked.interp.channel(1)->keyframes.size(), 2u);
    EXPECT_EQ(linked.interp.channel(1)->keyframes[1].value, 4.0f);
    LinkedTimeline again;
    again.timeline.add_track("Markers", {});
    again.animated("Width", 2.0f, {{0.0f, 2.0f}, {1.0f, 4.0f}});
    // The restored timeline writes the same text as one built fresh with the same steps.
    EXPECT_EQ(timeline.serialize(), again.timeline.serialize());

    // A track removed and another added: the new one gets a channel of its own.
    timeline.remove_track(width);
    timeline.remove_track(plain);
    const std::uint32_t size = linked.animated("Size", 3.0f, {{0.5f, 6.0f}});
    // Track ids are not reused after removal, so Size is track 3. It gets channel 2 because
    // channel 1, still holding Width's two keyframes, is not reused either.
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(timeline.channel_of(size), 2u);
    EXPECT_EQ(timeline.channel_of(width), 0u);
    EXPECT_EQ(linked.interp.channel(1)->keyframes.size(), 2u);
    EXPECT_EQ(linked.interp.channel(2)->keyframes.size(), 1u);
    EXPECT_EQ(linked.interp.channel(3), nullptr);
}

// A restore may leave live tracks naming channels the restored text lacks, and may take
// the counter to the top of the range. A new animated track still gets a channel no live
// track drives and no channel already holds, so its keyframes land in its own channel only.
TEST(TimelineEditor, NewTracksNeverTakeAChannelALiveTrackDrives) {
    // The largest 32-bit id, so the reader leaves no higher id free for a counter.
    const std::string top = "4294967295";
    const struct {
        const char* name;
        std::string restored;  // the interpolator's channels after the restore
    } cases[] = {
        {"only the largest id", "[{\"id\":" + top + "}]"},
        {"the largest id and one track's channel",
         "[{\"id\":" + top + ",\"name\":\"Top\"},{\"id\":2,\"name\":\"Beta\"}]"},
        {"the largest id first, then a low one", "[{\"id\":" + top + "},{\"id\":3}]"},
        {"no channels at all", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedTimeline linked;
        TimelineEditor& timeline = linked.timeline;
        const std::uint32_t alpha = linked.animated("Alpha", 0.0f, {{0.0f, 0.2f}});
        const std::uint32_t beta = linked.animated("Beta", 0.0f, {{0.0f, 0.4f}});
        // Each restore replaces the channels, while Alpha and Beta still name channels 1 and 2.
        // in_use gathers those two ids plus every restored channel id.
        ASSERT_TRUE(timeline.deserialize("{\"interpolator\":{\"channels\":" + c.restored + "}}"));
        std::vector<std::uint32_t> in_use{timeline.channel_of(alpha), timeline.channel_of(beta)};
        for (const auto& entry : linked.interp.channels()) in_use.push_back(entry.id);

        for (const char* name : {"Gamma", "Delta", "Epsilon"}) {
            SCOPED_TRACE(name);
            // Three new tracks in a row must each get a nonzero channel id not yet in use and
            // named after the track, holding only the keyframe given.
            const std::uint32_t track = linked.animated(name, 0.5f, {{1.0f, 0.9f}});
            ASSERT_NE(track, 0u);
            const std::uint32_t channel = timeline.channel_of(track);
            EXPECT_NE(channel, 0u);
            EXPECT_EQ(std::count(in_use.begin(), in_use.end(), channel), 0) << channel;
            ASSERT_NE(linked.interp.channel(channel), nullptr);
            EXPECT_EQ(linked.interp.channel(channel)->name, name);
            EXPECT_EQ(linked.interp.channel(channel)->keyframes.size(), 1u);
            in_use.push_back(channel);
        }
        // The live tracks' channels hold only what the restore gave them.
        for (const std::uint32_t track : {alpha, beta}) {
            // Any restored channel that a live track names must still be empty, so no new track's
            // keyframe reached it.
            if (const AnimationChannel* own = linked.interp.channel(timeline.channel_of(track))) {
                EXPECT_TRUE(own->keyframes.empty()) << own->name;
            }
        }
    }

    // A timeline moved to an interpolator of its own: its tracks' channel ids are still theirs.
    LinkedTimeline linked;
    const std::uint32_t alpha = linked.animated("Alpha", 0.0f, {{0.0f, 0.2f}});
    KeyframeInterpolator other;
    linked.timeline.set_interpolator(&other);
    // The other interpolator holds no channels, yet Gamma must not get the channel id Alpha
    // already drives.
    const std::uint32_t gamma = linked.animated("Gamma", 0.0f, {{0.0f, 0.7f}});
    EXPECT_NE(linked.timeline.channel_of(gamma), linked.timeline.channel_of(alpha));
    // This detaches the timeline before `other`, which is declared later, goes out of scope first.
    linked.timeline.set_interpolator(nullptr);
}

TEST(TimelineEditor, WritesTheDocumentedText) {
    TimelineEditor timeline;
    const std::uint32_t id = timeline.add_track("Alpha", {1.0f, 0.5f, 0.0f, 1.0f});
    timeline.add_keyframe(id, 0.0f);
    timeline.add_keyframe(id, 2.0f);
    const std::string text = timeline.serialize();
    // Default settings with no loop region: there are no loop_in or loop_out keys, and with no
    // interpolator linked there is no interpolator key.
    EXPECT_EQ(text,
              "{\"duration\":10,\"fps\":60,\"loop_mode\":0,\"snap_mode\":1,\"snap_interval\":0.1,"
              "\"tracks\":[{\"id\":1,\"name\":\"Alpha\",\"color\":[1,0.5,0,1],\"visible\":true,"
              "\"locked\":false,\"keyframes\":[{\"t\":0},{\"t\":2}]}]}");

    QUORVEL_REQUIRE_PYTHON(python);
    // The script parses the text and asserts that the color comes back as numbers.
    const auto checked = test::check_json(
        python, text, "assert d['tracks'][0]['color'] == [1, 0.5, 0, 1]\n");
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
}

// A series label can never add keys: track and channel names are escaped, the reader skips
// strings when it looks for keys and braces, and channel names come back as they were.
TEST(TimelineEditor, NamesCannotInjectKeys) {
    // A name packed with quotes, keys, braces and a tab, which would add or close keys if it were
    // written unescaped.
    const std::string evil =
        "x\",\"duration\":1,\"interpolator\":{\"channels\":[]},\"fps\":\"} { tab\there";
    TimelineEditor timeline;
    KeyframeInterpolator interp;
    timeline.set_interpolator(&interp);
    timeline.set_duration(42.0f);
    timeline.set_loop_region(2.0f, 5.0f);
    const std::uint32_t track = timeline.add_animated_track(evil, 0.25f, {});
    timeline.add_animated_keyframe(track, 1.0f, 2.0f, 3);
    const std::string text = timeline.serialize();

    TimelineEditor copy;
    KeyframeInterpolator copy_interp;
    copy.set_interpolator(&copy_interp);
    ASSERT_TRUE(copy.deserialize(text));
    // The values read are the real settings, not those inside the name: duration 42 rather than 1,
    // and fps 60 rather than a string. Reading also sets the view end to the duration.
    EXPECT_EQ(copy.duration(), 42.0f);
    EXPECT_EQ(copy.fps(), 60.0f);
    EXPECT_EQ(copy.loop_in(), 2.0f);
    EXPECT_EQ(copy.loop_out(), 5.0f);
    EXPECT_EQ(copy.view_end(), 42.0f);
    EXPECT_EQ(copy.track_count(), 0u);  // tracks are not read
    ASSERT_EQ(copy_interp.channel_count(), 1u);
    // The channel name and default come back exactly, so the two interpolators write the same
    // text.
    EXPECT_EQ(copy_interp.channel(1)->name, evil);
    EXPECT_EQ(copy_interp.channel(1)->default_value, 0.25f);
    EXPECT_EQ(copy_interp.serialize(), interp.serialize());

    QUORVEL_REQUIRE_PYTHON(python);
    // The script passes the raw name as args[0]. It asserts that the top level has exactly these
    // nine keys and that both written names parse back to that string.
    const auto checked = test::check_json(
        python, text,
        "assert sorted(d) == ['duration', 'fps', 'interpolator', 'loop_in', 'loop_mode', "
        "'loop_out', 'snap_interval', 'snap_mode', 'tracks']\n"
        "assert d['tracks'][0]['name'] == args[0] and d['interpolator']['channels'][0]['name'] == args[0]\n",
        {evil});
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
}

TEST(TimelineEditor, ReaderTakesDefaultsAndNeverThrows) {
    TimelineEditor timeline;
    KeyframeInterpolator interp;
    interp.add_channel("kept", 0.0f);
    timeline.set_interpolator(&interp);
    timeline.set_loop_region(1.0f, 2.0f);
    // Unreadable values take their defaults; a region that is not ordered leaves the old one;
    // an interpolator object that never closes is not handed over.
    ASSERT_TRUE(timeline.deserialize(
        "{\"duration\":\"ten\",\"fps\":,\"loop_mode\":2,\"snap_interval\":0.5,"
        "\"loop_in\":4,\"loop_out\":3,\"interpolator\":{\"channels\":[{\"id\":1}"));
    // "ten" and an empty fps value give the defaults 10 and 60, loop_mode 2 reads as PingPong, and
    // snap_mode keeps Frame.
    EXPECT_EQ(timeline.duration(), 10.0f);
    EXPECT_EQ(timeline.fps(), 60.0f);
    EXPECT_EQ(timeline.loop_mode(), LoopMode::PingPong);
    EXPECT_EQ(timeline.snap_mode(), SnapMode::Frame);
    EXPECT_EQ(timeline.snap_interval(), 0.5f);
    // in 4 and out 3 are out of order, so the old region 1..2 stays.
    EXPECT_EQ(timeline.loop_in(), 1.0f);
    EXPECT_EQ(timeline.loop_out(), 2.0f);
    // The interpolator object never closes, so the channel named "kept" is not replaced.
    EXPECT_EQ(interp.channel(1)->name, "kept");

    // Empty, unclosed, overflowing and stray-brace texts must all be accepted without throwing. A
    // 20 s advance afterwards must not throw either.
    for (const char* text : {"", "{", "{\"duration\":1e999}", "{\"loop_mode\":99999999999999999999}",
                             "{\"interpolator\":", "{\"interpolator\":\"{\"}", "}}}{{{"}) {
        TimelineEditor t;
        KeyframeInterpolator i;
        t.set_interpolator(&i);
        EXPECT_NO_THROW(EXPECT_TRUE(t.deserialize(text))) << text;
        t.play();
        EXPECT_NO_THROW(t.advance(20.0f)) << text;
    }
}

}  // namespace
}  // namespace quorvel
