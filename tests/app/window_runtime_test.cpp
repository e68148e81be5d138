// WindowRuntime::update on a context without an interface layer: how the active figure's
// frame callback keeps its time in step with the window's timeline.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "app/frame_scheduler.hpp"
#include "app/frame_state.hpp"
#include "app/window_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "core/line_series.hpp"
#include "io/file_chooser.hpp"
#include "manual_clock.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/chrome/status_bar_text.hpp"
#include "ui/dialogs/imgui_file_chooser.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/window_ui_context.hpp"

#include <imgui.h>
#include <imgui_internal.h>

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
    // Three more figures, in tab order after `id`, and two panes: the left shows `id` with
    // `third` behind it, the right shows `second` with `first` behind it.
    void split_four(FigureId& first, FigureId& second, FigureId& third) {
        const auto add = [&] {
            auto figure = std::make_unique<Figure>(FigureConfig{320, 200});
            figure->subplot(1, 1, 1);
            const FigureId added = registry.register_figure(std::move(figure));
            ctx.fig_manager->add_figure(added, FigureState{});
            return added;
        };
        first = add();
        second = add();
        third = add();
        SplitViewManager& view = ctx.dock_system.split_view;
        view.root()->add_figure(id);
        view.root()->add_figure(third);
        view.root()->set_active_local_index(0);
        ASSERT_NE(ctx.dock_system.split_figure_right(id, first, 0.5f), nullptr);
        view.root()->second->add_figure(second);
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

// A window with an interface layer on the CPU (the back end is never started).
// Closing the active figure of a pane: the figure that pane now shows becomes the window's
// active figure and the input handler's, not the closed one's neighbour in tab order, which
// lies behind a tab of the other pane.
TEST_F(TimelineSync, ClosingAPaneFigureActivatesTheOneItsPaneNowShows) {
    FigureManager& fm = *ctx.fig_manager;
    FigureId c = 0, n = 0, b = 0;  // left pane: id (b behind it); right pane: n (c behind it)
    ASSERT_NO_FATAL_FAILURE(split_four(c, n, b));
    SplitViewManager& view = ctx.dock_system.split_view;
    view.set_active_figure_index(n);
    fm.switch_to(n);
    frame();
    ASSERT_EQ(ctx.input_handler.figure(), registry.get(n));

    fm.queue_close(n);
    frame();
    EXPECT_EQ(fm.active_id, c);
    EXPECT_EQ(view.active_figure_index(), c);
    EXPECT_EQ(state.active_figure_id, c);
    EXPECT_EQ(ctx.input_handler.figure(), registry.get(c));
}

// Ctrl+Tab and the digit keys pick a figure by tab order, which may lie behind another tab of
// its pane: that pane shows it and becomes the active pane, so the keys that follow act on
// the figure on screen.
TEST_F(TimelineSync, AFigureMadeActiveBehindAnotherTabIsBroughtToTheFront) {
    FigureManager& fm = *ctx.fig_manager;
    FigureId c = 0, n = 0, b = 0;  // left pane: id (b behind it); right pane: n (c behind it)
    ASSERT_NO_FATAL_FAILURE(split_four(c, n, b));
    SplitViewManager& view = ctx.dock_system.split_view;
    view.set_active_figure_index(id);
    fm.switch_to(id);
    frame();
    ASSERT_EQ(ctx.input_handler.figure(), registry.get(id));

    const struct {
        FigureId picked;
        bool left;
    } steps[] = {{c, false}, {n, false}, {b, true}, {id, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.picked);
        fm.switch_to_next();
        frame();
        ASSERT_EQ(fm.active_id, step.picked);
        const SplitPane* pane = view.pane_for_figure(step.picked);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane == view.root()->first.get(), step.left);
        EXPECT_EQ(pane->active_figure, step.picked);
        EXPECT_EQ(view.active_figure_index(), step.picked);
        EXPECT_EQ(state.active_figure_id, step.picked);
        EXPECT_EQ(ctx.input_handler.figure(), registry.get(step.picked));
    }
}

class InterfaceFrame : public TimelineSync {
protected:
    void SetUp() override {
        TimelineSync::SetUp();
        ctx.imgui = make_imgui_integration();
        ASSERT_TRUE(ctx.imgui->init_headless(backend, 1280, 720));
    }
    void TearDown() override { ctx.imgui->shutdown(); }
    void ui_frame() {
        frame();
        ImGui::Render();  // what render would do with the frame's draw data
    }
};

