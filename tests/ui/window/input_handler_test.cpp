// InputHandler: scripts of presses, moves, releases, wheel turns and keys against in-memory
// figures, checked against the limits, cameras and undo entries they must leave.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "anim/easing.hpp"
#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/point_edit.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/commands/shortcut.hpp"
#include "ui/commands/shortcut_manager.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/animation_controller.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/gesture_recognizer.hpp"
#include "ui/window/input_handler.hpp"
#include "ui/window/transition_engine.hpp"

namespace quorvel {
namespace {

constexpr int LEFT = 0, RIGHT = 1, MIDDLE = 2;
constexpr int RELEASE = 0, PRESS = 1;
constexpr int CTRL = 2;
constexpr Rect plot_area{100.0f, 100.0f, 800.0f, 400.0f};

// A hand-stepped clock for pan inertia and double clicks.
InputHandler::Clock::time_point fake_now{};
InputHandler::Clock::time_point read_fake_now() { return fake_now; }
void advance(double seconds) {
    fake_now += std::chrono::duration_cast<InputHandler::Clock::duration>(std::chrono::duration<double>(seconds));
}

void expect_limits(const AxisLimits& l, double min, double max, double tolerance = 1e-9) {
    EXPECT_NEAR(l.min, min, tolerance);
    EXPECT_NEAR(l.max, max, tolerance);
}

// One step of an input script.
struct Event {
    enum Kind { Press, Release, Move, Wheel, Key } kind;
    double x = 0, y = 0;  // cursor; for Wheel y_offset is `amount`
    int button = LEFT;
    int mods = 0;
    double amount = 0;
};
Event press(double x, double y, int button = LEFT, int mods = 0) { return {Event::Press, x, y, button, mods}; }
Event release(double x, double y, int button = LEFT) { return {Event::Release, x, y, button}; }
Event move(double x, double y) { return {Event::Move, x, y}; }
Event wheel(double x, double y, double amount) { return {Event::Wheel, x, y, LEFT, 0, amount}; }

class Input : public ::testing::Test {
protected:
    Figure fig{FigureConfig{1000, 600}};
    Axes& ax = fig.subplot(1, 1, 1);
    AnimationController animations;
    GestureRecognizer gestures;
    UndoManager undo;
    InputHandler handler;
    std::vector<float> xs{0, 2, 4, 6, 8, 10};
    std::vector<float> ys{0, 1, 2, 3, 4, 5};

    void SetUp() override {
        fake_now = InputHandler::Clock::time_point{} + std::chrono::hours(1);
        gestures.now = &read_fake_now;
        handler.set_clock(&read_fake_now);
        ax.line(xs, ys);
        ax.xlim(0, 100);
        ax.ylim(0, 50);
        ax.viewport = plot_area;
        handler.set_figure(&fig);
        handler.set_active_axes(&ax);
        handler.set_viewport(plot_area.x, plot_area.y, plot_area.w, plot_area.h);
        handler.set_animation_controller(&animations);
        handler.set_gesture_recognizer(&gestures);
        handler.set_undo_manager(&undo);
    }

