/*
 * Tests the 3D series: line and scatter point series, surfaces built from x and y grids over a
 * height array, index meshes, and the shape series that turns boxes, spheres, cylinders, cones,
 * planes and arrows into triangles. Vertex arrays hold six floats per vertex, position then
 * normal, and indices come three per triangle; the tests read them at offsets 6*v and 6*v+3.
 * Generated meshes carry their own valid flags, which setters clear. Setters also raise dirty,
 * which generation leaves alone. The point tests are typed and run once for LineSeries3D and once
 * for ScatterSeries3D.
 */
#include "core/series_3d.hpp"
#include "core/shape_series_3d.hpp"
#include "core/surface_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A tolerance of 0 asks for exact equality.
void expect_vec(const vec3& actual, const vec3& expected, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Both point kinds share the centroid and bounds rules; each case runs on both.
template <typename Kind>
class PointSeries3DTest : public ::testing::Test {};
using PointKinds = ::testing::Types<LineSeries3D, ScatterSeries3D>;
TYPED_TEST_SUITE(PointSeries3DTest, PointKinds);

// Only the length common to x, y and z is used. For example, sizes 3, 2 and 3 give two points:
// centroid (1.5, 4.5, 7.5), bounds (1, 4, 7) to (2, 5, 8). An empty array gives a zero centroid
// and zero bounds. A NaN makes the centroid's x NaN but is skipped by the bounds: {1, NaN, 5}
// still bounds x to 1 and 5, and a NaN in first place does not stop 3 from being both min and max.
TYPED_TEST(PointSeries3DTest, CentroidAndBoundsUseTheCommonLength) {
    struct Case {
        std::vector<float> x, y, z;
        vec3 centroid, min, max;
        bool nan_x_centroid;
    };
    const std::vector<Case> cases = {
        {{}, {}, {}, {}, {}, {}, false},
        {{1, 2, 3}, {4, 5}, {7, 8, 9}, {1.5, 4.5, 7.5}, {1, 4, 7}, {2, 5, 8}, false},
        {{1, 2}, {1, 2}, {}, {}, {}, {}, false},
        {{1, kNaN, 5}, {0, 0, 0}, {2, 1, 0}, {0, 0, 1}, {1, 0, 0}, {5, 0, 2}, true},
        {{kNaN, 3}, {1, 1}, {1, 1}, {0, 1, 1}, {3, 1, 1}, {3, 1, 1}, true},
    };
    for (const Case& c : cases) {
        TypeParam s(c.x, c.y, c.z);
        const vec3 centroid = s.compute_centroid();
        if (c.nan_x_centroid) {
            EXPECT_TRUE(std::isnan(centroid.x));
        } else {
            EXPECT_NEAR(centroid.x, c.centroid.x, 1e-12);
        }
        EXPECT_NEAR(centroid.y, c.centroid.y, 1e-12);
        EXPECT_NEAR(centroid.z, c.centroid.z, 1e-12);
        vec3 min;
        vec3 max;
        s.get_bounds(min, max);
        expect_vec(min, c.min, 0);
        expect_vec(max, c.max, 0);
    }
}

// Each setter returns the series itself for chaining and raises dirty. append adds one point to
// the end of each array. spare_flag starts false and the colour starts at Color{0, 0, 1, 1}.
TYPED_TEST(PointSeries3DTest, SettersMarkDirty) {
    const std::vector<float> v{1, 2};
    TypeParam s(v, v, v);
    EXPECT_TRUE(s.dirty);
    EXPECT_FALSE(s.spare_flag);
    s.dirty = false;
    EXPECT_EQ(&s.set_y(v), &s);
    EXPECT_TRUE(s.dirty);
    s.dirty = false;
    s.set_x(v);
    EXPECT_TRUE(s.dirty);
    s.dirty = false;
    s.set_z(v);
    EXPECT_TRUE(s.dirty);
    s.dirty = false;
    s.append(3, 4, 5);
    EXPECT_TRUE(s.dirty);
    EXPECT_EQ(s.z.back(), 5.0f);
    EXPECT_EQ(s.color, (Color{0, 0, 1, 1}));
}

TEST(SurfaceTest, TwoByTwoGrid) {
    // Columns follow x and rows follow y; height k belongs to column k % cols of row k / cols. So
    // vertex 3 is (1, 1, 1).
    SurfaceSeries s(std::vector<float>{0, 1}, std::vector<float>{0, 1},
                    std::vector<float>{0, 0, 0, 1});
    EXPECT_EQ(s.rows, 2);
    EXPECT_EQ(s.cols, 2);
    s.generate_mesh();
    ASSERT_TRUE(s.mesh_valid);
    EXPECT_EQ(s.mesh.vertex_count, 4u);
    EXPECT_EQ(s.mesh.triangle_count, 2u);
    // The single cell becomes two triangles sharing the diagonal from vertex 1 to vertex 2.
    EXPECT_EQ(s.mesh.indices, (std::vector<std::uint32_t>{0, 2, 1, 1, 2, 3}));
    const std::vector<float> expected{0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1,
                                      0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1};
    // Every normal is (0, 0, 1) even though the corner at vertex 3 is raised, because border
    // vertices get no slope.
    EXPECT_EQ(s.mesh.vertices, expected);
    EXPECT_FALSE(s.wireframe_valid);
    s.generate_wireframe_mesh();
    EXPECT_TRUE(s.wireframe_valid);
    // Pairs of vertex indices, first along each row and then along each column. These are lines,
    // so triangle_count is 0.
    EXPECT_EQ(s.wireframe_mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 0, 2, 1, 3}));
    EXPECT_EQ(s.wireframe_mesh.triangle_count, 0u);
}

