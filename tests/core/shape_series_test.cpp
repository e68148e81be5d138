/*
 * Tests for ShapeSeries. Builder calls such as rect, circle, ring, line, arrow, polygon and text
 * add a shape, and the setters after them change the newest one. rebuild_geometry then turns the
 * shape list into fill_vertices, three floats per vertex, and into outline_x/outline_y point
 * lists, where a NaN pair separates shapes. The tests check counts, chosen coordinates, radius
 * clamping, rotation, degenerate input, text entries and the dirty flag.
 */
#include "core/shape_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvel {
namespace {

// A break is one outline point whose x and y are both NaN; it is the separator placed between
// shapes.
bool is_break(const ShapeSeries& s, std::size_t i) {
    return std::isnan(s.outline_x[i]) && std::isnan(s.outline_y[i]);
}

// Two triangles make 6 vertices of 3 floats each, 18 in all. Every third float is 0.4, the same
// value as the default fill_opacity checked in the setter test. The outline stores each edge as
// its own start/end pair, so 4 edges give 8 points.
TEST(ShapeSeriesTest, PlainRectangle) {
    ShapeSeries s;
    s.rect(0, 0, 2, 1);
    s.rebuild_geometry();
    ASSERT_EQ(s.fill_vertices.size(), 18u);
    for (std::size_t i = 2; i < 18; i += 3) {
        EXPECT_FLOAT_EQ(s.fill_vertices[i], 0.4f);
    }
    EXPECT_EQ(s.outline_x, (std::vector<float>{0, 2, 2, 2, 2, 0, 0, 0}));
    EXPECT_EQ(s.outline_y, (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 0}));
}

// A radius of 5 cannot fit a 2-by-1 rectangle. The test expects it clamped, so the outline's
// extremes still match the box's bounds.
TEST(ShapeSeriesTest, RoundedRectangleClampsTheRadius) {
    ShapeSeries s;
    s.rect(0, 0, 2, 1).corner_radius(5);
    s.rebuild_geometry();
    EXPECT_EQ(s.fill_vertices.size(), 108u * 3u);
    EXPECT_EQ(s.outline_x.size(), 72u);
    float min_x = 10, max_x = -10, min_y = 10, max_y = -10;
    for (std::size_t i = 0; i < s.outline_x.size(); ++i) {
        min_x = std::min(min_x, s.outline_x[i]);
        max_x = std::max(max_x, s.outline_x[i]);
        min_y = std::min(min_y, s.outline_y[i]);
        max_y = std::max(max_y, s.outline_y[i]);
    }
    EXPECT_NEAR(min_x, 0, 1e-6);
    EXPECT_NEAR(max_x, 2, 1e-6);
    EXPECT_NEAR(min_y, 0, 1e-6);
    EXPECT_NEAR(max_y, 1, 1e-6);
}

TEST(ShapeSeriesTest, RotatedRectangleTurnsAboutItsCentre) {
    ShapeSeries s;
    s.rect(0, 0, 2, 2).rotation(1.5707964f);
    s.rebuild_geometry();
    // P0 = (0, 0) turns a quarter counter-clockwise about (1, 1) to (2, 0).
    EXPECT_NEAR(s.outline_x[0], 2.0f, 1e-6);
    EXPECT_NEAR(s.outline_y[0], 0.0f, 1e-6);
}

// segments(4) applies to the circle, the newest shape. The line gives 2 points, then comes the
// break at index 2, then 4 circle edges as 8 points. The first circle edge runs from (1, 0), index
// 3, to (0, 1), and the next edge starts at (0, 1), index 5.
TEST(ShapeSeriesTest, EachShapeAfterTheFirstStartsWithABreak) {
    ShapeSeries s;
    s.line(0, 0, 1, 1).circle(0, 0, 1).segments(4);
    s.rebuild_geometry();
    EXPECT_FALSE(is_break(s, 0));
    ASSERT_EQ(s.outline_x.size(), 2u + 1u + 8u);
    EXPECT_TRUE(is_break(s, 2));
    EXPECT_EQ(s.fill_vertices.size(), 4u * 9u);
    EXPECT_NEAR(s.outline_x[3], 1.0f, 1e-6);
    EXPECT_NEAR(s.outline_y[5], 1.0f, 1e-6);
}

