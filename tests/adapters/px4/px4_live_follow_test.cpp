// quorvel-px4's live plot following the stream again, run whole under Xvfb with its own
// runtime and commands: play after a zoom, the undo of Zoom to Fit taken while following, and
// each way to reset the view. Each comes back to the newest window, with y fitted to what the
// plot shows and its lines holding the samples held while it was paused.
#include "adapters/px4/px4_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/session_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "tests/app/display_available.hpp"
#include "tests/ui/commands/log_capture.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/gesture_recognizer.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

class Px4LiveFollow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        program = std::make_unique<Px4Program>(Px4AppConfig{});
        ASSERT_TRUE(program->start());
        WindowManager* windows = program->app.window_manager();
        main = windows->find_window(windows->main_window_id());
        ASSERT_NE(main, nullptr);

        // Connected as the "Connection" menu does; a port taken meanwhile: another one.
        Px4AppShell& shell = program->shell;
        for (int attempt = 0; attempt < 5 && shell.bridge.state() == BridgeState::Disconnected; ++attempt) {
            shell.config.port = loopback::free_port();
            shell.connect();
        }
        ASSERT_NE(shell.bridge.state(), BridgeState::Disconnected) << shell.bridge.last_error();
        // The first datagram starts the live clock.
        loopback::Sender sender;
        sender.send(shell.bridge.port(), mavlink_test::frame_v1(2, std::vector<std::uint8_t>(12, 1), 137));
        ASSERT_TRUE(loopback::wait_until([&] { return shell.bridge.channel_latest("MSG_2").has_value(); },
                                         std::chrono::milliseconds(10000)));
        shell.plot_manager.add_live_field("ATTITUDE", "roll");
        send_until(60.0);
        steps(3);
        ASSERT_EQ(figure().axes.size(), 1u);
        ASSERT_TRUE(plot().follows_stream());
        ASSERT_EQ(plot().x_limits(), (AxisLimits{30.0, 60.0}));
    }
    void TearDown() override {
        if (program) program->stop();
    }

    // Roll at 10 Hz up to `seconds` after the first message, drifting up so that a later
    // window needs another y range.
    void send_until(double seconds) {
        Px4Bridge& bridge = program->shell.bridge;
        for (; sent_ / 10.0 <= seconds + 1e-9; ++sent_) {
            TelemetryMessage message;
            message.name = "ATTITUDE";
            message.timestamp = *bridge.first_message_time() + static_cast<std::uint64_t>(sent_) * 100'000;
            message.fields.push_back({"roll", sent_ / 200.0 + 0.5 * std::sin(sent_ / 10.0)});
            bridge.get_channel("ATTITUDE")->push(std::move(message));
        }
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            program->app.session()->redraw_tracker.request_redraw("test");
            ASSERT_FALSE(program->step().done) << "step " << i;
        }
    }
    Figure& figure() { return *program->canvas_figure(); }
    Axes& plot() { return *figure().axes[0]; }
    const LineSeries& roll() { return dynamic_cast<const LineSeries&>(*plot().series()[0]); }
    WindowUIContext& ui() { return *main->ui_ctx; }

    // Following the newest 30 s up to `edge`, y fitted to the roll it shows, and the line holds
    // the samples up to there.
    void expect_following_to(double edge) {
        EXPECT_TRUE(plot().follows_stream());
        EXPECT_EQ(plot().x_limits(), (AxisLimits{edge - 30.0, edge}));
        EXPECT_FALSE(plot().stored_ylim.has_value());
        ASSERT_FALSE(roll().x.empty());
        EXPECT_NEAR(roll().x.back(), edge, 1e-9);
        Axes fitted;  // the same line, following, never zoomed
        fitted.line(roll().x, roll().y);
        fitted.presented_buffer(30.0f);
        fitted.set_presented_buffer_right_edge(edge);
        EXPECT_EQ(plot().y_limits(), fitted.y_limits());
    }

    std::unique_ptr<Px4Program> program;
    WindowContext* main = nullptr;
    int sent_ = 0;
};

