#include "anim/camera_animator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "anim/json_check.hpp"
#include "anim/timeline_editor.hpp"

namespace quorvel {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

Camera orbit_camera(float azimuth, float elevation, float distance, vec3 target = {}) {
    Camera c;
    c.target = target;
    c.azimuth = azimuth;
    c.elevation = elevation;
    c.distance = distance;
    c.update_position_from_orbit();
    return c;
}

Camera looking(vec3 position, vec3 target, vec3 up) {
    Camera c;
    c.position = position;
    c.target = target;
    c.up = up;
    return c;
}

void expect_near(const vec3& a, const vec3& b, double tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

void expect_same_camera(const Camera& a, const Camera& b) {
    EXPECT_EQ(a.serialize(), b.serialize());
}

TEST(CameraAnimator, TurntableSweepsAFullTurnInOrbitMode) {
    CameraAnimator animator;
    animator.set_path_mode(CameraPathMode::FreeFlight);
    animator.add_keyframe(3.0f, Camera{});  // replaced by the turntable
    const Camera base = orbit_camera(45.0f, 20.0f, 7.0f, {1.0, 2.0, 3.0});
    animator.create_turntable(base, 8.0f);

    EXPECT_EQ(animator.path_mode(), CameraPathMode::Orbit);
    ASSERT_EQ(animator.keyframe_count(), 2u);
    EXPECT_EQ(animator.keyframes()[0].time, 0.0f);
    EXPECT_EQ(animator.keyframes()[0].camera.azimuth, 45.0f);
    EXPECT_EQ(animator.keyframes()[1].time, 8.0f);
    EXPECT_EQ(animator.keyframes()[1].camera.azimuth, 405.0f);
    EXPECT_EQ(animator.duration(), 8.0f);

    const Camera mid = animator.evaluate(4.0f);
    EXPECT_FLOAT_EQ(mid.azimuth, 225.0f);
    // The eye is rebuilt from the orbit: the same as a camera set to 225 degrees directly.
    const Camera expected = orbit_camera(225.0f, 20.0f, 7.0f, {1.0, 2.0, 3.0});
    expect_near(mid.position, expected.position, 1e-5, "position");
    expect_near(mid.target, base.target, 1e-12, "target");
}

TEST(CameraAnimator, OrbitInterpolatesTheOrbitAndKeepsTheFirstCamerasSettings) {
    CameraAnimator animator;
    Camera a = orbit_camera(350.0f, 10.0f, 4.0f);
    a.fov = 30.0f;
    a.near_clip = 0.5f;
    a.projection_mode = ProjectionMode::Orthographic;
    Camera b = orbit_camera(10.0f, 50.0f, 8.0f, {2.0, 0.0, -2.0});
    b.fov = 60.0f;
    b.near_clip = 2.0f;
    b.up_axis = UpAxis::Z;
    animator.add_keyframe(1.0f, a);
    animator.add_keyframe(3.0f, b);

    const Camera c = animator.evaluate(1.5f);
    EXPECT_FLOAT_EQ(c.azimuth, 265.0f);  // a plain number: back through 180, not across 0
    EXPECT_FLOAT_EQ(c.elevation, 20.0f);
    EXPECT_FLOAT_EQ(c.distance, 5.0f);
    EXPECT_FLOAT_EQ(c.fov, 37.5f);
    expect_near(c.target, {0.5, 0.0, -0.5}, 1e-6, "target");
    EXPECT_EQ(c.near_clip, 0.5f);
    EXPECT_EQ(c.projection_mode, ProjectionMode::Orthographic);
    EXPECT_EQ(c.up_axis, UpAxis::Y);
    expect_near(c.up, {0.0, 1.0, 0.0}, 0.0, "up");
}

TEST(CameraAnimator, OutsideThePathEitherEndIsReturnedUnchanged) {
    // Positions that disagree with the orbit show that nothing is recomputed at the ends.
    Camera first = orbit_camera(10.0f, 10.0f, 3.0f);
    first.position = {9.0, 9.0, 9.0};
    Camera last = orbit_camera(80.0f, 40.0f, 6.0f);
    last.position = {-7.0, 1.0, 2.0};
    for (const CameraPathMode mode : {CameraPathMode::Orbit, CameraPathMode::FreeFlight}) {
        CameraAnimator animator;
        animator.set_path_mode(mode);
        animator.add_keyframe(2.0f, last);
        animator.add_keyframe(1.0f, first);
        expect_same_camera(animator.evaluate(0.0f), first);
        expect_same_camera(animator.evaluate(1.0f), first);
        expect_same_camera(animator.evaluate(5.0f), last);
        expect_same_camera(animator.evaluate(std::nanf("")), last);
    }
}

TEST(CameraAnimator, KeyframesCloserThanAMicrosecondUseTheFirst) {
    // Only the reader can put keyframes this close: adding merges below 1 ms.
    Camera a = orbit_camera(10.0f, 10.0f, 3.0f);
    a.position = {9.0, 9.0, 9.0};
    const Camera b = orbit_camera(90.0f, 60.0f, 9.0f);
    CameraAnimator source;
    source.add_keyframe(0.0f, a);
    source.add_keyframe(1.0f, b);
    std::string text = source.serialize();
    text.replace(text.find("\"time\":1.000000"), 15, "\"time\":1e-7");

    CameraAnimator animator;
    ASSERT_TRUE(animator.deserialize(text));
    ASSERT_EQ(animator.keyframe_count(), 2u);
    EXPECT_EQ(animator.find_bracket(5e-8f), (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
    const Camera orbit = animator.evaluate(5e-8f);
    EXPECT_EQ(orbit.azimuth, 10.0f);
    expect_near(orbit.position, orbit_camera(10.0f, 10.0f, 3.0f).position, 1e-6,
                "orbit rebuilds the eye of the first keyframe");
    animator.set_path_mode(CameraPathMode::FreeFlight);
    const Camera flight = animator.evaluate(5e-8f);
    EXPECT_EQ(flight.azimuth, 10.0f);
    expect_near(flight.position, a.position, 0.0, "free flight keeps the first eye");
}

TEST(CameraAnimator, AddingNearAnExistingTimeReplacesItsCamera) {
    CameraAnimator animator;
    animator.add_keyframe(2.0f, orbit_camera(10.0f, 0.0f, 1.0f));
    animator.add_keyframe(1.0f, orbit_camera(20.0f, 0.0f, 1.0f));
    animator.add_keyframe(2.0005f, orbit_camera(30.0f, 0.0f, 1.0f));
    animator.add_keyframe(std::nanf(""), Camera{});  // refused: it could not be sorted
    ASSERT_EQ(animator.keyframe_count(), 2u);
    EXPECT_EQ(animator.keyframes()[0].time, 1.0f);
    EXPECT_EQ(animator.keyframes()[1].time, 2.0f);
    EXPECT_EQ(animator.keyframes()[1].camera.azimuth, 30.0f);

    EXPECT_FALSE(animator.remove_keyframe(1.5f, 0.1f));
    EXPECT_TRUE(animator.remove_keyframe(1.05f, 0.1f));
    EXPECT_EQ(animator.keyframe_count(), 1u);
    animator.clear();
    EXPECT_TRUE(animator.empty());
    EXPECT_EQ(animator.duration(), 0.0f);
    expect_same_camera(animator.evaluate(1.0f), Camera{});
}

TEST(CameraAnimator, BracketsAroundATime) {
    CameraAnimator animator;
    using Bracket = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(animator.find_bracket(1.0f), (Bracket{kNone, kNone}));
    animator.add_keyframe(1.0f, Camera{});
    EXPECT_EQ(animator.find_bracket(5.0f), (Bracket{0, 0}));
    animator.add_keyframe(2.0f, Camera{});
    animator.add_keyframe(4.0f, Camera{});
    const std::vector<std::pair<float, Bracket>> cases = {
        {0.0f, {0, 0}}, {1.0f, {0, 0}}, {1.5f, {0, 1}}, {2.0f, {0, 1}},
        {3.0f, {1, 2}}, {4.0f, {2, 2}}, {9.0f, {2, 2}},
    };
    for (const auto& [t, bracket] : cases) EXPECT_EQ(animator.find_bracket(t), bracket) << t;
}

// The rotation of a camera, as GLM builds it from the same basis (right, up, back).
glm::dquat glm_orientation(const Camera& c) {
    const glm::vec3 eye(c.position.x, c.position.y, c.position.z);
    const glm::vec3 target(c.target.x, c.target.y, c.target.z);
    const glm::vec3 up(c.up.x, c.up.y, c.up.z);
    const glm::vec3 f = glm::normalize(target - eye);
    const glm::vec3 r = glm::normalize(glm::cross(f, up));
    const glm::vec3 u = glm::cross(r, f);
    const glm::quat q = glm::quat_cast(glm::mat3(r, u, -f));
    return glm::dquat(q.w, q.x, q.y, q.z);
}

TEST(CameraAnimator, OrientationAgreesWithGlm) {
    // Views that reach every branch of the conversion: positive trace and each largest
    // diagonal element.
    const std::vector<Camera> cameras = {
        looking({0, 0, 5}, {0, 0, 0}, {0, 1, 0}),      // identity
        looking({0, 0, -5}, {0, 0, 0}, {0, 1, 0}),     // half turn about y
        looking({0, 0, 5}, {0, 0, 0}, {0, -1, 0}),     // half turn about z
        looking({0, 0, -5}, {0, 0, 0}, {0, -1, 0}),    // half turn about x
        looking({0, 5, 0}, {0, 0, 0}, {0, 0, 1}),      // half turn about (0, 1, 1)
        looking({3, 4, 5}, {-1, 0.5, 2}, {0, 1, 0}),
        looking({-2, -6, 1}, {1, 1, 1}, {0.3, 0.2, 0.9}),
        orbit_camera(225.0f, -40.0f, 6.0f, {1, 2, 3}),
    };
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const quat q = CameraAnimator::orientation_from_camera(cameras[i]);
        const glm::dquat g = glm_orientation(cameras[i]);
        const double d = q.x * g.x + q.y * g.y + q.z * g.z + q.w * g.w;
        EXPECT_NEAR(std::fabs(d), 1.0, 1e-6) << "camera " << i;  // q and -q are one rotation
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-6) << "camera " << i;
    }

    // No view direction, or an up vector along it: no rotation can be told.
    for (const Camera& c : {looking({1, 1, 1}, {1, 1, 1}, {0, 1, 0}),
                            looking({0, 5, 0}, {0, 0, 0}, {0, 1, 0})}) {
        const quat q = CameraAnimator::orientation_from_camera(c);
        EXPECT_EQ(q.x, 0.0);
        EXPECT_EQ(q.y, 0.0);
        EXPECT_EQ(q.z, 0.0);
        EXPECT_EQ(q.w, 1.0);
    }
}

TEST(CameraAnimator, AppliedOrientationRebuildsTheView) {
    const Camera original = looking({3, 4, 5}, {-1, 0.5, 2}, {0, 1, 0});
    const quat q = CameraAnimator::orientation_from_camera(original);
    Camera c;
    c.target = original.target;
    const double distance = std::sqrt(16.0 + 3.5 * 3.5 + 9.0);
    CameraAnimator::apply_orientation(c, q, static_cast<float>(distance));
    expect_near(c.position, original.position, 1e-4, "position");
    expect_near(c.target, original.target, 0.0, "target");
    // The up vector comes back orthogonal to the view, in the plane of view and old up.
    const glm::dvec3 f = glm::normalize(glm::dvec3(-4, -3.5, -3));
    const glm::dvec3 u = glm::cross(glm::normalize(glm::cross(f, glm::dvec3(0, 1, 0))), f);
    expect_near(c.up, {u.x, u.y, u.z}, 1e-5, "up");
}

TEST(CameraAnimator, FreeFlightTakesTheShortArc) {
    // The same eye and target, rolled by +100 and -100 degrees: the short way turns through
    // upside down (up = -y), the long way would pass upright (up = +y). The two rotations
    // come out of the conversion with a negative dot product.
    const double r = 100.0 * 3.14159265358979 / 180.0;
    CameraAnimator animator;
    animator.set_path_mode(CameraPathMode::FreeFlight);
    animator.add_keyframe(0.0f, looking({0, 0, 5}, {0, 0, 0}, {std::sin(r), std::cos(r), 0}));
    animator.add_keyframe(2.0f, looking({0, 0, 5}, {0, 0, 0}, {-std::sin(r), std::cos(r), 0}));
    const Camera mid = animator.evaluate(1.0f);
    expect_near(mid.up, {0.0, -1.0, 0.0}, 1e-5, "up at the middle");
    expect_near(mid.position, {0, 0, 5}, 0.0, "position");

    // Lerped position and target; the orbit values are lerped but not used for the eye.
    CameraAnimator move;
    move.set_path_mode(CameraPathMode::FreeFlight);
    Camera a = looking({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    a.up_axis = UpAxis::Z;
    a.far_clip = 100.0f;
    Camera b = looking({10, 0, 5}, {10, 0, 0}, {0, 1, 0});
    b.far_clip = 300.0f;
    b.azimuth = 145.0f;
    move.add_keyframe(0.0f, a);
    move.add_keyframe(4.0f, b);
    const Camera c = move.evaluate(1.0f);
    expect_near(c.position, {2.5, 0, 5}, 1e-12, "position");
    expect_near(c.target, {2.5, 0, 0}, 1e-12, "target");
    expect_near(c.up, {0, 1, 0}, 1e-6, "up");
    EXPECT_FLOAT_EQ(c.far_clip, 150.0f);
    EXPECT_FLOAT_EQ(c.azimuth, 70.0f);
    EXPECT_EQ(c.up_axis, UpAxis::Y);
}

TEST(CameraAnimator, TheTimelineDrivesTheTargetCamera) {
    CameraAnimator animator;
    animator.create_turntable(orbit_camera(45.0f, 30.0f, 5.0f), 8.0f);
    TimelineEditor timeline;
    timeline.set_camera_animator(&animator);
    timeline.set_playhead(4.0f);
    timeline.evaluate_at_playhead();  // no target camera yet: nothing to write

    Camera camera;
    camera.azimuth = -1.0f;
    animator.set_target_camera(&camera);
    timeline.evaluate_at_playhead();
    EXPECT_FLOAT_EQ(camera.azimuth, 225.0f);

    animator.clear();
    camera.azimuth = -1.0f;
    animator.evaluate_at(4.0f);  // no keyframes: the camera is left alone
    EXPECT_EQ(camera.azimuth, -1.0f);

    Camera applied;
    animator.create_orbit_animation(orbit_camera(0.0f, 0.0f, 2.0f), 0.0f, 90.0f, 2.0f);
    animator.apply(1.0f, applied);
    EXPECT_FLOAT_EQ(applied.azimuth, 45.0f);
    animator.create_orbit_animation(Camera{}, 0.0f, 90.0f, std::nanf(""));  // refused
    EXPECT_EQ(animator.duration(), 2.0f);
}

TEST(CameraAnimator, JsonRoundTripsAndParses) {
    CameraAnimator animator;
    animator.set_path_mode(CameraPathMode::FreeFlight);
    animator.add_keyframe(0.25f, looking({1, 2, 3}, {0, 0, 0}, {0, 0, 1}));
    Camera ortho = orbit_camera(100.0f, -20.0f, 12.5f, {0.5, -0.5, 2});
    ortho.projection_mode = ProjectionMode::Orthographic;
    ortho.up_axis = UpAxis::Z;
    animator.add_keyframe(3.5f, ortho);
    const std::string text = animator.serialize();
    EXPECT_NE(text.find("{\"path_mode\":1,\"keyframes\":[{\"time\":0.250000,\"camera\":{"),
              std::string::npos)
        << text;

    CameraAnimator copy;
    ASSERT_TRUE(copy.deserialize(text));
    EXPECT_EQ(copy.serialize(), text);

    QUORVEL_REQUIRE_PYTHON(python);
    const auto checked = test::check_json(
        python, text,
        "assert d['path_mode'] == 1\n"
        "assert [k['time'] for k in d['keyframes']] == [0.25, 3.5]\n"
        "c = d['keyframes'][1]['camera']\n"
        "assert c['projection_mode'] == 1 and c['up_axis'] == 1 and c['distance'] == 12.5\n"
        "assert d['keyframes'][0]['camera']['position'] == [1, 2, 3]\n"
        // Python's own layout (spaces, new lines) must read back the same.
        "print(json.dumps(d, indent=2))\n");
    ASSERT_EQ(checked.exit_code, 0) << checked.output;
    CameraAnimator from_python;
    ASSERT_TRUE(from_python.deserialize(checked.output));
    EXPECT_EQ(from_python.serialize(), text);
}

TEST(CameraAnimator, ReaderRefusesBadTextsWithoutThrowing) {
    CameraAnimator animator;
    animator.set_path_mode(CameraPathMode::FreeFlight);
    animator.add_keyframe(1.0f, orbit_camera(30.0f, 0.0f, 2.0f));
    const std::string before = animator.serialize();

    const std::vector<std::pair<const char*, std::string>> refused = {
        {"no path mode", R"({"keyframes":[]})"},
        {"mode not a number", R"({"path_mode":"x","keyframes":[]})"},
        {"mode beyond 32 bits", R"({"path_mode":99999999999,"keyframes":[]})"},
        {"time not a number", R"({"path_mode":0,"keyframes":[{"time":0,"camera":{}},{"time":"a","camera":{}}]})"},
        {"time beyond a float", R"({"path_mode":0,"keyframes":[{"time":1e50,"camera":{}}]})"},
        {"time not finite", R"({"path_mode":0,"keyframes":[{"time":nan,"camera":{}}]})"},
        {"time missing its value", R"({"path_mode":0,"keyframes":[{"time":)"},
    };
    for (const auto& [what, text] : refused) {
        bool read = true;
        EXPECT_NO_THROW(read = animator.deserialize(text)) << what;
        EXPECT_FALSE(read) << what;
        EXPECT_EQ(animator.serialize(), before) << what;
    }

    // Keys inside strings are not keys; a camera that is not an object reads as the default.
    ASSERT_TRUE(animator.deserialize(
        R"({"note":"\"path_mode\":5","path_mode":0,"keyframes":[{"time":2,"camera":null},)"
        R"({"time":1,"camera":{"azimuth":77}}],"time":9})"));
    EXPECT_EQ(animator.path_mode(), CameraPathMode::Orbit);
    ASSERT_EQ(animator.keyframe_count(), 2u);
    EXPECT_EQ(animator.keyframes()[0].camera.azimuth, 77.0f);
    expect_same_camera(animator.keyframes()[1].camera, Camera{});

    // A camera that never closes holds the rest of the text: nothing after it is a keyframe,
    // however many "time" keys follow (each once cost a scan to the end of the text).
    std::string unclosed = R"({"path_mode":0,"keyframes":[{"time":4,"camera":{"azimuth":5}},)";
    for (int i = 0; i < 20000; ++i) unclosed += R"({"time":1,"camera":{)";
    ASSERT_TRUE(animator.deserialize(unclosed));
    ASSERT_EQ(animator.keyframe_count(), 2u);
    EXPECT_EQ(animator.keyframes()[0].time, 1.0f);
    expect_same_camera(animator.keyframes()[0].camera, Camera{});
    EXPECT_EQ(animator.keyframes()[1].camera.azimuth, 5.0f);

    // A mode with no keyframe list: the mode is taken and the path emptied.
    EXPECT_FALSE(animator.deserialize(R"({"path_mode":3})"));
    EXPECT_EQ(animator.path_mode(), CameraPathMode::FreeFlight);
    EXPECT_TRUE(animator.empty());
}

}  // namespace
}  // namespace quorvel