// A circle with n segments gives n fill triangles and n edge pairs; zero or negative n gives none.
// A ring doubles both for its two edges and puts a break between them, so even with 0 segments its
// outline holds one lone break point.
TEST(ShapeSeriesTest, SegmentCounts) {
    struct Case {
        int segments;
        std::size_t triangles;
        std::size_t outline_points;
    };
    for (const Case c : {Case{64, 64, 128}, Case{4, 4, 8}, Case{0, 0, 0}, Case{-3, 0, 0}}) {
        ShapeSeries circle;
        circle.circle(1, 1, 2).segments(c.segments);
        circle.rebuild_geometry();
        EXPECT_EQ(circle.fill_vertices.size(), c.triangles * 9u) << c.segments;
        EXPECT_EQ(circle.outline_x.size(), c.outline_points) << c.segments;

        ShapeSeries ring;
        ring.ring(0, 0, 1, 2).segments(c.segments);
        ring.rebuild_geometry();
        EXPECT_EQ(ring.fill_vertices.size(), 2u * c.triangles * 9u) << c.segments;
        EXPECT_EQ(ring.outline_x.size(), 2u * c.outline_points + 1u) << c.segments;
    }
}

// For a 10-unit arrow along x the default head is one triangle, from the tip (10, 0) back to x =
// 8.5 at half-width 0.08. The shaft ends at the head's base (8.5), not at the tip, and the head's
// three edges add 6 outline points.
TEST(ShapeSeriesTest, ArrowHead) {
    ShapeSeries s;
    s.arrow(0, 0, 10, 0);
    s.rebuild_geometry();
    ASSERT_EQ(s.fill_vertices.size(), 9u);
    const std::vector<float> expected{10, 0, 0.4f, 8.5f, 0.08f, 0.4f, 8.5f, -0.08f, 0.4f};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(s.fill_vertices[i], expected[i], 1e-5) << i;
    }
    EXPECT_EQ(s.outline_x.size(), 2u + 6u);
    EXPECT_FLOAT_EQ(s.outline_x[1], 8.5f);

    ShapeSeries zero;
    // A zero-length arrow adds nothing at all, not even a break, so only the line's two points
    // remain.
    zero.line(0, 0, 1, 0).arrow(3, 3, 3, 3);
    zero.rebuild_geometry();
    EXPECT_EQ(zero.outline_x.size(), 2u);  // no break, nothing at all
    EXPECT_TRUE(zero.fill_vertices.empty());
}

// xs has 4 values and ys 3, so only 3 points are used. Fill fans from the centroid: 3 triangles,
// and the first vertex's x is the centroid's (0 + 2 + 2) / 3 = 4/3. The outline is 3 edges, 6
// points. Fewer than 3 points gives no outline.
TEST(ShapeSeriesTest, PolygonUsesTheCommonLength) {
    ShapeSeries s;
    const std::vector<float> xs{0, 2, 2, 0};
    const std::vector<float> ys{0, 0, 2};
    s.polygon(xs, ys);
    s.rebuild_geometry();
    EXPECT_EQ(s.fill_vertices.size(), 3u * 9u);
    EXPECT_EQ(s.outline_x.size(), 6u);
    EXPECT_FLOAT_EQ(s.fill_vertices[0], 4.0f / 3.0f);

    ShapeSeries two;
    two.polygon(std::vector<float>{0, 1}, std::vector<float>{0, 1});
    two.rebuild_geometry();
    EXPECT_TRUE(two.outline_x.empty());
}

