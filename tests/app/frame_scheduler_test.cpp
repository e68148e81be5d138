/*
 * Checks FrameScheduler against ManualClock, a clock the test advances by hand and that records
 * each sleep requested of it. begin_frame measures dt from the previous call, with the first call
 * after construction or reset only starting the clocks, clamps it to 0.25 s and feeds the clamped
 * frame time into a statistics window of window_size samples; update_stats feeds that window
 * directly. A report of average, p95, max and hitches is replaced only when a window fills, and a
 * line is logged only when it has hitches. end_frame sleeps in Paced mode.
 */
#include "app/frame_scheduler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "manual_clock.hpp"
#include "ui/commands/log_capture.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using Mode = FrameScheduler::Mode;
using test::ManualClock;

// Hitches in a window of 600 frames: one of `candidate_ms`, the rest 1 ms.
std::uint32_t hitches_with(float target_fps, float candidate_ms) {
    FrameScheduler scheduler(target_fps, Mode::EventDriven);
    scheduler.update_stats(candidate_ms);
    // window_size is 600, so this fills exactly one window and report() holds its result.
    for (std::size_t i = 1; i < FrameScheduler::window_size; ++i) scheduler.update_stats(1.0f);
    return scheduler.report().hitches;
}

TEST(FrameScheduler, FirstFrameOnlyStartsTheClocks) {
    ManualClock clock;
    clock.advance(5s);
    FrameScheduler scheduler(60.0f, Mode::Paced, clock);
    scheduler.begin_frame();
    EXPECT_EQ(scheduler.dt(), 0.0f);
    EXPECT_EQ(scheduler.elapsed(), 0.0f);
    EXPECT_EQ(scheduler.frame_number(), 0u);
    EXPECT_EQ(scheduler.window_sample_count(), 0u) << "no statistics sample for the first frame";

    clock.advance(16ms);
    scheduler.begin_frame();
    EXPECT_FLOAT_EQ(scheduler.dt(), 0.016f);
    EXPECT_FLOAT_EQ(scheduler.elapsed(), 0.016f);
    EXPECT_EQ(scheduler.frame_number(), 1u);
    EXPECT_EQ(scheduler.window_sample_count(), 1u);
    EXPECT_FLOAT_EQ(scheduler.last_frame_time_ms(), 16.0f);
}

TEST(FrameScheduler, StallIsClampedToAQuarterSecond) {
    ManualClock clock;
    FrameScheduler scheduler(60.0f, Mode::EventDriven, clock);
    scheduler.begin_frame();
    // The statistics sample is the clamped 250 ms, not the 2000 ms gap, which decides the hitch
    // tests below.
    clock.advance(2s);
    scheduler.begin_frame();
    EXPECT_EQ(scheduler.dt(), 0.25f);
    EXPECT_FLOAT_EQ(scheduler.elapsed(), 2.0f) << "elapsed follows the clock";
    EXPECT_EQ(scheduler.last_frame_time_ms(), 250.0f);
}

// A frame is a hitch only when strictly longer than two periods. A clamped 250 ms stall
// therefore is one above 8 fps and is none at exactly 8 fps, whose threshold is 250 ms.
TEST(FrameScheduler, HitchIsStrictlyAboveTwoPeriods) {
    struct Case {
        float fps;
        float frame_ms;
        std::uint32_t hitches;
    };
    // The threshold is 2000 / fps ms: 60 fps gives 33.333, so 33.3 and exactly 2000/60 are not
    // hitches and 34 is; 8.5 fps gives 235.3, below 250. A zero or negative target yields a
    // threshold between 33.334 and 33.4 ms, as at 60 fps.
    const Case cases[] = {
        {60.0f, 33.3f, 0},  {60.0f, 34.0f, 1},  {60.0f, 2000.0f / 60.0f, 0},
        {8.0f, 250.0f, 0},  {8.5f, 250.0f, 1},  {30.0f, 250.0f, 1},
        {0.0f, 33.334f, 0}, {0.0f, 33.4f, 1},   {-5.0f, 33.4f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.frame_ms << " ms");
        EXPECT_EQ(hitches_with(c.fps, c.frame_ms), c.hitches);
    }
}

TEST(FrameScheduler, MeasuredStallCountsAtTheTargetsAbove8Fps) {
    for (const float fps : {8.0f, 9.0f, 60.0f}) {
        ManualClock clock;
        FrameScheduler scheduler(fps, Mode::EventDriven, clock);
        scheduler.begin_frame();
        clock.advance(2s);
        // The clamped 250 ms sample plus 599 samples of 1 ms complete one window; 8 fps has a 250
        // ms threshold, 9 fps 222.2 ms.
        scheduler.begin_frame();
        for (std::size_t i = 1; i < FrameScheduler::window_size; ++i) {
            clock.advance(1ms);
            scheduler.begin_frame();
        }
        EXPECT_EQ(scheduler.report().hitches, fps > 8.0f ? 1u : 0u) << fps << " fps";
    }
}