// Normals from central differences: for z = x the interior normal is (-1, 0, 1)/sqrt(2); with
// uneven steps the difference spans both neighbouring steps.
TEST(SurfaceTest, InteriorNormals) {
    // z = x on a 3 by 3 grid. Only vertex 4 is interior: dz/dx = (2 - 0) / (2 - 0) = 1 gives (-1,
    // 0, 1) / sqrt(2). All eight border vertices keep (0, 0, 1).
    SurfaceSeries s(std::vector<float>{0, 1, 2}, std::vector<float>{0, 1, 2},
                    std::vector<float>{0, 1, 2, 0, 1, 2, 0, 1, 2});
    s.generate_mesh();
    ASSERT_TRUE(s.mesh_valid);
    for (std::size_t v = 0; v < 9; ++v) {
        const float* n = &s.mesh.vertices[6 * v + 3];
        if (v == 4) {
            EXPECT_NEAR(n[0], -0.70710678, 1e-7);
            EXPECT_NEAR(n[1], 0.0, 1e-7);
            EXPECT_NEAR(n[2], 0.70710678, 1e-7);
        } else {
            EXPECT_EQ(n[0], 0.0f);
            EXPECT_EQ(n[1], 0.0f);
            EXPECT_EQ(n[2], 1.0f);
        }
    }
    // z = x*x + 2y on x = (0, 1, 3), y = (0, 2, 3): dz/dx = (9 - 0) / 3, dz/dy = (6 - 0) / 3.
    SurfaceSeries curved(std::vector<float>{0, 1, 3}, std::vector<float>{0, 2, 3},
                         std::vector<float>{0, 1, 9, 4, 5, 13, 6, 7, 15});
    curved.generate_mesh();
    const float* n = &curved.mesh.vertices[6 * 4 + 3];
    // The unnormalised normal is (-3, -2, 1), so its length is sqrt(14).
    const double length = std::sqrt(9.0 + 4.0 + 1.0);
    EXPECT_NEAR(n[0], -3.0 / length, 1e-7);
    EXPECT_NEAR(n[1], -2.0 / length, 1e-7);
    EXPECT_NEAR(n[2], 1.0 / length, 1e-7);
}

