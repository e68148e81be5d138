// WindowRuntime::update on a context without an interface layer: how the active figure's
// frame callback keeps its time in step with the window's timeline.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/figure_registry.hpp"
#include "app/frame_scheduler.hpp"
#include "app/frame_state.hpp"
#include "app/window_runtime.hpp"
#include "app/window_ui_context.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "manual_clock.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"

namespace quorvel {
namespace {

constexpr float dt = 0.1f;

class TimelineSync : public ::testing::Test {
protected:
    void SetUp() override {
        auto figure = std::make_unique<Figure>(FigureConfig{320, 200});
        figure->subplot(1, 1, 1).line(std::vector<float>{0, 1}, std::vector<float>{0, 1});
        figure->animate().fps(10).on_frame([this](Frame& f) { seen.push_back(f); }).play();
        id = registry.register_figure(std::move(figure));
        fig = registry.get(id);
        ctx.fig_manager_owned = std::make_unique<FigureManager>(registry);
        ctx.fig_manager = ctx.fig_manager_owned.get();
        ctx.timeline_editor.set_duration(10.0f);
    }
    void frame() {
        scheduler.begin_frame();
        runtime.update(ctx, state, scheduler, true, dt, nullptr, nullptr);
    }

    VulkanBackend backend;  // never started: update draws nothing
    Renderer renderer{backend};
    FigureRegistry registry;
    test::ManualClock clock;
    FrameScheduler scheduler{60.0f, FrameScheduler::Mode::EventDriven, clock};
    WindowRuntime runtime{backend, renderer, registry, clock};
    WindowUIContext ctx;
    FrameState state;
    FigureId id = 0;
    Figure* fig = nullptr;
    std::vector<Frame> seen;
};

TEST_F(TimelineSync, PausedHoldsTheFigureAtThePlayhead) {
    ctx.timeline_editor.play();
    ctx.timeline_editor.pause();
    ASSERT_EQ(ctx.timeline_editor.playback_state(), PlaybackState::Paused);
    ctx.timeline_editor.set_playhead(3.0f);
    frame();
    frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen.back().elapsed_sec, 3.0f);
    EXPECT_FLOAT_EQ(seen.back().dt, 0.0f);
    EXPECT_FLOAT_EQ(fig->anim_time, 3.0f);
}

TEST_F(TimelineSync, PlayingAdvancesTheFigureAndThePlayheadFollows) {
    ctx.timeline_editor.play();
    frame();
    frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen.back().elapsed_sec, 2 * dt, 1e-6f);
    EXPECT_FLOAT_EQ(seen.back().dt, dt);
    EXPECT_NEAR(ctx.timeline_editor.playhead(), 2 * dt, 1e-6f);
}

TEST_F(TimelineSync, ScrubbingAheadMovesTheFigureAndAPlayheadBehindIsPulledUp) {
    ctx.timeline_editor.play();
    fig->anim_time = 2.0f;
    ctx.timeline_editor.set_playhead(5.0f);  // scrubbed ahead of the figure
    frame();
    EXPECT_NEAR(seen.back().elapsed_sec, 5.0f + dt, 1e-5f);

    ctx.timeline_editor.set_playhead(1.0f);  // behind the figure: the figure wins
    frame();
    EXPECT_NEAR(seen.back().elapsed_sec, 5.0f + 2 * dt, 1e-5f);
    EXPECT_NEAR(ctx.timeline_editor.playhead(), 5.0f + 2 * dt, 1e-5f);
}

TEST_F(TimelineSync, FigurePastTheDurationExtendsItByThirtySeconds) {
    ctx.timeline_editor.play();
    fig->anim_time = 9.95f;
    ctx.timeline_editor.set_playhead(9.95f);
    frame();
    EXPECT_NEAR(ctx.timeline_editor.duration(), 9.95f + dt + 30.0f, 1e-4f);
    EXPECT_NEAR(ctx.timeline_editor.playhead(), 9.95f + dt, 1e-5f);
}

TEST_F(TimelineSync, StoppedTimelineRunsTheCallbackAtTimeZero) {
    ctx.timeline_editor.stop();
    fig->anim_time = 4.0f;
    frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0].elapsed_sec, 0.0f);
    EXPECT_FLOAT_EQ(seen[0].dt, 0.0f);
    EXPECT_FLOAT_EQ(fig->anim_time, 0.0f);
}

TEST_F(TimelineSync, NoAdvanceNoCallbackAndAnIdleNonLoopingCallbackIsDropped) {
    ctx.timeline_editor.play();
    scheduler.begin_frame();
    runtime.update(ctx, state, scheduler, false, dt, nullptr, nullptr);
    EXPECT_TRUE(seen.empty()) << "between animation frames the callback waits";

    // A figure whose axes hold nothing to animate, not looping: one call, then no callback.
    fig->axes.front()->clear_series();
    frame();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(fig->on_frame);
    // A looping one keeps it (the flight-log viewer's figure starts empty).
    fig->animate().fps(10).loop(true).on_frame([this](Frame& f) { seen.push_back(f); }).play();
    frame();
    frame();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(fig->on_frame);
}

}  // namespace
}  // namespace quorvel
