/*
 * Tests Camera against GLM reference matrices and hand-computed positions. It covers view and
 * projection matrices, the orbit angles and the position they give, the zoom, dolly, pan and fit
 * gestures, reset, and the state text. Many tests start from axes_camera, whose position is
 * rebuilt from the default azimuth 45 and elevation 30 at distance 13.2. Gestures change the
 * stored angles, distance, ortho_size or target, and tests read position alongside those fields.
 * deserialize is fed both serialize output and hand-written text, and it must keep current values
 * for anything it cannot read.
 */
#include "core/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

// The reference matrices come from GLM (tests only), an independent implementation of the
// same right-handed view and zero-to-one depth projections.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace quorvel {
namespace {

// Widens to double vectors so the GLM reference math runs in double.
glm::dvec3 to_glm(const vec3& v) { return {v.x, v.y, v.z}; }

// GLM is column-major too: element (column c, row r) is m[c][r], index 4c + r here.
template <typename GlmMatrix>
void expect_matrix(const mat4& actual, const GlmMatrix& expected, double tolerance) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(actual[4 * c + r], expected[c][r], tolerance) << "column " << c << " row " << r;
        }
    }
}

void expect_vec(const vec3& actual, const vec3& expected, double tolerance = 1e-5) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Position is only rebuilt from the angles and distance by update_position_from_orbit, so the
// distance change needs that call.
Camera axes_camera() {
    Camera camera;
    camera.distance = 13.2f;
    camera.update_position_from_orbit();
    return camera;
}

TEST(CameraMatrices, ViewMatchesLookAt) {
    Camera camera = axes_camera();
    const vec3 targets[] = {{0, 0, 0}, {1.5, -2, 0.25}, {-3, 3, 3}};
    for (const vec3& target : targets) {
        camera.target = target;
        // orbit is applied again for each target, so the angles accumulate across the loop.
        camera.orbit(37.0f, -12.0f);
        const glm::dmat4 expected =
            glm::lookAt(to_glm(camera.position), to_glm(camera.target), to_glm(camera.up));
        expect_matrix(camera.view_matrix(), expected, 1e-5);
    }
    // The default view of a new 3D axes looks at the origin from 13.2 away.
    EXPECT_NEAR(axes_camera().view_matrix()[14], -13.2, 1e-5);
}

TEST(CameraMatrices, DegenerateViewGivesZeroRowsNotNaN) {
    Camera camera;
    camera.position = {1, 2, 3};
    camera.target = {1, 2, 3};
    // Eye and target coincide, so there is no view direction to normalize.
    const mat4 m = camera.view_matrix();
    for (int i = 0; i < 16; ++i) {
        EXPECT_FALSE(std::isnan(m[i])) << i;
    }
    EXPECT_EQ(m[15], 1.0f);
}

TEST(CameraMatrices, PerspectiveMatchesZeroToOneProjectionWithFlippedY) {
    Camera camera;
    for (const float fov : {45.0f, 60.0f, 90.0f}) {
        for (const float aspect : {1.0f, 1.75f, 0.5f}) {
            camera.fov = fov;
            glm::mat4 expected = glm::perspectiveRH_ZO(glm::radians(fov), aspect,
                                                       camera.near_clip, camera.far_clip);
            // The tested projection differs from GLM only in the sign of the y scale.
            expected[1][1] = -expected[1][1];
            expect_matrix(camera.projection_matrix(aspect), expected, 1e-5);
        }
    }
}

TEST(CameraMatrices, OrthographicMatchesZeroToOneProjectionWithFlippedY) {
    Camera camera;
    camera.projection_mode = ProjectionMode::Orthographic;
    camera.ortho_size = 4.0f;
    const float aspect = 1.5f;
    // Half-width is ortho_size times aspect; half-height is ortho_size.
    const float w = camera.ortho_size * aspect;
    glm::mat4 expected = glm::orthoRH_ZO(-w, w, -camera.ortho_size, camera.ortho_size,
                                         camera.near_clip, camera.far_clip);
    expected[1][1] = -expected[1][1];
    expect_matrix(camera.projection_matrix(aspect), expected, 1e-6);

    camera.ortho_size = 0.0f;  // zero extents are replaced by 1, never divided by
    const mat4 flat = camera.projection_matrix(aspect);
    // Both extents are zero and become 1, so the x scale is 2 / 1 = 2 and the flipped y scale is
    // -2.
    EXPECT_EQ(flat[0], 2.0f);
    EXPECT_EQ(flat[5], -2.0f);
}