// Paused, zoomed in with the wheel, played from the pill: the plot follows the stream over its
// window again, y fitted to what it shows, not held at the zoom's range.
TEST_F(Px4LiveFollow, PlayAfterAZoomFollowsWithYFitted) {
    const AxisLimits shown = plot().x_limits();
    plot().xlim(shown.min, shown.max);  // what the pause pill does
    steps(2);
    const Rect area = plot().viewport;
    ASSERT_GT(area.w, 0.0f);
    ui().input_handler.on_scroll(0.0, 2.0, area.x + area.w * 0.7, area.y + area.h * 0.4);
    ASSERT_TRUE(plot().stream_paused());
    ASSERT_TRUE(plot().stored_ylim.has_value()) << "the wheel did not zoom the paused plot";
    send_until(72.0);
    steps(3);
    ASSERT_TRUE(plot().stream_paused());

    ui().imgui->sliding_window_requested = true;  // the play pill
    steps(3);
    expect_following_to(72.0);
}

// Zoom to Fit while following, undone 12 s later: following again over the newest window, not
// paused on the limits it had before the fit. Redo gives back what the fit left: following.
TEST_F(Px4LiveFollow, UndoOfZoomToFitFollowsAgain) {
    ui().input_handler.set_active_axes(&plot());
    ASSERT_TRUE(ui().cmd_registry.execute("view.autofit"));  // View > Zoom to Fit
    steps(2);
    ASSERT_TRUE(plot().follows_stream());
    send_until(72.0);
    steps(3);

    ASSERT_TRUE(ui().cmd_registry.execute("edit.undo"));
    steps(3);
    expect_following_to(72.0);

    send_until(75.0);
    ASSERT_TRUE(ui().cmd_registry.execute("edit.redo"));
    steps(3);
    expect_following_to(75.0);
}

// A marker pinned on the live roll names its sample: while the window slides it stays on it,
// with a live Negate applied, paused and played again; once the window has left the sample
// behind, the marker goes with it, said once in the status bar and the log. Never another
// sample's numbers.
TEST_F(Px4LiveFollow, AMarkerStaysOnItsLiveSampleAndGoesWithIt) {
    test::LogCapture log;
    DataInteraction& di = *ui().data_interaction;
    const auto pinned = std::find(roll().x.begin(), roll().x.end(), 40.0);
    ASSERT_NE(pinned, roll().x.end());
    const auto index = static_cast<std::size_t>(pinned - roll().x.begin());
    const double y = roll().y[index];
    ASSERT_TRUE(di.pin_marker(&roll(), index, &plot()));
    const auto shown = [&] { return DataMarkerManager::on_point_now(di.markers.markers().at(0)); };

    send_until(65.0);
    steps(3);
    ASSERT_NE(roll().x.front(), 30.0) << "the window did not slide";
    EXPECT_EQ(shown().data_x, 40.0);
    EXPECT_EQ(shown().data_y, y);
    EXPECT_EQ(roll().x[shown().point_index], 40.0);

    ASSERT_GT(command_bar::apply_registry_transform(figure(), "Negate", &ui().undo_mgr).changed, 0u);
    send_until(68.0);
    steps(3);
    EXPECT_EQ(shown().data_x, 40.0);
    EXPECT_EQ(shown().data_y, -y);

    const AxisLimits at_pause = plot().x_limits();
    plot().xlim(at_pause.min, at_pause.max);  // what the pause pill does
    send_until(100.0);
    steps(3);
    ASSERT_TRUE(plot().stream_paused());
    ASSERT_EQ(di.markers.size(), 1u) << "a paused plot keeps what it showed";
    EXPECT_EQ(shown().data_x, 40.0);
    EXPECT_EQ(shown().data_y, -y);

    ui().imgui->sliding_window_requested = true;  // the play pill
    steps(3);
    ASSERT_TRUE(plot().follows_stream());
    EXPECT_EQ(di.markers.size(), 0u) << "still pinned on a sample the window left";
    const std::string said = roll().label_text + ": a data marker went with its sample, which left the live window";
    EXPECT_NE(ui().imgui->status_note.find(said), std::string::npos) << ui().imgui->status_note;
    steps(3);
    EXPECT_EQ(log.count("ui: " + said), 1u);
}

// The ways to reset the view, each as the pilot takes it in the window.
enum class Reset { ResetViewMenu, KeyR, KeyA, DoubleClick, Home };

struct LiveReset {
    const char* name;
    Reset reset;
    bool paused_before;  // a pan paused the plot before the reset
};

// A hand-stepped clock for the window's double clicks and pan inertia.
GestureRecognizer::Clock::time_point reset_clock{std::chrono::hours(1)};
GestureRecognizer::Clock::time_point read_reset_clock() { return reset_clock; }

