// The runtime's pure parts: redraw tracking, the event-wait time-out, the status line and
// the MCP port read from the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/event_wait.hpp"
#include "app/process_usage.hpp"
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

// The monitor with samples of the process given by the test: 2.5 s of CPU time over 5 s of
// frames is a share of 50 % of one core, and the resident size is shown in MB. No frame
// carried a GPU time, so the line has none.
TEST(ResourceMonitor, StatusLineAfterFiveSecondsOfSteadyFrames) {
    test::LogCapture log;
    test::ManualClock clock;
    ProcessUsage usage{10.0, 170.0 * 1024 * 1024};
    ResourceMonitor monitor(clock, 5.0, [&] { return usage; });
    int frames = 0;
    while (!has_category(log, "resources: ")) {
        clock.advance(16ms);
        usage.cpu_seconds += 2.5 / 312.5;  // 2.5 s of CPU time by the report at 5.008 s
        usage.resident_bytes = 180.0 * 1024 * 1024;
        monitor.record_frame(16.0);
        ASSERT_LT(++frames, 400);
    }
    EXPECT_EQ(frames, 313);  // the first frame at or past 5 s
    EXPECT_TRUE(has_line(log, "resources: CPU: 50.0%  RAM: 180 MB  frame: 16.0 ms (62 fps)"))
        << log.lines().back();

    // The next interval is measured from the report: a second of CPU time in 5 s, and frames
    // that carry their GPU time.
    log.clear();
    frames = 0;
    while (!has_category(log, "resources: ")) {
        clock.advance(20ms);
        usage.cpu_seconds += 1.0 / 250.0;
        monitor.record_frame(20.0, 1.25);
        ASSERT_LT(++frames, 400);
    }
    EXPECT_TRUE(has_line(log, "resources: CPU: 20.0%  RAM: 180 MB  frame: 20.0 ms (50 fps)  GPU: 1.25 ms"))
        << log.lines().back();
}

TEST(ResourceMonitor, StatusLineShowsOnlyWhatWasMeasured) {
    const double mb = 1024.0 * 1024.0;
    const struct {
        ResourceReport report;
        const char* line;
    } cases[] = {
        {{0.0, 0.0, 16.0, std::nullopt}, "CPU: 0.0%  RAM: 0 MB  frame: 16.0 ms (62 fps)"},
        {{100.0, 180 * mb, 16.0, 0.5}, "CPU: 100.0%  RAM: 180 MB  frame: 16.0 ms (62 fps)  GPU: 0.50 ms"},
        {{250.04, 1.6 * mb, 0.0, std::nullopt}, "CPU: 250.0%  RAM: 2 MB  frame: 0.0 ms (0 fps)"},
        {{std::nullopt, std::nullopt, 8.0, 0.0}, "frame: 8.0 ms (125 fps)  GPU: 0.00 ms"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResourceMonitor::status_line(c.report), c.line);
}

// The process's own accounting: CPU time burnt by this thread (counted by the kernel, not
// timed against the wall) and memory touched show in the readings.
TEST(ProcessUsage, CountsCpuTimeAndResidentMemory) {
    const auto cpu_now = [] {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const ProcessUsage before = read_process_usage();
    const double burn_from = cpu_now();
    volatile std::uint64_t sink = 0;
    while (cpu_now() - burn_from < 0.3)
        for (int i = 0; i < 100000; ++i) sink = sink + static_cast<std::uint64_t>(i) * 7;
    const double burnt = cpu_now() - burn_from;
    const ProcessUsage after = read_process_usage();
    EXPECT_GE(after.cpu_seconds - before.cpu_seconds, burnt - 0.02);
    EXPECT_LT(after.cpu_seconds - before.cpu_seconds, burnt + 5.0);  // other threads may run too

    ASSERT_TRUE(before.resident_bytes.has_value());
    constexpr std::size_t touched = std::size_t{64} << 20;
    std::vector<char> block(touched);
    for (std::size_t i = 0; i < touched; i += 4096) block[i] = static_cast<char>(i);
    const ProcessUsage grown = read_process_usage();
    ASSERT_TRUE(grown.resident_bytes.has_value());
    EXPECT_GE(*grown.resident_bytes - *after.resident_bytes, 0.9 * static_cast<double>(touched));
    EXPECT_EQ(block[4096], static_cast<char>(4096));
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