TEST_F(InterfaceFrame, AxesChangesAskedForDuringTheFrameRunAfterItAndBeforeTheLayout) {
    std::vector<std::string> order;
    ctx.imgui->set_extra_draw_callback([&] {
        order.push_back("hook");
        if (order.size() > 1) return;
        ctx.imgui->defer_between_frames([&] {
            order.push_back("deferred");
            fig->subplot(2, 1, 2);  // a second plot, laid out in this same frame
            ctx.imgui->defer_between_frames([&] { order.push_back("next frame"); });
        });
        order.push_back("hook end");
    });
    ui_frame();
    EXPECT_EQ(order, (std::vector<std::string>{"hook", "hook end", "deferred"}));
    ASSERT_EQ(fig->axes.size(), 2u);
    EXPECT_GT(fig->axes[1]->viewport.h, 0.0f);
    EXPECT_GT(fig->axes[1]->viewport.y, fig->axes[0]->viewport.y);
    ui_frame();
    EXPECT_EQ(order.back(), "next frame");
}

TEST_F(InterfaceFrame, WindowWithoutAFigureBuildsTheEmptyInterface) {
    ctx.fig_manager->remove_figure(id);
    int hook = 0;
    ctx.imgui->set_extra_draw_callback([&] { ++hook; });
    ui_frame();
    EXPECT_EQ(hook, 0);
    EXPECT_EQ(ctx.imgui->current_figure, nullptr);
    EXPECT_EQ(state.active_figure, nullptr);
    ctx.fig_manager->add_figure(id, FigureState{});
    ctx.fig_manager->switch_to(id);
    ui_frame();
    EXPECT_EQ(hook, 1);
    EXPECT_EQ(ctx.imgui->current_figure, fig);
}

// A tool chosen outside the rail (a key, the palette, automation: each sets the input
// handler's tool) is still the tool after the frames that follow, and the interface shows it.
TEST_F(InterfaceFrame, AToolChosenByKeyOutlivesTheFrames) {
    ctx.input_handler.set_figure(fig);
    ctx.imgui->set_input_handler(&ctx.input_handler);
    ui_frame();
    for (const ToolMode tool : {ToolMode::Measure, ToolMode::Select, ToolMode::BoxZoom, ToolMode::Pan}) {
        SCOPED_TRACE(static_cast<int>(tool));
        ctx.input_handler.set_tool_mode(tool);
        ui_frame();
        ui_frame();
        EXPECT_EQ(ctx.input_handler.tool_mode(), tool);
        EXPECT_EQ(ctx.imgui->tool_mode(), tool);
    }
    // The rail's choice is the same one piece of state.
    ctx.imgui->set_tool(ToolMode::ROI);
    ui_frame();
    EXPECT_EQ(ctx.input_handler.tool_mode(), ToolMode::ROI);
}

// A column of subplots taller than the canvas, in a host that keeps bars above and below
// the interface (as the flight-log viewer does): scrolled to its end with the wheel or the
// page scroll bar, the last plot and its x label lie inside the canvas, above the status bar.
TEST_F(InterfaceFrame, LastSubplotScrollsFullyIntoTheCanvas) {
    constexpr int rows = 8;
    for (int i = 1; i <= rows; ++i) fig->subplot(rows, 1, i).xlabel("time (s)");
    LayoutManager::HostInsets insets;
    insets.top = 19;
    insets.bottom = 19;
    insets.left_fraction = 0.3f;
    ctx.imgui->layout_manager().set_host_insets(insets);
    ctx.input_handler.set_figure(fig);
    ctx.imgui->set_input_handler(&ctx.input_handler);  // wired so in every window
    ui_frame();
    ui_frame();
    const Rect canvas = ctx.imgui->layout_manager().canvas_rect();
    const Rect status = ctx.imgui->layout_manager().status_bar_rect();
    ASSERT_LE(canvas.y + canvas.h, status.y);
    ASSERT_GT(fig->content_height, canvas.h) << "the rows must not fit";

    // 26 px below the plot, one line of the 13.5 px label font (under 20 px with its gaps).
    constexpr float x_label_bottom = 26.0f + 20.0f;
    const auto last_bottom = [&] {
        const Rect& vp = fig->axes.back()->viewport;
        return vp.y + vp.h + x_label_bottom;
    };
    // In the left margin, beside the plots: the wheel scrolls the page there.
    const double margin_x = canvas.x + 10, middle_y = canvas.y + canvas.h / 2;
    ASSERT_EQ(ctx.input_handler.hit_test_all_axes(margin_x, middle_y), nullptr);
    ctx.input_handler.on_scroll(0, -1000, margin_x, middle_y);
    ui_frame();
    EXPECT_LE(last_bottom(), canvas.y + canvas.h);
    EXPECT_GE(fig->axes.back()->viewport.y, canvas.y);
    const float wheel_end = fig->scroll_y;

    // The scroll bar's end is the same place.
    fig->scroll_y = 0;
    ui_frame();
    ImGuiIO& io = ImGui::GetIO();
    const float bar_x = canvas.x + canvas.w - 8;
    for (const auto& [y, down] : {std::pair{canvas.y + 10, false}, {canvas.y + 10, true},
                                  {canvas.y + canvas.h + 100, true}, {canvas.y + canvas.h + 100, true}}) {
        io.MousePos = ImVec2(bar_x, y);
        io.MouseDown[0] = down;
        ui_frame();
    }
    io.MouseDown[0] = false;
    ui_frame();
    EXPECT_FLOAT_EQ(fig->scroll_y, wheel_end);
    EXPECT_LE(last_bottom(), canvas.y + canvas.h);
}

