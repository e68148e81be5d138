// The panel detach controller's transitions over stand-in windows: every window the
// controller asks for is recorded, and the test closes them as a user would.
#include "ui/window/panel_detach_controller.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "ui/commands/log_capture.hpp"

namespace quorvel {
namespace {

using State = PanelDetachController::State;

// Fixture that wires the controller to recording window callbacks, so each test sees every window
// asked for, every window destroyed and every detach or dock event in order.
class PanelDetachTest : public ::testing::Test {
protected:
    void SetUp() override {
        PanelWindowQueries q;
        // Each request is recorded before the refusal check, so `created` counts attempts, refused
        // ones included.
        q.create_panel_window = [this](std::uint32_t w, std::uint32_t h, const std::string& title,
                                       std::function<void()> draw, std::int32_t x,
                                       std::int32_t y) -> std::uint32_t {
            created.push_back({w, h, title, x, y});
            // Returning 0 means no window was made; the controller is expected to log a failure
            // and stay docked.
            if (refuse_windows) return 0;
            const std::uint32_t id = next_id++;
            alive[id] = true;
            draws[id] = std::move(draw);
            return id;
        };
        // Only windows the controller itself destroys are recorded here; a window the user closes
        // is marked false in `alive` and never appears.
        q.destroy_panel_window = [this](std::uint32_t id) {
            destroyed.push_back(id);
            alive.erase(id);
        };
        // The count check comes first so that `alive[id]` never inserts an entry for an unknown
        // id; an id whose entry is false reads as gone.
        q.window_alive = [this](std::uint32_t id) { return alive.count(id) != 0 && alive[id]; };
        panel.set_window_queries(std::move(q));
        panel.set_title("ULog File");
        panel.set_draw([this] { ++content_drawn; });
        panel.set_on_detached([this](std::uint32_t id) { events.push_back("detached " + std::to_string(id)); });
        panel.set_on_docked([this] { events.push_back("docked"); });
    }

    struct Made {
        std::uint32_t w, h;
        std::string title;
        std::int32_t x, y;
    };
    test::LogCapture log;
    PanelDetachController panel;
    std::vector<Made> created;
    std::vector<std::uint32_t> destroyed;
    std::map<std::uint32_t, bool> alive;  // false: closing
    std::map<std::uint32_t, std::function<void()>> draws;
    std::vector<std::string> events;
    // Ids start at 5, so the first window is 5 and the next 6, and neither can be mistaken for 0,
    // which means no window.
    std::uint32_t next_id = 5;
    bool refuse_windows = false;
    int content_drawn = 0;
};

TEST_F(PanelDetachTest, DetachAndAttachRoundTripThroughOneWindow) {
    // Fractional sizes show that the width and height passed to the window are truncated: 500.9
    // becomes 500 and 300.2 becomes 300.
    panel.set_size(500.9f, 300.2f);
    panel.set_position(640, 120);
    panel.detach();
    panel.detach();  // a second request before the frame ends changes nothing
    EXPECT_EQ(panel.state(), State::DetachRequested);
    EXPECT_FALSE(panel.draws_docked());
    EXPECT_TRUE(created.empty()) << "windows are made only between frames";

    // A second pass after the window exists must not make another one, so two detach calls and two
    // passes still give one window.
    panel.process_pending();
    panel.process_pending();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].w, 500u) << "truncated, not rounded";
    EXPECT_EQ(created[0].h, 300u);
    EXPECT_EQ(created[0].title, "ULog File");
    EXPECT_EQ(created[0].x, 640);
    EXPECT_EQ(created[0].y, 120);
    EXPECT_EQ(panel.state(), State::Detached);
    EXPECT_EQ(panel.window_id(), 5u);
    EXPECT_TRUE(panel.is_window_alive());
    // Running the draw callback that was handed to the window must reach the panel's own draw
    // callback set in SetUp.
    draws[5]();
    EXPECT_EQ(content_drawn, 1) << "the window draws the panel's own content";
    EXPECT_EQ(log.count("panel_detach: Created panel window 5: \"ULog File\""), 1u);