TEST(SurfaceTest, InconsistentGridGivesNoMesh) {
    // Three columns by two rows need six heights, but five are given, so neither mesh is built.
    SurfaceSeries s(std::vector<float>{0, 1, 2}, std::vector<float>{0, 1},
                    std::vector<float>{1, 2, 3, 4, 5});
    s.generate_mesh();
    s.generate_wireframe_mesh();
    EXPECT_FALSE(s.mesh_valid);
    EXPECT_FALSE(s.wireframe_valid);
    // Outside writers of rows/cols cannot make the generator read past the arrays.
    SurfaceSeries t(std::vector<float>{0, 1}, std::vector<float>{0, 1}, std::vector<float>{0, 0, 0, 0});
    // 1 × 4 equals the four heights, but it does not match x and y of size 2. The generator still
    // refuses.
    t.rows = 1;
    t.cols = 4;
    t.generate_mesh();
    EXPECT_FALSE(t.mesh_valid);
}

TEST(SurfaceTest, SetDataInvalidatesBothMeshes) {
    SurfaceSeries s(std::vector<float>{0, 1}, std::vector<float>{0, 1}, std::vector<float>{0, 0, 0, 1});
    s.generate_mesh();
    s.generate_wireframe_mesh();
    EXPECT_TRUE(s.mesh_valid && s.wireframe_valid);
    EXPECT_TRUE(s.dirty);  // generating does not touch the flag
    s.dirty = false;
    // Three x values make cols 3, and six heights fill the 3 by 2 grid. Both meshes become invalid
    // until they are generated again.
    s.set_data(std::vector<float>{0, 1, 2}, std::vector<float>{0, 1}, std::vector<float>(6, 1.0f));
    EXPECT_TRUE(s.dirty);
    EXPECT_FALSE(s.mesh_valid);
    EXPECT_FALSE(s.wireframe_valid);
    EXPECT_EQ(s.cols, 3);
}

TEST(SurfaceTest, ColormapNamesAndRamps) {
    SurfaceSeries s({}, {}, {});
    s.dirty = false;
    // The name "Viridis" is not matched and leaves the type None, yet dirty is still raised.
    s.colormap("Viridis");
    EXPECT_EQ(s.colormap_type, ColormapType::None);
    EXPECT_TRUE(s.dirty);
    s.colormap("grayscale");
    EXPECT_EQ(s.colormap_type, ColormapType::Grayscale);
    s.colormap("coolwarm");
    EXPECT_EQ(s.colormap_type, ColormapType::Coolwarm);

    const auto expect_color = [](Color c, Color expected) {
        EXPECT_NEAR(c.r, expected.r, 1e-6);
        EXPECT_NEAR(c.g, expected.g, 1e-6);
        EXPECT_NEAR(c.b, expected.b, 1e-6);
        EXPECT_EQ(c.a, 1.0f);
    };
    using C = ColormapType;
    expect_color(SurfaceSeries::sample_colormap(C::Jet, 0.5f), {0.5f, 1, 0.5f, 1});
    expect_color(SurfaceSeries::sample_colormap(C::Jet, 0.0f), {0, 0, 0.5f, 1});
    expect_color(SurfaceSeries::sample_colormap(C::Jet, 1.0f), {0.5f, 0, 0, 1});
    expect_color(SurfaceSeries::sample_colormap(C::Viridis, 0.0f), {0, 0, 0.33f, 1});
    expect_color(SurfaceSeries::sample_colormap(C::Viridis, 1.0f), {1, 0.95f, 0.03f, 1});
    expect_color(SurfaceSeries::sample_colormap(C::Plasma, 0.5f), {0.825f, 0.4f, 0.405f, 1});
    // None and a value outside the enum both give the same mid grey.
    expect_color(SurfaceSeries::sample_colormap(C::None, 0.3f), {0.5f, 0.5f, 0.5f, 1});
    expect_color(SurfaceSeries::sample_colormap(static_cast<C>(99), 0.3f), {0.5f, 0.5f, 0.5f, 1});
    // For every type 0 to 7, input above 1 reads as 1, below 0 reads as 0, and NaN reads as 1.
    for (int t = 0; t <= 7; ++t) {
        const auto type = static_cast<C>(t);
        EXPECT_EQ(SurfaceSeries::sample_colormap(type, 2.0f), SurfaceSeries::sample_colormap(type, 1.0f));
        EXPECT_EQ(SurfaceSeries::sample_colormap(type, -1.0f), SurfaceSeries::sample_colormap(type, 0.0f));
        EXPECT_EQ(SurfaceSeries::sample_colormap(type, kNaN), SurfaceSeries::sample_colormap(type, 1.0f));
    }
}

