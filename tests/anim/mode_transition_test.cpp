/*
 * Tests ModeTransition, which blends the camera, axis limits, grid planes and a 3D-element opacity
 * between a top-down 2D state and a 3D state over a set duration. A transition starts with
 * begin_to_3d or begin_to_2d, and each update call advances it and may fire the progress and
 * completion callbacks. Between updates the test reads the interpolated values. The test also
 * covers start ids, duration limits, easing that runs past 1, callbacks that re-enter the object,
 * and the short JSON text it reads and writes.
 */
#include "anim/mode_transition.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

// Gives a 3D state in which every blended value differs from the default top-down state, so that
// each blend can be seen: camera at (3, 4, 0), an up vector of length 2, fov 60 and azimuth 30.
ModeTransition3DState three_d() {
    ModeTransition3DState s;
    s.xlim = {-1.0, 1.0};
    s.zlim = {0.0, 5.0};
    s.grid_planes = 7;
    s.camera.position = {3.0, 4.0, 0.0};
    s.camera.up = {0.0, 0.0, 2.0};
    s.camera.fov = 60.0f;
    s.camera.azimuth = 30.0f;
    s.camera.distance = 5.0f;
    return s;
}

TEST(ModeTransition, IdsAreHandedOutOnlyForAcceptedStarts) {
    ModeTransition transition;
    EXPECT_FLOAT_EQ(transition.duration(), 0.6f);
    // Accepted starts get ids counting up from 1, and a refused start returns 0.
    EXPECT_EQ(transition.begin_to_3d({}, three_d()), 1u);
    EXPECT_EQ(transition.begin_to_2d(three_d(), {}), 0u);  // running: refused
    transition.cancel();
    EXPECT_EQ(transition.progress(), 0.0f);
    // The refused start used no id, so this second accepted start gets 2.
    EXPECT_EQ(transition.begin_to_2d(three_d(), {}), 2u);
    // A duration of zero or below is raised to the 0.01 floor rather than kept or rejected.
    for (const float bad : {0.0f, -1.0f}) {
        transition.set_duration(bad);
        EXPECT_FLOAT_EQ(transition.duration(), 0.01f);
    }
}

TEST(ModeTransition, FliesFromTopDownTo3D) {
    ModeTransition transition(1.0f);
    std::vector<float> progress;
    std::vector<ModeTransitionDirection> done;
    transition.set_on_progress([&progress](float e) { progress.push_back(e); });
    transition.set_on_complete([&done](ModeTransitionDirection d) { done.push_back(d); });
    ASSERT_EQ(transition.begin_to_3d({}, three_d()), 1u);
    // Before any update the blend is at 0, so the camera is the top-down one: orthographic and
    // placed on the z axis.
    Camera start = transition.interpolated_camera();
    EXPECT_EQ(start.projection_mode, ProjectionMode::Orthographic);
    EXPECT_EQ(start.ortho_size, 6.8999996f);
    EXPECT_EQ(start.position, (vec3{0.0, 0.0, 12.0}));
    EXPECT_EQ(transition.element_3d_opacity(), 0.0f);
    EXPECT_EQ(transition.interpolated_grid_planes(), 7u);

    transition.update(0.5f);  // smoothstep(0.5) = 0.5
    Camera half = transition.interpolated_camera();
    EXPECT_EQ(half.projection_mode, ProjectionMode::Perspective);
    // With eased progress 0.5: x = 0 + (3 − 0) × 0.5 = 1.5, z = 12 + (0 − 12) × 0.5 = 6, and fov =
    // 45 + (60 − 45) × 0.5 = 52.5.
    EXPECT_DOUBLE_EQ(half.position.x, 1.5);
    EXPECT_DOUBLE_EQ(half.position.z, 6.0);
    EXPECT_FLOAT_EQ(half.fov, 52.5f);
    // The 3D up (0, 0, 2) has length 2, so the blended up vector must be rescaled to come out at
    // unit length.
    EXPECT_NEAR(half.up.y * half.up.y + half.up.z * half.up.z, 1.0, 1e-12);  // normalised
    EXPECT_EQ(half.azimuth, 0.0f);  // orbit angles stay the top-down camera's
    EXPECT_FLOAT_EQ(transition.element_3d_opacity(), 0.5f);
    EXPECT_EQ(progress, std::vector<float>{0.5f});
    EXPECT_TRUE(done.empty());

    // The second half-second reaches progress 1, and the completion callback fires once with the
    // direction just run.
    transition.update(0.5f);
    EXPECT_FLOAT_EQ(transition.progress(), 1.0f);
    EXPECT_EQ(done, std::vector<ModeTransitionDirection>{ModeTransitionDirection::To3D});
    EXPECT_FALSE(transition.is_active());
    EXPECT_EQ(transition.state(), ModeTransitionState::Finished);
    // Reading state() consumes Finished, so a caller sees the end of a transition on only one
    // poll.
    EXPECT_EQ(transition.state(), ModeTransitionState::Idle);  // reported once
    // After the end, update fires no more callbacks: the two progress values are 0.5 and the final
    // one.
    transition.update(0.5f);
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_EQ(transition.interpolated_xlim(), (AxisLimits{-1.0, 1.0}));
}