TEST(CameraOrbit, PositionFromAngles) {
    Camera camera = axes_camera();
    // With y up, x and z are 13.2 · cos 30° · 0.7071 = 8.083, and y is 13.2 · sin 30° = 6.6.
    expect_vec(camera.position, {8.083316, 6.6, 8.083316});
    camera.up_axis = UpAxis::Z;
    camera.azimuth = 120.0f;
    camera.elevation = -20.0f;
    camera.target = {1, 1, 1};
    // With z up, azimuth turns in the xy plane and elevation lifts along z, as the expected
    // expression shows.
    camera.update_position_from_orbit();
    const double a = 120.0 * std::numbers::pi / 180.0;
    const double e = -20.0 * std::numbers::pi / 180.0;
    expect_vec(camera.position, {1 + std::cos(a) * std::cos(e) * 13.2,
                                 1 + std::sin(a) * std::cos(e) * 13.2, 1 + std::sin(e) * 13.2});
    expect_vec(camera.up, {0, 0, 1}, 0);
}

TEST(CameraOrbit, AnglesWrapAndClamp) {
    struct Case {
        float d_azimuth, d_elevation, azimuth, elevation;
    };
    // From 45 and 30: 395 wraps to 35, -5 to 355, 360 and -720 to 0, while elevation clamps at
    // ±89.
    const Case cases[] = {
        {350, 0, 35, 30}, {-50, 0, 355, 30}, {0, 100, 45, 89}, {0, -200, 45, -89},
        {315, 0, 0, 30},  {-765, 0, 0, 30},  {1e30f, 0, 45, 30},  // too large to step: wraps, no hang
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.orbit(c.d_azimuth, c.d_elevation);
        // At 1e30 the sum cannot be traced in float, so only the range is checked.
        if (c.d_azimuth != 1e30f) {
            EXPECT_NEAR(camera.azimuth, c.azimuth, 1e-4) << c.d_azimuth;
        }
        EXPECT_GE(camera.azimuth, 0.0f);
        EXPECT_LT(camera.azimuth, 360.0f);
        EXPECT_EQ(camera.elevation, c.elevation);
        // Wrapping must not leave -0.
        EXPECT_FALSE(std::signbit(camera.azimuth));
    }
    Camera camera;
    // Non-finite deltas leave both angles untouched.
    camera.orbit(INFINITY, NAN);
    EXPECT_EQ(camera.azimuth, 45.0f);
    EXPECT_EQ(camera.elevation, 30.0f);
}

TEST(CameraGestures, ZoomLimits) {
    Camera camera;
    // zoom multiplies the distance by the factor, clamped to 0.1..10000, so 10000 · 0.5 = 5000;
    // position moves to match.
    camera.zoom(0.0f);
    EXPECT_FLOAT_EQ(camera.distance, 0.1f);
    camera.zoom(1e9f);
    EXPECT_FLOAT_EQ(camera.distance, 10000.0f);
    camera.zoom(0.5f);
    EXPECT_FLOAT_EQ(camera.distance, 5000.0f);
    EXPECT_NEAR(std::sqrt(camera.position.x * camera.position.x +
                          camera.position.y * camera.position.y +
                          camera.position.z * camera.position.z),
                5000.0, 1e-2);

    // In orthographic mode zoom scales ortho_size within the same bounds and leaves position
    // alone; a NaN factor is ignored.
    Camera ortho;
    ortho.projection_mode = ProjectionMode::Orthographic;
    const vec3 before = ortho.position;
    ortho.zoom(0.0f);
    EXPECT_FLOAT_EQ(ortho.ortho_size, 0.1f);
    ortho.zoom(1e9f);
    EXPECT_FLOAT_EQ(ortho.ortho_size, 10000.0f);
    EXPECT_EQ(ortho.position, before);
    ortho.zoom(NAN);
    EXPECT_FLOAT_EQ(ortho.ortho_size, 10000.0f);
}

TEST(CameraGestures, Dolly) {
    Camera camera = axes_camera();
    const vec3 start = camera.position;
    // 13.2 - 13.15 would leave only 0.05, so the step is refused; a NaN step is ignored too.
    camera.dolly(13.15f);  // would end 0.05 from the target
    EXPECT_EQ(camera.position, start);
    camera.dolly(NAN);
    EXPECT_EQ(camera.position, start);

    // 13.2 - 3.2 = 10.
    camera.dolly(3.2f);
    EXPECT_NEAR(camera.distance, 10.0f, 1e-4);
    // Through the target to the far side: accepted there, angles unchanged.
    camera.dolly(15.0f);
    EXPECT_NEAR(camera.distance, 5.0f, 1e-4);
    // x turns negative because the eye crossed the target.
    EXPECT_LT(camera.position.x, 0.0);
    EXPECT_EQ(camera.azimuth, 45.0f);
    EXPECT_EQ(camera.elevation, 30.0f);
}