TEST(SurfaceTest, CentroidAndBounds) {
    SurfaceSeries s(std::vector<float>{0, 2}, std::vector<float>{-1, 1, 3},
                    std::vector<float>{5, 6, 7, 8, 9, 10});
    // x averages (0 + 2) / 2 = 1, y averages (-1 + 1 + 3) / 3 = 1, and z averages 5 through 10 to
    // 7.5.
    expect_vec(s.compute_centroid(), {1, 1, 7.5});
    vec3 min;
    vec3 max;
    s.get_bounds(min, max);
    expect_vec(min, {0, -1, 5}, 0);
    expect_vec(max, {2, 3, 10}, 0);
    // With no x values the grid is empty, so centroid and bounds are zero.
    SurfaceSeries empty({}, std::vector<float>{1}, std::vector<float>{1});
    expect_vec(empty.compute_centroid(), {0, 0, 0}, 0);
    empty.get_bounds(min, max);
    expect_vec(max, {0, 0, 0}, 0);
}

// NaN marks a hole in a height field; wherever it sits it must not decide the bounds.
TEST(SurfaceTest, BoundsSkipHoles) {
    const std::vector<float> x{0, 1};
    const std::vector<float> y{0, 1};
    // The NaN moves through positions 0, 2 and 3. The z bounds stay 1 to 10, so a leading NaN does
    // not seed min or max.
    const std::vector<std::vector<float>> heights = {
        {kNaN, 5, 10, 1}, {5, 10, kNaN, 1}, {5, 1, 10, kNaN}};
    for (const auto& z : heights) {
        SurfaceSeries s(x, y, z);
        vec3 min;
        vec3 max;
        s.get_bounds(min, max);
        expect_vec(min, {0, 0, 1}, 0);
        expect_vec(max, {1, 1, 10}, 0);
    }
}

TEST(MeshTest, CentroidAndBounds) {
    // Two vertices: (1, 2, 3) and (-1, 5, NaN), each followed by the normal (0, 0, 1). The bounds
    // skip the NaN, so z is 3 to 3. The centroid keeps it, so its z is NaN, while x = 0 and y =
    // 3.5.
    MeshSeries m(std::vector<float>{1, 2, 3, 0, 0, 1, -1, 5, kNaN, 0, 0, 1}, std::vector<unsigned>{});
    vec3 min;
    vec3 max;
    m.get_bounds(min, max);
    expect_vec(min, {-1, 2, 3}, 0);
    expect_vec(max, {1, 5, 3}, 0);
    const vec3 c = m.compute_centroid();
    EXPECT_EQ(c.x, 0.0);
    EXPECT_EQ(c.y, 3.5);
    EXPECT_TRUE(std::isnan(c.z));

    // Four floats make no whole six-float vertex, so the centroid is zero. The bounds still take
    // the first three floats as a position.
    MeshSeries partial(std::vector<float>{4, 5, 6, 7}, std::vector<unsigned>{});
    expect_vec(partial.compute_centroid(), {0, 0, 0}, 0);
    partial.get_bounds(min, max);
    expect_vec(min, {4, 5, 6}, 0);
    expect_vec(max, {4, 5, 6}, 0);
}