// The status bar's zoom is the shown figure's: a figure switched to measures against its own
// data, and plots without data read 100 %, never the last figure's zoom.
TEST_F(InterfaceFrame, ZoomReadoutIsTheShownFiguresOwn) {
    fig->axes[0]->xlim(0.0, 0.25);  // data 0..1: 400 %
    ui_frame();
    EXPECT_FLOAT_EQ(ctx.imgui->zoom_level, 4.0f);

    // As many series in its first plot as the first figure's, over 0..100 and shown whole.
    auto other = std::make_unique<Figure>(FigureConfig{320, 200});
    Axes& wide = other->subplot(1, 1, 1);
    wide.line(std::vector<float>{0, 100}, std::vector<float>{0, 1});
    wide.xlim(0.0, 100.0);
    const FigureId other_id = registry.register_figure(std::move(other));
    ctx.fig_manager->add_figure(other_id, FigureState{});
    // Uploaded, as the renderer would have them after a frame.
    fig->axes[0]->series()[0]->mark_uploaded();
    wide.series()[0]->mark_uploaded();
    ctx.fig_manager->switch_to(other_id);
    ui_frame();
    EXPECT_FLOAT_EQ(ctx.imgui->zoom_level, 1.0f);

    // Its plot emptied (Close All Plots leaves an empty one): 100 %.
    ctx.fig_manager->switch_to(id);
    ui_frame();
    ASSERT_FLOAT_EQ(ctx.imgui->zoom_level, 4.0f);
    fig->axes[0]->remove_series(0);
    ui_frame();
    EXPECT_FLOAT_EQ(ctx.imgui->zoom_level, 1.0f);
}

// A live plot paused where it was keeps its view while its series go on taking newer
// samples (they are held, not dropped): the status bar's zoom reads that view, still while
// it stays still. Zooming the paused view changes it; following again measures anew.
TEST_F(InterfaceFrame, PausedLivePlotReadsAStillZoom) {
    Axes& live = *fig->axes[0];
    live.remove_series(0);
    LineSeries& lat = live.line();
    for (int t = 0; t <= 26; ++t) lat.append(t, 47.4057525 + 1e-7 * t);  // 26 s of a 30 s window
    live.presented_buffer(30.0f);
    live.set_presented_buffer_right_edge(26.0);
    ui_frame();
    EXPECT_EQ(ui::zoom_readout(ctx.imgui->zoom_level), "Zoom: 87%");

    const AxisLimits shown = live.x_limits();
    live.xlim(shown.min, shown.max);  // the pause button
    for (int t = 27; t <= 101; ++t) {  // 75 s of frames, paused
        lat.append(t, 47.4057525 + 1e-7 * t);
        live.set_presented_buffer_right_edge(t);
        ui_frame();
        ASSERT_EQ(ui::zoom_readout(ctx.imgui->zoom_level), "Zoom: 87%") << t << " s";
        lat.mark_uploaded();  // as the renderer takes them
    }
    EXPECT_EQ(live.x_limits().min, shown.min);
    EXPECT_EQ(live.x_limits().max, shown.max);

    live.xlim(shown.min + 7.5, shown.max - 7.5);  // zoomed in twice, still paused
    ui_frame();
    EXPECT_EQ(ui::zoom_readout(ctx.imgui->zoom_level), "Zoom: 173%");

    // Following again: the window's newest 30 s, against the 101 s of data held.
    live.resume_follow();
    ui_frame();
    EXPECT_EQ(ui::zoom_readout(ctx.imgui->zoom_level), "Zoom: 337%");
}