TEST(CameraGestures, PanMovesEyeAndTargetAlongTheScreenAxes) {
    for (const ProjectionMode mode : {ProjectionMode::Perspective, ProjectionMode::Orthographic}) {
        Camera camera = axes_camera();
        camera.projection_mode = mode;
        // The reference right and up vectors are built from eye, target and up as lookAt builds
        // them.
        const glm::dvec3 eye = to_glm(camera.position);
        const glm::dvec3 f = glm::normalize(to_glm(camera.target) - eye);
        const glm::dvec3 r = glm::normalize(glm::cross(f, to_glm(camera.up)));
        const glm::dvec3 u = glm::cross(r, f);
        // Pan speed scales with distance, or with ortho_size in orthographic mode: 0.002 · 13.2 =
        // 0.0264 per pixel. So 20 pixels move 0.528 along up and 30 pixels move 0.792 against
        // right. The viewport size does not enter the expected offset.
        const float speed = 0.002f * (mode == ProjectionMode::Orthographic ? camera.ortho_size
                                                                            : camera.distance);
        const glm::dvec3 delta = u * double(speed * 20.0f) + r * double(-(30.0f * speed));
        camera.pan(30.0f, 20.0f, 800.0f, 600.0f);
        expect_vec(camera.position, {eye.x + delta.x, eye.y + delta.y, eye.z + delta.z}, 1e-9);
        // The target starts at the origin, so after the pan it equals the offset.
        expect_vec(camera.target, {delta.x, delta.y, delta.z}, 1e-9);
        EXPECT_EQ(camera.azimuth, 45.0f);
    }
}

TEST(CameraGestures, FitToBoundsAndReset) {
    Camera camera;
    // Cube edge 2 with the default 45° fov gives 2 / (2 · tan 22.5°) · 1.5 = 3.6213.
    camera.fit_to_bounds({-1, -1, -1}, {1, 1, 1});
    expect_vec(camera.target, {0, 0, 0}, 0);
    EXPECT_NEAR(camera.distance, 3.6213203, 1e-5);
    // Zero-size bounds count as size 1, as the expected formula shows.
    camera.fit_to_bounds({2, 2, 2}, {2, 2, 2});
    expect_vec(camera.target, {2, 2, 2}, 0);
    EXPECT_NEAR(camera.distance, 1.0 / (2.0 * std::tan(22.5 * std::numbers::pi / 180.0)) * 1.5, 1e-5);

    Camera ortho;
    ortho.projection_mode = ProjectionMode::Orthographic;
    // Largest extent 4 gives ortho_size 2.4 and distance 8.
    ortho.fit_to_bounds({0, 0, 0}, {4, 1, 2});
    EXPECT_FLOAT_EQ(ortho.ortho_size, 2.4f);
    EXPECT_FLOAT_EQ(ortho.distance, 8.0f);

    Camera z_up;
    z_up.up_axis = UpAxis::Z;
    z_up.near_clip = 0.5f;
    z_up.fov = 70.0f;
    z_up.target = {9, 9, 9};
    // Reset puts the eye 5 from the origin at azimuth 45 and elevation 30 with z up: 5 · cos 30° ·
    // cos 45° = 3.062 and 5 · sin 30° = 2.5. fov returns to 45, while near_clip and up_axis are
    // kept.
    z_up.reset();
    expect_vec(z_up.up, {0, 0, 1}, 0);
    expect_vec(z_up.position, {3.061862, 3.061862, 2.5});
    EXPECT_EQ(z_up.fov, 45.0f);
    EXPECT_EQ(z_up.near_clip, 0.5f);
    EXPECT_EQ(z_up.up_axis, UpAxis::Z);
}

TEST(CameraState, ExactText) {
    // Every number has six decimals, and the keys come in a fixed order.
    EXPECT_EQ(axes_camera().serialize(),
              "{\"position\":[8.083316,6.600000,8.083316],\"target\":[0.000000,0.000000,0.000000],"
              "\"up\":[0.000000,1.000000,0.000000],\"projection_mode\":0,\"up_axis\":0,"
              "\"fov\":45.000000,\"near_clip\":0.010000,\"far_clip\":1000.000000,"
              "\"ortho_size\":10.000000,\"azimuth\":45.000000,\"elevation\":30.000000,"
              "\"distance\":13.200000}");
}

