/*
 * Tests Axes3D. It covers default limits, ticks and camera, which values xlim, ylim and zlim
 * accept or ignore, and how auto_fit pads the data of lines, scatters, surfaces and shapes and
 * re-aims the camera. It also checks the matrix that maps the data box onto a cube, zooming,
 * panning along the camera's right axis, and the series-removal callback. Several values are
 * compared exactly as they come out of float arithmetic, so a change in the order or precision of
 * a computation shows up here.
 */
#include "core/axes_3d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/series_3d.hpp"
#include "core/shape_series_3d.hpp"
#include "core/surface_series.hpp"

namespace quorvel {
namespace {

// A tolerance of 0 makes EXPECT_NEAR demand exact equality.
void expect_limits(const AxisLimits& l, double min, double max, double tolerance = 0.0) {
    EXPECT_NEAR(l.min, min, tolerance);
    EXPECT_NEAR(l.max, max, tolerance);
}

TEST(Axes3DTest, NewAxes) {
    Axes3D axes;
    expect_limits(axes.x_limits(), 0, 1);
    expect_limits(axes.z_limits(), 0, 1);
    const TickResult ticks = axes.compute_y_ticks();
    EXPECT_EQ(ticks.positions.size(), 6u);
    // 0.6000000000000001 is what 3 * 0.2 gives in double. The label next to it is still "0.6", so
    // labels are formatted rather than printed at full precision.
    EXPECT_EQ(ticks.positions[3], 0.6000000000000001);
    EXPECT_EQ(ticks.labels, (std::vector<std::string>{"0", "0.2", "0.4", "0.6", "0.8", "1"}));
    EXPECT_EQ(axes.grid_planes, 7);
    EXPECT_TRUE(axes.show_bounding_box);
    EXPECT_TRUE(axes.lighting_enabled);
    EXPECT_EQ(axes.light_dir, (vec3{1, 1, 1}));
    EXPECT_EQ(axes.tick_length, 5.0f);
    ASSERT_NE(axes.camera, nullptr);
    EXPECT_FLOAT_EQ(axes.camera->distance, 13.2f);
    EXPECT_NEAR(axes.camera->position.y, 6.6, 1e-5);
}

TEST(Axes3DTest, TicksOverRanges) {
    struct Case {
        double min, max;
        std::vector<double> positions;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {0, 39.9, {0, 10, 20, 30, 40}, {"0", "10", "20", "30", "40"}},
        {-1, 1, {-1, -0.5, 0, 0.5, 1}, {"-1", "-0.5", "0", "0.5", "1"}},
        {5, 5, {5}, {"5"}},
        {3, -3, {3}, {"3"}},
        {-2e-6, 2e-6, {-2e-6, -1e-6, 0, 1e-6, 2e-6}, {"-2.000e-06", "-1.000e-06", "0", "1.000e-06", "2.000e-06"}},
        {1e10, 3e10, {1e10, 1.5e10, 2e10, 2.5e10, 3e10}, {}},
    };
    for (const Case& c : cases) {
        Axes3D axes;
        axes.xlim(c.min, c.max);
        const TickResult t = axes.compute_x_ticks();
        ASSERT_EQ(t.positions.size(), c.positions.size()) << c.min << ".." << c.max;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            // The tolerance is relative for magnitudes above 1 and an absolute 1e-9 below that.
            EXPECT_NEAR(t.positions[i], c.positions[i], 1e-9 * std::max(1.0, std::fabs(c.positions[i])));
            if (!c.labels.empty()) {
                EXPECT_EQ(t.labels[i], c.labels[i]);
            }
        }
    }
}

TEST(Axes3DTest, RangesAndTitles) {
    Axes3D axes;
    axes.xlim(3, -3);  // stored as given
    axes.ylim(std::numeric_limits<double>::quiet_NaN(), 1);  // ignored
    axes.zlim(-1, std::numeric_limits<double>::infinity());  // ignored
    expect_limits(axes.x_limits(), 3, -3);
    expect_limits(axes.y_limits(), 0, 1);
    expect_limits(axes.z_limits(), 0, 1);
    axes.xlabel("east");
    axes.ylabel("north");
    axes.zlabel("up");
    axes.title("track");
    EXPECT_EQ(axes.xlabel(), "east");
    EXPECT_EQ(axes.ylabel(), "north");
    EXPECT_EQ(axes.zlabel(), "up");
    EXPECT_EQ(axes.title(), "track");
}

TEST(Axes3DTest, AutoFitWithoutDataLeavesTheCamera) {
    Axes3D axes;
    axes.camera->orbit(20, 10);
    const vec3 eye = axes.camera->position;
    // None of these additions contributes a point to the fit. The fit then falls back to -1..1 on
    // every axis and leaves the camera where it was.
    axes.line3d({}, {}, {});
    axes.mesh(std::vector<float>{1, 2, 3}, {});
    axes.shapes3d().cylinder(0, 0, 0, 0, 0, 0, 1);
    axes.auto_fit();
    expect_limits(axes.x_limits(), -1, 1);
    expect_limits(axes.y_limits(), -1, 1);
    expect_limits(axes.z_limits(), -1, 1);
    EXPECT_EQ(axes.camera->position, eye);
}

TEST(Axes3DTest, AutoFitPadsAndReaimsTheCamera) {
    Axes3D axes;
    axes.camera->target = {4, 4, 4};
    axes.camera->distance = 2.0f;
    axes.line3d(std::vector<float>{0, 10}, std::vector<float>{0, 20}, std::vector<float>{0, 0});
    axes.auto_fit();
    // The padding is 5% of the range, computed with the float 0.05f, which is 0.05000000074505806
    // in double. The x range of 10 therefore gets a pad of 0.5000000074505806.
    expect_limits(axes.x_limits(), -0.5000000074505806, 10.500000007450581, 1e-12);
    expect_limits(axes.y_limits(), -1.0000000149011612, 21.000000014901161, 1e-12);
    // A flat z extent is widened by 0.5 on each side.
    expect_limits(axes.z_limits(), -0.5, 0.5);
    // The fit resets the target and the distance, whatever they were set to before.
    EXPECT_EQ(axes.camera->target, (vec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(axes.camera->distance, 13.2f);
    EXPECT_EQ(axes.line3d({}, {}, {}).color, (Color{0, 0, 1, 1}));  // no palette colour
}

TEST(Axes3DTest, AutoFitCombinesKinds) {
    Axes3D axes;
    axes.scatter3d(std::vector<float>{1}, std::vector<float>{1}, std::vector<float>{1});
    axes.surface(std::vector<float>{-4, 0}, std::vector<float>{0, 2}, std::vector<float>{0, 0, 0, 8});
    axes.shapes3d().box(0, 0, 20, 1, 1, 1);  // tessellated by the fit itself
    const float inf = std::numeric_limits<float>::infinity();
    axes.line3d(std::vector<float>{inf, 2}, std::vector<float>{0, 0}, std::vector<float>{0, 0});
    axes.auto_fit();
    const double pad_x = 5.0 * 0.05000000074505806;
    // The x range -4..1 comes from the surface and the scatter point. The line that holds an
    // infinite x adds nothing, not even its finite point at x = 2.
    expect_limits(axes.x_limits(), -4 - pad_x, 1 + pad_x, 1e-12);
    // The box reaches z = 21, so the z range is 0..21 with a pad of 21 * 0.05f.
    expect_limits(axes.z_limits(), 0 - 21 * 0.05000000074505806, 21 + 21 * 0.05000000074505806, 1e-9);
    EXPECT_TRUE(std::isfinite(axes.x_limits().max));
}

TEST(Axes3DTest, DataToCubeMatrix) {
    Axes3D axes;
    axes.xlim(0, 2);
    axes.ylim(-1, 1);
    const mat4 m = axes.data_to_normalized_matrix();
    mat4 expected;
    // x over 0..2 maps to -3..3, giving a scale of 6 / 2 = 3 and an offset of -3. y over -1..1
    // gets scale 3 and offset 0, and the default z over 0..1 gets scale 6 and offset -3.
    expected[0] = 3;
    expected[5] = 3;
    expected[10] = 6;
    expected[12] = -3;
    expected[13] = 0;
    expected[14] = -3;
    expected[15] = 1;
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
    }
    // Every corner of the data box lands on the cube's faces.
    axes.xlim(10, 30);
    axes.ylim(-7, -2);
    axes.zlim(100, 101);
    const mat4 n = axes.data_to_normalized_matrix();
    const double corners[2][3] = {{10, -7, 100}, {30, -2, 101}};
    for (int k = 0; k < 2; ++k) {
        for (int axis = 0; axis < 3; ++axis) {
            // Indexes 0, 5 and 10 are the diagonal scales, and 12 to 14 hold the translation.
            const double mapped = n[axis * 5] * corners[k][axis] + n[12 + axis];
            EXPECT_NEAR(mapped, k == 0 ? -3.0 : 3.0, 1e-4);
        }
    }
    axes.xlim(5, 5);
    // A zero-width range gives a scale of 1 instead of dividing by zero.
    EXPECT_EQ(axes.data_to_normalized_matrix()[0], 1.0f);
}

TEST(Axes3DTest, Zoom) {
    Axes3D axes;
    // A factor of 0.5 halves each range about its centre, so 0..1 becomes 0.25..0.75.
    axes.zoom_limits(0.5f);
    expect_limits(axes.x_limits(), 0.25, 0.75);
    expect_limits(axes.z_limits(), 0.25, 0.75);
    axes.xlim(1e6, 1e6);
    axes.zoom_limits_x(0.5f);
    // Zooming into the zero-width range at 1e6 still gives a width: a half-width of 16 times the
    // double epsilon scaled by 1e6.
    const double smallest = 1e6 * 0x1p-52 * 16.0;
    expect_limits(axes.x_limits(), 1e6 - smallest, 1e6 + smallest);
    axes.zoom_limits_y(2.0f);
    // A factor of 2 is expected to leave y at 0..1.
    expect_limits(axes.y_limits(), 0.0, 1.0);
    axes.zoom_limits_z(std::numeric_limits<float>::quiet_NaN());
    // A NaN factor leaves z at the 0.25..0.75 set by the first zoom.
    expect_limits(axes.z_limits(), 0.25, 0.75);
}

TEST(Axes3DTest, PanFollowsTheCameraRightAxis) {
    Axes3D axes;
    Camera& c = *axes.camera;
    c.position = {0, 0, 5};
    c.target = {0, 0, 0};
    c.up = {0, 1, 0};
    c.distance = 5.0f;
    axes.xlim(0, 6);
    axes.ylim(0, 6);
    axes.zlim(0, 6);
    // The camera looks down -z with y up, so its right axis is +x. A 100-pixel horizontal drag
    // therefore moves only the x limits, and y and z stay exact.
    axes.pan_limits(100, 0, 800, 600);
    // The product is computed in float, as the pan does, which is why the shift is
    // -1.0000001192092896 and not -1.
    const double shift = static_cast<double>(-(100.0f * (0.002f * 5.0f)));
    EXPECT_EQ(shift, -1.0000001192092896);
    expect_limits(axes.x_limits(), shift, 6 + shift, 1e-12);
    expect_limits(axes.y_limits(), 0, 6, 0);
    expect_limits(axes.z_limits(), 0, 6, 0);
}

TEST(Axes3DTest, RemovalCallbackCoversThreeDSeries) {
    Axes3D axes;
    auto& surface = axes.surface({}, {}, {});
    std::vector<const Series*> removed;
    // The callback is set after the surface was added. Clearing still reports that surface, once.
    axes.on_series_removed = [&](const Series* s) { removed.push_back(s); };
    axes.clear_series();
    EXPECT_EQ(removed, (std::vector<const Series*>{&surface}));
}

}  // namespace
}  // namespace quorvel