class Px4LiveReset : public Px4LiveFollow, public ::testing::WithParamInterface<LiveReset> {
protected:
    void SetUp() override {
        Px4LiveFollow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ui().gesture_recognizer.now = &read_reset_clock;
        ui().input_handler.set_clock(&read_reset_clock);
        handle = main->glfw_window;
    }
    void move(double x, double y) { WindowManager::glfw_cursor_pos_callback(handle, x, y); }
    void button(int action) { WindowManager::glfw_mouse_button_callback(handle, 0, action, 0); }
    void key(int k, int mods = 0) {
        WindowManager::glfw_key_callback(handle, k, 0, 1, mods);
        WindowManager::glfw_key_callback(handle, k, 0, 0, mods);
    }
    void later(double seconds) {
        reset_clock += std::chrono::duration_cast<GestureRecognizer::Clock::duration>(
            std::chrono::duration<double>(seconds));
    }
    // The pilot asks for the reset `way` (a double click at `x`, `y`), and a glide, had one
    // started, lands.
    void ask_reset(Reset way, double x, double y) {
        switch (way) {
            case Reset::ResetViewMenu: ASSERT_TRUE(ui().cmd_registry.execute("view.reset")); break;
            case Reset::KeyR: key('R'); break;
            case Reset::KeyA: key('A'); break;
            case Reset::DoubleClick:
                move(x, y);
                button(1);
                button(0);
                later(0.1);
                button(1);
                button(0);
                break;
            case Reset::Home: ui().imgui->reset_view_requested = true; break;
        }
        steps(2);
        ui().anim_controller.update(1.0f);
        steps(2);
    }
    // Following over a window `width` s wide up to `edge`, y fitted to the roll it shows.
    void expect_following(double edge, double width) {
        EXPECT_TRUE(plot().follows_stream());
        EXPECT_NEAR(plot().x_limits().min, edge - width, 1e-4);
        EXPECT_NEAR(plot().x_limits().max, edge, 1e-9);
        EXPECT_FALSE(plot().stored_ylim.has_value());
        Axes fitted;  // the same line, following that window
        fitted.line(roll().x, roll().y);
        fitted.presented_buffer(static_cast<float>(width));
        fitted.set_presented_buffer_right_edge(edge);
        EXPECT_EQ(plot().y_limits(), fitted.y_limits());
    }

    GLFWwindow* handle = nullptr;
};

// On a live plot the reset view is the live view: whichever way the pilot asks for it, the
// plot follows the stream over the full 30 s window that the wheel had narrowed, y fitted,
// and goes on following (no glide lands that pauses it). Its undo gives back the view before
// it: following over the narrowed window, or the limits a pan had paused it on. Redo follows
// over the full window again.
TEST_P(Px4LiveReset, FollowsOverTheFullWindowAndUndoGivesBackTheViewBefore) {
    const LiveReset& c = GetParam();
    const Rect area = plot().viewport;
    ASSERT_GT(area.w, 0.0f);
    const double cx = area.x + area.w * 0.5, cy = area.y + area.h * 0.5;
    move(cx, cy);
    steps(2);
    WindowManager::glfw_scroll_callback(handle, 0.0, 3.0);  // three notches in
    const double narrowed = plot().x_limits().max - plot().x_limits().min;
    ASSERT_TRUE(plot().follows_stream());
    ASSERT_NEAR(narrowed, 30.0 * std::pow(0.8, 3), 1e-3) << "the wheel did not narrow the window";
    if (c.paused_before) {
        button(1);
        move(cx + 80, cy);
        button(0);
        ASSERT_TRUE(plot().stream_paused()) << "the pan did not pause the plot";
    }
    steps(2);
    const AxisLimits before_x = plot().x_limits(), before_y = plot().y_limits();
    send_until(66.0);
    steps(2);
    later(1.0);  // the pan's press is no half of a double click

    ASSERT_NO_FATAL_FAILURE(ask_reset(c.reset, cx, cy));
    expect_following(66.0, 30.0);
    send_until(72.0);
    steps(3);
    expect_following(72.0, 30.0);
    ASSERT_TRUE(ui().undo_mgr.can_undo()) << "the reset is no undo step";

    key('Z', 2);  // Ctrl+Z
    steps(3);
    if (c.paused_before) {
        EXPECT_TRUE(plot().stream_paused());
        EXPECT_EQ(plot().x_limits(), before_x);
        EXPECT_EQ(plot().y_limits(), before_y);
    } else {
        expect_following(72.0, narrowed);
    }

    send_until(75.0);
    key('Z', 2 | 1);  // Ctrl+Shift+Z
    steps(3);
    expect_following(75.0, 30.0);
}

