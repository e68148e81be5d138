/*
 * Drives the standard window's view commands by name through window.run and checks what they leave
 * on axes limits, panel layout, the 2D/3D mode transition and split panes. Each test builds a
 * StandardWindow, adds a figure with 2D or 3D axes and sets its starting limits, opens the window,
 * and where a command acts on one plot, marks that plot active through the input handler before
 * running. Most tests then step the undo manager back and forward, checking the record's
 * description, that undo restores the earlier state and that redo reapplies the step. Live-plot
 * tests feed a drifting 10 Hz stream and compare against a fresh, never-zoomed Axes fed the same
 * data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/line_series.hpp"
#include "standard_window.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"

namespace quorvel {
namespace {

using test::StandardWindow;

// Both ends are compared within 1e-5, so limits computed through float factors can be checked
// against decimal literals.
void expect_limits(AxisLimits actual, double min, double max) {
    EXPECT_NEAR(actual.min, min, 1e-5);
    EXPECT_NEAR(actual.max, max, 1e-5);
}

// The zoom keeps the scaled span but centres it on the visible data's bounding box, or on the
// current view when there is none. From 0..10, zoom in gives span 7.5 about 5, so 1.25..8.75, and
// zoom out gives span 12.5, so -1.25..11.25. With data x 100..200 and y 0..4 the centre is (150,
// 2), so zoom in gives 146.25..153.75 and -1.75..5.75.
TEST(ViewZoomCommands, ScaleTheSpanAboutTheVisibleLineAndScatterData) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> far_x{100.0f, 150.0f, 200.0f};
    const std::vector<float> far_y{0.0f, 4.0f, 1.0f};
    // HiddenLine has the far data but marks it invisible, so it must zoom like None.
    enum class Data { None, Line, HiddenLine, ScatterWithNonFinite };
    // Each row gives the expected x0..x1 and y0..y1 after the command, from a 0..10 view on both
    // axes.
    const struct {
        const char* name;
        const char* command;
        Data data;
        double x0, x1, y0, y1;
    } cases[] = {
        {"in, no data", "view.zoom_in", Data::None, 1.25, 8.75, 1.25, 8.75},
        {"out, no data", "view.zoom_out", Data::None, -1.25, 11.25, -1.25, 11.25},
        {"in, line far away", "view.zoom_in", Data::Line, 146.25, 153.75, -1.75, 5.75},
        {"out, line far away", "view.zoom_out", Data::Line, 143.75, 156.25, -4.25, 8.25},
        {"in, hidden line", "view.zoom_in", Data::HiddenLine, 1.25, 8.75, 1.25, 8.75},
        {"in, NaN and inf skipped", "view.zoom_in", Data::ScatterWithNonFinite, 146.25, 153.75,
         -1.75, 5.75},
    };
    // A fresh window per case keeps each case's undo history separate.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandardWindow window;
        Axes& axes = window.add_figure().subplot(1, 1, 1);
        if (c.data == Data::Line || c.data == Data::HiddenLine) {
            // The series is added in both cases, and only its visible flag tells Line from
            // HiddenLine.
            axes.line(far_x, far_y).visible = c.data == Data::Line;
        } else if (c.data == Data::ScatterWithNonFinite) {
            // Only (100, 0) and (200, 4) are finite pairs, so the expected centre matches the far
            // line's (150, 2).
            const std::vector<float> x{100.0f, nan, inf, 200.0f};
            const std::vector<float> y{0.0f, -inf, nan, 4.0f};
            axes.scatter(x, y);
        }
        // Every case starts from the same 0..10 view, whatever data it holds.
        axes.xlim(0.0, 10.0);
        axes.ylim(0.0, 10.0);
        window.open();
        // The zoom acts on the active axes, which are set here after open.
        window.ui.input_handler.set_active_axes(&axes);

        ASSERT_TRUE(window.run(c.command));
        expect_limits(axes.x_limits(), c.x0, c.x1);
        expect_limits(axes.y_limits(), c.y0, c.y1);
        // Undo must bring back exactly 0..10, and redo must reapply the zoomed x range.
        EXPECT_EQ(window.ui.undo_mgr.undo_description(), "Change axis limits");
        window.ui.undo_mgr.undo();
        expect_limits(axes.x_limits(), 0.0, 10.0);
        expect_limits(axes.y_limits(), 0.0, 10.0);
        window.ui.undo_mgr.redo();
        expect_limits(axes.x_limits(), c.x0, c.x1);
    }
}

// The first run comes before any plot is active and must leave the 3D limits untouched while still
// reporting success.
TEST(ViewZoomCommands, On3DAxesZoomTheCubeWithoutUndoAndWithoutAxesDoNothing) {
    StandardWindow window;
    Axes3D& axes = window.add_figure().subplot3d(1, 1, 1);
    axes.xlim(0.0, 10.0);
    window.open();
    ASSERT_TRUE(window.run("view.zoom_in"));  // nothing pressed yet
    expect_limits(axes.x_limits(), 0.0, 10.0);

    // A separate Axes3D zoomed by 0.75 gives the expected range, the same factor that yields span
    // 7.5 from 10 in the 2D cases.
    Axes3D probe;  // the cube zoom on its own, for the expected range
    probe.xlim(0.0, 10.0);
    probe.zoom_limits(0.75f);
    // Pressing on the 3D cell makes it the active plot.
    axes.viewport = Rect{0.0f, 0.0f, 400.0f, 300.0f};
    window.ui.input_handler.set_figure(window.ui.active_figure);
    // A press and then a release of button 0 at the same point is what makes the cell active.
    window.ui.input_handler.on_mouse_button(0, 1, 0, 200.0, 150.0);
    window.ui.input_handler.on_mouse_button(0, 0, 0, 200.0, 150.0);
    ASSERT_EQ(window.ui.input_handler.active_plot(), &axes);
    // The count is taken before the zoom so the test can show the cube zoom adds no undo record.
    const std::size_t records = window.ui.undo_mgr.undo_count();
    ASSERT_TRUE(window.run("view.zoom_in"));
    expect_limits(axes.x_limits(), probe.x_limits().min, probe.x_limits().max);
    EXPECT_EQ(window.ui.undo_mgr.undo_count(), records);
}

// The fit is computed first and then overridden, so fit_x and fit_y are the glide's target.
TEST(ViewResetCommand, GlidesTo2DFitAndUndoRedoJumpAtOnce) {
    StandardWindow window;
    Axes& axes = window.add_figure().subplot(1, 1, 1);
    const std::vector<float> x{0.0f, 100.0f};
    const std::vector<float> y{-5.0f, 5.0f};
    axes.line(x, y);
    axes.auto_fit();
    const AxisLimits fit_x = axes.x_limits();
    const AxisLimits fit_y = axes.y_limits();
    axes.xlim(40.0, 50.0);
    axes.ylim(0.0, 1.0);
    window.open();

    // Reset starts an animation rather than setting limits, so right after the run the old 40..50
    // still shows.
    ASSERT_TRUE(window.run("view.reset"));
    expect_limits(axes.x_limits(), 40.0, 50.0);  // the glide has only started
    EXPECT_TRUE(window.ui.anim_controller.has_active_animations());
    // A 0.3 s update is enough for the glide to land on the fit.
    window.ui.anim_controller.update(0.3f);
    expect_limits(axes.x_limits(), fit_x.min, fit_x.max);
    expect_limits(axes.y_limits(), fit_y.min, fit_y.max);
    EXPECT_EQ(window.ui.undo_mgr.undo_description(), "Reset view");

    // Undo and redo set the limits directly, with no animation update between them.
    window.ui.undo_mgr.undo();
    expect_limits(axes.x_limits(), 40.0, 50.0);
    expect_limits(axes.y_limits(), 0.0, 1.0);
    window.ui.undo_mgr.redo();
    expect_limits(axes.x_limits(), fit_x.min, fit_x.max);
    expect_limits(axes.y_limits(), fit_y.min, fit_y.max);
}

// A window with no figure accepts the command but records nothing.
TEST(ViewResetCommand, Fits3DAxesAtOnceAndNeedsAFigure) {
    StandardWindow empty;
    empty.open();
    ASSERT_TRUE(empty.run("view.reset"));
    EXPECT_EQ(empty.ui.undo_mgr.undo_count(), 0u);

    StandardWindow window;
    Axes3D& axes = window.add_figure().subplot3d(1, 1, 1);
    const std::vector<float> v{0.0f, 10.0f};
    // The 3D data span 0..10, so a fit must pull the max well below the 100..200 set next; the
    // bound 20 leaves room for padding.
    axes.line3d(v, v, v);
    axes.xlim(100.0, 200.0);
    window.open();
    ASSERT_TRUE(window.run("view.reset"));
    EXPECT_LT(axes.x_limits().max, 20.0);
    // On 3D axes the fit is applied at once, with no glide left running.
    EXPECT_FALSE(window.ui.anim_controller.has_active_animations());
    EXPECT_EQ(window.ui.undo_mgr.undo_description(), "Reset view");
    window.ui.undo_mgr.undo();
    expect_limits(axes.x_limits(), 100.0, 200.0);
}

// The left axes have a recorded home view, and the right ones have none and are fitted to their
// data.
TEST(ViewHomeCommand, RestoresRecordedLimitsFitsTheRestAndUndoes) {
    StandardWindow window;
    Figure& figure = window.add_figure();
    Axes& recorded = figure.subplot(1, 2, 1);
    Axes& unrecorded = figure.subplot(1, 2, 2);
    const std::vector<float> x{0.0f, 1.0f};
    unrecorded.line(x, x);
    unrecorded.auto_fit();
    const AxisLimits fit = unrecorded.x_limits();
    window.open();
    // The entry is keyed by the axes' address and holds the x limits, then the y limits.
    window.ui.home_limits[&recorded] = {AxisLimits{-3.0, 3.0}, AxisLimits{-2.0, 2.0}};
    recorded.xlim(10.0, 20.0);
    unrecorded.xlim(10.0, 20.0);

    ASSERT_TRUE(window.run("view.home"));
    expect_limits(recorded.x_limits(), -3.0, 3.0);
    expect_limits(recorded.y_limits(), -2.0, 2.0);
    expect_limits(unrecorded.x_limits(), fit.min, fit.max);
    // Home sets limits at once, with no glide.
    EXPECT_FALSE(window.ui.anim_controller.has_active_animations());
    EXPECT_EQ(window.ui.undo_mgr.undo_description(), "Restore original view");
    // One undo restores both axes, so the command records a single entry for the whole figure.
    window.ui.undo_mgr.undo();
    expect_limits(recorded.x_limits(), 10.0, 20.0);
    expect_limits(unrecorded.x_limits(), 10.0, 20.0);
    window.ui.undo_mgr.redo();
    expect_limits(recorded.x_limits(), -3.0, 3.0);
}

// The command fits the axes set active here.
TEST(ViewAutofitCommand, FitsTheAxesLastPressedOn) {
    StandardWindow window;
    Axes& axes = window.add_figure().subplot(1, 1, 1);
    const std::vector<float> x{0.0f, 100.0f};
    axes.line(x, x);
    axes.xlim(1.0, 2.0);
    window.open();
    window.ui.input_handler.set_active_axes(&axes);
    ASSERT_TRUE(window.run("view.autofit"));
    // The bounds are one-sided because the fit may pad beyond the data range 0..100.
    EXPECT_LE(axes.x_limits().min, 0.0);
    EXPECT_GE(axes.x_limits().max, 100.0);
    EXPECT_EQ(window.ui.undo_mgr.undo_description(), "Auto-fit axes");
    window.ui.undo_mgr.undo();
    expect_limits(axes.x_limits(), 1.0, 2.0);
}

// A view step taken on a following live plot is undone to following: the window over the
// newest data and y fitted to what it shows, as play gives, not the limits it had then, whose
// data have moved on. Redo gives back what the step did. A step taken on a paused plot is
// undone to the limits it had. A reset (Reset View, Zoom to Fit) of a live plot follows.
TEST(ViewStepsOnALivePlot, UndoGivesBackFollowingAndRedoTheStep) {
    // paused_before gives the plot explicit limits before the step, which pauses its stream, and
    // follows_after is whether the step leaves it following: only the zooms stop it.
    const struct {
        const char* command;
        bool paused_before;
        bool follows_after;  // what the step left
    } cases[] = {
        {"view.autofit", false, true},   {"view.home", false, true},
        {"view.zoom_in", false, false},  {"view.zoom_out", false, false},
        {"view.reset", false, true},     {"view.autofit", true, true},
        {"view.reset", true, true},      {"view.zoom_in", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.paused_before ? " on a paused plot" : ""));
        StandardWindow window;
        Axes& axes = window.add_figure().subplot(1, 1, 1);
        LineSeries& line = axes.line();
        // sent counts samples appended, and sample i sits at time i / 10 s.
        int sent = 0;
        // 10 Hz of a value that drifts up: a later window needs another y range.
        const auto send_until = [&](double seconds) {
            // Each call carries on from the last appended sample up to and including `seconds`, so
            // send_until(60) appends 601 samples, and then it moves the presented window's right
            // edge there.
            for (; sent / 10.0 <= seconds; ++sent)
                line.append(sent / 10.0, sent / 100.0 + 0.5 * std::sin(sent / 10.0));
            axes.set_presented_buffer_right_edge(seconds);
        };
        send_until(60.0);
        // A 30 s presented window makes the following view 30..60.
        axes.presented_buffer(30.0f);
        if (c.paused_before) axes.xlim(35.0, 45.0);
        const AxisLimits before_x = axes.x_limits();
        const AxisLimits before_y = axes.y_limits();
        window.open();
        window.ui.input_handler.set_active_axes(&axes);

        ASSERT_TRUE(window.run(c.command));
        // One second lets a reset's glide finish and does no harm after the other commands.
        window.ui.anim_controller.update(1.0f);  // a reset's glide, ended
        ASSERT_EQ(axes.follows_stream(), c.follows_after);
        const AxisLimits step_x = axes.x_limits();
        const AxisLimits step_y = axes.y_limits();
        // The stream moves on by 120 samples, so undo must work against data the step never saw.
        send_until(72.0);  // 12 s later

        ASSERT_TRUE(window.ui.undo_mgr.undo());
        if (c.paused_before) {
            EXPECT_TRUE(axes.stream_paused());
            EXPECT_EQ(axes.x_limits(), before_x);
            EXPECT_EQ(axes.y_limits(), before_y);
            continue;
        }
        // This reference gets the same samples and window, and its y limits are what following
        // alone gives at edge 72.
        Axes fitted;  // the same stream, never zoomed
        fitted.line(line.x, line.y);
        fitted.presented_buffer(30.0f);
        fitted.set_presented_buffer_right_edge(72.0);
        EXPECT_TRUE(axes.follows_stream());
        // Following with a 30 s window ending at 72 gives 42..72.
        EXPECT_EQ(axes.x_limits(), (AxisLimits{42.0, 72.0}));
        // No stored y limit means y is refitted to the shown data rather than pinned.
        EXPECT_FALSE(axes.stored_ylim.has_value());
        EXPECT_EQ(axes.y_limits(), fitted.y_limits());

        ASSERT_TRUE(window.ui.undo_mgr.redo());
        EXPECT_EQ(axes.follows_stream(), c.follows_after);
        if (c.follows_after) {
            EXPECT_EQ(axes.x_limits(), (AxisLimits{42.0, 72.0}));
            EXPECT_EQ(axes.y_limits(), fitted.y_limits());
        } else {
            // A zoom's redo gives back the exact limits it left, even though the data moved on.
            EXPECT_EQ(axes.x_limits(), step_x);
            EXPECT_EQ(axes.y_limits(), step_y);
        }
    }
}

// Reset View over a figure with a live plot beside an ordinary one: the live plot takes the
// live view at once (following over its full window, which the wheel had narrowed, y fitted)
// and no glide lands on it later; the ordinary plot glides to its fit as before. One undo
// gives both back what they showed: the live plot follows over its narrowed window again.
TEST(ViewResetCommand, ALivePlotFollowsOverItsFullWindowBesideAnOrdinaryOne) {
    StandardWindow window;
    Figure& figure = window.add_figure();
    Axes& live = figure.subplot(2, 1, 1);
    Axes& plain = figure.subplot(2, 1, 2);
    // The live plot takes the top 280 rows and the plain one starts at 300, so point (400, 140) is
    // inside the live plot only.
    live.viewport = Rect{0.0f, 0.0f, 800.0f, 280.0f};
    plain.viewport = Rect{0.0f, 300.0f, 800.0f, 280.0f};
    LineSeries& line = live.line();
    int sent = 0;
    const auto send_until = [&](double seconds) {
        for (; sent / 10.0 <= seconds; ++sent)
            line.append(sent / 10.0, sent / 100.0 + 0.5 * std::sin(sent / 10.0));
        live.set_presented_buffer_right_edge(seconds);
    };
    send_until(60.0);
    live.presented_buffer(30.0f);
    // The plain plot's limits are read after the line is added and before xlim and ylim override
    // them, so they are its fit.
    plain.line(std::vector<float>{0.0f, 100.0f}, std::vector<float>{-5.0f, 5.0f});
    const AxisLimits plain_fit_x = plain.x_limits(), plain_fit_y = plain.y_limits();
    plain.xlim(40.0, 50.0);
    plain.ylim(0.0, 1.0);
    window.open();
    window.ui.input_handler.set_figure(&figure);
    window.ui.input_handler.on_scroll(0.0, 3.0, 400.0, 140.0);  // the wheel over the live plot
    const AxisLimits narrowed = live.x_limits();
    ASSERT_TRUE(live.follows_stream());
    // A span under 20 proves the wheel shrank the 30 s window while the plot kept following.
    ASSERT_LT(narrowed.max - narrowed.min, 20.0) << "the wheel did not narrow the live window";

    ASSERT_TRUE(window.run("view.reset"));
    EXPECT_TRUE(live.follows_stream());
    // The live plot gets the full 30..60 window straight away, not through a glide.
    EXPECT_EQ(live.x_limits(), (AxisLimits{30.0, 60.0}));
    window.ui.anim_controller.update(1.0f);  // every glide lands
    // After six more seconds the window is 36..66, so the live plot is still following and no
    // glide has pinned it.
    send_until(66.0);
    Axes fitted;  // the same stream over the full window, never zoomed
    fitted.line(line.x, line.y);
    fitted.presented_buffer(30.0f);
    fitted.set_presented_buffer_right_edge(66.0);
    EXPECT_TRUE(live.follows_stream());
    EXPECT_EQ(live.x_limits(), (AxisLimits{36.0, 66.0}));
    EXPECT_EQ(live.y_limits(), fitted.y_limits());
    expect_limits(plain.x_limits(), plain_fit_x.min, plain_fit_x.max);
    expect_limits(plain.y_limits(), plain_fit_y.min, plain_fit_y.max);
    EXPECT_EQ(window.ui.undo_mgr.undo_description(), "Reset view");

    // Undo returns the live plot to following over the narrowed width, ending at the current edge
    // 66.
    ASSERT_TRUE(window.ui.undo_mgr.undo());
    EXPECT_TRUE(live.follows_stream());
    EXPECT_NEAR(live.x_limits().min, 66.0 - (narrowed.max - narrowed.min), 1e-9);
    EXPECT_EQ(live.x_limits().max, 66.0);
    expect_limits(plain.x_limits(), 40.0, 50.0);
    expect_limits(plain.y_limits(), 0.0, 1.0);
    ASSERT_TRUE(window.ui.undo_mgr.redo());
    EXPECT_EQ(live.x_limits(), (AxisLimits{36.0, 66.0}));
    expect_limits(plain.x_limits(), plain_fit_x.min, plain_fit_x.max);
}

// The start has the inspector hidden and the nav rail expanded, so one panel shows.
TEST(ViewPanelCommands, FullscreenHidesEitherPanelAndOnlyThenShowsBoth) {
    StandardWindow window;
    window.add_figure();
    // The imgui integration is installed before open, and its layout manager holds the panel
    // state.
    window.ui.imgui = make_imgui_integration();
    window.open();
    LayoutManager& layout = window.ui.imgui->layout_manager();
    layout.set_inspector_visible(false);
    layout.set_nav_rail_expanded(true);

    // With one panel showing, fullscreen hides it, leaving both hidden.
    ASSERT_TRUE(window.run("view.fullscreen"));
    EXPECT_FALSE(layout.is_inspector_visible());
    EXPECT_FALSE(layout.is_nav_rail_expanded());
    // With both hidden, the same command shows both.
    ASSERT_TRUE(window.run("view.fullscreen"));
    EXPECT_TRUE(layout.is_inspector_visible());
    EXPECT_TRUE(layout.is_nav_rail_expanded());
    EXPECT_EQ(window.ui.undo_mgr.undo_description(), "Toggle fullscreen");
    // Two undos step back through both toggles to the starting layout.
    window.ui.undo_mgr.undo();
    window.ui.undo_mgr.undo();
    EXPECT_FALSE(layout.is_inspector_visible());
    EXPECT_TRUE(layout.is_nav_rail_expanded());
}

TEST(ViewPanelCommands, CrosshairAndLegendSwitchesNameTheNewState) {
    StandardWindow window;
    Figure& figure = window.add_figure();
    window.ui.data_interaction = std::make_unique<DataInteraction>();
    window.open();
    // The crosshair's starting state is read rather than assumed, and the expected description
    // follows from it.
    const bool crosshair = window.ui.data_interaction->crosshair.enabled;

    ASSERT_TRUE(window.run("view.toggle_crosshair"));
    EXPECT_EQ(window.ui.data_interaction->crosshair.enabled, !crosshair);
    EXPECT_EQ(window.ui.undo_mgr.undo_description(),
              crosshair ? "Hide crosshair" : "Show crosshair");
    // The legend starts visible, so the first toggle hides it and names the record "Hide legend".
    ASSERT_TRUE(window.run("view.toggle_legend"));
    EXPECT_FALSE(figure.legend_visible);
    EXPECT_EQ(window.ui.undo_mgr.undo_description(), "Hide legend");
    ASSERT_TRUE(window.run("view.toggle_legend"));
    EXPECT_EQ(window.ui.undo_mgr.undo_description(), "Show legend");

    // The two legend undos come first, and the third undo reverts the crosshair.
    window.ui.undo_mgr.undo();
    window.ui.undo_mgr.undo();
    EXPECT_TRUE(figure.legend_visible);
    window.ui.undo_mgr.undo();
    EXPECT_EQ(window.ui.data_interaction->crosshair.enabled, crosshair);
    // The crosshair record reads the window's slot again: an emptied slot makes it a no-op.
    window.ui.data_interaction.reset();
    // Redo still reports success after the slot is emptied.
    EXPECT_TRUE(window.ui.undo_mgr.redo());
}

TEST(ViewToggle3DCommand, RunsTheModeTransitionBothWays) {
    StandardWindow window;
    Axes3D& axes = window.add_figure().subplot3d(1, 1, 1);
    // The grid plane count and the saved camera distance are what the finished transition must
    // hand back.
    axes.grid_planes = 3;
    window.open();
    window.ui.saved_3d_camera.distance = 12.0f;
    WindowUIContext& ui = window.ui;

    ASSERT_TRUE(window.run("view.toggle_3d"));  // a new window starts in 2D: towards 3D
    EXPECT_TRUE(ui.mode_transition.is_active());
    EXPECT_EQ(ui.mode_transition.direction(), ModeTransitionDirection::To3D);
    EXPECT_TRUE(ui.is_3d_mode);
    EXPECT_FALSE(ui.input_handler.orbit_locked());
    // A full second of update lets the transition reach its end state.
    ui.mode_transition.update(1.0f);
    EXPECT_FLOAT_EQ(ui.mode_transition.interpolated_camera().distance, 12.0f);  // the saved camera
    EXPECT_EQ(ui.mode_transition.interpolated_grid_planes(), 3u);

    // The axes camera is changed before leaving 3D, and the switch to 2D stores it in
    // saved_3d_camera.
    axes.camera->azimuth = 77.0f;
    ASSERT_TRUE(window.run("view.toggle_3d"));
    EXPECT_EQ(ui.mode_transition.direction(), ModeTransitionDirection::To2D);
    EXPECT_FALSE(ui.is_3d_mode);
    // Orbiting is locked in 2D and was unlocked in 3D.
    EXPECT_TRUE(ui.input_handler.orbit_locked());
    EXPECT_FLOAT_EQ(ui.saved_3d_camera.azimuth, 77.0f);

    // While the transition runs a further switch is ignored.
    ASSERT_TRUE(window.run("view.toggle_3d"));
    EXPECT_EQ(ui.mode_transition.direction(), ModeTransitionDirection::To2D);
    EXPECT_FALSE(ui.is_3d_mode);
    // Neither toggle left an undo record.
    EXPECT_EQ(ui.undo_mgr.undo_count(), 0u);
}

// With only 2D axes the switch starts no transition and the window stays in 2D.
TEST(ViewToggle3DCommand, FigureWithout3DAxesIsLeftAlone) {
    StandardWindow window;
    window.add_figure().subplot(1, 1, 1);
    window.open();
    ASSERT_TRUE(window.run("view.toggle_3d"));
    EXPECT_FALSE(window.ui.mode_transition.is_active());
    EXPECT_FALSE(window.ui.is_3d_mode);
}

// Three figures a, b and c are shown in one pane with b active before the first split.
TEST(ViewSplitCommands, FirstSplitMovesTheNextTabAndKeepsTheRestInTheFirstPane) {
    StandardWindow window;
    for (int i = 0; i < 3; ++i) window.add_figure();
    window.open();
    FigureManager& figures = *window.ui.fig_manager;
    const FigureId a = window.ids[0], b = window.ids[1], c = window.ids[2];
    figures.switch_to(b);
    ASSERT_EQ(figures.active_id, b);
    window.show_in_single_pane();

    ASSERT_TRUE(window.run("view.split_right"));
    SplitViewManager& split = window.ui.dock_system.split_view;
    ASSERT_TRUE(split.is_split());
    const SplitPane* root = split.root();
    ASSERT_NE(root, nullptr);
    // split_right gives a horizontal root, with b and c kept in the first pane, b still shown, and
    // a moved to the second pane.
    EXPECT_EQ(root->direction, SplitDirection::Horizontal);
    ASSERT_TRUE(root->first && root->second);
    EXPECT_EQ(root->first->figure_ids, (std::vector<FigureId>{b, c}));
    EXPECT_EQ(root->first->active_figure, b);
    EXPECT_EQ(root->second->figure_ids, (std::vector<FigureId>{a}));
    // active_figure_index returns the active figure's id, b.
    EXPECT_EQ(split.active_figure_index(), b);

    // A further split takes the figure after the active pane's shown one.
    ASSERT_TRUE(window.run("view.split_down"));
    // The second split adds one pane, so the root now has three leaves.
    EXPECT_EQ(split.root()->count_leaves(), 3u);
    ASSERT_TRUE(window.run("view.reset_splits"));
    EXPECT_FALSE(split.is_split());
}

// With a single figure the split command does nothing and the view stays unsplit.
TEST(ViewSplitCommands, OneFigureIsNotSplit) {
    StandardWindow window;
    window.add_figure();
    window.open();
    window.show_in_single_pane();
    ASSERT_TRUE(window.run("view.split_right"));
    EXPECT_FALSE(window.ui.dock_system.split_view.is_split());
}

}  // namespace
}  // namespace quorvel
