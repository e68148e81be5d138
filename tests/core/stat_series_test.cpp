/*
 * Tests for the statistical series. BoxPlotSeries::compute_stats gives quartiles, whiskers and
 * outliers, checked against reference numbers. add_box builds boxes from raw samples or from ready
 * statistics. ViolinSeries gets its density outline, vertex counts and degenerate input checked.
 * add_box and add_violin rebuild geometry at once, but after a change to gradient or show_outliers
 * the test calls rebuild_geometry itself.
 */
#include "core/stat_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Counts NaN-pair break points. ys must be at least as long as xs.
std::size_t count_breaks(const std::vector<float>& xs, const std::vector<float>& ys) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        breaks += std::isnan(xs[i]) && std::isnan(ys[i]) ? 1 : 0;
    }
    return breaks;
}

// Reference quartiles are numpy's default (linear) quantiles, computed outside this code
// base (Python's statistics.quantiles with method="inclusive" gives the same numbers).
struct StatsCase {
    std::vector<float> sample;
    float median, q1, q3, whisker_low, whisker_high;
    std::vector<float> outliers;
};

// The quantiles are linear, so for {1, 2} q1 lies at position 0.25 between the values: 1.25. In
// {1, 2, 3, 4, 100} the upper whisker stops at 4 and 100 becomes an outlier. The NaN case has six
// finite values, so its median is 2.5, and its outliers come out in ascending order. Empty and
// all-NaN samples give all zeros.
TEST(BoxStatsTest, AgainstReferenceQuantiles) {
    const std::vector<StatsCase> cases = {
        {{1, 2, 3, 4, 5}, 3, 2, 4, 1, 5, {}},
        {{1, 2, 3, 4, 100}, 3, 2, 4, 1, 4, {100}},
        {{1, 2}, 1.5f, 1.25f, 1.75f, 1, 2, {}},
        {{7, 1, 3, 15, 2, 9, 4, 30, 5, 6}, 5.5f, 3.25f, 8.5f, 1, 15, {30}},
        {{-2.5f, 0.25f, 4.0f, 1.5f, -7.0f, 3.25f, 100.0f}, 1.5f, -1.125f, 3.625f, -7, 4, {100}},
        {{-50, 1, 2, 3, 4, 60, kNaN}, 2.5f, 1.25f, 3.75f, 1, 4, {-50, 60}},
        {{4.5f}, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, {}},
        {{}, 0, 0, 0, 0, 0, {}},
        {{kNaN, kNaN}, 0, 0, 0, 0, 0, {}},
    };
    for (const StatsCase& c : cases) {
        const BoxStats s = BoxPlotSeries::compute_stats(c.sample);
        SCOPED_TRACE(::testing::Message() << "sample of " << c.sample.size());
        EXPECT_FLOAT_EQ(s.median, c.median);
        EXPECT_FLOAT_EQ(s.q1, c.q1);
        EXPECT_FLOAT_EQ(s.q3, c.q3);
        EXPECT_FLOAT_EQ(s.whisker_low, c.whisker_low);
        EXPECT_FLOAT_EQ(s.whisker_high, c.whisker_high);
        EXPECT_EQ(s.outliers, c.outliers);
    }
}

