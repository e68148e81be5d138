#include "anim/animation_channel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvel {
namespace {

TypedKeyframe key(float time, float value, InterpMode interp = InterpMode::Linear,
                  TangentMode tangent = TangentMode::Auto) {
    TypedKeyframe k;
    k.time = time;
    k.value = value;
    k.interp = interp;
    k.tangent_mode = tangent;
    return k;
}

// A channel from 0 at t = 0 to 10 at t = 1 whose first segment uses `mode`.
AnimationChannel segment(InterpMode mode) {
    AnimationChannel channel("x", -1.0f);
    channel.add_keyframe(key(0.0f, 0.0f, mode));
    channel.add_keyframe(key(1.0f, 10.0f));
    return channel;
}

TEST(AnimationChannel, EvaluatesEachSegmentMode) {
    struct Case {
        InterpMode mode;
        float u;
        float expected;
    };
    const std::vector<Case> cases = {
        {InterpMode::Step, 0.25f, 0.0f},
        {InterpMode::Step, 0.999f, 0.0f},
        {InterpMode::Linear, 0.25f, 2.5f},
        {InterpMode::EaseIn, 0.25f, 0.625f},
        {InterpMode::EaseOut, 0.25f, 4.375f},
        {InterpMode::EaseInOut, 0.25f, 1.25f},
        {InterpMode::EaseInOut, 0.75f, 8.75f},
        // The spring overshoots the target and settles back.
        {InterpMode::Spring, 0.25f, 9.40686f},
        {InterpMode::Spring, 0.5f, 10.60802f},
        {InterpMode::Spring, 0.75f, 9.91661f},
        // Auto handles (1/3 of each gap along the slope) make the value Bezier a line.
        {InterpMode::CubicBezier, 0.25f, 2.5f},
        {InterpMode::CubicBezier, 0.6f, 6.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(segment(c.mode).evaluate(c.u), c.expected, 1e-3f)
            << interp_mode_name(c.mode) << " at " << c.u;
    }
}

TEST(AnimationChannel, EndsDefaultsAndValuesThatAreNotTimes) {
    AnimationChannel channel("x", 7.0f);
    EXPECT_EQ(channel.evaluate(0.5f), 7.0f);  // no keyframes: the default
    channel.add_keyframe(key(1.0f, 2.0f, InterpMode::Spring));
    channel.add_keyframe(key(2.0f, 4.0f, InterpMode::Linear));
    channel.add_keyframe(key(3.0f, 8.0f));
    EXPECT_EQ(channel.evaluate(-5.0f), 2.0f);
    EXPECT_EQ(channel.evaluate(9.0f), 8.0f);
    // At an inner keyframe the earlier segment answers with u = 1.
    EXPECT_NEAR(channel.evaluate(2.0f), 2.0f + 0.99852f * 2.0f, 1e-4f);
    // A time that is not a number answers like a walk that finds no segment: the last value.
    EXPECT_EQ(channel.evaluate(std::numeric_limits<float>::quiet_NaN()), 8.0f);

    channel.set_keyframe_interp(1.0f, static_cast<InterpMode>(9), 0.001f);
    EXPECT_EQ(channel.evaluate(1.5f), 8.0f);  // unknown mode: passed over
    EXPECT_STREQ(interp_mode_name(static_cast<InterpMode>(9)), "Unknown");
    EXPECT_STREQ(tangent_mode_name(static_cast<TangentMode>(4)), "Unknown");
    EXPECT_STREQ(interp_mode_name(InterpMode::EaseInOut), "EaseInOut");
}

TEST(AnimationChannel, AutoTangentsFollowTheNeighbours) {
    AnimationChannel channel("x", 0.0f);
    channel.add_keyframe(key(0.0f, 0.0f));
    channel.add_keyframe(key(3.0f, 2.0f));
    channel.add_keyframe(key(1.0f, 2.0f));
    const auto& k = channel.keyframes;
    ASSERT_EQ(k.size(), 3u);
    EXPECT_EQ(k[1].time, 1.0f);  // sorted
    // First: slope 2, no incoming handle.
    EXPECT_FLOAT_EQ(k[0].out_tangent.dt, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(k[0].out_tangent.dv, 2.0f / 3.0f);
    EXPECT_EQ(k[0].in_tangent.dt, 0.0f);
    EXPECT_TRUE(std::signbit(k[0].in_tangent.dt));  // written "-0" in files
    // Middle: slope through the neighbours, (2 − 0) / (3 − 0).
    EXPECT_FLOAT_EQ(k[1].in_tangent.dt, -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(k[1].in_tangent.dv, -2.0f / 9.0f);
    EXPECT_FLOAT_EQ(k[1].out_tangent.dt, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(k[1].out_tangent.dv, 4.0f / 9.0f);
    // Last: flat slope, no outgoing handle.
    EXPECT_FLOAT_EQ(k[2].in_tangent.dt, -2.0f / 3.0f);
    EXPECT_EQ(k[2].in_tangent.dv, 0.0f);
    EXPECT_EQ(k[2].out_tangent.dt, 0.0f);

    // Hand-set handles turn the keyframe Free, and recomputing leaves it alone.
    ASSERT_TRUE(channel.set_keyframe_tangents(1.0f, {-0.1f, 5.0f}, {0.1f, -5.0f}, 0.001f));
    EXPECT_EQ(k[1].tangent_mode, TangentMode::Free);
    channel.compute_auto_tangents();
    EXPECT_EQ(k[1].in_tangent.dv, 5.0f);
    // Flat zeroes both handles once; Auto recomputes at once.
    ASSERT_TRUE(channel.set_keyframe_tangent_mode(1.0f, TangentMode::Flat, 0.001f));
    EXPECT_EQ(k[1].out_tangent.dt, 0.0f);
    EXPECT_EQ(k[1].out_tangent.dv, 0.0f);
    ASSERT_TRUE(channel.set_keyframe_tangent_mode(1.0f, TangentMode::Auto, 0.001f));
    EXPECT_FLOAT_EQ(k[1].out_tangent.dv, 4.0f / 9.0f);

    AnimationChannel single("one", 0.0f);
    TypedKeyframe handles = key(1.0f, 1.0f);
    handles.in_tangent = {-1.0f, 1.0f};
    single.add_keyframe(handles);
    EXPECT_EQ(single.keyframes[0].in_tangent.dt, 0.0f);
}

TEST(AnimationChannel, EditsFindKeyframesByTolerance) {
    AnimationChannel channel("x", 0.0f);
    channel.add_keyframe(key(1.0f, 1.0f));
    channel.keyframes[0].selected = true;
    // Within 0.001 s: the value, modes and handles change; time and selection stay.
    channel.add_keyframe(key(1.0005f, 5.0f, InterpMode::Step));
    ASSERT_EQ(channel.keyframes.size(), 1u);
    EXPECT_EQ(channel.keyframes[0].time, 1.0f);
    EXPECT_EQ(channel.keyframes[0].value, 5.0f);
    EXPECT_EQ(channel.keyframes[0].interp, InterpMode::Step);
    EXPECT_TRUE(channel.keyframes[0].selected);

    EXPECT_FALSE(channel.remove_keyframe(1.0f, 0.0f));  // strict comparison
    EXPECT_FALSE(channel.set_keyframe_value(2.0f, 1.0f, 0.5f));
    EXPECT_TRUE(channel.set_keyframe_value(1.2f, 3.0f, 0.5f));
    EXPECT_EQ(channel.keyframes[0].value, 3.0f);

    // Keyframe times must be finite, or the list could not be kept sorted.
    channel.add_keyframe(key(std::numeric_limits<float>::quiet_NaN(), 1.0f));
    channel.add_keyframe(key(std::numeric_limits<float>::infinity(), 1.0f));
    EXPECT_EQ(channel.keyframes.size(), 1u);
    EXPECT_FALSE(channel.move_keyframe(1.0f, std::numeric_limits<float>::quiet_NaN(), 0.001f));

    // A moved keyframe may share its time with another; the zero-length segment is never
    // interpolated.
    channel.add_keyframe(key(2.0f, 10.0f));
    channel.add_keyframe(key(3.0f, 20.0f));
    channel.add_keyframe(key(4.0f, 40.0f));
    channel.set_keyframe_interp(1.0f, InterpMode::Linear, 0.001f);
    ASSERT_TRUE(channel.move_keyframe(3.0f, 2.0f, 0.001f));
    EXPECT_EQ(channel.evaluate(2.0f), 10.0f);  // the segment ending at the first of the pair
    EXPECT_EQ(channel.evaluate(3.0f), 30.0f);
    EXPECT_EQ(channel.start_time(), 1.0f);
    EXPECT_EQ(channel.end_time(), 4.0f);
    EXPECT_TRUE(channel.remove_keyframe(1.0f, 0.001f));
    channel.clear();
    EXPECT_EQ(channel.end_time(), 0.0f);
}

// Adding a list at once gives what adding its keyframes one by one gives: merges within the
// tolerance (against keyframes already there and within the list), times that are not
// finite dropped, modes and handles from the last merged, Auto tangents from the result.
TEST(AnimationChannel, AddingAListEqualsAddingOneByOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TypedKeyframe free_handles = key(0.5f, 7.0f, InterpMode::CubicBezier, TangentMode::Free);
    free_handles.in_tangent = {-0.1f, 2.0f};
    free_handles.out_tangent = {0.2f, -3.0f};
    const std::vector<TypedKeyframe> list = {
        key(3.0f, 30.0f),
        key(1.0f, 10.0f, InterpMode::Step),
        key(1.0009f, 11.0f),           // merges into 1.0
        key(0.9995f, 12.0f),           // merges into 1.0 again, from below
        key(1.0018f, 13.0f),           // 0.0018 from 1.0: a keyframe of its own
        key(nan, 1.0f),
        key(std::numeric_limits<float>::infinity(), 1.0f),
        free_handles,
        key(2.0f, 20.0f, InterpMode::EaseIn, TangentMode::Flat),
        key(0.5004f, 8.0f, InterpMode::Linear, TangentMode::Auto),  // Free becomes Auto
        key(-4.0f, -40.0f),
        key(2.0f, 21.0f),
    };
    AnimationChannel one_by_one("x", 0.0f);
    AnimationChannel at_once("x", 0.0f);
    for (AnimationChannel* channel : {&one_by_one, &at_once}) {
        channel->add_keyframe(key(2.9995f, 29.0f));  // already there before the list
        channel->keyframes[0].selected = true;
    }
    for (const TypedKeyframe& k : list) one_by_one.add_keyframe(k);
    at_once.add_keyframes(list);

    ASSERT_EQ(at_once.keyframes.size(), one_by_one.keyframes.size());
    EXPECT_EQ(at_once.keyframes.size(), 6u);  // -4, 0.5, 1, 1.0018, 2, 2.9995
    for (std::size_t i = 0; i < at_once.keyframes.size(); ++i) {
        SCOPED_TRACE(i);
        const TypedKeyframe& a = at_once.keyframes[i];
        const TypedKeyframe& b = one_by_one.keyframes[i];
        EXPECT_EQ(a.time, b.time);
        EXPECT_EQ(a.value, b.value);
        EXPECT_EQ(a.interp, b.interp);
        EXPECT_EQ(a.tangent_mode, b.tangent_mode);
        EXPECT_EQ(a.in_tangent.dt, b.in_tangent.dt);
        EXPECT_EQ(a.in_tangent.dv, b.in_tangent.dv);
        EXPECT_EQ(a.out_tangent.dt, b.out_tangent.dt);
        EXPECT_EQ(a.out_tangent.dv, b.out_tangent.dv);
        EXPECT_EQ(a.selected, b.selected);
    }
    EXPECT_TRUE(at_once.keyframes.back().selected);
    EXPECT_EQ(at_once.keyframes.back().value, 30.0f);
}

TEST(AnimationChannel, SamplesIncludeBothEnds) {
    AnimationChannel channel = segment(InterpMode::Linear);
    EXPECT_TRUE(channel.sample(0.0f, 1.0f, 0).empty());
    EXPECT_EQ(channel.sample(0.5f, 1.0f, 1), std::vector<float>{5.0f});
    EXPECT_EQ(channel.sample(0.0f, 1.0f, 2), (std::vector<float>{0.0f, 10.0f}));
    EXPECT_EQ(channel.sample(0.0f, 1.0f, 5), (std::vector<float>{0.0f, 2.5f, 5.0f, 7.5f, 10.0f}));
    EXPECT_NEAR(channel.evaluate_derivative(0.5f), 10.0f, 1e-2f);
}

}  // namespace
}  // namespace quorvel
