#include "anim/animation_curve_editor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "anim/keyframe_interpolator.hpp"

namespace quorvel {
namespace {

TypedKeyframe key(float time, float value, InterpMode interp = InterpMode::Linear,
                  TangentMode tangents = TangentMode::Auto) {
    TypedKeyframe k;
    k.time = time;
    k.value = value;
    k.interp = interp;
    k.tangent_mode = tangents;
    return k;
}

// A 400 x 200 view of [0, 10] x [0, 1] at the origin: 40 px per second, 200 px per unit.
CurveViewTransform unit_view() {
    CurveViewTransform v;
    v.t_min = 0.0f;
    v.t_max = 10.0f;
    v.v_min = 0.0f;
    v.v_max = 1.0f;
    return v;
}

void expect_range(const CurveViewTransform& v, float t0, float t1, float v0, float v1) {
    EXPECT_FLOAT_EQ(v.t_min, t0);
    EXPECT_FLOAT_EQ(v.t_max, t1);
    EXPECT_FLOAT_EQ(v.v_min, v0);
    EXPECT_FLOAT_EQ(v.v_max, v1);
}

TEST(CurveViewTransform, MapsBothWaysAndSurvivesDegenerateRanges) {
    CurveViewTransform v = unit_view();
    v.origin_x = 30.0f;
    v.origin_y = 50.0f;
    for (const float t : {-2.0f, 0.0f, 2.5f, 10.0f, 17.0f}) {
        EXPECT_NEAR(v.x_to_time(v.time_to_x(t)), t, 1e-5f) << t;
    }
    for (const float value : {-1.0f, 0.0f, 0.25f, 1.0f, 3.0f}) {
        EXPECT_NEAR(v.y_to_value(v.value_to_y(value)), value, 1e-5f) << value;
    }
    EXPECT_FLOAT_EQ(v.time_to_x(2.5f), 130.0f);
    EXPECT_FLOAT_EQ(v.value_to_y(1.0f), 50.0f);  // values grow upwards
    EXPECT_FLOAT_EQ(v.value_to_y(0.0f), 250.0f);

    v.t_max = v.t_min;
    v.v_max = v.v_min - 1.0f;
    EXPECT_EQ(v.time_to_x(5.0f), 30.0f);
    EXPECT_EQ(v.value_to_y(5.0f), 250.0f);
    v.width = 0.0f;
    v.height = -4.0f;
    EXPECT_EQ(v.x_to_time(99.0f), v.t_min);
    EXPECT_EQ(v.y_to_value(99.0f), v.v_min);
}

TEST(CurveViewTransform, ZoomAndPan) {
    CurveViewTransform v = unit_view();
    v.zoom_time(2.0f, 5.0f);
    expect_range(v, 2.5f, 7.5f, 0.0f, 1.0f);
    v = unit_view();
    v.zoom_time(0.5f, 5.0f);
    expect_range(v, -5.0f, 15.0f, 0.0f, 1.0f);

    // Around a pixel: (100, 100) is 2.5 s and 0.5; the point under it stays put.
    v = unit_view();
    v.zoom(4.0f, 100.0f, 100.0f);
    expect_range(v, 1.875f, 4.375f, 0.375f, 0.625f);
    EXPECT_FLOAT_EQ(v.x_to_time(100.0f), 2.5f);

    // Factors that would leave no extent or no numbers are ignored.
    for (const float bad : {0.0f, -2.0f, NAN, INFINITY}) {
        v = unit_view();
        v.zoom(bad, 100.0f, 100.0f);
        expect_range(v, 0.0f, 10.0f, 0.0f, 1.0f);
    }

    v = unit_view();
    v.pan(40.0f, 0.0f);  // the curves follow the pointer to the right
    expect_range(v, -1.0f, 9.0f, 0.0f, 1.0f);
    v.pan(0.0f, 20.0f);  // and down
    expect_range(v, -1.0f, 9.0f, 0.1f, 1.1f);
    v.width = 0.0f;
    v.height = 0.0f;
    v.pan(40.0f, 20.0f);
    expect_range(v, -1.0f, 9.0f, 0.1f, 1.1f);
}

TEST(CurveViewTransform, FitsAChannelWithAMargin) {
    AnimationChannel channel("c", 0.0f);
    CurveViewTransform v = unit_view();
    v.fit_to_channel(channel, 0.5f);
    expect_range(v, 0.0f, 10.0f, -0.1f, 1.1f);
    channel.add_keyframe(key(2.0f, 4.0f));
    channel.add_keyframe(key(6.0f, -4.0f));
    v.fit_to_channel(channel, 0.25f);
    expect_range(v, 1.0f, 7.0f, -6.0f, 6.0f);
    channel.remove_keyframe(6.0f, 0.01f);
    v.fit_to_channel(channel, 0.1f);  // spans below 0.01 count as 1
    expect_range(v, 1.9f, 2.1f, 3.9f, 4.1f);
}

// An editor over an interpolator with two channels, drawn last at 400 x 200 over
// [0, 10] x [0, 1] (40 px/s, 200 px per unit).
struct CurveEditorFixture : ::testing::Test {
    KeyframeInterpolator interpolator;
    AnimationCurveEditor editor;
    std::uint32_t a = 0;
    std::uint32_t b = 0;

