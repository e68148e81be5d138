/*
 * Tests the timeline ruler's pure helpers against tables of zoom levels and pointer positions,
 * then draws a TimelineEditor through an ImGui harness. The drawn tests read back vertex bounding
 * boxes by exact packed colour to place the ruler, playhead, loop region and keyframe markers.
 * Every drawn test gets a fresh harness and editor from the fixture. Each draw() runs one whole
 * frame, so pointer input set between draws is seen on the next frame. The scrub tests press, drag
 * and release across frames, then check the playhead, the scrub callback and the playback state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <imgui.h>

#include "anim/keyframe_interpolator.hpp"
#include "anim/timeline_editor.hpp"
#include "anim/timeline_ruler.hpp"
#include "harness/imgui_harness.hpp"
#include "ui/timeline/draw_probe.hpp"

namespace quorvel {
namespace {

using namespace timeline_ruler;

// Vertex colours are compared for exact equality, so each constant must match what the editor
// packs, alpha included.
constexpr ImU32 kRulerBackground = IM_COL32(40, 40, 40, 255);
constexpr ImU32 kPlayheadLine = IM_COL32(255, 80, 80, 220);
constexpr ImU32 kPlayheadHead = IM_COL32(255, 80, 80, 255);
constexpr ImU32 kSelected = IM_COL32(255, 255, 100, 255);
constexpr ImU32 kLoop = IM_COL32(80, 140, 255, 30);
constexpr ImU32 kHiddenName = IM_COL32(100, 100, 100, 128);
constexpr ImU32 kLockMark = IM_COL32(200, 100, 100, 200);

TEST(TimelineRuler, TickStepAndLabelsFollowTheZoom) {
    struct Case {
        float pps;
        double step;
        double label_every;
    };
    // Each label spacing is five steps. Pairs such as 601/600, 60/59 and 30/29.9 sit on either
    // side of a zoom boundary, and a negative zoom gets the coarsest step.
    const std::vector<Case> cases = {
        {700, 0.1, 0.5}, {601, 0.1, 0.5}, {600, 0.5, 2.5}, {400, 0.5, 2.5}, {300, 1, 5},
        {100, 1, 5},     {60, 1, 5},      {59, 2, 10},     {30, 2, 10},     {29.9f, 5, 25},
        {20, 5, 25},     {-3, 5, 25},
    };
    for (const Case& c : cases) {
        const double step = tick_step(c.pps);
        EXPECT_DOUBLE_EQ(step, c.step) << c.pps;
        int majors = 0;
        for (const Tick& tick : ticks(0.0f, 50.0f, step)) {
            const double in_labels = tick.time / c.label_every;
            // A tick must be major exactly when its time is a whole multiple of the label spacing;
            // the 1e-9 tolerance absorbs the step's binary rounding.
            const bool on_label = std::fabs(in_labels - std::round(in_labels)) < 1e-9;
            EXPECT_EQ(tick.major, on_label) << c.pps << " at " << tick.time;
            majors += tick.major ? 1 : 0;
        }
        // Ticks over 0..50 s include both ends, so with labels every 2.5 s there are floor(20) + 1
        // = 21 majors.
        EXPECT_EQ(majors, static_cast<int>(std::floor(50.0 / c.label_every + 1e-9)) + 1) << c.pps;
    }
    EXPECT_EQ(tick_label(2.0), "2.0s");
    EXPECT_EQ(tick_label(0.5), "0.5s");
    // In double, 5 * 0.1 is slightly above 0.5, yet it must still print as 0.5s.
    EXPECT_EQ(tick_label(5 * 0.1), "0.5s");
    EXPECT_EQ(tick_label(125.0), "125.0s");
}

TEST(TimelineRuler, TicksStartAtTheStepBeforeTheView) {
    // Ticks begin at floor(1.3 / 0.5) * 0.5 = 1.0, the step before the view, and include the end
    // at 3.0.
    const std::vector<Tick> t = ticks(1.3f, 3.0f, 0.5);
    std::vector<double> times;
    for (const Tick& tick : t) times.push_back(tick.time);
    EXPECT_EQ(times, (std::vector<double>{1.0, 1.5, 2.0, 2.5, 3.0}));
    // With 0.5 s steps labels fall every 2.5 s, so 2.5 is major and 2.0 is not.
    EXPECT_TRUE(t[3].major);
    EXPECT_FALSE(t[2].major);

    // A range that is not positive is drawn as one second.
    EXPECT_FLOAT_EQ(pixels_per_second(1140.0f, 0.0f, 10.0f), 100.0f);
    // 1140 px minus the 140 px header column leaves 1000 px: 100 px/s over 10 s, and 1000 px/s
    // over one second.
    EXPECT_FLOAT_EQ(pixels_per_second(1140.0f, 5.0f, 5.0f), 1000.0f);
    EXPECT_FLOAT_EQ(pixels_per_second(1140.0f, 5.0f, 3.0f), 1000.0f);
}

TEST(TimelineRuler, LongViewsAndTinyStepsEnd) {
    // Adding 0.1 to 1e9 in float changes nothing: counted by index the ticks still advance.
    const float start = 1e9f;
    // A float near 1e9 is spaced 64 apart, so two nextafter steps move 128 s.
    const float end = std::nextafter(std::nextafter(start, 2e9f), 2e9f);  // 128 s further
    const std::vector<Tick> near_billion = ticks(start, end, 0.1);
    // 128 s / 0.1 s = 1280 steps, plus the starting tick.
    EXPECT_EQ(near_billion.size(), 1281u);
    for (std::size_t i = 1; i < near_billion.size(); ++i) {
        ASSERT_GT(near_billion[i].time, near_billion[i - 1].time) << i;
    }
    // A view of 3e38 s at 5 s steps would need about 6e37 ticks; the list stops at max_ticks.
    EXPECT_EQ(ticks(0.0f, 3e38f, 5.0).size(), max_ticks);
    EXPECT_TRUE(ticks(0.0f, std::nanf(""), 1.0).empty());
    EXPECT_TRUE(ticks(0.0f, INFINITY, 1.0).empty());
    EXPECT_TRUE(ticks(5.0f, 1.0f, 1.0).empty());
}

TEST(TimelineRuler, ScrubbingMapsThePointerIntoTheDuration) {
    // Drawing at x = 0, view from 2 s at 100 px/s, duration 10 s.
    const std::vector<std::pair<float, float>> cases = {
        {140.0f, 2.0f},    {440.0f, 5.0f},   {40.0f, 1.0f},  // left of the header: before the view
        {-1000.0f, 0.0f},  {1400.0f, 10.0f}, {std::nanf(""), 0.0f},
    };
    // The time is 2 + (x - 140) / 100, clamped to 0..10. So 440 gives 5, 1400 would give 14.6 and
    // becomes 10, and NaN becomes 0.
    for (const auto& [x, t] : cases) {
        EXPECT_FLOAT_EQ(scrub_time(x, 0.0f, 2.0f, 100.0f, 10.0f), t) << x;
    }
}

// A timeline of three tracks drawn 1140 x 300 at the display's corner: 100 px/s over 0..10 s.
struct DrawnTimeline : ::testing::Test {
    test::ImGuiHarness h{1600, 1000};
    TimelineEditor timeline;

    void draw() {
        // A single call draws and ends one frame, so draw data and input state refer to that
        // frame.
        h.frame([&] { timeline.draw(1140.0f, 300.0f); });
    }
};

TEST_F(DrawnTimeline, RulerTracksPlayheadAndLoopRegion) {
    const std::uint32_t a = timeline.add_track("position", Color{1.0f, 0.5f, 0.0f, 1.0f});
    const std::uint32_t b = timeline.add_track("hidden", Color{0.0f, 1.0f, 0.0f, 1.0f});
    const std::uint32_t c = timeline.add_track("locked", Color{0.0f, 0.0f, 1.0f, 1.0f});
    timeline.add_keyframe(a, 1.0f);
    timeline.add_keyframe(a, 4.0f);
    timeline.add_keyframe(b, 2.0f);
    timeline.select_keyframe(a, 4.0f);
    timeline.set_track_visible(b, false);
    timeline.set_track_locked(c, true);
    timeline.set_playhead(2.5f);
    timeline.set_loop_region(3.0f, 6.0f);
    draw();
    const ImDrawData* data = h.draw_data();

    // The ruler spans from the 140 px header column to the 1140 px width and is 24 px tall.
    const test::ColorBox ruler = test::color_box(data, kRulerBackground);
    EXPECT_FLOAT_EQ(ruler.min.x, 140.0f);
    EXPECT_FLOAT_EQ(ruler.max.x, 1140.0f);
    EXPECT_FLOAT_EQ(ruler.max.y, 24.0f);

    // The playhead runs from the top to the last row: 24 + 3 x 28 px.
    const test::ColorBox line = test::color_box(data, kPlayheadLine);
    ASSERT_GT(line.vertices, 0);
    // The playhead at 2.5 s sits at 140 + 2.5 * 100 = 390.
    EXPECT_NEAR((line.min.x + line.max.x) / 2.0f, 390.0f, 0.51f);  // lines sit on pixel centres
    EXPECT_NEAR(line.min.y, 0.0f, 1.01f);
    EXPECT_NEAR(line.max.y, 108.0f, 1.01f);
    const test::ColorBox head = test::color_box(data, kPlayheadHead);
    // The playhead's head is 10 px wide, centred on the line.
    EXPECT_NEAR(head.min.x, 385.0f, 1.01f);
    EXPECT_NEAR(head.max.x, 395.0f, 1.01f);

    const test::ColorBox loop = test::color_box(data, kLoop);
    // The loop from 3 s to 6 s maps to 140 + 300 and 140 + 600.
    EXPECT_FLOAT_EQ(loop.min.x, 440.0f);
    EXPECT_FLOAT_EQ(loop.max.x, 740.0f);
    EXPECT_FLOAT_EQ(loop.max.y, 108.0f);

    // The selected marker of row 0 at 4 s, 6 px half-size; the other in the track colour.
    const test::ColorBox selected = test::color_box(data, kSelected);
    // The keyframe at 4 s is at x = 540; row 0's centre is 24 + 28 / 2 = 38.
    EXPECT_NEAR(selected.min.x, 534.0f, 1.01f);
    EXPECT_NEAR(selected.max.x, 546.0f, 1.01f);
    EXPECT_NEAR((selected.min.y + selected.max.y) / 2.0f, 38.0f, 0.01f);
    const test::ColorBox orange = test::color_box(data, IM_COL32(255, 127, 0, 255));
    EXPECT_NEAR((orange.min.x + orange.max.x) / 2.0f, 240.0f, 0.01f);
    const test::ColorBox green = test::color_box(data, IM_COL32(0, 255, 0, 255));
    // Row 1's centre is 24 + 28 + 14 = 66, even though the track is hidden.
    EXPECT_NEAR((green.min.y + green.max.y) / 2.0f, 66.0f, 0.01f);  // hidden rows still draw

    EXPECT_TRUE(h.drew_color(kHiddenName));
    const test::ColorBox lock = test::color_box(data, kLockMark);
    EXPECT_GE(lock.min.x, 120.0f);
    // The lock mark must lie at or right of x = 120 and in row 2, which starts at 24 + 2 * 28 =
    // 80.
    EXPECT_GE(lock.min.y, 80.0f);
}

TEST_F(DrawnTimeline, WithoutTracksThePlayheadSpansTheRulerOnly) {
    timeline.set_playhead(1.0f);
    draw();
    const test::ColorBox line = test::color_box(h.draw_data(), kPlayheadLine);
    ASSERT_GT(line.vertices, 0);
    // With no rows, the playhead ends at the ruler's 24 px bottom edge, and nothing draws in the
    // loop colour since no loop was set.
    EXPECT_NEAR(line.max.y, 24.0f, 1.01f);
    EXPECT_FALSE(h.drew_color(kLoop));
}

TEST_F(DrawnTimeline, DraggingOnTheRulerScrubsWithinTheDuration) {
    KeyframeInterpolator interpolator;
    timeline.set_interpolator(&interpolator);
    const std::uint32_t track = timeline.add_animated_track("x", 0.0f, Color{});
    timeline.add_animated_keyframe(track, 0.0f, 0.0f, 1);
    timeline.add_animated_keyframe(track, 10.0f, 10.0f, 1);
    float bound = -1.0f;
    interpolator.bind(track, "x", &bound);
    std::vector<float> scrubbed;
    timeline.set_on_scrub([&](float t) { scrubbed.push_back(t); });
    // (12 - 2) s over 1000 px gives 100 px/s, the same mapping as the scrub_time table.
    timeline.set_view_range(2.0f, 12.0f);  // 100 px/s from 2 s

    draw();
    h.mouse_move(440.0f, 10.0f);
    h.mouse_down();
    draw();
    EXPECT_FLOAT_EQ(timeline.playhead(), 5.0f);
    h.mouse_move(40.0f, 10.0f);  // left of the header column's edge: before the view
    draw();
    EXPECT_FLOAT_EQ(timeline.playhead(), 1.0f);
    // x = -600 gives 2 - 7.4 = -5.4 s, which clamps to 0.
    h.mouse_move(-600.0f, 10.0f);
    draw();
    EXPECT_EQ(timeline.playhead(), 0.0f);
    // The drag began on the ruler, so it keeps scrubbing at y = 400: 15.6 s clamps to 10.
    h.mouse_move(1500.0f, 400.0f);  // past the duration's position, below the ruler
    draw();
    EXPECT_EQ(timeline.playhead(), 10.0f);
    h.mouse_up();
    draw();
    h.mouse_move(600.0f, 10.0f);
    draw();
    // After release, moving over the ruler no longer scrubs.
    EXPECT_EQ(timeline.playhead(), 10.0f);

    // The callback fires once per dragged frame and not after release.
    EXPECT_EQ(scrubbed, (std::vector<float>{5.0f, 1.0f, 0.0f, 10.0f}));
    EXPECT_EQ(timeline.playback_state(), PlaybackState::Stopped);
    EXPECT_EQ(bound, -1.0f);  // scrubbing does not evaluate

    // A press on a track row is not on the ruler.
    h.mouse_move(600.0f, 40.0f);
    h.mouse_down();
    draw();
    h.mouse_up();
    draw();
    EXPECT_EQ(timeline.playhead(), 10.0f);
}

TEST_F(DrawnTimeline, FarAndNarrowViewsStillEndTheFrame) {
    timeline.add_track("t", Color{1, 1, 1, 1});
    for (const auto& [start, end] : std::vector<std::pair<float, float>>{
             {0.0f, 3e38f}, {1e9f, 1e9f}, {1e30f, 2e30f}}) {
        // These ranges cover the tick cap (3e38 s), an empty range and a view far from zero; each
        // frame must still end with the ruler drawn.
        timeline.set_view_range(start, end);
        draw();
        EXPECT_TRUE(h.drew_color(kRulerBackground)) << start;
    }
    // Too narrow to hold a ruler: drawn without one and without a scrub button.
    h.frame([&] { timeline.draw(100.0f, 80.0f); });
}

}  // namespace
}  // namespace quorvel