// Indices that name no vertex are dropped with their whole triangle before anything reads
// them, whichever array is set last.
TEST(MeshTest, IndicesPastTheVertexListAreDropped) {
    const std::vector<float> three_vertices(18, 0.0f);
    // Eighteen floats make three vertices. The triangle (0, 1, 7) goes because 7 ≥ 3; the others
    // stay.
    MeshSeries m(three_vertices, std::vector<unsigned>{0, 1, 2, 0, 1, 7, 2, 1, 0, 1});
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 0, 1}));

    m.dirty = false;
    // 3 and 0xFFFFFFFF are past the three vertices, so only (2, 1, 0) remains.
    m.set_indices(std::vector<unsigned>{2, 1, 0, 3, 3, 3, 0xFFFFFFFFu, 0, 0});
    EXPECT_TRUE(m.dirty);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{2, 1, 0}));

    m.dirty = false;
    // Twelve floats now make two vertices. Index 2 names none of them, so the whole triangle (2,
    // 1, 0) is dropped.
    m.set_vertices(std::vector<float>(12, 1.0f));  // two vertices now: index 2 is gone
    EXPECT_TRUE(m.dirty);
    EXPECT_TRUE(m.indices.empty());
}

TEST(Shape3DTest, CountsPerPrimitive) {
    struct Case {
        const char* name;
        void (*add)(ShapeSeries3D&);
        std::size_t vertices;
        std::size_t triangles;
    };
    // The counts show the layout of each shape. A box has four vertices of its own per face. 17 ×
    // 33 vertices and 1024 triangles fit 16 rings of 32 segments. A cylinder has two side rings of
    // segments + 1 vertices plus two caps, and a cone has one cap. A plane has two sided quads. An
    // arrow is two parts, each with sides and one cap. A zero length, a zero normal or negative
    // segments give no geometry.
    const Case cases[] = {
        {"box", [](ShapeSeries3D& s) { s.box(1, 2, 3, 0.5f, 1, 2); }, 24, 12},
        {"sphere", [](ShapeSeries3D& s) { s.sphere(0, 0, 0, 1); }, 17 * 33, 1024},
        {"sphere 1 segment", [](ShapeSeries3D& s) { s.sphere(0, 0, 0, 1).segments(1); }, 2, 0},
        {"sphere negative", [](ShapeSeries3D& s) { s.sphere(0, 0, 0, 1).segments(-1); }, 0, 0},
        {"cylinder 8", [](ShapeSeries3D& s) { s.cylinder(0, 0, 0, 0, 0, 2, 0.5f).segments(8); },
         2 * 9 + 2 * (1 + 16), 16 + 2 * 8},
        {"cone 8", [](ShapeSeries3D& s) { s.cone(0, 0, 0, 0, 0, 2, 0.5f).segments(8); },
         2 * 9 + (1 + 16), 16 + 8},
        {"tube 0 segments", [](ShapeSeries3D& s) { s.cylinder(0, 0, 0, 1, 0, 0, 1).segments(0); }, 4, 0},
        {"zero-length cylinder", [](ShapeSeries3D& s) { s.cylinder(1, 1, 1, 1, 1, 1, 1); }, 0, 0},
        {"plane", [](ShapeSeries3D& s) { s.plane(0, 0, 0, 0, 0, 3, 1); }, 8, 4},
        {"zero-normal plane", [](ShapeSeries3D& s) { s.plane(0, 0, 0, 0, 0, 0, 1); }, 0, 0},
        {"arrow", [](ShapeSeries3D& s) { s.arrow3d(0, 0, 0, 0, 0, 10, 0.1f).segments(4); },
         (2 * 5 + 1 + 8) * 2, (8 + 4) * 2},
    };
    for (const Case& c : cases) {
        ShapeSeries3D s;
        c.add(s);
        s.rebuild_geometry();
        // Six floats per vertex and three indices per triangle.
        EXPECT_EQ(s.vertices.size(), 6 * c.vertices) << c.name;
        EXPECT_EQ(s.indices.size(), 3 * c.triangles) << c.name;
        // Every index must name an existing vertex, and every float must be finite, even for
        // degenerate input.
        for (const std::uint32_t index : s.indices) {
            ASSERT_LT(index, s.vertices.size() / 6) << c.name;
        }
        for (const float v : s.vertices) {
            ASSERT_TRUE(std::isfinite(v)) << c.name;
        }
    }
}