    void run(const std::vector<Event>& script) {
        for (const Event& e : script) {
            switch (e.kind) {
                case Event::Press: handler.on_mouse_button(e.button, PRESS, e.mods, e.x, e.y); break;
                case Event::Release: handler.on_mouse_button(e.button, RELEASE, e.mods, e.x, e.y); break;
                case Event::Move: handler.on_mouse_move(e.x, e.y); break;
                case Event::Wheel: handler.on_scroll(0, e.amount, e.x, e.y); break;
                case Event::Key: handler.on_key(e.button, PRESS, e.mods); break;
            }
        }
    }
    // Runs the animations out.
    void settle() {
        for (int i = 0; i < 60; ++i) handler.update(1.0f / 60.0f);
    }
    // The data point under a window point in `ax`.
    std::pair<double, double> data_at(double x, double y) {
        Axes* before = handler.active_axes();
        handler.set_active_axes(&ax);
        double dx = 0, dy = 0;
        handler.screen_to_data(x, y, dx, dy);
        handler.set_active_axes(before);
        return {dx, dy};
    }
};

// --- Wheel ---------------------------------------------------------------------------------

TEST_F(Input, WheelZoomsAboutTheCursor) {
    struct Case {
        double offset;
        float factor;  // share of each range shown afterwards
    };
    const Case cases[] = {{1, 0.8f}, {-1, 1.25f}, {2, 0.64f}, {20, 0.1f}, {-20, 10.0f}, {0.5, std::pow(0.8f, 0.5f)}};
    for (const Case& c : cases) {
        ax.xlim(0, 100);
        ax.ylim(0, 50);
        const auto [ax0, ay0] = data_at(300, 200);
        handler.on_scroll(0, c.offset, 300, 200);
        const double f = static_cast<double>(c.factor);
        EXPECT_NEAR(ax.x_limits().max - ax.x_limits().min, 100 * f, 1e-4 * f) << c.offset;
        EXPECT_NEAR(ax.y_limits().max - ax.y_limits().min, 50 * f, 1e-4 * f) << c.offset;
        // The data under the cursor stays under it.
        const auto [ax1, ay1] = data_at(300, 200);
        EXPECT_NEAR(ax1, ax0, 1e-4 * f) << c.offset;
        EXPECT_NEAR(ay1, ay0, 1e-4 * f) << c.offset;
    }
    EXPECT_EQ(undo.undo_count(), 0u);  // the 2D wheel zoom is not undoable
}

TEST_F(Input, WheelZoomStopsAtTheMinimumSpan) {
    ax.xlim(1000, 1001);
    ax.ylim(-1, 1);
    for (int i = 0; i < 100; ++i) handler.on_scroll(0, 5, 500, 300);
    const AxisLimits x = ax.x_limits();
    const double floor_x = 16 * 2.220446049250313e-16 * std::fabs(x.max);
    EXPECT_GE(x.max - x.min, floor_x * 0.999);
    EXPECT_LT(x.max - x.min, floor_x * 2);
    const AxisLimits y = ax.y_limits();
    EXPECT_GE(y.max - y.min, 1e-300);  // around zero the absolute floor holds
    EXPECT_GT(y.max, y.min);
}

TEST_F(Input, ZoomThatWouldLeaveFiniteNumbersIsRefused) {
    const double huge = std::numeric_limits<double>::max() / 4;
    ax.xlim(-huge, huge);
    ax.ylim(0, 1);
    handler.on_scroll(0, -20, 500, 300);  // ten times wider: beyond double range
    expect_limits(ax.x_limits(), -huge, huge, 0);
    expect_limits(ax.y_limits(), 0, 1, 0);
    handler.on_scroll(0, std::nan(""), 500, 300);
    expect_limits(ax.x_limits(), -huge, huge, 0);
    // The rule itself: non-finite input or output refused, narrow spans widened.
    EXPECT_FALSE(InputHandler::zoom_range(0, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(InputHandler::zoom_range(std::nan(""), 1));
    EXPECT_FALSE(InputHandler::zoom_range(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()));
    const auto zero = InputHandler::zoom_range(5, 5);
    ASSERT_TRUE(zero);
    EXPECT_GT(zero->max, zero->min);
    const auto reversed = InputHandler::zoom_range(2, 1);
    ASSERT_TRUE(reversed);
    EXPECT_GT(reversed->max, reversed->min);
}

TEST_F(Input, WheelOnAFollowingStreamChangesOnlyItsWindow) {
    ax.ylim(0, 50);
    ax.presented_buffer(10.0f);
    handler.on_scroll(0, 1, 500, 300);
    EXPECT_FLOAT_EQ(*ax.presented_buffer_width, 8.0f);
    expect_limits(ax.y_limits(), 0, 50);
    for (int i = 0; i < 10; ++i) handler.on_scroll(0, 20, 500, 300);
    EXPECT_FLOAT_EQ(*ax.presented_buffer_width, 0.1f);
    for (int i = 0; i < 10; ++i) handler.on_scroll(0, -20, 500, 300);
    EXPECT_FLOAT_EQ(*ax.presented_buffer_width, 86400.0f);
    EXPECT_TRUE(ax.follow);
}

// A following stream whose lines an FFT took off its clock shows them fitted, not its window:
// the wheel zooms into them as into any plot, and the window keeps its width for when they
// are back on the clock.
TEST_F(Input, WheelOnAFollowingStreamOfLinesOffItsClockZoomsThem) {
    PointEdit fft;
    fft.transform_type = TransformType::FFT;
    ax.series()[0]->point_edits = {fft};
    ax.auto_fit();
    ax.presented_buffer(10.0f);
    ax.set_presented_buffer_right_edge(100.0);
    const AxisLimits before = ax.x_limits();
    ASSERT_LT(before.max, 20.0);
    handler.on_scroll(0, 1, 500, 300);
    EXPECT_FLOAT_EQ(*ax.presented_buffer_width, 10.0f);
    const AxisLimits after = ax.x_limits();
    EXPECT_NEAR(after.max - after.min, 0.8 * (before.max - before.min), 1e-4);
    EXPECT_GT(after.min, before.min);
    EXPECT_LT(after.max, before.max);
}

TEST_F(Input, WheelOverEmptyCanvasScrollsATallPage) {
    fig.content_height = 1000;
    handler.set_canvas_height(600);
    handler.on_scroll(0, -2, 950, 20);  // outside the plot
    EXPECT_FLOAT_EQ(fig.scroll_y, 80);
    handler.on_scroll(0, -20, 950, 20);
    EXPECT_FLOAT_EQ(fig.scroll_y, 400);  // content minus canvas
    handler.on_scroll(0, 50, 950, 20);
    EXPECT_FLOAT_EQ(fig.scroll_y, 0);
    expect_limits(ax.x_limits(), 0, 100);

    // A page that fits: the wheel zooms the axes that were active.
    fig.content_height = 500;
    handler.on_scroll(0, 1, 950, 20);
    EXPECT_NEAR(ax.x_limits().max - ax.x_limits().min, 80, 1e-4);
    EXPECT_FLOAT_EQ(fig.scroll_y, 0);
}

// --- Right drag zoom ----------------------------------------------------------------------------

TEST_F(Input, RightDragZoomScripts) {
    struct Case {
        const char* name;
        std::vector<Event> moves;  // after a right press at (500, 300): anchor (50, 25)
        int axis;
        double fx, fy;             // factors applied to the ranges about the anchor
    };
    const double split = 1.0 + (0.925f - 1.0f) * 0.5f;
    const Case cases[] = {
        {"within the dead zone", {move(509, 309), move(491, 291)}, 0, 1, 1},
        {"20 px right locks x", {move(520, 300)}, 1, 0.9f, 1},
        {"x stays locked when the drag turns", {move(520, 300), move(520, 340)}, 1, 0.9f, 1},
        {"20 px up zooms y in", {move(500, 280)}, 2, 1, 0.9f},
        {"45 degrees splits evenly", {move(515, 285)}, 3, split, split},
        {"left zooms out", {move(480, 300)}, 1, 1.1f, 1},
    };
    for (const Case& c : cases) {
        ax.xlim(0, 100);
        ax.ylim(0, 50);
        handler.on_mouse_button(RIGHT, PRESS, 0, 500, 300);
        run(c.moves);
        EXPECT_EQ(handler.zoom_axis(), c.axis) << c.name;
        handler.on_mouse_button(RIGHT, RELEASE, 0, 500, 300);
        EXPECT_FALSE(handler.right_zooming());
        expect_limits(ax.x_limits(), 50 - 50 * c.fx, 50 + 50 * c.fx, 1e-5);
        expect_limits(ax.y_limits(), 25 - 25 * c.fy, 25 + 25 * c.fy, 1e-5);
    }
    EXPECT_EQ(undo.undo_count(), 0u);
}

TEST_F(Input, RightDragKeepsTheMinimumSpan) {
    ax.xlim(1e6, 1e6 + 1e-3);
    handler.on_mouse_button(RIGHT, PRESS, 0, 500, 300);
    for (int i = 1; i < 400; ++i) handler.on_mouse_move(500 + 20 * i, 300);
    const AxisLimits x = ax.x_limits();
    // The floor, less the rounding of its two ends (an ulp at 1e6 is 1.2e-10).
    EXPECT_GE(x.max - x.min, 16 * 2.220446049250313e-16 * 1e6 - 3e-10);
    EXPECT_TRUE(std::isfinite(x.min) && std::isfinite(x.max));
}

// --- Left button in the Pan tool -----------------------------------------------------------------

TEST_F(Input, PanFollowsTheCursorAndAClickRestoresTheView) {
    run({press(500, 300), move(540, 280), move(580, 260)});
    expect_limits(ax.x_limits(), -10, 90);  // 80 px of 800 for a range of 100
    expect_limits(ax.y_limits(), -5, 45);   // 40 px up of 400 for a range of 50
    advance(0.01);
    run({release(580, 260)});
    EXPECT_EQ(handler.drag_state(), 0);
    EXPECT_TRUE(animations.inertial_pans().empty());  // released where the last move was

    // A press and release within 4 pixels is a click: the view comes back exactly.
    ax.xlim(0.1, 99.7);
    ax.ylim(-3, 47);
    advance(1);
    run({press(500, 300), move(503, 302), release(503, 302)});
    expect_limits(ax.x_limits(), 0.1, 99.7, 0);
    expect_limits(ax.y_limits(), -3, 47, 0);

    // An axis that fitted its data fits it again after a click, beside one with set limits:
    // the click leaves no limits of its own behind.
    for (const bool x_fitted : {true, false}) {
        SCOPED_TRACE(x_fitted ? "x fitted" : "y fitted");
        ax.xlim(0.1, 99.7);
        ax.ylim(-3, 47);
        if (x_fitted)
            ax.stored_xlim.reset();
        else
            ax.clear_ylim();
        advance(1);
        run({press(500, 300), move(503, 302), release(503, 302)});
        EXPECT_EQ(ax.stored_xlim.has_value(), !x_fitted);
        EXPECT_EQ(ax.stored_ylim.has_value(), x_fitted);
    }
}

TEST_F(Input, PanReleasedMovingStartsInertia) {
    run({press(500, 300)});
    advance(0.06);
    run({move(540, 300)});
    advance(0.02);
    run({release(560, 300)});  // 20 px in 0.02 s: 1000 px/s to the right
    ASSERT_EQ(animations.inertial_pans().size(), 1u);
    EXPECT_NEAR(animations.inertial_pans()[0].velocity_x, -1000.0 * 100 / 800, 1e-2);
    EXPECT_FLOAT_EQ(animations.inertial_pans()[0].velocity_y, 0);
    EXPECT_FLOAT_EQ(animations.inertial_pans()[0].duration, 0.3f);

    // A release too long after the last motion, or too soon after the press, coasts not.
    animations.cancel_all();
    animations.gc();
    advance(1);
    run({press(500, 300)});
    advance(0.06);
    run({move(540, 300)});
    advance(0.2);
    run({release(560, 300)});
    EXPECT_TRUE(animations.inertial_pans().empty());
    advance(1);
    run({press(500, 300), move(540, 300)});
    advance(0.01);
    run({release(560, 300)});
    EXPECT_TRUE(animations.inertial_pans().empty());
}

TEST_F(Input, DoubleClickFitsTheViewAnimated) {
    run({press(500, 300), release(500, 300)});
    advance(0.2);
    run({press(501, 301)});
    EXPECT_EQ(handler.drag_state(), 0);  // no pan starts
    ASSERT_EQ(animations.limit_animations().size(), 1u);
    EXPECT_FLOAT_EQ(animations.limit_animations()[0].duration, 0.25f);
    expect_limits(ax.x_limits(), 0, 100);  // the old view until the animation runs
    settle();
    const AxisLimits fitted_x = ax.x_limits();
    const AxisLimits fitted_y = ax.y_limits();
    ax.auto_fit();
    expect_limits(fitted_x, ax.x_limits().min, ax.x_limits().max);
    expect_limits(fitted_y, ax.y_limits().min, ax.y_limits().max);

    // Slower than 400 ms: two single clicks.
    ax.xlim(0, 100);
    advance(1);
    run({press(500, 300), release(500, 300)});
    advance(0.5);
    run({press(500, 300), release(500, 300)});
    settle();
    expect_limits(ax.x_limits(), 0, 100);
}

// --- Box zoom ------------------------------------------------------------------------------------

TEST_F(Input, BoxZoomScripts) {
    struct Case {
        const char* name;
        ToolMode tool;
        int mods;
        std::vector<Event> drag;  // after the press at (300, 200): data (25, 37.5)
        bool zooms;
    };
    const Case cases[] = {
        {"box zoom tool", ToolMode::BoxZoom, 0, {move(500, 300), move(700, 400), release(700, 400)}, true},
        {"ctrl drag in the pan tool", ToolMode::Pan, CTRL, {move(700, 400), release(700, 400)}, true},
        {"5 px high is too small", ToolMode::BoxZoom, 0, {move(700, 205), release(700, 205)}, false},
        {"6 x 6 is enough", ToolMode::BoxZoom, 0, {move(306, 206), release(306, 206)}, true},
    };
    for (const Case& c : cases) {
        ax.xlim(0, 100);
        ax.ylim(0, 50);
        handler.set_tool_mode(c.tool);
        run({press(300, 200, LEFT, c.mods)});
        EXPECT_TRUE(handler.box_zoom().active) << c.name;
        run(c.drag);
        EXPECT_FALSE(handler.box_zoom().active) << c.name;
        EXPECT_FALSE(handler.ctrl_box_zoom()) << c.name;
        EXPECT_EQ(handler.drag_state(), 0) << c.name;
        settle();
        if (!c.zooms) {
            expect_limits(ax.x_limits(), 0, 100);
            expect_limits(ax.y_limits(), 0, 50);
            continue;
        }
        const Event& end = c.drag.back();
        const double x1 = 100.0 * (end.x - 100) / 800;
        const double y1 = 50.0 * (1 - (end.y - 100) / 400);
        expect_limits(ax.x_limits(), 25, x1, 1e-4);
        expect_limits(ax.y_limits(), y1, 37.5, 1e-4);
    }
    EXPECT_EQ(undo.undo_count(), 0u);
}

// Escape takes the box being dragged away, in the box-zoom tool and in a Ctrl drag of the
// pan tool alike, even where Escape is bound (closing the palette): the binding neither runs
// nor keeps the key from the drag. Without a drag the binding has Escape as before.
TEST_F(Input, EscapeDuringABoxZoomRemovesTheBox) {
    CommandRegistry registry;
    int cancels = 0;
    registry.register_command("app.cancel", "Cancel", [&] { ++cancels; }, "Escape", "App", 0);
    ShortcutManager shortcuts;
    shortcuts.set_command_registry(&registry);
    shortcuts.bind(Shortcut::from_string("Escape"), "app.cancel");
    struct Case {
        ToolMode tool;
        int mods;
        bool bound;
    };
    for (const Case& c : {Case{ToolMode::BoxZoom, 0, false}, Case{ToolMode::BoxZoom, 0, true},
                          Case{ToolMode::Pan, CTRL, true}}) {
        const std::string name = std::string(c.mods != 0 ? "ctrl drag" : "box tool") + (c.bound ? ", bound" : "");
        handler.set_shortcut_manager(c.bound ? &shortcuts : nullptr);
        handler.set_tool_mode(c.tool);
        cancels = 0;
        run({press(300, 200, LEFT, c.mods), move(700, 400)});
        ASSERT_TRUE(handler.box_zoom_held()) << name;
        handler.on_key(256, PRESS, 0);
        EXPECT_FALSE(handler.box_zoom().active) << name;
        EXPECT_FALSE(handler.box_zoom_held()) << name;
        EXPECT_EQ(handler.drag_state(), 0) << name;
        EXPECT_EQ(cancels, 0) << name;
        run({release(700, 400)});
        settle();
        expect_limits(ax.x_limits(), 0, 100);
        expect_limits(ax.y_limits(), 0, 50);
        handler.on_key(256, PRESS, 0);
        EXPECT_EQ(cancels, c.bound ? 1 : 0) << name << ": with no drag the binding has Escape";
    }
}

// One gesture at a time on a plot: a second button pressed while a drag is held starts
// nothing, and the held drag goes on and ends as if the second button had not been pressed.
TEST_F(Input, ASecondButtonDuringADragStartsNothing) {
    struct Case {
        const char* name;
        ToolMode tool;
        int first;
        int second;
        AxisLimits x_after;  // after the first button's drag from (300, 200) to (380, 200)
    };
    const Case cases[] = {
        {"right during a left pan", ToolMode::Pan, LEFT, RIGHT, {-10, 90}},
        {"middle during a left pan", ToolMode::Pan, LEFT, MIDDLE, {-10, 90}},
        {"left during a middle pan", ToolMode::Pan, MIDDLE, LEFT, {-10, 90}},
        {"right during a middle pan", ToolMode::Select, MIDDLE, RIGHT, {-10, 90}},
        {"left during a right zoom", ToolMode::Pan, RIGHT, LEFT, {}},
        {"middle during a select drag", ToolMode::Select, LEFT, MIDDLE, {0, 100}},
        {"right during a measure drag", ToolMode::Measure, LEFT, RIGHT, {0, 100}},
    };
    for (const Case& c : cases) {
        ax.xlim(0, 100);
        ax.ylim(0, 50);
        handler.set_tool_mode(c.tool);
        advance(1.0);  // no double click with the last case's press
        run({press(300, 200, c.first), move(340, 200), press(340, 200, c.second)});
        EXPECT_EQ(handler.middle_panning(), c.first == MIDDLE) << c.name;
        EXPECT_EQ(handler.right_zooming(), c.first == RIGHT) << c.name;
        EXPECT_EQ(handler.drag_state() == 1, c.first == LEFT && c.tool != ToolMode::Select) << c.name;
        run({move(380, 200), release(380, 200, c.second), move(380, 200), release(380, 200, c.first)});
        EXPECT_FALSE(handler.press_held()) << c.name;
        EXPECT_DOUBLE_EQ(ax.y_limits().max - ax.y_limits().min, 50.0) << c.name;
        if (c.first == RIGHT) {
            // The right drag alone: 80 px to the right narrows x about the press point.
            EXPECT_LT(ax.x_limits().max - ax.x_limits().min, 100.0) << c.name;
            continue;
        }
        expect_limits(ax.x_limits(), c.x_after.min, c.x_after.max);
    }
}

TEST_F(Input, BoxZoomWithoutAnimatorIsImmediate) {
    handler.set_animation_controller(nullptr);
    handler.set_tool_mode(ToolMode::BoxZoom);
    run({press(300, 200), move(700, 400), release(700, 400)});
    expect_limits(ax.x_limits(), 25, 75, 1e-4);
    expect_limits(ax.y_limits(), 12.5, 37.5, 1e-4);
}

TEST_F(Input, TransitionEngineIsPreferredWhenAttached) {
    TransitionEngine engine;
    handler.set_transition_engine(&engine);
    handler.set_tool_mode(ToolMode::BoxZoom);
    run({press(300, 200), move(700, 400), release(700, 400)});
    EXPECT_TRUE(animations.limit_animations().empty());
    EXPECT_TRUE(handler.has_active_animations());
    settle();
    expect_limits(ax.x_limits(), 25, 75, 1e-4);
    EXPECT_FALSE(handler.has_active_animations());
}

// --- Middle button, measure, hover ---------------------------------------------------------------

TEST_F(Input, MiddleDragPansInEveryTool) {
    handler.set_tool_mode(ToolMode::Measure);
    run({press(150, 150, MIDDLE), move(230, 190), release(230, 190, MIDDLE)});
    expect_limits(ax.x_limits(), -10, 90);
    expect_limits(ax.y_limits(), 5, 55);
    EXPECT_FALSE(handler.middle_panning());
    EXPECT_EQ(undo.undo_count(), 0u);
}

// A press beside every plot (a margin, the gap between panes, a splitter) acts on no axes,
// not even the one active before: every button in every tool leaves the view as it was.
TEST_F(Input, APressBesideEveryPlotActsOnNoAxes) {
    struct Case {
        ToolMode tool;
        int button;
        int mods;
    };
    const Case cases[] = {
        {ToolMode::Pan, LEFT, 0},     {ToolMode::Pan, LEFT, CTRL}, {ToolMode::BoxZoom, LEFT, 0},
        {ToolMode::Measure, LEFT, 0}, {ToolMode::Select, LEFT, 0}, {ToolMode::Pan, MIDDLE, 0},
        {ToolMode::Pan, RIGHT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tool " << static_cast<int>(c.tool) << " button " << c.button
                                          << " mods " << c.mods);
        handler.set_tool_mode(c.tool);
        advance(1);
        run({press(50, 50, c.button, c.mods)});
        EXPECT_FALSE(handler.press_held());
        run({move(400, 300), move(600, 450), release(600, 450, c.button)});
        expect_limits(ax.x_limits(), 0, 100);
        expect_limits(ax.y_limits(), 0, 50);
        EXPECT_FALSE(handler.box_zoom().active);
        EXPECT_EQ(handler.measure_state(), 0);
        EXPECT_FALSE(animations.has_active_animations());
    }
}

// While a press is held the window may make another figure or axes active (a click that
// changes the active pane re-aims the handler at that figure's first axes): the press keeps
// acting on the axes it landed on, and the new aim applies once it is released.
TEST_F(Input, AHeldPressKeepsItsAxesWhenTheWindowReAimsTheHandler) {
    Axes& right = fig.subplot(1, 2, 2);
    ax.viewport = {100, 100, 350, 400};
    right.viewport = {550, 100, 350, 400};
    right.xlim(1000, 2000);
    right.ylim(-1, 1);
    Figure other{FigureConfig{1000, 600}};
    Axes& elsewhere = other.subplot(1, 1, 1);
    elsewhere.viewport = plot_area;
    const AxisLimits elsewhere_x = elsewhere.x_limits();

    // A click on the right plot, re-aimed between its press and release: the view the
    // click restores is the right plot's own, on the right plot.
    run({press(700, 300)});
    handler.set_figure(&fig);
    handler.set_active_axes(&ax);
    run({move(702, 301), release(702, 301)});
    expect_limits(ax.x_limits(), 0, 100);
    expect_limits(ax.y_limits(), 0, 50);
    expect_limits(right.x_limits(), 1000, 2000);
    expect_limits(right.y_limits(), -1, 1);
    EXPECT_EQ(handler.active_axes(), &ax) << "the aim given meanwhile applies after the release";

    // A pan dragged over another pane's figure (the routing aims the handler at the figure
    // under the cursor) pans its own plot and ends with its release there.
    advance(1);
    run({press(700, 300)});
    handler.set_figure(&other);
    handler.set_active_axes(&elsewhere);
    run({move(735, 300)});
    expect_limits(right.x_limits(), 900, 1900);
    expect_limits(elsewhere.x_limits(), elsewhere_x.min, elsewhere_x.max);
    run({release(735, 300)});
    EXPECT_EQ(handler.drag_state(), 0);
    EXPECT_EQ(handler.figure(), &other);
    EXPECT_EQ(handler.active_axes(), &elsewhere);
    expect_limits(ax.x_limits(), 0, 100);
}

TEST_F(Input, MeasureClicksAndDrags) {
    handler.set_tool_mode(ToolMode::Measure);
    run({press(300, 200), release(302, 201)});  // under 5 px: first point
    EXPECT_EQ(handler.measure_state(), 1);
    run({move(500, 300)});
    EXPECT_FLOAT_EQ(handler.measure_end()[0], 50);  // follows the cursor
    run({press(700, 400)});
    EXPECT_EQ(handler.measure_state(), 2);
    EXPECT_FLOAT_EQ(handler.measure_start()[0], 25);
    EXPECT_FLOAT_EQ(handler.measure_start()[1], 37.5);
    EXPECT_FLOAT_EQ(handler.measure_end()[0], 75);
    EXPECT_FLOAT_EQ(handler.measure_end()[1], 12.5);
    run({release(700, 400)});
    run({press(100, 100)});  // the following press starts a new one
    EXPECT_EQ(handler.measure_state(), 0);
    EXPECT_TRUE(handler.measure_dragging());
    run({move(500, 500), release(500, 500)});
    EXPECT_EQ(handler.measure_state(), 2);
    EXPECT_FLOAT_EQ(handler.measure_end()[1], 0);
    expect_limits(ax.x_limits(), 0, 100);
}

// A measurement belongs to the plot it was taken on: another figure leaving the window keeps
// it (to be shown with its plot again), its own figure leaving takes it, shown or not.
TEST_F(Input, AMeasurementGoesOnlyWithItsOwnFigure) {
    Figure other{FigureConfig{1000, 600}};
    Axes& elsewhere = other.subplot(1, 1, 1);
    elsewhere.viewport = plot_area;
    handler.set_tool_mode(ToolMode::Measure);
    run({press(300, 200), move(500, 300), release(500, 300)});
    ASSERT_EQ(handler.measure_state(), 2);

    // Another figure is shown, then leaves (closed, detached): the measurement stays on `ax`.
    handler.set_figure(&other);
    handler.set_active_axes(&elsewhere);
    handler.clear_figure_cache(&other);
    EXPECT_EQ(handler.measure_state(), 2);
    EXPECT_EQ(handler.measure_axes(), &ax);

    // Its own figure leaves while another is shown, or while it is shown itself.
    handler.set_figure(&other);
    handler.clear_figure_cache(&fig);
    EXPECT_EQ(handler.measure_state(), 0);
    EXPECT_EQ(handler.measure_axes(), nullptr);

    handler.set_figure(&fig);
    handler.set_active_axes(&ax);
    run({press(300, 200), move(500, 300), release(500, 300)});
    ASSERT_EQ(handler.measure_state(), 2);
    handler.clear_figure_cache(&fig);
    EXPECT_EQ(handler.measure_state(), 0);
    EXPECT_EQ(handler.measure_axes(), nullptr);
}

// A measure, select rectangle or box zoom dragged out of its plot, over the plot beside it
// and on into another pane's figure (the window re-aims the handler there), stops at its
// own plot's edge: the left plot spans x 100..450 (data 0..100) and y 100..500 (data 50..0).
TEST_F(Input, DragsThatLeaveTheirPlotStopAtItsEdge) {
    Axes& right = fig.subplot(1, 2, 2);
    ax.viewport = {100, 100, 350, 400};
    right.viewport = {550, 100, 350, 400};
    right.xlim(1000, 2000);
    Figure other{FigureConfig{1000, 600}};
    Axes& elsewhere = other.subplot(1, 1, 1);
    elsewhere.viewport = {1000, 0, 400, 600};

    struct Case {
        const char* name;
        ToolMode tool;
        int mods;
        bool two_clicks;  // a measure placed by two clicks rather than by a drag
    };
    const Case cases[] = {
        {"measure drag", ToolMode::Measure, 0, false},
        {"two-click measure", ToolMode::Measure, 0, true},
        {"select rectangle", ToolMode::Select, 0, false},
        {"box zoom tool", ToolMode::BoxZoom, 0, false},
        {"ctrl drag in the pan tool", ToolMode::Pan, CTRL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ax.xlim(0, 100);
        ax.ylim(0, 50);
        handler.set_figure(&fig);
        handler.set_active_axes(&ax);
        handler.set_tool_mode(c.tool);
        advance(1);
        run({press(275, 200, LEFT, c.mods)});  // data (50, 37.5)
        if (c.two_clicks) run({release(276, 200)});
        run({move(700, 300)});  // over the right plot
        if (c.tool == ToolMode::Measure) {
            EXPECT_FLOAT_EQ(handler.measure_end()[0], 100.0f);
            EXPECT_FLOAT_EQ(handler.measure_end()[1], 25.0f);
        }
        handler.set_figure(&other);
        handler.set_active_axes(&elsewhere);
        run({move(1200, 700)});  // into the other pane, below the window's plots
        switch (c.tool) {
            case ToolMode::Measure:
                EXPECT_FLOAT_EQ(handler.measure_end()[0], 100.0f);
                EXPECT_FLOAT_EQ(handler.measure_end()[1], 0.0f);
                break;
            case ToolMode::Select:
                EXPECT_DOUBLE_EQ(handler.select_rect().x1, 450);
                EXPECT_DOUBLE_EQ(handler.select_rect().y1, 500);
                break;
            default:
                EXPECT_DOUBLE_EQ(handler.box_zoom().x1, 450);
                EXPECT_DOUBLE_EQ(handler.box_zoom().y1, 500);
                break;
        }
        if (c.two_clicks) {
            // The second click lands on the other figure's plot, where the window sent it.
            run({press(1200, 300)});
            EXPECT_EQ(handler.measure_state(), 2);
            EXPECT_FLOAT_EQ(handler.measure_end()[0], 100.0f);
            EXPECT_FLOAT_EQ(handler.measure_end()[1], 25.0f);
            run({release(1200, 300)});
        } else {
            run({release(1200, 700)});
        }
        settle();
        if (c.tool == ToolMode::BoxZoom || c.tool == ToolMode::Pan) {
            expect_limits(ax.x_limits(), 50, 100, 1e-4);
            expect_limits(ax.y_limits(), 0, 37.5, 1e-4);
        } else {
            expect_limits(ax.x_limits(), 0, 100);
            expect_limits(ax.y_limits(), 0, 50);
        }
        expect_limits(right.x_limits(), 1000, 2000);
        EXPECT_FALSE(handler.press_held());
        handler.set_tool_mode(ToolMode::Pan);
    }
}

TEST_F(Input, HoverMovesTheActiveAxesExceptDuringADrag) {
    Axes& right = fig.subplot(1, 2, 2);
    right.xlim(0, 1);
    right.ylim(0, 1);
    ax.viewport = {100, 100, 350, 400};
    right.viewport = {550, 100, 350, 400};
    run({move(200, 200)});
    EXPECT_EQ(handler.active_axes(), &ax);
    EXPECT_TRUE(handler.cursor().valid);
    run({move(700, 300)});
    EXPECT_EQ(handler.active_axes(), &right);
    EXPECT_FLOAT_EQ(handler.cursor().data_x, 150.0f / 350);
    run({move(500, 300)});  // the gap between the plots
    EXPECT_FALSE(handler.cursor().valid);
    EXPECT_EQ(handler.active_axes(), &right);

    // A pan that started on the left plot stays on it, also released over the right one.
    run({press(200, 300), move(700, 300)});
    EXPECT_EQ(handler.active_axes(), &ax);
    advance(0.06);
    run({move(720, 300)});
    advance(0.01);
    run({release(740, 300)});
    expect_limits(right.x_limits(), 0, 1);
    ASSERT_EQ(animations.inertial_pans().size(), 1u);
    EXPECT_EQ(animations.inertial_pans()[0].axes, &ax);
}

// The pointer rests while the layout and the limits change under it (a figure laid out anew
// on its first frames, a pan by keys): each frame's readout names where it rests now.
TEST_F(Input, TheReadoutFollowsTheLayoutUnderAPointerAtRest) {
    Axes& right = fig.subplot(1, 2, 2);
    right.xlim(0, 1);
    right.ylim(0, 1);
    ax.viewport = {100, 100, 350, 400};
    right.viewport = {550, 100, 350, 400};
    run({move(700, 300)});
    ASSERT_TRUE(handler.cursor().valid);
    EXPECT_FLOAT_EQ(handler.cursor().data_x, 150.0f / 350);

    // The plots move: the pointer now rests on the left one's data.
    ax.viewport = {600, 100, 350, 400};
    right.viewport = {1000, 100, 350, 400};
    handler.refresh_cursor();
    ASSERT_TRUE(handler.cursor().valid);
    EXPECT_FLOAT_EQ(handler.cursor().data_x, 100.0f * 100 / 350);
    // Its limits change.
    ax.xlim(0, 350);
    handler.refresh_cursor();
    EXPECT_FLOAT_EQ(handler.cursor().data_x, 100.0f);
    // Nothing lies under it any more.
    ax.viewport = {100, 100, 350, 400};
    handler.refresh_cursor();
    EXPECT_FALSE(handler.cursor().valid);
    // A pointer that left the window is under nothing, whatever moves into its last place.
    ax.viewport = {600, 100, 350, 400};
    handler.on_cursor_leave();
    handler.refresh_cursor();
    EXPECT_FALSE(handler.cursor().valid);
}

// --- 3D ------------------------------------------------------------------------------------------

class Input3D : public ::testing::Test {
protected:
    Figure fig{FigureConfig{1000, 600}};
    Axes3D& ax = fig.subplot3d(1, 1, 1);
    UndoManager undo;
    InputHandler handler;

    void SetUp() override {
        ax.xlim(0, 10);
        ax.ylim(0, 10);
        ax.zlim(0, 10);
        ax.viewport = plot_area;
        handler.set_figure(&fig);
        handler.set_undo_manager(&undo);
    }
};

TEST_F(Input3D, OrbitThenUndoAndRedo) {
    handler.on_mouse_button(LEFT, PRESS, 0, 500, 300);
    handler.on_mouse_move(550, 310);
    handler.on_mouse_move(600, 320);  // 100 px right, 20 down in two steps
    handler.on_mouse_button(LEFT, RELEASE, 0, 600, 320);
    EXPECT_NEAR(ax.camera->azimuth, 75, 1e-4);
    EXPECT_NEAR(ax.camera->elevation, 24, 1e-4);
    ASSERT_EQ(undo.undo_description(), "Orbit 3D");
    const Camera orbited = *ax.camera;
    ax.xlim(2, 3);  // a later change that the orbit's undo also reverts
    ASSERT_TRUE(undo.undo());
    EXPECT_NEAR(ax.camera->azimuth, 45, 1e-4);
    EXPECT_NEAR(ax.camera->elevation, 30, 1e-4);
    expect_limits(ax.x_limits(), 0, 10);
    ASSERT_TRUE(undo.redo());
    EXPECT_FLOAT_EQ(ax.camera->azimuth, orbited.azimuth);
    EXPECT_DOUBLE_EQ(ax.camera->position.x, orbited.position.x);
}

// A right button pressed while an orbit is held starts no zoom: the orbit runs on and ends
// as one undoable step.
TEST_F(Input3D, ASecondButtonDuringAnOrbitStartsNothing) {
    handler.on_mouse_button(LEFT, PRESS, 0, 500, 300);
    handler.on_mouse_move(550, 310);
    handler.on_mouse_button(RIGHT, PRESS, 0, 550, 310);
    EXPECT_FALSE(handler.right_zooming());
    handler.on_mouse_move(600, 320);
    handler.on_mouse_button(RIGHT, RELEASE, 0, 600, 320);
    EXPECT_TRUE(handler.orbiting());
    handler.on_mouse_button(LEFT, RELEASE, 0, 600, 320);
    EXPECT_NEAR(ax.camera->azimuth, 75, 1e-4);
    EXPECT_NEAR(ax.camera->elevation, 24, 1e-4);
    expect_limits(ax.x_limits(), 0, 10);
    EXPECT_EQ(undo.undo_count(), 1u);
    EXPECT_EQ(undo.undo_description(), "Orbit 3D");
}

TEST_F(Input3D, OrbitLockedPansTheCamera) {
    handler.set_orbit_locked(true);
    const vec3 target = ax.camera->target;
    handler.on_mouse_button(LEFT, PRESS, 0, 500, 300);
    handler.on_mouse_move(600, 300);
    EXPECT_FLOAT_EQ(ax.camera->azimuth, 45);
    EXPECT_NE(ax.camera->target.x, target.x);
}

TEST_F(Input3D, MiddlePanAndWheelAreUndoable) {
    handler.on_mouse_button(MIDDLE, PRESS, 0, 500, 300);
    handler.on_mouse_move(600, 350);
    handler.on_mouse_button(MIDDLE, RELEASE, 0, 600, 350);
    EXPECT_NE(ax.x_limits(), (AxisLimits{0, 10}));
    EXPECT_EQ(undo.undo_description(), "Pan 3D");
    undo.undo();
    expect_limits(ax.x_limits(), 0, 10);
    expect_limits(ax.y_limits(), 0, 10);
    expect_limits(ax.z_limits(), 0, 10);

    handler.on_scroll(0, 1, 500, 300);
    expect_limits(ax.x_limits(), 0.5, 9.5, 1e-6);  // a float factor of 0.9
    EXPECT_EQ(undo.undo_description(), "Zoom 3D");
    handler.on_scroll(0, -1, 500, 300);
    expect_limits(ax.x_limits(), 5 - 4.5 * 1.1f, 5 + 4.5 * 1.1f, 1e-5);
    undo.undo();
    undo.undo();
    expect_limits(ax.z_limits(), 0, 10);
    undo.redo();
    expect_limits(ax.z_limits(), 0.5, 9.5, 1e-6);

    // A sideways swipe alone zooms nothing.
    const std::size_t entries = undo.undo_count();
    handler.on_scroll(3, 0, 500, 300);
    expect_limits(ax.z_limits(), 0.5, 9.5, 1e-6);
    EXPECT_EQ(undo.undo_count(), entries);
}

TEST_F(Input3D, RightDragZoomsTheAxisAlongTheDrag) {
    handler.on_mouse_button(RIGHT, PRESS, 0, 500, 300);
    handler.on_mouse_move(505, 305);
    EXPECT_EQ(handler.zoom_axis(), 0);
    handler.on_mouse_move(500, 260);  // straight up
    const int axis = handler.zoom_axis();
    EXPECT_NE(axis, 0);
    handler.on_mouse_button(RIGHT, RELEASE, 0, 500, 260);
    EXPECT_EQ(undo.undo_description(), "Zoom 1D 3D");
    const AxisLimits zoomed[] = {ax.x_limits(), ax.y_limits(), ax.z_limits()};
    const int index = axis == 1 ? 0 : axis == 2 ? 1 : 2;
    EXPECT_LT(zoomed[index].max - zoomed[index].min, 10.0);
    for (int i = 0; i < 3; ++i) {
        if (i != index) expect_limits(zoomed[i], 0, 10);
    }
    undo.undo();
    expect_limits(ax.x_limits(), 0, 10);
    expect_limits(ax.y_limits(), 0, 10);
    expect_limits(ax.z_limits(), 0, 10);
}

// --- Keys ---------------------------------------------------------------------------------------

TEST_F(Input, OwnKeys) {
    struct Case {
        int key;
        int mods;
        bool grid_after;
        bool fits;
        int saves;
    };
    const Case cases[] = {
        {71, 0, false, false, 0},     // G toggles the grid
        {71, CTRL, true, false, 0},   // Ctrl+G: nothing here
        {65, 0, true, true, 0},       // A: animated auto-fit
        {65, CTRL, true, false, 0},
        {82, 0, true, true, 0},       // R: every axes of the figure
        {82, CTRL, true, false, 0},
        {83, 0, true, false, 0},      // S without Ctrl: nothing
        {83, CTRL, true, false, 1},   // Ctrl+S saves
        {67, CTRL, true, false, 0},
    };
    int saves = 0;
    handler.set_save_callback([&] { ++saves; });
    for (const Case& c : cases) {
        ax.grid(true);
        ax.xlim(0, 100);
        ax.ylim(0, 50);
        saves = 0;
        handler.on_key(c.key, PRESS, c.mods);
        handler.on_key(c.key, RELEASE, c.mods);
        settle();
        EXPECT_EQ(ax.grid_visible, c.grid_after) << c.key << "/" << c.mods;
        EXPECT_EQ(saves, c.saves) << c.key << "/" << c.mods;
        if (c.fits) {
            EXPECT_NEAR(ax.x_limits().max, 10.5, 1e-6) << c.key;  // data 0..10 padded by 5 %
        } else {
            expect_limits(ax.x_limits(), 0, 100);
        }
    }
}

// A constant series far from zero fits to a single float; the fitted view keeps the
// minimum span, animated or not.
TEST_F(Input, AutoFitOfAConstantSeriesKeepsASpan) {
    for (const bool animated : {true, false}) {
        Figure far{FigureConfig{1000, 600}};
        Axes& flat = far.subplot(1, 1, 1);
        const std::vector<float> x{3e9f, 3e9f}, y{1e9f, 1e9f};
        flat.line(x, y);
        flat.viewport = plot_area;
        handler.set_figure(&far);
        handler.set_active_axes(&flat);
        handler.set_animation_controller(animated ? &animations : nullptr);
        handler.on_key(65, PRESS, 0);  // A
        settle();
        EXPECT_GT(flat.x_limits().max - flat.x_limits().min, 0.0) << animated;
        EXPECT_GT(flat.y_limits().max - flat.y_limits().min, 0.0) << animated;
        EXPECT_NEAR(flat.x_limits().min, 3e9, 1.0);
        handler.clear_figure_cache(&far);
    }
}

TEST_F(Input, ShortcutsTakeKeysFirst) {
    CommandRegistry registry;
    int ran = 0;
    registry.register_command("view.toggle_grid", "Toggle Grid", [&] { ++ran; }, "G", "View", 0);
    ShortcutManager shortcuts;
    shortcuts.set_command_registry(&registry);
    shortcuts.bind(Shortcut::from_string("G"), "view.toggle_grid");
    handler.set_shortcut_manager(&shortcuts);
    ax.grid(true);
    handler.on_key(71, PRESS, 0);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(ax.grid_visible);
}

// --- Figure lifetime -------------------------------------------------------------------------------

TEST_F(Input, ClosingTheFigureDropsEverythingOfIt) {
    run({press(500, 300), move(600, 300)});
    animations.animate_axis_limits(ax, {0, 1}, {0, 1}, 1.0f, &ease::ease_out);
    handler.set_tool_mode(ToolMode::BoxZoom);
    handler.clear_figure_cache(&fig);
    EXPECT_EQ(handler.figure(), nullptr);
    EXPECT_EQ(handler.active_axes(), nullptr);
    EXPECT_EQ(handler.active_plot(), nullptr);
    EXPECT_EQ(handler.drag_state(), 0);
    EXPECT_FALSE(handler.has_active_animations());
    // Events after it touch nothing.
    run({move(650, 300), release(650, 300), wheel(500, 300, 1)});
    handler.on_key(71, PRESS, 0);
    expect_limits(ax.x_limits(), -12.5, 87.5);
}

TEST_F(Input, AFigureClosedInTheBackgroundLeavesNothingBehind) {
    auto other = std::make_unique<Figure>(FigureConfig{800, 600});
    Axes& gone = other->subplot(1, 1, 1);
    gone.viewport = plot_area;
    handler.set_figure(other.get());
    handler.set_tool_mode(ToolMode::Measure);
    run({press(300, 200), release(301, 201)});  // measure waiting on the other figure
    animations.animate_axis_limits(gone, {0, 1}, {0, 1}, 1.0f, &ease::ease_out);
    handler.set_figure(&fig);  // the window switches to another tab
    handler.clear_figure_cache(other.get());
    other.reset();
    EXPECT_EQ(handler.measure_axes(), nullptr);
    EXPECT_EQ(handler.active_axes(), nullptr);
    EXPECT_EQ(handler.active_plot(), nullptr);
    settle();  // no animation reaches the freed axes
    handler.on_key(65, PRESS, 0);
    run({move(300, 200), press(500, 300), release(500, 300)});
}

TEST_F(Input, UndoOfAClosedFigureDoesNothing) {
    auto closing = std::make_unique<Figure>(FigureConfig{800, 600});
    Axes3D& a3 = closing->subplot3d(1, 1, 1);
    a3.viewport = plot_area;
    handler.set_figure(closing.get());
    handler.on_mouse_button(LEFT, PRESS, 0, 500, 300);
    handler.on_mouse_move(600, 300);
    handler.on_mouse_button(LEFT, RELEASE, 0, 600, 300);
    handler.on_scroll(0, 1, 500, 300);
    ASSERT_EQ(undo.undo_count(), 2u);
    handler.clear_figure_cache(closing.get());
    closing.reset();
    EXPECT_TRUE(undo.undo());  // entries stay, but reach nothing
    EXPECT_TRUE(undo.undo());
    EXPECT_TRUE(undo.redo());
}


// --- With the data interaction layer -----------------------------------------------------------

class InputWithData : public Input {
protected:
    DataInteraction data;

    void SetUp() override {
        Input::SetUp();
        handler.set_data_interaction(&data);
    }
    // The frame's hover update, as the window's interface runs it after the input.
    void hover(double x, double y) {
        handler.on_mouse_move(x, y);
        data.update(handler.cursor(), fig);
    }
};

// The sample (4, 2) of the line lies at (132, 484) in the window.
TEST_F(InputWithData, ClicksPinAndRemoveDataTips) {
    hover(134, 482);
    run({press(134, 482), release(135, 482)});
    ASSERT_EQ(data.markers.size(), 1u);
    expect_limits(ax.x_limits(), 0, 100);
    // A right click on the marker removes it and starts no zoom.
    advance(1);
    run({press(132, 484, RIGHT)});
    EXPECT_EQ(data.markers.size(), 0u);
    EXPECT_FALSE(handler.right_zooming());
    run({release(132, 484, RIGHT)});
    // Away from every point a click pins nothing.
    advance(1);
    hover(700, 150);
    run({press(700, 150), release(700, 150)});
    EXPECT_EQ(data.markers.size(), 0u);
}

TEST_F(InputWithData, SelectToolPicksSeriesByRectangle) {
    std::vector<DataInteraction::RectSelectedEntry> picked;
    data.on_rect_selected = [&](const std::vector<DataInteraction::RectSelectedEntry>& e) { picked = e; };
    handler.set_tool_mode(ToolMode::Select);
    hover(110, 110);
    run({press(110, 110), move(300, 495)});
    EXPECT_TRUE(handler.selecting());
    EXPECT_DOUBLE_EQ(handler.select_rect().x1, 300);
    run({release(300, 495)});
    EXPECT_FALSE(handler.selecting());
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].axes, &ax);
    expect_limits(ax.x_limits(), 0, 100);
}

TEST_F(InputWithData, RegionToolSelectsAndEscapeDismisses) {
    handler.set_tool_mode(ToolMode::ROI);
    hover(110, 300);
    run({press(110, 300), move(200, 495), release(200, 495)});
    EXPECT_FALSE(handler.roi_dragging());
    EXPECT_TRUE(data.region.has_selection);
    EXPECT_FALSE(data.region.points.empty());
    handler.on_key(256, PRESS, 0);
    EXPECT_FALSE(data.region.has_selection);

    // A short click dismisses too; leaving the tool ends the selection.
    run({press(110, 300), move(200, 495), release(200, 495)});
    run({press(150, 300), release(151, 300)});
    EXPECT_FALSE(data.region.has_selection);
    run({press(110, 300), move(200, 495), release(200, 495)});
    handler.set_tool_mode(ToolMode::Pan);
    EXPECT_FALSE(data.region.has_selection);
}

TEST_F(InputWithData, MeasureToolShowsTheCrosshairAndGivesItBack) {
    for (const bool before : {false, true}) {
        data.crosshair.enabled = before;
        handler.set_tool_mode(ToolMode::Measure);
        EXPECT_TRUE(data.crosshair.enabled);
        handler.set_tool_mode(ToolMode::Pan);
        EXPECT_EQ(data.crosshair.enabled, before);
    }
    data.crosshair.enabled = false;
    handler.on_key(67, PRESS, 0);  // C
    EXPECT_TRUE(data.crosshair.enabled);
    handler.on_key(67, PRESS, CTRL);
    EXPECT_TRUE(data.crosshair.enabled);
    handler.on_key(67, PRESS, 0);
    EXPECT_FALSE(data.crosshair.enabled);
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// A click that does not pan leaves a following live plot following (so the first click of a
// double-click pauses nothing), and a double-click on either of two plots linked on x resets
// both: a live one takes the live view (following over the full window the wheel narrowed),
// an ordinary one glides to its fit, its link peer taking the limits it goes to as before.
TEST(InputLiveReset, DoubleClickOnLinkedPlotsLetsTheLiveOneFollow) {
    const struct {
        const char* name;
        bool on_live;  // the double-click lands on the live plot, else on the ordinary one
    } cases[] = {{"on the ordinary plot", false}, {"on the live plot", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure{FigureConfig{1000, 700}};
        Axes& live = figure.subplot(2, 1, 1);
        Axes& plain = figure.subplot(2, 1, 2);
        live.viewport = Rect{100.0f, 50.0f, 800.0f, 250.0f};
        plain.viewport = Rect{100.0f, 350.0f, 800.0f, 250.0f};
        std::vector<double> t, v;
        for (int i = 0; i <= 600; ++i) {
            t.push_back(i / 10.0);
            v.push_back(i / 100.0 + 0.5 * std::sin(i / 10.0));
        }
        live.line(t, v);
        live.presented_buffer(30.0f);
        live.set_presented_buffer_right_edge(60.0);
        plain.line(std::vector<double>{0.0, 100.0}, std::vector<double>{-5.0, 5.0});
        const AxisLimits plain_fit_x = plain.x_limits(), plain_fit_y = plain.y_limits();
        plain.xlim(40.0, 50.0);
        plain.ylim(0.0, 1.0);
        AnimationController animations;
        GestureRecognizer gestures;
        AxisLinkManager links;
        InputHandler handler;
        fake_now = InputHandler::Clock::time_point{} + std::chrono::hours(1);
        gestures.now = &read_fake_now;
        handler.set_clock(&read_fake_now);
        handler.set_figure(&figure);
        handler.set_active_axes(&live);
        handler.set_animation_controller(&animations);
        handler.set_gesture_recognizer(&gestures);
        handler.set_axis_link_manager(&links);
        ASSERT_NE(links.link(&live, &plain, LinkAxis::X), 0u);

        handler.on_scroll(0.0, 3.0, 500.0, 175.0);  // the wheel narrows the live window
        ASSERT_TRUE(live.follows_stream());
        ASSERT_LT(live.x_limits().max - live.x_limits().min, 20.0);
        advance(1.0);
        const double x = 500.0, y = c.on_live ? 175.0 : 475.0;
        handler.on_mouse_button(LEFT, PRESS, 0, x, y);
        handler.on_mouse_button(LEFT, RELEASE, 0, x, y);
        EXPECT_TRUE(live.follows_stream()) << "a click paused the live plot";
        advance(0.1);
        handler.on_mouse_button(LEFT, PRESS, 0, x, y);
        handler.on_mouse_button(LEFT, RELEASE, 0, x, y);
        const AxisLimits shown = live.x_limits();
        for (int i = 0; i < 60; ++i) handler.update(1.0f / 60.0f);  // every glide lands

        EXPECT_TRUE(live.follows_stream());
        EXPECT_EQ(live.x_limits(), (AxisLimits{30.0, 60.0}));
        EXPECT_FALSE(live.stored_ylim.has_value());
        if (c.on_live) {
            expect_limits(plain.x_limits(), shown.min, shown.max);  // what the live plot shows
            expect_limits(plain.y_limits(), 0.0, 1.0);               // linked on x only
        } else {
            expect_limits(plain.x_limits(), plain_fit_x.min, plain_fit_x.max);
            expect_limits(plain.y_limits(), plain_fit_y.min, plain_fit_y.max);
        }
    }
}

}  // namespace
}  // namespace quorvel
