// quorvel-px4's live plot following the stream again, run whole under Xvfb with its own
// runtime and commands: play after a zoom, and the undo of Zoom to Fit taken while following.
// Each comes back to the newest window, with y fitted to what the plot shows and its lines
// holding the samples held while it was paused.
#include "adapters/px4/px4_program.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/session_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "tests/app/display_available.hpp"
#include "ui/imgui/imgui_integration.hpp"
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

}  // namespace
}  // namespace quorvel::adapters::px4::testing