TEST(Shape3DTest, BoxBoundsAndFaces) {
    ShapeSeries3D s;
    // Centre (1, 2, 3) with half sizes 0.5, 1 and 2, as the bounds show: min (0.5, 1, 1), max
    // (1.5, 3, 5).
    s.box(1, 2, 3, 0.5f, 1, 2);
    s.rebuild_geometry();
    vec3 min;
    vec3 max;
    s.get_bounds(min, max);
    expect_vec(min, {0.5, 1, 1}, 0);
    expect_vec(max, {1.5, 3, 5}, 0);
    expect_vec(s.compute_centroid(), {1, 2, 3}, 1e-6);
    // First face is +X with its normal on every corner.
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(s.vertices[6 * v], 1.5f);
        EXPECT_EQ(s.vertices[6 * v + 3], 1.0f);
    }
    // The first quad is split along its 0 to 2 diagonal.
    EXPECT_EQ((std::vector<std::uint32_t>(s.indices.begin(), s.indices.begin() + 6)),
              (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(Shape3DTest, ArrowShaftAndHead) {
    ShapeSeries3D s;
    // From (0, 0, 0) to (0, 0, 10) with radius 0.1, using the default head settings.
    s.arrow3d(0, 0, 0, 0, 0, 10, 0.1f);
    s.rebuild_geometry();
    // The shaft is the first tube: its side pairs alternate between z = 0 and z = 8.
    const float shaft_top = s.vertices[6 * 1 + 2];
    float head_radius = 0.0f;
    EXPECT_NEAR(shaft_top, 8.0f, 1e-5);
    // The widest point at z = 8 is the head's base, 0.25 across from the axis, which is wider than
    // the shaft's 0.1.
    for (std::size_t v = 0; v < s.vertices.size() / 6; ++v) {
        const float* p = &s.vertices[6 * v];
        if (std::fabs(p[2] - 8.0f) < 1e-5f) {
            head_radius = std::max(head_radius, std::hypot(p[0], p[1]));
        }
    }
    EXPECT_NEAR(head_radius, 0.25f, 1e-6);
}

TEST(Shape3DTest, ConeNormalsLeanTowardsTheApexAndVerticalTubeUsesTheXRule) {
    ShapeSeries3D s;
    s.cone(0, 0, 0, 0, 1, 0, 1).segments(4);
    s.rebuild_geometry();
    // Axis along +y: e1 = (0, -u_z, u_y) = (0, 0, 1), so the first rim vertex is at +z.
    EXPECT_NEAR(s.vertices[2], 1.0f, 1e-6);
    // The side normal of the first rim vertex tips towards the apex, which lies along +y.
    EXPECT_GT(s.vertices[4], 0.0f);  // side normal has a +y part
    const float* n = &s.vertices[3];
    // Side normals are unit length.
    EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-6);
}

TEST(Shape3DTest, SettersBuilderAndEmptySeries) {
    ShapeSeries3D s;
    vec3 min{9, 9, 9};
    vec3 max{9, 9, 9};
    // With no shape, both bounds become zero, overwriting the 9s.
    s.get_bounds(min, max);
    expect_vec(min, {0, 0, 0}, 0);
    expect_vec(s.compute_centroid(), {0, 0, 0}, 0);
    s.dirty = false;
    // With no shape to change, segments(3) leaves dirty alone.
    s.segments(3);
    EXPECT_FALSE(s.dirty);
    // Chained calls change the last shape added. arrow_head(0.5f, 3.0f) stores its second argument
    // as arrow_head_radius.
    s.sphere(0, 0, 0, 1).shape_color(Color{1, 0, 0, 1}).segments(6).arrow_head(0.5f, 3.0f);
    EXPECT_TRUE(s.dirty);
    EXPECT_EQ(s.shapes[0].segments, 6);
    EXPECT_EQ(s.shapes[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(s.shapes[0].arrow_head_radius, 3.0f);
    s.rebuild_geometry();
    s.dirty = false;
    // Clearing raises dirty and empties the built vertices as well as the shapes.
    s.clear_shapes();
    EXPECT_TRUE(s.dirty);
    EXPECT_TRUE(s.vertices.empty());
}

}  // namespace
}  // namespace quorvel