    panel.update();  // the window is there: nothing happens
    EXPECT_EQ(panel.state(), State::Detached);
    panel.attach();
    EXPECT_EQ(panel.state(), State::CloseRequested);
    EXPECT_TRUE(panel.draws_docked()) << "drawn docked again while its window goes";
    panel.process_pending();
    // Attaching destroys exactly the one window the controller made, and it does so only in
    // process_pending.
    EXPECT_EQ(destroyed, std::vector<std::uint32_t>{5});
    EXPECT_EQ(panel.state(), State::Docked);
    EXPECT_EQ(panel.window_id(), 0u);
    EXPECT_EQ(log.count("panel_detach: Destroying panel window 5: \"ULog File\""), 1u);
    // Each event fires once, with detached before docked, and the detached event carries the
    // window id.
    EXPECT_EQ(events, (std::vector<std::string>{"detached 5", "docked"}));
}

TEST_F(PanelDetachTest, RequestsOutOfTurnDoNothing) {
    // Attaching an already docked panel leaves its state unchanged and fires no event.
    panel.attach();  // docked
    EXPECT_EQ(panel.state(), State::Docked);
    panel.detach();
    panel.attach();  // still only requested: the window comes all the same
    EXPECT_EQ(panel.state(), State::DetachRequested);
    panel.process_pending();
    EXPECT_EQ(panel.state(), State::Detached);
    panel.detach();  // already detached
    EXPECT_EQ(panel.state(), State::Detached);
    // Across all these requests only one window was asked for.
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(PanelDetachTest, WindowClosedByTheUserRedocksWithoutDestroyingIt) {
    panel.detach();
    panel.process_pending();
    ASSERT_EQ(panel.window_id(), 5u);

    alive[5] = false;  // the close button: the manager tears the window down itself
    panel.update();
    EXPECT_EQ(panel.state(), State::CloseRequested);
    // The dead window's id is cleared during update, before process_pending finishes the redock.
    EXPECT_EQ(panel.window_id(), 0u);
    panel.process_pending();
    EXPECT_EQ(panel.state(), State::Docked);
    // The controller must not destroy a window the manager already tore down, so nothing is
    // recorded and no destroy line is logged.
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(log.count("panel_detach: Destroying panel window 5: \"ULog File\""), 0u);
    EXPECT_EQ(events.back(), "docked");

    // And it can go out again.
    panel.detach();
    panel.process_pending();
    // Ids are not reused, so the next window is 6.
    EXPECT_EQ(panel.window_id(), 6u);
}

TEST_F(PanelDetachTest, UndrawableOrRefusedDetachFallsBackToDocked) {
    // Without a draw callback, detach asks for no window and logs nothing; the panel simply stays
    // docked.
    panel.set_draw(nullptr);
    panel.detach();
    panel.process_pending();
    EXPECT_EQ(panel.state(), State::Docked);
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(log.lines().empty()) << "a panel without content stays docked silently";

    panel.set_draw([] {});
    refuse_windows = true;
    panel.detach();
    panel.process_pending();
    EXPECT_EQ(panel.state(), State::Docked);
    // A refused window does leave an entry in `created`, since the request is recorded before the
    // refusal.
    EXPECT_EQ(log.count("panel_detach: Failed to create panel window: \"ULog File\""), 1u);
    EXPECT_TRUE(events.empty()) << "never detached, so never docked again either";

    // A controller that was given no window queries can only stay docked.
    PanelDetachController without_windows;
    without_windows.set_draw([] {});
    without_windows.detach();
    without_windows.process_pending();
    EXPECT_EQ(without_windows.state(), State::Docked);
    // Both outputs start at 1.0 to show that a failed cursor query still writes 0 to them.
    double x = 1.0, y = 1.0;
    EXPECT_FALSE(without_windows.get_screen_cursor(x, y));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

TEST_F(PanelDetachTest, SizesThatAreNoWindowBecomeZero) {
    // A negative width, a width under one pixel and NaN each reach the window as width 0, while
    // the valid height of 300 is passed through.
    for (const float bad : {-20.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        created.clear();
        panel.set_size(bad, 300.0f);
        panel.detach();
        panel.process_pending();
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].w, 0u) << bad;
        // Returning to Docked before the next pass is needed, because a detach made while already
        // detached does nothing.
        panel.attach();
        panel.process_pending();
    }
}

}  // namespace
}  // namespace quorvel