TEST(FrameScheduler, WindowReportHasP95AtIndex570AndLogsOnlyWithHitches) {
    test::LogCapture log;
    FrameScheduler scheduler(60.0f, Mode::EventDriven);

    // 600 clean frames: a report, but no line.
    for (std::size_t i = 0; i < FrameScheduler::window_size; ++i) scheduler.update_stats(10.0f);
    EXPECT_EQ(scheduler.report().frame_count, 600u);
    EXPECT_FLOAT_EQ(scheduler.report().average_ms, 10.0f);
    EXPECT_EQ(scheduler.report().hitches, 0u);
    // The sample count goes back to 0 once the 600th sample closes a window.
    EXPECT_EQ(scheduler.window_sample_count(), 0u);
    EXPECT_TRUE(log.lines().empty());

    // 1 .. 600 ms in a shuffled order: the value at index 570 of the sorted window is 571.
    std::vector<float> frames(FrameScheduler::window_size);
    std::iota(frames.begin(), frames.end(), 1.0f);
    std::shuffle(frames.begin(), frames.end(), std::mt19937(7));
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) scheduler.update_stats(frames[i]);
    EXPECT_EQ(scheduler.window_sample_count(), 599u);
    EXPECT_EQ(scheduler.report().p95_ms, 10.0f) << "the clean window's report stands until 600";
    scheduler.update_stats(frames.back());

    const FrameScheduler::Report& report = scheduler.report();
    // Sorted, index 570 (0.95 × 600) holds 571; the average is (1 + 600) / 2 = 300.5; with the
    // 33.33 ms threshold at 60 fps, 34 through 600 ms give 567 hitches.
    EXPECT_EQ(report.p95_ms, 571.0f);
    EXPECT_EQ(report.max_ms, 600.0f);
    EXPECT_FLOAT_EQ(report.average_ms, 300.5f);
    EXPECT_EQ(report.hitches, 567u);  // 34 .. 600 ms
    EXPECT_EQ(report.frame_count, 600u);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "perf: Stats (600 frames): avg=300.500000ms p95=571.000000ms "
                               "max=600.000000ms hitches=567"}));

    // The 601st frame opens a new window with its own maximum.
    scheduler.update_stats(5.0f);
    EXPECT_EQ(scheduler.window_sample_count(), 1u);
    // The report still shows the previous window's maximum; the 5 ms sample only counts toward the
    // next one.
    EXPECT_EQ(scheduler.report().max_ms, 600.0f);
}

TEST(FrameScheduler, FixedStepIsHandedOutWhileElapsedFollowsTheClock) {
    ManualClock clock;
    FrameScheduler scheduler(60.0f, Mode::EventDriven, clock);
    // With a fixed step, dt is always 0.01 s whatever the clock did, while each 30 ms frame adds
    // its real length to the accumulator, giving 0.03, 0.06, 0.09, since nothing here consumes it.
    scheduler.set_fixed_timestep(0.01f);
    scheduler.begin_frame();
    for (int i = 1; i <= 3; ++i) {
        clock.advance(30ms);
        scheduler.begin_frame();
        EXPECT_EQ(scheduler.dt(), 0.01f);
        EXPECT_FLOAT_EQ(scheduler.elapsed(), 0.03f * i);
        EXPECT_FLOAT_EQ(scheduler.accumulator(), 0.03f * i);
        EXPECT_FLOAT_EQ(scheduler.last_frame_time_ms(), 30.0f) << "statistics see the clock";
    }
    // Clearing the fixed step empties the accumulator, and dt goes back to the measured 20 ms.
    scheduler.clear_fixed_timestep();
    EXPECT_EQ(scheduler.accumulator(), 0.0f);
    clock.advance(20ms);
    scheduler.begin_frame();
    EXPECT_FLOAT_EQ(scheduler.dt(), 0.02f);
}