// Play on the pill follows the stream again with y fitted to what the window shows, whatever
// zoom paused it: the y range of a wheel turn on the paused plot does not stay.
TEST_F(InterfaceFrame, PlayFollowsWithYFittedToTheWindowWhateverZoomPausedIt) {
    Axes& live = *fig->axes[0];
    live.remove_series(0);
    LineSeries& roll = live.line();
    int sent = 0;
    const auto send_until = [&](double seconds) {
        for (; sent / 10.0 <= seconds; ++sent) roll.append(sent / 10.0, 0.5 * std::sin(sent / 10.0));
        live.set_presented_buffer_right_edge(seconds);
    };
    send_until(60.0);
    live.presented_buffer(30.0f);
    ui_frame();
    const AxisLimits shown = live.x_limits();
    live.xlim(shown.min, shown.max);  // the pause pill

    const Rect plot = live.viewport;
    ASSERT_GT(plot.w, 0.0f);
    ctx.input_handler.on_scroll(0.0, 2.0, plot.x + plot.w * 0.7, plot.y + plot.h * 0.3);
    ASSERT_TRUE(live.stored_ylim.has_value()) << "the wheel did not zoom the paused plot";
    ASSERT_TRUE(live.stream_paused());
    send_until(72.0);
    ui_frame();

    ctx.imgui->sliding_window_requested = true;  // the play pill
    ui_frame();
    EXPECT_TRUE(live.follows_stream());
    EXPECT_EQ(live.x_limits(), (AxisLimits{42.0, 72.0}));
    EXPECT_FALSE(live.stored_ylim.has_value());
    Axes fitted;  // the same stream, never zoomed
    fitted.line(roll.x, roll.y);
    fitted.presented_buffer(30.0f);
    fitted.set_presented_buffer_right_edge(72.0);
    EXPECT_EQ(live.y_limits(), fitted.y_limits());
}

// The command bar's home button resets the view like Reset View: a live plot takes the live
// view (following over the full window that the wheel had narrowed, y fitted) instead of a
// glide that lands paused on the data's extent, and the step's undo gives back following over
// the narrowed window.
TEST_F(InterfaceFrame, TheHomeButtonGivesALivePlotTheLiveView) {
    Axes& live = *fig->axes[0];
    live.remove_series(0);
    LineSeries& roll = live.line();
    int sent = 0;
    const auto send_until = [&](double seconds) {
        for (; sent / 10.0 <= seconds; ++sent) roll.append(sent / 10.0, sent / 100.0 + 0.5 * std::sin(sent / 10.0));
        live.set_presented_buffer_right_edge(seconds);
    };
    send_until(60.0);
    live.presented_buffer(30.0f);
    ui_frame();
    const Rect plot = live.viewport;
    ASSERT_GT(plot.w, 0.0f);
    ctx.input_handler.set_figure(fig);
    ctx.input_handler.on_scroll(0.0, 3.0, plot.x + plot.w * 0.5, plot.y + plot.h * 0.5);
    const double narrowed = live.x_limits().max - live.x_limits().min;
    ASSERT_TRUE(live.follows_stream());
    ASSERT_LT(narrowed, 20.0) << "the wheel did not narrow the window";

    ctx.imgui->reset_view_requested = true;  // the home button
    ui_frame();
    ctx.anim_controller.update(1.0f);  // a glide, had one started, lands
    send_until(66.0);
    ui_frame();
    EXPECT_TRUE(live.follows_stream());
    EXPECT_EQ(live.x_limits(), (AxisLimits{36.0, 66.0}));
    Axes fitted;  // the same stream over the full window, never zoomed
    fitted.line(roll.x, roll.y);
    fitted.presented_buffer(30.0f);
    fitted.set_presented_buffer_right_edge(66.0);
    EXPECT_EQ(live.y_limits(), fitted.y_limits());

    ASSERT_TRUE(ctx.undo_mgr.undo());
    EXPECT_TRUE(live.follows_stream());
    EXPECT_NEAR(live.x_limits().min, 66.0 - narrowed, 1e-9);
    EXPECT_EQ(live.x_limits().max, 66.0);
}

