/*
 * Checks the geometry that Axes3DRenderer builds for 3D axes: the bounding-box edge list, the
 * grid-plane line lists, the tick anchors and the solid axis arrows. The tests call the data
 * records' generate functions directly and compare their vertex lists with hand-written
 * coordinates. Axes3DGeometry sets limits of x [0,10], y [-1,1] and z [100,200], and compares the
 * renderer's tick records with Axes3D's own compute_*_ticks results. The rebuild test toggles the
 * axes' switches between rebuild calls and checks which records are refreshed and which keep their
 * contents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "core/axes_3d.hpp"
#include "render/axes3d_renderer.hpp"

namespace quorvel {
namespace {

using Vertices = std::vector<vec3>;

// The box runs from (-1,2,3) to (4,5,7), so its three edge lengths differ (5, 3 and 4) and each
// edge can be told apart by its span.
TEST(BoundingBoxData, TwelveEdgesStartingAlongX) {
    Axes3DRenderer::BoundingBoxData box;
    box.vertices.assign(5, vec3{9, 9, 9});  // replaced, not appended to
    box.generate({-1, 2, 3}, {4, 5, 7});
    ASSERT_EQ(box.vertices.size(), 24u);
    EXPECT_EQ(box.vertices[0], (vec3{-1, 2, 3}));
    EXPECT_EQ(box.vertices[1], (vec3{4, 2, 3}));
    // Every edge is distinct and runs along one axis over its whole range.
    std::set<std::tuple<double, double, double, double, double, double>> edges;
    // Each consecutive pair of vertices is one line segment, so 24 vertices give 12 edges.
    for (std::size_t i = 0; i < 24; i += 2) {
        const vec3 a = box.vertices[i], b = box.vertices[i + 1];
        const int changed = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
        EXPECT_EQ(changed, 1) << i;
        // Because only one coordinate changes, the summed differences equal that edge's length,
        // and it must be one of the box sizes: 4-(-1)=5, 5-2=3 or 7-3=4.
        const double span = std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + std::fabs(b.z - a.z);
        EXPECT_TRUE(span == 5 || span == 3 || span == 4) << i;
        // Keeping the smaller of the two orderings stores an edge drawn in either direction as one
        // key, so a duplicate edge would leave fewer than 12 entries.
        edges.insert(std::min(std::tuple{a.x, a.y, a.z, b.x, b.y, b.z},
                              std::tuple{b.x, b.y, b.z, a.x, a.y, a.z}));
    }
    EXPECT_EQ(edges.size(), 12u);
}

TEST(GridPlaneData, TickListFormsOfTheThreePlanes) {
    const vec3 min{0, 0, 0}, max{1, 3, 5};
    struct Case {
        const char* name;
        // The three generators share this signature (min, max, plane coordinate, first tick list,
        // second tick list), so one loop can drive all three through a member pointer.
        void (Axes3DRenderer::GridPlaneData::*generate)(vec3, vec3, float,
                                                        const std::vector<float>&,
                                                        const std::vector<float>&);
        Vertices expected;
    };
    // With ticks {0, 1} on the plane's first axis and {2} on its second, each tick gives one line
    // across the full range of the other axis, and the first axis's lines come first. The xy case
    // gives x=0 and x=1 spanning y from 0 to 3, then y=2 spanning x from 0 to 1.
    const Case cases[] = {
        {"xy", &Axes3DRenderer::GridPlaneData::generate_xy_plane,
         {{0, 0, 0}, {0, 3, 0}, {1, 0, 0}, {1, 3, 0}, {0, 2, 0}, {1, 2, 0}}},
        {"xz", &Axes3DRenderer::GridPlaneData::generate_xz_plane,
         {{0, 0, 0}, {0, 0, 5}, {1, 0, 0}, {1, 0, 5}, {0, 0, 2}, {1, 0, 2}}},
        {"yz", &Axes3DRenderer::GridPlaneData::generate_yz_plane,
         {{0, 0, 0}, {0, 0, 5}, {0, 1, 0}, {0, 1, 5}, {0, 0, 2}, {0, 3, 2}}},
    };
    for (const Case& c : cases) {
        Axes3DRenderer::GridPlaneData grid;
        (grid.*c.generate)(min, max, 0.0f, {0, 1}, {2});
        EXPECT_EQ(grid.vertices, c.expected) << c.name;
        (grid.*c.generate)(min, max, 0.0f, {}, {2});  // appends
        // The second call has no first-axis ticks and one second-axis tick, so it appends one line
        // (2 vertices) to the 6 already present.
        EXPECT_EQ(grid.vertices.size(), 8u) << c.name;
    }
}

TEST(GridPlaneData, DivisionForm) {
    Axes3DRenderer::GridPlaneData grid;
    // Two divisions of [0,1] give lines at 0, 0.5 and 1 along each axis, so 3 + 3 lines make 12
    // vertices, all at the plane coordinate z=5.
    grid.generate_xy_plane({0, 0, 0}, {1, 1, 1}, 5.0f, 2);
    const Vertices expected = {{0, 0, 5},   {0, 1, 5}, {0.5, 0, 5}, {0.5, 1, 5},
                               {1, 0, 5},   {1, 1, 5}, {0, 0, 5},   {1, 0, 5},
                               {0, 0.5, 5}, {1, 0.5, 5}, {0, 1, 5}, {1, 1, 5}};
    EXPECT_EQ(grid.vertices, expected);
    grid.vertices.clear();
    // A negative or zero division count produces no lines instead of dividing the range by zero.
    grid.generate_yz_plane({0, 0, 0}, {1, 1, 1}, 0.0f, -1);
    grid.generate_xz_plane({0, 0, 0}, {1, 1, 1}, 0.0f, 0);  // no division by zero
    EXPECT_TRUE(grid.vertices.empty());
}

class Axes3DGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        axes.xlim(0, 10);
        axes.ylim(-1, 1);
        axes.zlim(100, 200);
    }
    Axes3D axes;
};

TEST_F(Axes3DGeometry, TickAnchorsLieOnThreeBoxEdgesWithTheirLabels) {
    Axes3DRenderer::TickMarkData ticks;
    // The three placeholder entries must be replaced, because the size is compared with the tick
    // count.
    ticks.positions.assign(3, vec3{});
    const vec3 min{0, -1, 100}, max{10, 1, 200};
    struct Case {
        void (Axes3DRenderer::TickMarkData::*generate)(const Axes3D&, vec3, vec3);
        TickResult expected;
        int axis;
    };
    const Case cases[] = {
        {&Axes3DRenderer::TickMarkData::generate_x_ticks, axes.compute_x_ticks(), 0},
        {&Axes3DRenderer::TickMarkData::generate_y_ticks, axes.compute_y_ticks(), 1},
        {&Axes3DRenderer::TickMarkData::generate_z_ticks, axes.compute_z_ticks(), 2},
    };
    for (const Case& c : cases) {
        (ticks.*c.generate)(axes, min, max);
        ASSERT_EQ(ticks.positions.size(), c.expected.positions.size()) << c.axis;
        // At least three ticks are required, so the position checks cover more than the two ends.
        ASSERT_GT(ticks.positions.size(), 2u);
        EXPECT_EQ(ticks.labels, c.expected.labels);
        for (std::size_t i = 0; i < ticks.positions.size(); ++i) {
            // The expected tick value is rounded through float because the anchors are stored at
            // float precision. Comparing with the raw double would fail on values such as 0.1.
            const double p = static_cast<float>(c.expected.positions[i]);
            // Each axis's ticks lie on the box edge that runs along that axis at the minimum of
            // the other two axes. For example, an x tick at 5 sits at (5, -1, 100).
            const vec3 want = c.axis == 0   ? vec3{p, -1, 100}
                              : c.axis == 1 ? vec3{0, p, 100}
                                            : vec3{0, -1, p};
            EXPECT_EQ(ticks.positions[i], want) << c.axis << " " << i;
        }
    }
}

TEST_F(Axes3DGeometry, RebuildFollowsTheSwitchesOfTheAxes) {
    Axes3DRenderer decorations;
    // A plane setting of 1 gives only the xy plane, drawn at the z minimum of 100.
    axes.grid_planes = 1;
    decorations.rebuild(axes);
    EXPECT_EQ(decorations.bounding_box.vertices.size(), 24u);
    const std::size_t xy_lines = axes.compute_x_ticks().positions.size() +
                                 axes.compute_y_ticks().positions.size();
    // Each x tick and each y tick contributes one line of two vertices.
    ASSERT_EQ(decorations.grid.vertices.size(), 2 * xy_lines);
    for (const vec3& v : decorations.grid.vertices) EXPECT_EQ(v.z, 100.0);
    EXPECT_FALSE(decorations.z_ticks.positions.empty());

    // Switched off: the records keep what they held.
    axes.show_bounding_box = false;
    axes.grid_visible = false;
    axes.xlim(0, 20);
    decorations.rebuild(axes);
    // The box was not rebuilt, so its first edge still ends at the old x maximum of 10, not the
    // new 20.
    EXPECT_EQ(decorations.bounding_box.vertices[1].x, 10.0);
    EXPECT_EQ(decorations.grid.vertices.size(), 2 * xy_lines);
    // Ticks are rebuilt whatever the switches say, so the last x tick follows the new limit of 20.
    EXPECT_EQ(decorations.x_ticks.positions.back().x, 20.0);

    axes.grid_visible = true;
    // A setting of 7 draws all three planes, and each plane contributes the lines of its own two
    // axes.
    axes.grid_planes = 7;
    decorations.rebuild(axes);
    const std::size_t nx = axes.compute_x_ticks().positions.size();
    const std::size_t ny = axes.compute_y_ticks().positions.size();
    const std::size_t nz = axes.compute_z_ticks().positions.size();
    EXPECT_EQ(decorations.grid.vertices.size(), 2 * ((nx + ny) + (nx + nz) + (ny + nz)));
}

// Reads three floats from each array and sums their products in double, so the tolerance checks
// are not limited by float rounding.
double dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(AxisArrow, ShaftCapsAndConeAroundTheAxis) {
    struct Case {
        vec3 base, tip;
    };
    // Arrows point along positive and negative axes from different bases, with lengths 1.08, 1.08,
    // 2 and 2.
    const Case cases[] = {
        {{3, -3, -3}, {4.08, -3, -3}},  // along x
        {{-3, 3, -3}, {-3, 4.08, -3}},  // along y: the second reference vector
        {{-3, -3, 3}, {-3, -3, 1}},     // along -z
        {{0, 0, 0}, {0, -2, 0}},        // along -y
    };
    for (const Case& c : cases) {
        // The leading 42 checks that append adds after the existing content and does not overwrite
        // it.
        std::vector<float> out = {42};
        axis_arrow::append(out, c.base, c.tip, axis_arrow::shaft_radius, axis_arrow::head_radius);
        // Each arrow adds 240 vertices of six floats each: a position followed by a normal.
        ASSERT_EQ(out.size(), 1u + 240u * 6u);
        const float* v = out.data() + 1;
        const float d[3] = {float(c.tip.x - c.base.x), float(c.tip.y - c.base.y),
                            float(c.tip.z - c.base.z)};
        const double l = std::sqrt(dot(d, d));
        const float dir[3] = {float(d[0] / l), float(d[1] / l), float(d[2] / l)};
        // Vertex layout: 0 to 95 is the shaft, 96 to 143 and 192 to 239 are the two
        // backward-facing caps, and 144 to 191 are cone triangles whose first vertex is the tip.
        for (int i = 0; i < 240; ++i) {
            const float* p = v + 6 * i;
            const float* n = p + 3;
            for (int k = 0; k < 6; ++k) ASSERT_TRUE(std::isfinite(p[k])) << i;
            // A valid basis gives unit normals; the tip takes the mean of two cone normals.
            const bool tip = i >= 144 && i < 192 && (i - 144) % 3 == 0;
            if (tip) EXPECT_TRUE(dot(n, n) > 0.9 && dot(n, n) < 1.0) << i;
            else EXPECT_NEAR(dot(n, n), 1.0, 1e-3) << i;
            const float rel[3] = {float(p[0] - c.base.x), float(p[1] - c.base.y),
                                  float(p[2] - c.base.z)};
            const double along = dot(rel, dir);
            // This is the distance from the arrow's axis, clamped at zero so that rounding cannot
            // take a negative square root.
            const double off = std::sqrt(std::max(0.0, dot(rel, rel) - along * along));
            // Every vertex must lie between the base and the tip along the axis, within 1e-4.
            EXPECT_GE(along, -1e-4) << i;
            EXPECT_LE(along, l + 1e-4) << i;
            if (i < 96) {  // shaft: on the cylinder, normals across the axis
                EXPECT_NEAR(off, axis_arrow::shaft_radius, 1e-4) << i;
                EXPECT_NEAR(dot(n, dir), 0.0, 1e-4) << i;
            } else if (i < 144 || i >= 192) {  // caps face backwards
                EXPECT_NEAR(dot(n, dir), -1.0, 1e-4) << i;
            } else {  // cone: normals lean forwards, the first vertex of each is the tip
                EXPECT_GT(dot(n, dir), 0.0) << i;
                if ((i - 144) % 3 == 0) EXPECT_NEAR(along, l, 1e-4) << i;
                else EXPECT_NEAR(off, axis_arrow::head_radius, 1e-4) << i;
            }
        }
        // The head starts at three quarters of the length.
        const float* cone_rim = v + 6 * 145;
        // Vertex 145 is the first rim vertex of the first cone triangle, so its distance along the
        // axis marks where the head begins.
        const float rim_rel[3] = {float(cone_rim[0] - c.base.x), float(cone_rim[1] - c.base.y),
                                  float(cone_rim[2] - c.base.z)};
        EXPECT_NEAR(dot(rim_rel, dir), 0.75 * l, 1e-4);
    }
}

// Degenerate arrows must append nothing, leaving the vector empty.
TEST(AxisArrow, ZeroLengthArrowAddsNothing) {
    std::vector<float> out;
    axis_arrow::append(out, {1, 1, 1}, {1, 1, 1}, 0.054f, 0.144f);
    // A tip only 1e-8 away from the base is also treated as having no length.
    axis_arrow::append(out, {1, 1, 1}, {1, 1, 1 + 1e-8}, 0.054f, 0.144f);
    // A NaN coordinate in the tip also yields no vertices.
    axis_arrow::append(out, {1, 1, 1}, {NAN, 1, 1}, 0.054f, 0.144f);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace quorvel
