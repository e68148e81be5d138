/*
 * Checks each easing curve against fixed sample values, checks cubic Bézier curves against CSS
 * timing values, and checks that the Animator logs pause, resume and clear only at Trace level.
 * Each table is walked with EXPECT_NEAR, so one wrong case reports its name and input without
 * stopping the rest. The animator test takes over the global logger's sinks and level, then clears
 * the sinks and puts the earlier level back at its end.
 */
#include "anim/easing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/animator.hpp"
#include "core/logger.hpp"

namespace quorvel {
namespace {

struct EaseCase {
    const char* name;
    // A plain function pointer, so every ease:: curve listed must be a free function taking and
    // returning float.
    float (*function)(float);
    float t;
    float expected;
};

// Values inside and outside [0, 1]: the polynomial curves are not clamped, the others hold
// 0 and 1 at and beyond the ends.
TEST(Easing, CurvesMatchTheirFormulas) {
    // The cubic curves extend past the ends: ease_in at 2 gives 2^3 = 8, and ease_out at -1 gives
    // 1 - (1 - -1)^3 = 1 - 8 = -7.
    const std::vector<EaseCase> cases = {
        {"linear", ease::linear, 0.3f, 0.3f},
        {"linear", ease::linear, -2.0f, -2.0f},
        {"ease_in", ease::ease_in, 0.5f, 0.125f},
        {"ease_in", ease::ease_in, 2.0f, 8.0f},
        {"ease_out", ease::ease_out, 0.5f, 0.875f},
        {"ease_out", ease::ease_out, -1.0f, -7.0f},
        {"ease_in_out", ease::ease_in_out, 0.25f, 0.0625f},
        {"ease_in_out", ease::ease_in_out, 0.5f, 0.5f},
        {"ease_in_out", ease::ease_in_out, 0.75f, 0.9375f},
        {"ease_in_out", ease::ease_in_out, 1.5f, 1.5f},
        {"ease_in_out", ease::ease_in_out, -1.0f, -4.0f},
        {"bounce", ease::bounce, 0.0f, 0.0f},
        {"bounce", ease::bounce, 0.2f, 0.3025f},
        {"bounce", ease::bounce, 0.5f, 0.765625f},
        {"bounce", ease::bounce, 0.85f, 0.94515626f},
        {"bounce", ease::bounce, 0.97f, 0.98618125f},
        {"bounce", ease::bounce, 1.0f, 1.0f},
        {"elastic", ease::elastic, -1.0f, 0.0f},
        {"elastic", ease::elastic, 0.0f, 0.0f},
        {"elastic", ease::elastic, 0.5f, 1.015625f},
        {"elastic", ease::elastic, 1.0f, 1.0f},
        {"elastic", ease::elastic, 3.0f, 1.0f},
        {"spring", ease::spring, -0.5f, 0.0f},
        {"spring", ease::spring, 0.5f, 0.96479523f},
        {"spring", ease::spring, 1.0f, 1.0f},
        {"spring", ease::spring, 2.0f, 1.0f},
        {"decelerate", ease::decelerate, 0.5f, 0.75f},
        {"decelerate", ease::decelerate, 2.0f, 0.0f},
    };
    for (const EaseCase& c : cases) {
        // A small absolute tolerance absorbs float rounding in the listed values.
        EXPECT_NEAR(c.function(c.t), c.expected, 2e-6f) << c.name << " at " << c.t;
    }
}

// Published CSS timing values, checked against an independent bisection of the curve.
TEST(Easing, CubicBezierMatchesCssCurves) {
    struct Case {
        ease::CubicBezier curve;
        float t;
        float expected;
    };
    const std::vector<Case> cases = {
        {{0.0f, 0.0f, 1.0f, 1.0f}, 0.3f, 0.3f},           // linear
        {{0.42f, 0.0f, 0.58f, 1.0f}, 0.5f, 0.5f},         // ease-in-out
        {{0.25f, 0.1f, 0.25f, 1.0f}, 0.5f, 0.8024034f},   // ease
        {{0.42f, 0.0f, 1.0f, 1.0f}, 0.3f, 0.1295768f},    // ease-in
        {{0.0f, 0.0f, 0.58f, 1.0f}, 0.7f, 0.8704232f},    // ease-out
        {{0.25f, 0.1f, 0.25f, 1.0f}, 0.0f, 0.0f},
        {{0.25f, 0.1f, 0.25f, 1.0f}, -1.0f, 0.0f},
        {{0.25f, 0.1f, 0.25f, 1.0f}, 1.0f, 1.0f},
        {{0.25f, 0.1f, 0.25f, 1.0f}, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // A looser tolerance than the easing table; on failure the four control points are printed
        // to identify the curve.
        EXPECT_NEAR(c.curve(c.t), c.expected, 1e-4f)
            << c.curve.x1 << "," << c.curve.y1 << "," << c.curve.x2 << "," << c.curve.y2
            << " at " << c.t;
    }
}

TEST(Animator, TracesStateChangesOnlyWhenTraceIsOn) {
    auto& logger = Logger::instance();
    // Saved so the global level can be restored for later tests.
    const LogLevel before = logger.get_level();
    std::vector<std::string> lines;
    // Removes existing sinks so only lines logged by this test are collected.
    logger.clear_sinks();
    logger.add_sink([&lines](const Logger::LogEntry& e) { lines.push_back(e.category + ":" + e.message); });

    Animator animator;
    // At Debug, pause must log nothing.
    logger.set_level(LogLevel::Debug);
    animator.pause();
    EXPECT_TRUE(animator.paused);
    EXPECT_TRUE(lines.empty());

    logger.set_level(LogLevel::Trace);
    // At Trace, evaluate adds no line; only the three state changes below appear.
    animator.evaluate(1.0f);
    animator.resume();
    EXPECT_FALSE(animator.paused);
    animator.pause();
    animator.clear();
    // clear also resets the paused flag set just before.
    EXPECT_FALSE(animator.paused);
    EXPECT_EQ(lines, (std::vector<std::string>{"anim:Animation resumed", "anim:Animation paused",
                                               "anim:Animation cleared"}));
    // The sink captures `lines` by reference, so it must be removed before `lines` goes out of
    // scope.
    logger.clear_sinks();
    logger.set_level(before);
}

}  // namespace
}  // namespace quorvel