    void SetUp() override {
        a = interpolator.add_channel("a", 0.0f);
        b = interpolator.add_channel("b", 0.0f);
        editor.set_interpolator(&interpolator);
        editor.view() = unit_view();
    }
    AnimationChannel& channel(std::uint32_t id) { return *interpolator.channel(id); }
};

TEST_F(CurveEditorFixture, FitViewCoversTheVisibleChannels) {
    editor.fit_view();  // no keyframes anywhere: the default view
    expect_range(editor.view(), 0.0f, 10.0f, -0.1f, 1.1f);

    interpolator.add_keyframe(a, key(1.0f, 5.0f));
    interpolator.add_keyframe(a, key(3.0f, 5.0f));
    editor.fit_view();
    expect_range(editor.view(), 0.8f, 3.2f, 4.9f, 5.1f);

    interpolator.add_keyframe(b, key(-10.0f, 100.0f));
    editor.set_channel_visible(b, false);
    editor.fit_view();
    expect_range(editor.view(), 0.8f, 3.2f, 4.9f, 5.1f);
    editor.show_all_channels();
    editor.fit_view();
    expect_range(editor.view(), -11.3f, 4.3f, -4.5f, 109.5f);
    editor.reset_view();
    expect_range(editor.view(), 0.0f, 10.0f, -0.1f, 1.1f);
}

TEST_F(CurveEditorFixture, DisplaysColoursAndVisibility) {
    const auto& palette = AnimationCurveEditor::palette();
    // Without a display a channel shows the palette colour of its id ...
    EXPECT_EQ(editor.channel_color(b), palette[b % 8]);
    EXPECT_EQ(editor.channel_color(9), palette[1]);
    // ... and a display takes the colour of the number created before it.
    EXPECT_EQ(editor.ensure_display(b).color, palette[0]);
    EXPECT_EQ(editor.channel_color(b), palette[0]);
    EXPECT_EQ(editor.ensure_display(b).color, palette[0]);  // found, not made again
    EXPECT_EQ(editor.ensure_display(a).color, palette[1]);
    editor.set_channel_color(a, Color{0.1f, 0.2f, 0.3f, 1.0f});
    EXPECT_EQ(editor.channel_color(a), (Color{0.1f, 0.2f, 0.3f, 1.0f}));

    // Solo on a channel without a display hides the others and creates nothing.
    editor.solo_channel(7);
    EXPECT_FALSE(editor.is_channel_visible(a));
    EXPECT_FALSE(editor.is_channel_visible(b));
    EXPECT_TRUE(editor.is_channel_visible(7));
    EXPECT_EQ(editor.find_display(7), nullptr);
    EXPECT_EQ(editor.displays().size(), 2u);
    editor.solo_channel(b);
    EXPECT_FALSE(editor.is_channel_visible(a));
    EXPECT_TRUE(editor.is_channel_visible(b));
    editor.show_all_channels();
    EXPECT_TRUE(editor.is_channel_visible(a));
}

TEST_F(CurveEditorFixture, SelectionDeletionAndModes) {
    for (const float t : {1.0f, 2.0f, 3.0f, 4.0f}) interpolator.add_keyframe(a, key(t, t / 10.0f));
    interpolator.add_keyframe(b, key(2.0f, 0.2f));
    editor.select_keyframe(a, 9);  // past the end: nothing
    editor.select_keyframe(99, 0);
    EXPECT_EQ(editor.selected_count(), 0u);

    editor.set_channel_visible(b, false);
    editor.select_keyframes_in_rect(1.5f, 3.0f, 0.0f, 1.0f);  // ends included
    EXPECT_EQ(editor.selected_count(), 2u);
    editor.select_keyframe(a, 0);
    EXPECT_EQ(editor.selected_count(), 3u);
    EXPECT_FALSE(channel(b).keyframes[0].selected);

    editor.set_selected_interp(InterpMode::CubicBezier);
    editor.set_selected_tangent_mode(TangentMode::Flat);
    for (std::size_t i : {0u, 1u, 2u}) {
        const TypedKeyframe& k = channel(a).keyframes[i];
        EXPECT_EQ(k.interp, InterpMode::CubicBezier) << i;
        EXPECT_EQ(k.tangent_mode, TangentMode::Flat) << i;
        EXPECT_EQ(k.out_tangent.dt, 0.0f) << i;
        EXPECT_EQ(k.in_tangent.dv, 0.0f) << i;
    }
    EXPECT_EQ(channel(a).keyframes[3].interp, InterpMode::Linear);
    EXPECT_NE(channel(a).keyframes[3].in_tangent.dt, 0.0f);
    editor.set_selected_tangent_mode(TangentMode::Auto);
    EXPECT_NE(channel(a).keyframes[1].out_tangent.dt, 0.0f);  // recomputed at once

    // Deleting leaves the last keyframe alone, with auto tangents of a single key.
    editor.delete_selected();
    ASSERT_EQ(channel(a).keyframes.size(), 1u);
    EXPECT_EQ(channel(a).keyframes[0].time, 4.0f);
    EXPECT_EQ(channel(a).keyframes[0].in_tangent.dt, 0.0f);
    EXPECT_EQ(channel(b).keyframes.size(), 1u);

    editor.select_keyframe(b, 0);
    editor.deselect_all();
    EXPECT_EQ(editor.selected_count(), 0u);
}

TEST_F(CurveEditorFixture, HitTestFindsTheNearestAndKeepsTheEarlierOnTies) {
    // Keyframes at pixels (40, 200) and (80, 200) on channel a, (60, 100) on channel b.
    // Free keyframes without handles, so only the keyframes themselves can be hit.
    interpolator.add_keyframe(a, key(1.0f, 0.0f, InterpMode::Linear, TangentMode::Free));
    interpolator.add_keyframe(a, key(2.0f, 0.0f, InterpMode::Linear, TangentMode::Free));
    interpolator.add_keyframe(b, key(1.5f, 0.5f, InterpMode::Linear, TangentMode::Free));
    struct Case {
        float x, y, radius;
        CurveHitKind kind;
        std::uint32_t channel;
        std::size_t index;
    };
    const std::vector<Case> cases = {
        {42, 198, 8, CurveHitKind::Keyframe, a, 0},
        {77, 200, 8, CurveHitKind::Keyframe, a, 1},
        {60, 200, 20.5f, CurveHitKind::Keyframe, a, 0},  // exactly between: the earlier
        {60, 104, 8, CurveHitKind::Keyframe, b, 0},
        {60, 200, 19.9f, CurveHitKind::Background, 0, 0},
        {40, 208, 8, CurveHitKind::Background, 0, 0},  // a distance equal to the radius misses
    };
    for (const Case& c : cases) {
        const CurveHit hit = editor.hit_test(c.x, c.y, c.radius);
        EXPECT_EQ(hit.kind, c.kind) << c.x << "," << c.y << " r " << c.radius;
        if (hit.kind != CurveHitKind::Keyframe) continue;
        EXPECT_EQ(hit.channel_id, c.channel) << c.x;
        EXPECT_EQ(hit.index, c.index) << c.x;
        EXPECT_EQ(hit.time, channel(c.channel).keyframes[c.index].time);
    }

    // Handles: (1 s, 0) with an out-handle of (+0.5 s, +0.25) lies at pixel (60, 150).
    channel(a).set_keyframe_tangents(1.0f, {-0.5f, -0.25f}, {0.5f, 0.25f}, 0.01f);
    EXPECT_EQ(editor.hit_test(61, 151, 8).kind, CurveHitKind::TangentOut);
    EXPECT_EQ(editor.hit_test(21, 249, 8).kind, CurveHitKind::TangentIn);
    editor.set_show_tangents(false);
    EXPECT_EQ(editor.hit_test(61, 151, 8).kind, CurveHitKind::Background);
    editor.set_show_tangents(true);

    editor.set_channel_visible(b, false);
    EXPECT_EQ(editor.hit_test(60, 104, 8).kind, CurveHitKind::Background);

    AnimationCurveEditor unlinked;
    EXPECT_EQ(unlinked.hit_test(40, 200, 8).kind, CurveHitKind::None);
}

TEST_F(CurveEditorFixture, DraggingAKeyframePastItsNeighbourFollowsIt) {
    interpolator.add_keyframe(a, key(1.0f, 0.0f));
    interpolator.add_keyframe(a, key(2.0f, 0.5f));
    interpolator.add_keyframe(a, key(3.0f, 1.0f));
    std::vector<std::tuple<std::uint32_t, float, float, float>> changes;
    std::vector<std::pair<std::uint32_t, std::size_t>> moved;
    editor.set_on_value_changed(
        [&](std::uint32_t id, float t, float old_v, float new_v) { changes.emplace_back(id, t, old_v, new_v); });
    editor.set_on_keyframe_moved([&](std::uint32_t id, std::size_t i) { moved.emplace_back(id, i); });

    editor.begin_drag(30.0f, 30.0f);  // nothing there
    EXPECT_FALSE(editor.is_dragging());
    editor.begin_drag(41.0f, 199.0f);
    ASSERT_TRUE(editor.is_dragging());
    EXPECT_EQ(editor.drag_kind(), CurveHitKind::Keyframe);
    EXPECT_EQ(editor.drag_index(), 0u);

    editor.update_drag(100.0f, 150.0f);  // 2.5 s: past the keyframe at 2 s
    EXPECT_EQ(editor.drag_index(), 1u);
    editor.update_drag(140.0f, 100.0f);  // 3.5 s: past the one at 3 s as well
    EXPECT_EQ(editor.drag_index(), 2u);
    const auto& keys = channel(a).keyframes;
    EXPECT_FLOAT_EQ(keys[2].time, 3.5f);
    EXPECT_FLOAT_EQ(keys[2].value, 0.5f);
    EXPECT_FLOAT_EQ(keys[0].time, 2.0f);
    editor.end_drag();
    EXPECT_FALSE(editor.is_dragging());

    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(std::get<0>(changes[0]), a);
    EXPECT_FLOAT_EQ(std::get<1>(changes[0]), 2.5f);
    EXPECT_FLOAT_EQ(std::get<2>(changes[0]), 0.0f);
    EXPECT_FLOAT_EQ(std::get<3>(changes[0]), 0.25f);
    EXPECT_FLOAT_EQ(std::get<2>(changes[1]), 0.25f);
    EXPECT_EQ(moved, (std::vector<std::pair<std::uint32_t, std::size_t>>{{a, 2}}));

    // Cancelled drags call nothing; a channel that goes mid-drag ends the drag.
    editor.begin_drag(140.0f, 100.0f);
    editor.cancel_drag();
    editor.end_drag();
    EXPECT_EQ(moved.size(), 1u);
    editor.begin_drag(140.0f, 100.0f);
    interpolator.remove_channel(a);
    editor.update_drag(10.0f, 10.0f);
    EXPECT_FALSE(editor.is_dragging());
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(CurveEditorFixture, HandleDragsKeepAlignedHandlesOpposite) {
    // At (5 s, 0.5) = pixel (200, 100): an Aligned keyframe whose out-handle has length 2.
    interpolator.add_keyframe(a, key(5.0f, 0.5f, InterpMode::CubicBezier));
    TypedKeyframe& k = channel(a).keyframes[0];
    k.tangent_mode = TangentMode::Aligned;
    k.in_tangent = {-1.0f, 0.0f};
    k.out_tangent = {2.0f, 0.0f};
    std::vector<std::pair<std::uint32_t, std::size_t>> changed;
    editor.set_on_tangent_changed([&](std::uint32_t id, std::size_t i) { changed.emplace_back(id, i); });

    editor.begin_drag(160.0f, 100.0f);  // the in-handle, 1 s left
    ASSERT_EQ(editor.drag_kind(), CurveHitKind::TangentIn);
    editor.update_drag(160.0f, 40.0f);  // to (-1 s, +0.3)
    EXPECT_FLOAT_EQ(k.in_tangent.dt, -1.0f);
    EXPECT_FLOAT_EQ(k.in_tangent.dv, 0.3f);
    EXPECT_NEAR(std::hypot(k.out_tangent.dt, k.out_tangent.dv), 2.0f, 1e-5f);
    // Pointing away from the new in-handle.
    EXPECT_NEAR(k.out_tangent.dt * 0.3f - k.out_tangent.dv * -1.0f, 0.0f, 1e-5f);
    EXPECT_GT(k.out_tangent.dt, 0.0f);
    EXPECT_LT(k.out_tangent.dv, 0.0f);
    EXPECT_EQ(k.tangent_mode, TangentMode::Aligned);
    editor.end_drag();
    EXPECT_EQ(changed, (std::vector<std::pair<std::uint32_t, std::size_t>>{{a, 0}}));

    // An Auto keyframe becomes Free when a handle is dragged; the other handle stays.
    k.tangent_mode = TangentMode::Auto;
    const TangentHandle in_before = k.in_tangent;
    editor.begin_drag(editor.view().time_to_x(5.0f + k.out_tangent.dt),
                      editor.view().value_to_y(0.5f + k.out_tangent.dv));
    ASSERT_EQ(editor.drag_kind(), CurveHitKind::TangentOut);
    editor.update_drag(240.0f, 100.0f);
    EXPECT_FLOAT_EQ(k.out_tangent.dt, 1.0f);
    EXPECT_FLOAT_EQ(k.out_tangent.dv, 0.0f);
    EXPECT_EQ(k.tangent_mode, TangentMode::Free);
    EXPECT_EQ(k.in_tangent.dt, in_before.dt);
    EXPECT_EQ(k.in_tangent.dv, in_before.dv);
    // A pointer that maps to no number leaves the keyframe alone.
    editor.update_drag(NAN, 100.0f);
    EXPECT_FLOAT_EQ(k.out_tangent.dt, 1.0f);
    editor.end_drag();
}

TEST(AnimationCurveEditor, WithoutAnInterpolatorNothingHappens) {
    AnimationCurveEditor editor;
    editor.fit_view();
    editor.select_keyframes_in_rect(0, 10, 0, 1);
    editor.delete_selected();
    editor.set_selected_tangent_mode(TangentMode::Auto);
    editor.begin_drag(0, 0);
    EXPECT_FALSE(editor.is_dragging());
    EXPECT_EQ(editor.selected_count(), 0u);
    expect_range(editor.view(), 0.0f, 10.0f, -0.1f, 1.1f);
}

TEST(CurveGrid, StepsAndLinesPerZoom) {
    struct Case {
        float range;
        float step;
    };
    // 600 px wide: one line per 60 px rounded to 1, 2 or 5 x 10^n.
    for (const Case& c : std::vector<Case>{{10, 1}, {100, 10}, {25, 2}, {60, 5}, {0.3f, 0.02f}, {0.6f, 0.05f}, {1.1f, 0.1f}}) {
        EXPECT_FLOAT_EQ(curve_grid_step(c.range, 600.0f), c.step) << c.range;
    }
    for (const auto& [range, pixels] : std::vector<std::pair<float, float>>{
             {0, 600}, {-5, 600}, {10, 0}, {NAN, 600}, {INFINITY, 600}}) {
        EXPECT_EQ(curve_grid_step(range, pixels), 0.0f) << range << " over " << pixels;
    }
    EXPECT_EQ(curve_grid_lines(0.0f, 10.0f, 1.0f),
              (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(curve_grid_lines(-0.5f, 20.0f, 10.0f), (std::vector<float>{-10, 0, 10, 20}));
    // A step below the float precision of the range still ends.
    EXPECT_EQ(curve_grid_lines(1e9f, 2e9f, 1e-3f).size(), 1000u);
    EXPECT_TRUE(curve_grid_lines(0.0f, 1.0f, 0.0f).empty());
}

}  // namespace
}  // namespace quorvel
