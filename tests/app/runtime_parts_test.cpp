// The runtime's pure parts: redraw tracking, the event-wait time-out, the status line and
// the MCP port read from the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "app/event_wait.hpp"
#include "app/redraw_tracker.hpp"
#include "app/resource_monitor.hpp"
#include "app/server_env.hpp"
#include "manual_clock.hpp"
#include "ui/commands/log_capture.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Ticks as the frame driver runs them: draw when wanted, then end the tick.
int frames_drawn(RedrawTracker& tracker, int ticks) {
    int drawn = 0;
    for (int i = 0; i < ticks; ++i) {
        if (tracker.wants_frame()) ++drawn;
        tracker.frame_done();
    }
    return drawn;
}

bool has_line(const test::LogCapture& log, const std::string& text) {
    const auto lines = log.lines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

bool has_category(const test::LogCapture& log, const std::string& prefix) {
    const auto lines = log.lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

std::size_t dirty_lines(const test::LogCapture& log) {
    const auto lines = log.lines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("redraw: dirty: ", 0) == 0;
    }));
}

TEST(RedrawTracker, StartDrawsTenTicksAndEachRequestThree) {
    RedrawTracker tracker;
    EXPECT_EQ(frames_drawn(tracker, 30), 10);
    tracker.request_redraw("mouse_move");
    EXPECT_EQ(frames_drawn(tracker, 30), 3);
    // A request during the second of three frames starts three again.
    tracker.request_redraw("scroll");
    EXPECT_EQ(frames_drawn(tracker, 1), 1);
    tracker.request_redraw("scroll");
    EXPECT_EQ(frames_drawn(tracker, 30), 3);
}

TEST(RedrawTracker, LogsOnlyTheCleanToDirtyEdge) {
    test::LogCapture log;
    RedrawTracker tracker;
    tracker.request_redraw("start");  // dirty from construction: no line
    EXPECT_EQ(dirty_lines(log), 0u);
    frames_drawn(tracker, 1);
    tracker.request_redraw("mouse_move");
    tracker.request_redraw("mouse_move");
    tracker.request_redraw("key");
    EXPECT_EQ(dirty_lines(log), 1u);
    EXPECT_TRUE(has_line(log, "redraw: dirty: mouse_move"));
    frames_drawn(tracker, 1);  // clean again, frames still left
    tracker.request_redraw("scroll");
    EXPECT_EQ(dirty_lines(log), 2u);
}

TEST(EventWait, TimeOutFromPendingFramesModeAndDeadline) {
    using Mode = FrameScheduler::Mode;
    const FrameClock::TimePoint now{10s};
    struct Case {
        bool frame_wanted;
        Mode mode;
        std::optional<FrameClock::TimePoint> deadline;
        bool poll;
        double timeout_s;
    };
    const Case cases[] = {
        {true, Mode::EventDriven, now + 5ms, true, 0.0},   // frames pending: poll
        {true, Mode::Paced, std::nullopt, true, 0.0},
        {false, Mode::EventDriven, std::nullopt, false, 0.1},  // idle: the longest wait
        {false, Mode::EventDriven, now + 20ms, false, 0.02},   // next animation frame
        {false, Mode::EventDriven, now + 2s, false, 0.1},      // capped
        {false, Mode::EventDriven, now, false, 0.0},           // due now
        {false, Mode::EventDriven, now - 1s, false, 0.0},      // passed
        {false, Mode::Paced, now + 20ms, false, 0.1},          // deadlines count only event driven
    };
    for (const Case& c : cases) {
        const EventWait wait = event_wait_for(c.frame_wanted, c.mode, c.deadline, now);
        EXPECT_EQ(wait.poll, c.poll);
        EXPECT_NEAR(wait.timeout_s, c.timeout_s, 1e-9);
    }
}

TEST(ResourceMonitor, StatusLineAfterFiveSecondsOfSteadyFrames) {
    test::LogCapture log;
    test::ManualClock clock;
    ResourceMonitor monitor(clock);
    int frames = 0;
    while (!has_category(log, "resources: ")) {
        clock.advance(16ms);
        monitor.record_frame(16.0, 0.0);
        ASSERT_LT(++frames, 400);
    }
    EXPECT_EQ(frames, 313);  // the first frame at or past 5 s
    EXPECT_TRUE(has_line(log,
        "resources: CPU: 0.0%  RAM: 0 MB  frame: 16.0 ms (62 fps)  GPU: 0.00 ms"));
    EXPECT_EQ(ResourceMonitor::status_line(0.0, 0.0),
              "CPU: 0.0%  RAM: 0 MB  frame: 0.0 ms (0 fps)  GPU: 0.00 ms");
}

TEST(ServerEnvironment, McpPortTakesOnlyNumbersInRange) {
    const struct {
        const char* text;
        std::uint16_t port;
    } cases[] = {
        {"8080", 8080}, {"1", 1},       {"65535", 65535}, {"0", 8765},  {"70000", 8765},
        {"abc", 8765},  {"80x", 8765},  {"-1", 8765},     {"", 8765},   {nullptr, 8765},
        {" 80", 8765},  {"99999999999999999999", 8765},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mcp_port_from_text(c.text), c.port) << (c.text ? c.text : "(unset)");
}

}  // namespace
}  // namespace quorvel