TEST(CameraState, RoundTrip) {
    Camera original;
    original.up_axis = UpAxis::Z;
    original.projection_mode = ProjectionMode::Orthographic;
    original.azimuth = 123.25f;
    original.elevation = -41.5f;
    original.distance = 7.75f;
    original.fov = 33.0f;
    original.near_clip = 0.125f;
    original.far_clip = 250.0f;
    original.ortho_size = 3.5f;
    original.target = {1.25, -2.5, 0.0625};
    // Every field differs from its default, so a key that is not written or read back shows as a
    // mismatch.
    original.update_position_from_orbit();

    Camera copy;
    copy.deserialize(original.serialize());
    expect_vec(copy.position, original.position, 1e-6);
    expect_vec(copy.target, original.target, 1e-6);
    expect_vec(copy.up, original.up, 0);
    EXPECT_EQ(copy.up_axis, UpAxis::Z);
    EXPECT_EQ(copy.projection_mode, ProjectionMode::Orthographic);
    EXPECT_FLOAT_EQ(copy.fov, original.fov);
    EXPECT_FLOAT_EQ(copy.near_clip, original.near_clip);
    EXPECT_FLOAT_EQ(copy.far_clip, original.far_clip);
    EXPECT_FLOAT_EQ(copy.ortho_size, original.ortho_size);
    EXPECT_FLOAT_EQ(copy.azimuth, original.azimuth);
    EXPECT_FLOAT_EQ(copy.elevation, original.elevation);
    EXPECT_FLOAT_EQ(copy.distance, original.distance);
    // The text written again must match character for character, not just within a tolerance.
    EXPECT_EQ(copy.serialize(), original.serialize());
}

// Outside text: missing keys and unreadable values keep the current value, and nothing
// throws.
TEST(CameraState, ReadingOutsideText) {
    const Camera defaults;
    // check receives the camera after reading and a default camera to compare against.
    struct Case {
        const char* text;
        void (*check)(const Camera&, const Camera&);
    };
    const Case cases[] = {
        {"{\"fov\":60}",
         [](const Camera& c, const Camera& d) {
             EXPECT_EQ(c.fov, 60.0f);
             // The first 40 characters cover the position array, which must keep its default.
             EXPECT_EQ(c.serialize().substr(0, 40), d.serialize().substr(0, 40));
             EXPECT_EQ(c.distance, d.distance);
         }},
        {"{\"up_axis\":2}", [](const Camera& c, const Camera&) { EXPECT_EQ(c.up_axis, UpAxis::Y); }},
        {"{\"up_axis\": 1}", [](const Camera& c, const Camera&) { EXPECT_EQ(c.up_axis, UpAxis::Z); }},
        {"{\"projection_mode\":5}",
         [](const Camera& c, const Camera&) { EXPECT_EQ(c.projection_mode, ProjectionMode::Orthographic); }},
        {"{\"position\":7}", [](const Camera& c, const Camera& d) { EXPECT_EQ(c.position, d.position); }},
        {"{\"position\":[1,2]}", [](const Camera& c, const Camera& d) { EXPECT_EQ(c.position, d.position); }},
        {"{\"position\":[1,x,3]}", [](const Camera& c, const Camera& d) { EXPECT_EQ(c.position, d.position); }},
        {"{\"fov\":abc,\"distance\":9}",
         [](const Camera& c, const Camera& d) {
             // An unreadable fov is skipped, yet the later distance key is still read.
             EXPECT_EQ(c.fov, d.fov);
             EXPECT_EQ(c.distance, 9.0f);
         }},
        {"{\"far_clip\":1e99,\"near_clip\":nan,\"ortho_size\":inf}",
         [](const Camera& c, const Camera& d) {
             // Values that are not finite or do not fit in a float are rejected.
             EXPECT_EQ(c.far_clip, d.far_clip);
             EXPECT_EQ(c.near_clip, d.near_clip);
             EXPECT_EQ(c.ortho_size, d.ortho_size);
         }},
        {"{\"projection_mode\":99999999999}",
         [](const Camera& c, const Camera&) { EXPECT_EQ(c.projection_mode, ProjectionMode::Perspective); }},
        {"{\"distance\": +7.5, \"other\":[1,2,3], \"up\" : [ 0 , 0 , 1 ]}",
         [](const Camera& c, const Camera&) {
             // A leading plus, spaces around tokens and an unknown key with an array value are all
             // accepted.
             EXPECT_EQ(c.distance, 7.5f);
             EXPECT_EQ(c.up, (vec3{0, 0, 1}));
         }},
        {"{\"up_axis\":1}", [](const Camera& c, const Camera& d) { EXPECT_EQ(c.up, d.up); }},
        {"", [](const Camera& c, const Camera& d) { EXPECT_EQ(c.serialize(), d.serialize()); }},
        {"\"azimuth\"", [](const Camera& c, const Camera& d) { EXPECT_EQ(c.azimuth, d.azimuth); }},
        {"{\"target\":[", [](const Camera& c, const Camera& d) { EXPECT_EQ(c.target, d.target); }},
    };
    for (const Case& c : cases) {
        Camera camera;
        // Every text must be read without throwing, even empty or cut-off input.
        EXPECT_NO_THROW(camera.deserialize(c.text)) << c.text;
        SCOPED_TRACE(c.text);
        // The trace is opened before check runs so any failure names its text.
        c.check(camera, defaults);
    }
}

}  // namespace
}  // namespace quorvel