// What a frame draws (the status bar's readout, the data tip) is read after the zoom or pan
// that came before it, not at the end of the frame before: the last frame after a wheel turn
// would show the old values until the pointer moved again.
TEST_F(InterfaceFrame, ReadoutAndDataTipAreReadAfterAZoomOrPan) {
    ctx.data_interaction = std::make_unique<DataInteraction>();
    DataInteraction& data = *ctx.data_interaction;
    ctx.imgui->set_data_interaction(&data);
    ctx.input_handler.set_figure(fig);
    ctx.imgui->set_input_handler(&ctx.input_handler);
    Axes& axes = *fig->axes.front();
    axes.xlim(0, 10);
    axes.ylim(0, 10);
    ui_frame();
    const Rect vp = axes.viewport;
    const double x = vp.x + vp.w / 4, y = vp.y + vp.h / 2;
    ctx.input_handler.on_mouse_move(x, y);

    struct Seen {
        bool valid = false;
        double data_x = 0.0;
        double tip_xmin = 0.0, tip_xmax = 0.0;
    } seen;
    ctx.imgui->set_extra_draw_callback([&] {
        seen = {ctx.imgui->cursor_valid, ctx.imgui->cursor_data_x, data.hovered_xmin, data.hovered_xmax};
    });
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"wheel zoom", [&] { ctx.input_handler.on_scroll(0, 2, x, y); }},
        {"pan", [&] { axes.xlim(axes.x_limits().min + 3, axes.x_limits().max + 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_frame();
        c.change();
        ui_frame();
        const AxisLimits now = axes.x_limits();
        EXPECT_TRUE(seen.valid);
        EXPECT_NEAR(seen.data_x, now.min + (now.max - now.min) / 4, 1e-3);
        EXPECT_DOUBLE_EQ(seen.tip_xmin, now.min);
        EXPECT_DOUBLE_EQ(seen.tip_xmax, now.max);
    }
}

// A dialog opened under a pointer resting on a plot (Save Figure from the keyboard or the
// socket: no motion comes) hides the plot's hover: readout, crosshair and data tip. Once
// it is gone they are back where the pointer still rests.
TEST_F(InterfaceFrame, ADialogOpenedUnderARestingPointerHidesTheHover) {
    ctx.data_interaction = std::make_unique<DataInteraction>();
    DataInteraction& data = *ctx.data_interaction;
    ctx.imgui->set_data_interaction(&data);
    ctx.input_handler.set_figure(fig);
    ctx.imgui->set_input_handler(&ctx.input_handler);
    ui::ImGuiFileChooser chooser;
    ui::set_file_chooser(&chooser);
    Axes& axes = *fig->axes.front();
    std::vector<float> diagonal;
    for (int i = 0; i <= 100; ++i) diagonal.push_back(static_cast<float>(i) / 100.0f);
    axes.line(diagonal, diagonal);
    axes.xlim(0, 1);
    axes.ylim(0, 1);
    ui_frame();
    const Rect vp = axes.viewport;
    const double x = vp.x + vp.w / 2, y = vp.y + vp.h / 2;  // on a point of the diagonal
    ctx.input_handler.on_mouse_move(x, y);
    const auto settle = [&] {
        for (int i = 0; i < 60; ++i) ui_frame();  // a second: every fade has ended
    };
    const auto expect_hover = [&](bool shown) {
        EXPECT_EQ(ctx.imgui->cursor_valid, shown);
        EXPECT_EQ(data.nearest.found, shown);
        EXPECT_EQ(data.hovered_axes != nullptr, shown);  // the crosshair's axes
        EXPECT_EQ(data.tooltip.opacity, shown ? 1.0f : 0.0f);
    };
    settle();
    {
        SCOPED_TRACE("before the dialog");
        expect_hover(true);
    }

    std::vector<std::string> answers;
    chooser.request({ui::FileDialogRequest::Kind::Save, "Save Figure", "", {"*.quorvel"}, ""},
                    [&](const std::string& path) { answers.push_back(path); });
    settle();
    const ImGuiWindow* dialog = ImGui::FindWindowByName("###quorvel_file_chooser");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Active);
    ASSERT_TRUE(dialog->OuterRectClipped.Contains(ImVec2(static_cast<float>(x), static_cast<float>(y))))
        << "the dialog lies over the resting pointer";
    {
        SCOPED_TRACE("dialog over the pointer");
        expect_hover(false);
    }

    chooser.cancel();
    settle();
    {
        SCOPED_TRACE("dialog closed");
        expect_hover(true);
    }
    EXPECT_EQ(answers, std::vector<std::string>{""});
    ui::set_file_chooser(nullptr);
}

}  // namespace
}  // namespace quorvel