TEST(ModeTransition, GoingTo2DKeepsTheOrbitAnglesAndMayOvershoot) {
    ModeTransition transition(1.0f);
    transition.set_easing([](float t) { return t * 1.5f; });
    ASSERT_NE(transition.begin_to_2d(three_d(), {}), 0u);
    // Going to 2D, the azimuth is 30 at the start, the middle and the end, so orbit angles come
    // from the 3D camera in this direction.
    EXPECT_EQ(transition.interpolated_camera().azimuth, 30.0f);
    transition.update(0.2f);
    EXPECT_EQ(transition.interpolated_camera().azimuth, 30.0f);
    EXPECT_EQ(transition.interpolated_camera().projection_mode, ProjectionMode::Perspective);
    transition.update(0.8f);  // e = 1.5: not clamped
    const Camera end = transition.interpolated_camera();
    EXPECT_EQ(end.azimuth, 30.0f);
    EXPECT_EQ(end.projection_mode, ProjectionMode::Orthographic);
    // With this easing the eased value at t = 1 is 1.5, so fov = 60 + (45 − 60) × 1.5 = 37.5, past
    // the 2D end value.
    EXPECT_FLOAT_EQ(end.fov, 60.0f + (45.0f - 60.0f) * 1.5f);
    // Opacity runs from 1 to 0 with the eased value: 1 − 1.5 = −0.5, also not clamped.
    EXPECT_FLOAT_EQ(transition.element_3d_opacity(), -0.5f);
}

// Callbacks run after the lock is released: a completion that starts the opposite
// transition gets a new id instead of deadlocking.
TEST(ModeTransition, CompletionMayStartTheOppositeTransition) {
    ModeTransition transition(0.1f);
    std::uint32_t second = 0;
    transition.set_on_complete([&](ModeTransitionDirection d) {
        if (d == ModeTransitionDirection::To3D) second = transition.begin_to_2d(three_d(), {});
    });
    // The progress callback also calls back into the object, so progress callbacks must run
    // outside the lock as well.
    transition.set_on_progress([&](float) { (void)transition.progress(); });
    ASSERT_EQ(transition.begin_to_3d({}, three_d()), 1u);
    transition.update(0.2f);
    EXPECT_EQ(second, 2u);
    EXPECT_TRUE(transition.is_active());
    EXPECT_EQ(transition.direction(), ModeTransitionDirection::To2D);
}

TEST(ModeTransition, ShortJsonText) {
    ModeTransition transition;
    // Default text: duration 0.6, direction 0 and state 0, with no spaces.
    EXPECT_EQ(transition.serialize(), "{\"duration\":0.6,\"direction\":0,\"state\":0}");
    transition.begin_to_2d(three_d(), {});
    ASSERT_TRUE(transition.deserialize("{\"duration\": 2.5, \"direction\": 1, \"state\": 1}"));
    EXPECT_FALSE(transition.is_active());  // the stored state is not read
    EXPECT_EQ(transition.serialize(), "{\"duration\":2.5,\"direction\":1,\"state\":0}");
    // Durations not above 0 and unknown directions are not taken; a missing direction is To3D.
    struct Case {
        const char* text;
        float duration;
        ModeTransitionDirection direction;
    };
    // Each case starts a To2D transition first. A rejected direction keeps that To2D, while a text
    // with no direction resets it to To3D. A rejected or unreadable duration keeps 0.6.
    for (const Case& c : std::vector<Case>{
             {"{\"duration\":-1,\"direction\":7}", 0.6f, ModeTransitionDirection::To2D},
             {"{\"duration\":1e99,\"direction\":1.9}", 0.6f, ModeTransitionDirection::To2D},
             {"{\"duration\":nan}", 0.6f, ModeTransitionDirection::To3D},
             {"{\"duration\":1}", 1.0f, ModeTransitionDirection::To3D},
             {"", 0.6f, ModeTransitionDirection::To3D},
             {"{", 0.6f, ModeTransitionDirection::To3D},
         }) {
        ModeTransition t;
        t.begin_to_2d(three_d(), {});
        // Every text is accepted, even empty or unclosed ones, and none of them throws.
        EXPECT_NO_THROW(EXPECT_TRUE(t.deserialize(c.text)));
        EXPECT_FLOAT_EQ(t.duration(), c.duration) << c.text;
        EXPECT_EQ(t.direction(), c.direction) << c.text;
        EXPECT_FALSE(t.is_active()) << c.text;
    }
}

}  // namespace
}  // namespace quorvel