// The samples of the line whose x lies in `range`, as (x, y) pairs.
std::vector<std::pair<double, double>> samples_in(const LineSeries& line, AxisLimits range) {
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < line.x.size() && i < line.y.size(); ++i)
        if (line.x[i] >= range.min && line.x[i] <= range.max) out.emplace_back(line.x[i], line.y[i]);
    return out;
}

class Px4LiveResetUndone : public Px4LiveReset {
protected:
    // Paused by a pan, then zoomed in with the wheel: the view to come back to.
    void pause_and_zoom() {
        const Rect area = plot().viewport;
        ASSERT_GT(area.w, 0.0f);
        cx = area.x + area.w * 0.5;
        cy = area.y + area.h * 0.5;
        move(cx, cy);
        steps(2);
        button(1);
        move(cx + 80, cy);
        button(0);
        ASSERT_TRUE(plot().stream_paused()) << "the pan did not pause the plot";
        WindowManager::glfw_scroll_callback(handle, 0.0, 2.0);
        steps(2);
        ASSERT_TRUE(plot().stream_paused());
        later(1.0);  // the pan's press is no half of a double click
    }
    void reset(Reset way) {
        ASSERT_NO_FATAL_FAILURE(ask_reset(way, cx, cy));
        ASSERT_TRUE(plot().follows_stream());
        later(1.0);
    }

    double cx = 0.0, cy = 0.0;
};

// Paused and zoomed, reset to the live view, and undone once the samples that view showed
// have left the channel (it keeps the newest 100 s): the undo gives back the paused view with
// those samples, not an empty plot. They stay while it is paused, and the redo follows.
TEST_P(Px4LiveResetUndone, AfterTheSamplesLeftTheChannelGivesBackWhatTheViewShowed) {
    ASSERT_NO_FATAL_FAILURE(pause_and_zoom());
    const AxisLimits before_x = plot().x_limits(), before_y = plot().y_limits();
    const auto shown = samples_in(roll(), before_x);
    ASSERT_GT(shown.size(), 20u);
    ASSERT_NO_FATAL_FAILURE(reset(GetParam().reset));

    send_until(200.0);
    steps(3);
    expect_following(200.0, 30.0);
    ASSERT_TRUE(samples_in(roll(), before_x).empty());
    const auto channel = program->shell.bridge.get_channel("ATTITUDE")->snapshot();
    ASSERT_FALSE(channel.empty());
    ASSERT_GT(channel.front().timestamp, *program->shell.bridge.first_message_time() +
                                             static_cast<std::uint64_t>(before_x.max * 1e6))
        << "the samples the view showed are still in the channel";

    key('Z', 2);  // Ctrl+Z
    steps(3);
    EXPECT_TRUE(ui().undo_mgr.skipped().empty()) << ui().undo_mgr.skipped();
    ASSERT_TRUE(plot().stream_paused());
    EXPECT_EQ(plot().x_limits(), before_x);
    EXPECT_EQ(plot().y_limits(), before_y);
    EXPECT_EQ(samples_in(roll(), before_x), shown);

    // Paused, it keeps them as new samples come.
    send_until(210.0);
    steps(3);
    EXPECT_EQ(samples_in(roll(), before_x), shown);

    key('Z', 2 | 1);  // Ctrl+Shift+Z
    steps(3);
    expect_following(210.0, 30.0);
}

INSTANTIATE_TEST_SUITE_P(Resets, Px4LiveResetUndone,
                         ::testing::Values(LiveReset{"ResetView", Reset::ResetViewMenu, true},
                                           LiveReset{"R", Reset::KeyR, true}, LiveReset{"A", Reset::KeyA, true},
                                           LiveReset{"DoubleClick", Reset::DoubleClick, true},
                                           LiveReset{"Home", Reset::Home, true}),
                         [](const ::testing::TestParamInfo<LiveReset>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Resets, Px4LiveReset,
    ::testing::Values(LiveReset{"ResetView", Reset::ResetViewMenu, false},
                      LiveReset{"R", Reset::KeyR, false}, LiveReset{"A", Reset::KeyA, false},
                      LiveReset{"DoubleClick", Reset::DoubleClick, false},
                      LiveReset{"ResetViewWhilePaused", Reset::ResetViewMenu, true},
                      LiveReset{"AWhilePaused", Reset::KeyA, true},
                      LiveReset{"DoubleClickWhilePaused", Reset::DoubleClick, true}),
    [](const ::testing::TestParamInfo<LiveReset>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::adapters::px4::testing
