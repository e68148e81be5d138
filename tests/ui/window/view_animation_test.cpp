// AnimationController and TransitionEngine: eased limit changes, inertial pans, cameras and the
// engine's float and colour transitions, stepped by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>

#include "anim/easing.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "ui/window/animation_controller.hpp"
#include "ui/window/transition_engine.hpp"

namespace quorvel {
namespace {

// One subplot with both limits set to 0..1, the starting point for every limit case.
Axes& unit_axes(Figure& fig) {
    Axes& ax = fig.subplot(1, 1, 1);
    ax.xlim(0.0, 1.0);
    ax.ylim(0.0, 1.0);
    return ax;
}

// Expected bound of an eased limit step: blended in double, rounded to float.
double eased(double a, double b, float e) {
    // Each intermediate bound is recomputed the same way: blended in double, then rounded through
    // float, so the comparisons can be exact.
    return static_cast<float>(a + (b - a) * static_cast<double>(e));
}

// Both the controller and the engine share the limit arithmetic; each case runs on both.
struct Driver {
    // Driver puts AnimationController and TransitionEngine behind one set of calls. The lambdas
    // capture both objects by reference, so the objects must outlive the returned vector.
    const char* name;
    std::function<std::uint32_t(Axes&, AxisLimits, AxisLimits, float)> animate;
    std::function<std::uint32_t(Axes&, float, float, float)> inertial;
    std::function<void(float)> update;
    std::function<std::size_t()> active;
    std::function<bool(const Axes*, AxisLimits&, AxisLimits&)> pending;
};

std::vector<Driver> drivers(AnimationController& c, TransitionEngine& e) {
    return {
        {"controller",
         [&c](Axes& a, AxisLimits x, AxisLimits y, float d) {
             // The controller entry always passes ease_out, matching the curve the test
             // recomputes.
             return c.animate_axis_limits(a, x, y, d, &ease::ease_out);
         },
         [&c](Axes& a, float vx, float vy, float d) { return c.animate_inertial_pan(a, vx, vy, d); },
         [&c](float dt) { c.update(dt); }, [&c] { return c.active_count(); },
         [&c](const Axes* a, AxisLimits& x, AxisLimits& y) { return c.get_pending_target(a, x, y); }},
        {"engine",
         [&e](Axes& a, AxisLimits x, AxisLimits y, float d) {
             return e.animate_limits(a, x, y, d, &ease::ease_out);
         },
         [&e](Axes& a, float vx, float vy, float d) { return e.animate_inertial_pan(a, vx, vy, d); },
         [&e](float dt) { e.update(dt); }, [&e] { return e.active_count(); },
         [&e](const Axes* a, AxisLimits& x, AxisLimits& y) { return e.get_pending_target(a, x, y); }},
    };
}

TEST(ViewAnimation, EasedLimitsStepThroughTheCurveAndLandExactly) {
    AnimationController controller;
    TransitionEngine engine;
    for (const Driver& d : drivers(controller, engine)) {
        SCOPED_TRACE(d.name);
        Figure fig({800, 600});
        Axes& ax = unit_axes(fig);
        const AxisLimits tx{0.1, 10.3}, ty{-2.7, 0.3};
        // An id of 0 means the animation was refused, so a nonzero id shows it started. Before any
        // update, the pending target is the requested limits.
        ASSERT_NE(d.animate(ax, tx, ty, 0.25f), 0u);
        AxisLimits px, py;
        ASSERT_TRUE(d.pending(&ax, px, py));
        EXPECT_EQ(px, tx);
        EXPECT_EQ(py, ty);

        // 0.25 s in three steps of 0.1 s: t = 0.4, 0.8, then 1 (elapsed 0.3 is clamped).
        float elapsed = 0.0f;
        // Two 0.1 s steps stay short of the 0.25 s duration, so one animation remains active after
        // each.
        for (int step = 0; step < 2; ++step) {
            d.update(0.1f);
            elapsed += 0.1f;
            const float e = ease::ease_out(elapsed / 0.25f);
            EXPECT_EQ(ax.x_limits().min, eased(0.0, tx.min, e)) << step;
            EXPECT_EQ(ax.x_limits().max, eased(1.0, tx.max, e)) << step;
            EXPECT_EQ(ax.y_limits().min, eased(0.0, ty.min, e)) << step;
            EXPECT_EQ(ax.y_limits().max, eased(1.0, ty.max, e)) << step;
            EXPECT_EQ(d.active(), 1u);
        }
        // The third step reaches 0.3 s, past the duration, so t is clamped to 1.
        d.update(0.1f);
        // Exactly the requested doubles, not a float-rounded neighbour.
        EXPECT_EQ(ax.x_limits(), tx);
        EXPECT_EQ(ax.y_limits(), ty);
        EXPECT_EQ(d.active(), 0u);
        EXPECT_FALSE(d.pending(&ax, px, py));
    }
    // After the final step, the controller keeps no limit-animation record.
    EXPECT_TRUE(controller.limit_animations().empty());
}

TEST(ViewAnimation, SecondAnimationOfAnAxesReplacesTheFirst) {
    AnimationController controller;
    TransitionEngine engine;
    for (const Driver& d : drivers(controller, engine)) {
        SCOPED_TRACE(d.name);
        Figure fig({800, 600});
        Axes& ax = unit_axes(fig);
        // Zero duration finishes on the first update. The second call replaced the first, so the
        // target {100, 200} is never applied.
        d.animate(ax, {100, 200}, {100, 200}, 0.0f);
        d.animate(ax, {5, 6}, {7, 8}, 0.0f);
        d.update(0.016f);
        EXPECT_EQ(ax.x_limits(), (AxisLimits{5, 6}));
        EXPECT_EQ(ax.y_limits(), (AxisLimits{7, 8}));
        EXPECT_EQ(d.active(), 0u);
    }
}

TEST(ViewAnimation, InertialPanDecaysQuadraticallyAndIsStoppedByALimitAnimation) {
    AnimationController controller;
    TransitionEngine engine;
    for (const Driver& d : drivers(controller, engine)) {
        SCOPED_TRACE(d.name);
        Figure fig({800, 600});
        Axes& ax = unit_axes(fig);

        // One step over the whole duration: decay (1 - 1)^2 = 0, nothing moves.
        d.inertial(ax, 10.0f, 0.0f, 0.3f);
        // One 0.3 s step gives t = 1, so the shift is 10 * 0.3 * 0 = 0 and the pan ends.
        d.update(0.3f);
        EXPECT_EQ(ax.x_limits(), (AxisLimits{0, 1}));
        EXPECT_EQ(d.active(), 0u);

        // Three steps of 0.1 s: shifts of 10 * 0.1 * (1 - t)^2 at t = 1/3, 2/3, 1.
        d.inertial(ax, 10.0f, -4.0f, 0.3f);
        double expect_x = 0.0, expect_y = 0.0;
        float elapsed = 0.0f;
        for (int step = 0; step < 3; ++step) {
            d.update(0.1f);
            elapsed += 0.1f;
            float t = elapsed / 0.3f;
            t = t > 1.0f ? 1.0f : t;
            const float decay = (1.0f - t) * (1.0f - t);
            expect_x += 10.0f * decay * 0.1f;
            expect_y += -4.0f * decay * 0.1f;
        }
        // Steps at t = 1/3, 2/3 and 1 give decays of 4/9, 1/9 and 0. So x moves 10 * 0.1 * 5/9 ≈
        // 0.556, and the y maximum becomes 1 - 4 * 0.1 * 5/9 ≈ 0.778.
        EXPECT_NEAR(ax.x_limits().min, 10.0 * 0.1 * (4.0 / 9 + 1.0 / 9), 1e-5);
        EXPECT_NEAR(ax.x_limits().min, expect_x, 1e-6);
        EXPECT_NEAR(ax.y_limits().max, 1.0 + expect_y, 1e-6);
        EXPECT_EQ(d.active(), 0u);

        // A new limit animation on the same axes stops the coasting pan at once.
        ax.xlim(0, 1);
        ax.ylim(0, 1);
        // After 0.05 s of a fast pan, a 0.25 s limit animation back to 0..1 leaves a single active
        // animation. Five 0.1 s steps pass 0.25 s and land exactly on 0..1, so the pan moved
        // nothing further.
        d.inertial(ax, 50.0f, 50.0f, 0.3f);
        d.update(0.05f);
        d.animate(ax, {0, 1}, {0, 1}, 0.25f);
        EXPECT_EQ(d.active(), 1u);
        for (int i = 0; i < 5; ++i) d.update(0.1f);
        EXPECT_EQ(ax.x_limits(), (AxisLimits{0, 1}));
        EXPECT_EQ(ax.y_limits(), (AxisLimits{0, 1}));

        // A pan does not stop a running limit animation.
        d.animate(ax, {2, 3}, {2, 3}, 0.25f);
        d.inertial(ax, 1.0f, 0.0f, 0.3f);
        // The running limit animation and the new pan are counted as two active animations.
        EXPECT_EQ(d.active(), 2u);
    }
}

TEST(ViewAnimation, CancelForFigureStopsEveryAxesOfIt) {
    AnimationController controller;
    TransitionEngine engine;
    Figure fig({800, 600});
    Axes& a = fig.subplot(2, 1, 1);
    Axes& b = fig.subplot(2, 1, 2);
    Figure other({800, 600});
    Axes& c = unit_axes(other);
    // Each of a and b in fig, and c in other, gets one animation in each object. Cancelling fig
    // leaves only c's animation.
    controller.animate_axis_limits(a, {0, 2}, {0, 2}, 1.0f, &ease::linear);
    controller.animate_inertial_pan(b, 1.0f, 1.0f, 1.0f);
    controller.animate_axis_limits(c, {0, 2}, {0, 2}, 1.0f, &ease::linear);
    engine.animate_limits(a, {0, 2}, {0, 2}, 1.0f, &ease::linear);
    engine.animate_inertial_pan(b, 1.0f, 1.0f, 1.0f);
    engine.animate_limits(c, {0, 2}, {0, 2}, 1.0f, &ease::linear);
    controller.cancel_for_figure(fig);
    engine.cancel_for_figure(fig);
    EXPECT_EQ(controller.active_count(), 1u);
    EXPECT_EQ(engine.active_count(), 1u);
    // After a zero-length update, the controller's lists hold only c's limit animation and no
    // pans.
    controller.update(0.0f);
    ASSERT_EQ(controller.limit_animations().size(), 1u);
    EXPECT_EQ(controller.limit_animations()[0].axes, &c);
    EXPECT_TRUE(controller.inertial_pans().empty());
}

TEST(AnimationController, CameraMovesToTheTargetAndNullEasingsAreRefused) {
    AnimationController controller;
    Camera cam;
    Camera target;
    target.azimuth = 120.0f;
    target.elevation = -10.0f;
    target.distance = 9.0f;
    target.fov = 30.0f;
    target.ortho_size = 4.0f;
    const std::uint32_t id = controller.animate_camera(cam, target, 0.2f, &ease::linear);
    controller.update(0.1f);
    // At half time with linear easing, the expected values imply a default azimuth of 45; a
    // distance of 7, halfway to 9, implies a default distance of 5.
    EXPECT_FLOAT_EQ(cam.azimuth, 45.0f + (120.0f - 45.0f) * 0.5f);
    EXPECT_FLOAT_EQ(cam.distance, 7.0f);
    // The second step ends exactly on every target field and leaves nothing active.
    controller.update(0.1f);
    EXPECT_EQ(cam.azimuth, 120.0f);
    EXPECT_EQ(cam.elevation, -10.0f);
    EXPECT_EQ(cam.distance, 9.0f);
    EXPECT_EQ(cam.fov, 30.0f);
    EXPECT_EQ(cam.ortho_size, 4.0f);
    EXPECT_FALSE(controller.has_active_animations());
    controller.cancel(id);  // an id of a finished record does nothing harmful

    Figure fig({800, 600});
    Axes& ax = unit_axes(fig);
    // A null easing is refused with id 0, and nothing is started.
    EXPECT_EQ(controller.animate_axis_limits(ax, {0, 2}, {0, 2}, 0.2f, nullptr), 0u);
    EXPECT_EQ(controller.animate_camera(cam, target, 0.2f, nullptr), 0u);
    EXPECT_FALSE(controller.has_active_animations());
}

TEST(TransitionEngine, FloatsAndColoursBlendAndRestartFromWhereTheyAre) {
    TransitionEngine engine;
    float v = 0.0f;
    // Linear easing over 1 s: after 0.25 s, v is 2.5.
    engine.animate(v, 10.0f, 1.0f, &ease::linear);
    engine.update(0.25f);
    EXPECT_FLOAT_EQ(v, 2.5f);
    // Animating the same float again starts from the value reached.
    engine.animate(v, 0.0f, 0.5f, &ease::linear);
    EXPECT_EQ(engine.active_count(), 1u);
    // Going from 2.5 towards 0 over 0.5 s, half time gives 1.25. The restart replaced the record,
    // so only one animation is active.
    engine.update(0.25f);
    EXPECT_FLOAT_EQ(v, 1.25f);
    engine.update(0.25f);
    EXPECT_EQ(v, 0.0f);

    Color c{0.0f, 0.2f, 1.0f, 0.0f};
    const Color to{1.0f, 0.4f, 0.0f, 1.0f};
    // A lambda easing is accepted. At 0.1 of 0.2 s every channel is midway: r from 0 to 1 gives
    // 0.5, g from 0.2 to 0.4 gives 0.3, b from 1 to 0 gives 0.5, and a from 0 to 1 gives 0.5.
    engine.animate(c, to, 0.2f, [](float t) { return t; });
    engine.update(0.1f);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.3f);
    EXPECT_FLOAT_EQ(c.b, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    engine.update(0.1f);
    EXPECT_EQ(c, to);
    EXPECT_FALSE(engine.has_active_animations());
}

TEST(TransitionEngine, CameraTransitionMovesTheTargetAndCancelForCameraSparesLimits) {
    TransitionEngine engine;
    Camera cam;
    Camera goal = cam;
    goal.azimuth = 90.0f;
    goal.distance = 15.0f;
    goal.target = {1.0, -2.0, 4.0};
    engine.animate_camera(cam, goal, 0.4f, &ease::linear);
    // Halfway through, target x 0.5 and z 2.0 are half of 1 and 4, so the copied starting target
    // lies at 0 on those axes.
    engine.update(0.2f);
    EXPECT_DOUBLE_EQ(cam.target.x, 0.5);
    EXPECT_DOUBLE_EQ(cam.target.z, 2.0);
    engine.update(0.2f);
    EXPECT_EQ(cam.azimuth, 90.0f);
    EXPECT_EQ(cam.distance, 15.0f);
    EXPECT_EQ(cam.target, goal.target);
    Camera expected = goal;
    // The final position must equal the goal's orbit-derived position, so the engine recomputes
    // the position from the orbit values.
    expected.update_position_from_orbit();
    EXPECT_EQ(cam.position, expected.position);

    Figure fig({800, 600});
    Axes& ax = unit_axes(fig);
    engine.animate_camera(cam, Camera{}, 1.0f, &ease::linear);
    engine.animate_limits(ax, {0, 4}, {0, 4}, 1.0f, &ease::linear);
    // cancel_for_camera drops only the camera transition, so the limit animation stays active and
    // its target stays pending.
    engine.cancel_for_camera(&cam);
    EXPECT_EQ(engine.active_count(), 1u);
    AxisLimits x, y;
    EXPECT_TRUE(engine.get_pending_target(&ax, x, y));
}

TEST(TransitionEngine, EmptyEasingIsRefusedWhenAsked) {
    TransitionEngine engine;
    float v = 1.0f;
    Color c;
    Camera cam;
    Figure fig({800, 600});
    Axes& ax = unit_axes(fig);
    // A default-constructed Ease holds no callable. Every kind of animate refuses it with id 0,
    // and nothing moves on update.
    const TransitionEngine::Ease empty;
    EXPECT_EQ(engine.animate(v, 5.0f, 0.1f, empty), 0u);
    EXPECT_EQ(engine.animate(c, Color{1, 1, 1, 1}, 0.1f, empty), 0u);
    EXPECT_EQ(engine.animate_limits(ax, {0, 2}, {0, 2}, 0.1f, empty), 0u);
    EXPECT_EQ(engine.animate_camera(cam, Camera{}, 0.1f, empty), 0u);
    EXPECT_EQ(engine.active_count(), 0u);
    EXPECT_NO_THROW(engine.update(0.1f));
    EXPECT_EQ(v, 1.0f);
    // Ids handed out are never 0.
    EXPECT_NE(engine.animate(v, 5.0f, 0.1f, &ease::linear), 0u);
}

TEST(TransitionEngine, OperationsFromAnotherThreadAreSerialised) {
    TransitionEngine engine;
    std::vector<float> values(64, 0.0f);
    // The writer thread starts 64 float animations while the main thread keeps updating the same
    // engine.
    std::thread writer([&] {
        for (float& v : values) engine.animate(v, 1.0f, 0.05f, &ease::linear);
    });
    for (int i = 0; i < 200 && (writer.joinable()); ++i) engine.update(0.01f);
    writer.join();
    // After the join, ten 0.01 s updates cover the 0.05 s duration, so even the last-added
    // animations reach 1.
    for (int i = 0; i < 10; ++i) engine.update(0.01f);
    for (float v : values) EXPECT_EQ(v, 1.0f);
}

}  // namespace
}  // namespace quorvel
