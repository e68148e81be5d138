/*
 * Tests that GestureRecognizer reads time only through its replaceable now hook, so a hand-stepped
 * clock drives every timing bound. Each test feeds clicks, scrolls or pinches and checks the
 * recognizer's public fields and its consume-and-clear scroll getters.
 */
#include "ui/window/gesture_recognizer.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Clock = GestureRecognizer::Clock;

// A hand-stepped clock, far from the origin like a real monotonic clock.
Clock::time_point fake_now = Clock::time_point{} + std::chrono::hours(5);
Clock::time_point read_fake() { return fake_now; }
// Milliseconds are turned into whole nanoseconds, so fractions such as 49.999 ms keep their
// sub-millisecond part.
void advance_ms(double ms) {
    fake_now += std::chrono::nanoseconds(static_cast<long long>(ms * 1e6));
}

// The clock is shared, so each new recognizer still sees time that earlier tests moved forward.
GestureRecognizer recognizer() {
    GestureRecognizer g;
    g.now = &read_fake;
    return g;
}

TEST(GestureRecognizer, DoubleClickNeedsBothTimeAndDistanceBelowTheirBounds) {
    struct Case {
        double gap_ms;
        double dx;
        bool expect;
    };
    // The cases sit on both edges: 399.999 ms passes but 400 ms fails, and 4.9 px passes but 5.0
    // px fails, so both bounds are strict.
    const Case cases[] = {
        {399.0, 4.9, true},  {399.999, 0.0, true}, {400.0, 0.0, false},
        {0.0, 5.0, false},   {100.0, 3.0, true},   {1000.0, 0.0, false},
    };
    for (const Case& c : cases) {
        GestureRecognizer g = recognizer();
        EXPECT_FALSE(g.on_click(100.0, 100.0)) << "first click after start-up";
        advance_ms(c.gap_ms);
        EXPECT_EQ(g.on_click(100.0 + c.dx, 100.0), c.expect) << c.gap_ms << " ms, " << c.dx << " px";
        advance_ms(5000);
    }
}

TEST(GestureRecognizer, ThirdQuickClickPairsWithTheSecond) {
    GestureRecognizer g = recognizer();
    EXPECT_FALSE(g.on_click(10, 10));
    advance_ms(100);
    EXPECT_TRUE(g.on_click(10, 10));
    advance_ms(100);
    // The third click counts as a double click because it pairs with the second click, 100 ms and
    // 0 px away.
    EXPECT_TRUE(g.on_click(10, 10));
    advance_ms(100);
    EXPECT_FALSE(g.on_click(40, 10)) << "moved away";
}

TEST(GestureRecognizer, ScrollBurstsTurnIntoTrackpadFromTheFourthEvent) {
    GestureRecognizer g = recognizer();
    advance_ms(1000);
    const bool expected[] = {false, false, false, true, true};
    for (bool e : expected) {
        g.on_scroll(0.0, 1.0, false);
        EXPECT_EQ(g.is_trackpad, e) << g.scroll_burst_count;
        advance_ms(10);
    }
    advance_ms(50);  // a pause of at least 50 ms starts a new burst
    for (bool e : {false, false, false, true}) {
        g.on_scroll(0.0, 1.0, false);
        EXPECT_EQ(g.is_trackpad, e);
        // A gap of 49.999 ms stays just under the 50 ms pause, so all four events stay in one
        // burst.
        advance_ms(49.999);
    }
    advance_ms(100);
    g.on_scroll(0.5, 0.0, true);
    EXPECT_TRUE(g.is_trackpad) << "precise events count as trackpad at once";
    // The 100 ms pause started a new burst, so the precise event is its first.
    EXPECT_EQ(g.scroll_burst_count, 1);

    // The 9.0 comes from the nine non-precise events of dy 1.0 in the two bursts; a second read
    // returns 0.
    EXPECT_FLOAT_EQ(g.consumed_scroll_dy(), 9.0f);
    EXPECT_EQ(g.consumed_scroll_dy(), 0.0f);
    EXPECT_FLOAT_EQ(g.consumed_scroll_dx(), 0.5f);
    EXPECT_EQ(g.consumed_scroll_dx(), 0.0f);
}

TEST(GestureRecognizer, PinchEndKeepsTheCentre) {
    GestureRecognizer g = recognizer();
    g.on_pinch(1.5f, 30.0f, 40.0f);
    EXPECT_TRUE(g.pinch_active);
    g.end_pinch();
    EXPECT_FALSE(g.pinch_active);
    EXPECT_EQ(g.pinch_scale, 1.0f);
    EXPECT_EQ(g.pinch_center_x, 30.0f);
    EXPECT_EQ(g.pinch_center_y, 40.0f);
}

}  // namespace
}  // namespace quorvel