// Two fill triangles give 18 floats, and the outline has 21 points with 6 breaks. The box spans x
// = 2 ± 0.3 and y from q1 = 2 to q3 = 4. The third float is 1 on the left and 0.45 on the right.
TEST(BoxPlotTest, OneBoxGeometry) {
    BoxPlotSeries box;
    box.dirty = false;
    const std::vector<float> sample{1, 2, 3, 4, 100};
    EXPECT_EQ(&box.add_box(2.0f, sample), &box);
    EXPECT_TRUE(box.dirty);
    ASSERT_EQ(box.fill_vertices.size(), 18u);
    ASSERT_EQ(box.outline_x.size(), 21u);
    EXPECT_EQ(count_breaks(box.outline_x, box.outline_y), 6u);
    // Box corners at x +- 0.3, from q1 to q3; right-hand fill vertices carry the gradient.
    const std::vector<float> first_triangle{1.7f, 2, 1, 2.3f, 2, 0.45f, 1.7f, 4, 1};
    for (std::size_t i = 0; i < first_triangle.size(); ++i) {
        EXPECT_FLOAT_EQ(box.fill_vertices[i], first_triangle[i]) << i;
    }
    // Lower cap is half as wide as the box.
    EXPECT_FLOAT_EQ(box.outline_x[12], 1.85f);
    EXPECT_FLOAT_EQ(box.outline_x[13], 2.15f);
    // Outlier markers sit at the box's x position.
    EXPECT_EQ(box.outlier_x, (std::vector<float>{2.0f}));
    EXPECT_EQ(box.outlier_y, (std::vector<float>{100.0f}));

    // After the rebuild the outliers are still stored on the box but no longer drawn. With
    // gradient off every vertex's third float is 1.
    box.show_outliers = false;
    box.gradient = false;
    box.rebuild_geometry();
    EXPECT_TRUE(box.outlier_x.empty());
    EXPECT_EQ(box.boxes[0].outliers.size(), 1u);
    for (std::size_t i = 2; i < box.fill_vertices.size(); i += 3) {
        EXPECT_EQ(box.fill_vertices[i], 1.0f);
    }
}

TEST(BoxPlotTest, ReadyStatsAndEmptySample) {
    BoxPlotSeries box;
    const std::vector<float> outliers{9, -9};
    // With ready statistics the outlier list is stored as given. The empty sample that follows
    // draws a flat box at 0 with the same 21 outline points, 42 in total, and adds no outliers.
    box.add_box(0.0f, 1, 0, 2, -1, 3, outliers);
    EXPECT_EQ(box.boxes[0].outliers, outliers);  // taken as given, not sorted
    box.add_box(1.0f, std::vector<float>{});
    EXPECT_EQ(box.positions.size(), 2u);
    EXPECT_EQ(box.outline_x.size(), 42u);  // the empty box is a flat box at 0
    EXPECT_EQ(box.outlier_y, outliers);
}

// Half-widths of the violin rows against a Gaussian KDE computed independently (Python,
// statistics.NormalDist.pdf with the normal-reference bandwidth 1.06 * sigma * n^-0.2).
TEST(ViolinTest, DensityAgainstReference) {
    // Five rows are spread evenly from the minimum 1 to the maximum 7, a step of 1.5. The right
    // side goes up, the left side comes back down, one point closes on the first, and a break
    // follows: 2 × 5 + 2 points. The densest row, at 2.5, is scaled to a half-width of 0.4.
    ViolinSeries violin;
    violin.resolution = 5;
    violin.show_box = false;
    violin.add_violin(10.0f, std::vector<float>{1, 2, 2, 3, 7});
    const std::vector<float> ys{1.0f, 2.5f, 4.0f, 5.5f, 7.0f};
    const std::vector<double> half_widths{0.3530519652797439, 0.4, 0.23861103961439933,
                                          0.1313070162092685, 0.12054880819867762};
    ASSERT_EQ(violin.outline_x.size(), 2u * 5u + 2u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(violin.outline_x[k] - 10.0f, half_widths[k], 2e-6) << k;
        EXPECT_FLOAT_EQ(violin.outline_y[k], ys[k]);
        EXPECT_NEAR(10.0f - violin.outline_x[9 - k], half_widths[k], 2e-6) << k;
    }
    EXPECT_FLOAT_EQ(violin.outline_x[10], violin.outline_x[0]);
    EXPECT_TRUE(std::isnan(violin.outline_x[11]));
}