// line_color sets the text colour. text_valign is not set and comes out 1.
TEST(ShapeSeriesTest, TextMakesAnEntryAndNoGeometry) {
    ShapeSeries s;
    s.text(1, 2, "peak").text_align(1).line_color(Color{1, 0, 0, 1});
    s.rebuild_geometry();
    EXPECT_TRUE(s.outline_x.empty());
    EXPECT_TRUE(s.fill_vertices.empty());
    ASSERT_EQ(s.text_entries.size(), 1u);
    const ShapeText& t = s.text_entries[0];
    EXPECT_EQ(t.x, 1.0f);
    EXPECT_EQ(t.y, 2.0f);
    EXPECT_EQ(t.text, "peak");
    EXPECT_EQ(t.text_align, 1);
    EXPECT_EQ(t.text_valign, 1);
    EXPECT_EQ(t.color, (Color{1, 0, 0, 1}));
}

// A setter that finds no shape changes nothing and leaves dirty false. In the loop, every call,
// including the adders and clear_shapes, marks the series dirty, and the final clear_shapes
// empties the list. The chain afterwards shows that setters reach only the circle, while the
// rectangle keeps the 0.4 default.
TEST(ShapeSeriesTest, SettersActOnTheNewestShapeAndMarkDirty) {
    ShapeSeries s;
    s.dirty = false;
    s.fill_color(Color{1, 1, 1, 1});  // no shape yet: ignored
    EXPECT_FALSE(s.dirty);

    s.rect(0, 0, 1, 1);
    s.circle(0, 0, 1);
    using Setter = void (*)(ShapeSeries&);
    const std::vector<std::pair<const char*, Setter>> setters = {
        {"fill_color", [](ShapeSeries& x) { x.fill_color(Color{1, 0, 0, 1}); }},
        {"line_color", [](ShapeSeries& x) { x.line_color(Color{0, 1, 0, 1}); }},
        {"fill_opacity", [](ShapeSeries& x) { x.fill_opacity(0.9f); }},
        {"line_width", [](ShapeSeries& x) { x.line_width(3.0f); }},
        {"corner_radius", [](ShapeSeries& x) { x.corner_radius(0.2f); }},
        {"rotation", [](ShapeSeries& x) { x.rotation(0.5f); }},
        {"segments", [](ShapeSeries& x) { x.segments(8); }},
        {"arrow_head", [](ShapeSeries& x) { x.arrow_head(0.3f, 0.2f); }},
        {"text_align", [](ShapeSeries& x) { x.text_align(2); }},
        {"text_valign", [](ShapeSeries& x) { x.text_valign(0); }},
        {"rect", [](ShapeSeries& x) { x.rect(0, 0, 1, 1); }},
        {"text", [](ShapeSeries& x) { x.text(0, 0, "a"); }},
        {"clear_shapes", [](ShapeSeries& x) { x.clear_shapes(); }},
    };
    for (const auto& [name, apply] : setters) {
        s.dirty = false;
        apply(s);
        EXPECT_TRUE(s.dirty) << name;
    }
    EXPECT_TRUE(s.shapes.empty());

    s.rect(0, 0, 1, 1).circle(0, 0, 1).fill_opacity(0.9f).segments(8).arrow_head(0.3f, 0.2f);
    EXPECT_EQ(s.shapes[0].fill_opacity, 0.4f);
    EXPECT_EQ(s.shapes[1].fill_opacity, 0.9f);
    EXPECT_EQ(s.shapes[1].segments, 8);
    EXPECT_EQ(s.shapes[1].arrow_head_length, 0.3f);
    EXPECT_EQ(s.shapes[1].arrow_head_width, 0.2f);
}

TEST(ShapeSeriesTest, UnknownKindIsSkipped) {
    ShapeSeries s;
    s.rect(0, 0, 1, 1);
    // 42 matches no ShapeKind. Such a shape is skipped and adds no points or break.
    s.shapes[0].kind = static_cast<ShapeKind>(42);
    s.rebuild_geometry();
    EXPECT_TRUE(s.outline_x.empty());
}

}  // namespace
}  // namespace quorvel