TEST(FrameScheduler, PacedFrameSleepsOutThePeriodLessAMillisecond) {
    struct Case {
        const char* name;
        float fps;
        Mode mode;
        std::chrono::nanoseconds work;
        std::chrono::nanoseconds sleep;  // 0: none
    };
    // Sleep is period minus work minus 1 ms: at 60 fps, 16.667 − 5 − 1 = 10.667 ms; at 100 fps
    // idle, 10 − 1 = 9 ms. 16 ms of work leaves 0.667 ms, under the margin, so no sleep; a 1e-30
    // fps period overflows and the sleep saturates at the largest nanosecond count.
    const Case cases[] = {
        {"5 ms frame at 60 fps", 60.0f, Mode::Paced, 5ms, 10666us},
        {"idle frame at 100 fps", 100.0f, Mode::Paced, 0ms, 9ms},
        {"event driven", 60.0f, Mode::EventDriven, 5ms, 0ns},
        {"within the last millisecond", 60.0f, Mode::Paced, 16ms, 0ns},
        {"longer than the period", 60.0f, Mode::Paced, 40ms, 0ns},
        {"no target rate", 0.0f, Mode::Paced, 5ms, 0ns},
        {"tiny rate saturates", 1e-30f, Mode::Paced, 0ms,
         std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::max())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        FrameScheduler scheduler(c.fps, c.mode, clock);
        scheduler.begin_frame();
        clock.advance(c.work);
        scheduler.end_frame();
        if (c.sleep.count() == 0) {
            EXPECT_TRUE(clock.sleeps.empty());
        } else {
            ASSERT_EQ(clock.sleeps.size(), 1u);
            // Whole microseconds; the last one may fall either way of the rounding.
            EXPECT_LE(std::chrono::abs(clock.sleeps[0] - c.sleep), 1us);
        }
    }
}

TEST(FrameScheduler, ResetReturnsToAFreshStartKeepingTheSettings) {
    ManualClock clock;
    FrameScheduler scheduler(30.0f, Mode::Paced, clock);
    scheduler.set_fixed_timestep(0.02f);
    scheduler.begin_frame();
    // 603 frames of 100 ms complete one window and start the next.
    for (std::size_t i = 0; i < FrameScheduler::window_size + 3; ++i) {
        clock.advance(100ms);
        scheduler.begin_frame();
    }
    ASSERT_EQ(scheduler.report().frame_count, 600u);
    scheduler.reset();
    EXPECT_EQ(scheduler.report().frame_count, 0u);
    EXPECT_EQ(scheduler.report().hitches, 0u);
    EXPECT_EQ(scheduler.window_sample_count(), 0u);
    EXPECT_EQ(scheduler.accumulator(), 0.0f);
    EXPECT_EQ(scheduler.target_fps(), 30.0f);
    EXPECT_EQ(scheduler.mode(), Mode::Paced);
    EXPECT_TRUE(scheduler.fixed_timestep_enabled());

    // The 1 s gap since the last frame before the reset is not measured.
    clock.advance(1s);
    scheduler.begin_frame();
    EXPECT_EQ(scheduler.frame_number(), 0u) << "the first frame after a reset starts the clocks";
    EXPECT_EQ(scheduler.elapsed(), 0.0f);
    EXPECT_EQ(scheduler.dt(), 0.0f);
}

TEST(FrameScheduler, TargetRateMustBePositive) {
    FrameScheduler scheduler(60.0f, Mode::Paced);
    // Zero, negative and NaN rates are ignored and the previous target stays.
    for (const float ignored : {0.0f, -5.0f, std::nanf("")}) {
        scheduler.set_target_fps(ignored);
        EXPECT_EQ(scheduler.target_fps(), 60.0f);
    }
    scheduler.set_target_fps(24.0f);
    EXPECT_EQ(scheduler.target_fps(), 24.0f);
    // 2000 / 24 = 83.33 ms, two periods of 41.67 ms.
    EXPECT_FLOAT_EQ(scheduler.hitch_threshold_ms(), 2000.0f / 24.0f);
}

// The steady clock and a real sleep: a paced frame lasts at least the period less 1 ms.
TEST(FrameScheduler, RealClockPacesTheFrame) {
    // 50 fps is a 20 ms period, so the paced end_frame sleeps about 19 ms of real time.
    FrameScheduler scheduler(50.0f, Mode::Paced);
    const auto start = std::chrono::steady_clock::now();
    scheduler.begin_frame();
    scheduler.end_frame();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 19ms);
    EXPECT_LT(took, 30s);  // only catches a sleep that never ends; a loaded machine is slow

    // The second frame's dt spans the sleep, so it is positive and at most the 0.25 s clamp.
    scheduler.begin_frame();
    EXPECT_GT(scheduler.dt(), 0.0f);
    EXPECT_LE(scheduler.dt(), 0.25f);
    EXPECT_EQ(scheduler.frame_number(), 1u);
}

}  // namespace
}  // namespace quorvel