// An empty violin marks the series dirty but has no geometry. The NaN is dropped, leaving 5
// values. The default 50 rows give 49 gaps of 12 fill vertices each, plus 6 for the inner box. The
// outline is the 2 × 50 + 2 body points plus 9 inner-box points.
TEST(ViolinTest, GeometryCounts) {
    ViolinSeries violin;
    violin.dirty = false;
    EXPECT_EQ(&violin.add_violin(9.0f, std::vector<float>{}), &violin);
    EXPECT_TRUE(violin.dirty);  // an empty violin still counts as a change
    EXPECT_TRUE(violin.outline_x.empty());
    violin.violins.clear();
    violin.add_violin(0.0f, std::vector<float>{1, 2, 3, 4, 5, kNaN});
    EXPECT_EQ(violin.violins[0].values.size(), 5u);
    EXPECT_EQ(violin.fill_vertices.size(), 3u * (12u * 49u + 6u));
    EXPECT_EQ(violin.outline_x.size(), 2u * 50u + 2u + 9u);
    EXPECT_EQ(violin.outline_y.size(), violin.outline_x.size());

    violin.gradient = false;
    violin.rebuild_geometry();
    for (std::size_t i = 2; i < violin.fill_vertices.size(); i += 3) {
        EXPECT_EQ(violin.fill_vertices[i], 1.0f);
    }
}

// Identical values have no spread, so the rows run from 3 up to 4, one unit. Half-width falls
// strictly from 0.4 at the bottom.
TEST(ViolinTest, IdenticalValuesSpanOneUnitAndAreWidestAtTheBottom) {
    ViolinSeries violin;
    violin.show_box = false;
    violin.add_violin(0.0f, std::vector<float>{3, 3, 3});
    const auto& xs = violin.outline_x;
    const auto& ys = violin.outline_y;
    EXPECT_FLOAT_EQ(ys.front(), 3.0f);
    EXPECT_FLOAT_EQ(ys[49], 4.0f);
    EXPECT_FLOAT_EQ(xs.front(), 0.4f);  // widest row is 0.8 wide
    for (std::size_t k = 1; k < 50; ++k) {
        EXPECT_LT(xs[k], xs[k - 1]);
    }
}

// Degenerate input: nothing may be read outside the arrays (ASan watches), and the
// results are empty or a single box.
TEST(ViolinTest, DegenerateInput) {
    // A resolution below 2 leaves no body, only the inner box: 9 outline points and 2 triangles,
    // which are 18 floats. With no finite value nothing is drawn. One sample at resolution 2 gives
    // one gap: 12 + 6 fill vertices.
    struct Case {
        int resolution;
        std::vector<float> values;
        std::size_t outline_points;
        std::size_t fill_floats;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {0, {1, 2, 3}, 9, 18},  // no body, only the inner box
        {1, {1, 2, 3}, 9, 18},
        {-4, {1, 2, 3}, 9, 18},
        {50, {}, 0, 0},
        {50, {kNaN, inf, -inf}, 0, 0},
        {2, {5}, 2 * 2 + 2 + 9, 3 * (12 + 6)},
    };
    for (const Case& c : cases) {
        ViolinSeries violin;
        violin.resolution = c.resolution;
        violin.add_violin(1.0f, c.values);
        EXPECT_EQ(violin.outline_x.size(), c.outline_points) << "resolution " << c.resolution;
        EXPECT_EQ(violin.fill_vertices.size(), c.fill_floats) << "resolution " << c.resolution;
        for (const float v : violin.fill_vertices) {
            EXPECT_TRUE(std::isfinite(v));
        }
    }
}

TEST(ViolinTest, SingleSampleInnerBoxSitsOnTheValue) {
    ViolinSeries violin;
    violin.add_violin(0.0f, std::vector<float>{2.5f});
    // Skips the 2 × 50 + 2 body points, so only the inner box's non-break points are checked. Each
    // of them lies on the single value.
    const std::size_t box_start = 2 * 50 + 2;
    for (std::size_t i = box_start; i < violin.outline_y.size(); ++i) {
        if (!std::isnan(violin.outline_y[i])) {
            EXPECT_EQ(violin.outline_y[i], 2.5f);
        }
    }
}

}  // namespace
}  // namespace quorvel
