/*
 * Tests the geometry of HistogramSeries and BarSeries. Construction and set_data compute bin
 * edges, counts, an outline polyline and fill vertices, and rebuild_geometry recomputes them after
 * fields such as cumulative, density, orientation, baseline or gradient change. Fill vertices are
 * three floats each, six vertices per bar. Bar outlines are separated by a NaN point between bars.
 */
#include "core/bar_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Asserts the sizes first so a short vector ends the check before any out-of-range read.
void expect_floats(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << "index " << i;
    }
}

// Edges and counts as numpy.histogram gives them (equal bins from min to max, the last
// bin closed on the right).
TEST(HistogramTest, BinsAgainstReference) {
    struct Case {
        std::vector<float> sample;
        int bins;
        std::vector<float> edges;
        std::vector<float> counts;
    };
    const std::vector<Case> cases = {
        {{0, 1, 2, 3, 4}, 4, {0, 1, 2, 3, 4}, {1, 1, 1, 2}},
        {{0.5f, 1.2f, 3.3f, 2.2f, 4.9f, 1.0f, 0.1f, 2.9f}, 4, {0.1f, 1.3f, 2.5f, 3.7f, 4.9f},
         {4, 1, 2, 1}},
        {{-3, -1, -2, -3, 5}, 2, {-3, 1, 5}, {4, 1}},
        {{7, 7, 7, 7, 7}, 5, {7, 7.2f, 7.4f, 7.6f, 7.8f, 8}, {5, 0, 0, 0, 0}},
    };
    // In the second case, edges step by 1.2 from 0.1 and 4.9 lands in the last bin because it is
    // closed on the right. A constant sample of 7 gets edges 7..8, with all five values in the
    // first bin. The outline has two points per bin plus two more.
    for (const Case& c : cases) {
        HistogramSeries h(c.sample, c.bins);
        expect_floats(h.bin_edges, c.edges);
        expect_floats(h.counts, c.counts);
        EXPECT_EQ(h.outline_x.size(), 2u * static_cast<std::size_t>(c.bins) + 2u);
    }
}

TEST(HistogramTest, CumulativeAndDensity) {
    const std::vector<float> sample{0, 1, 2, 3, 4};
    HistogramSeries h(sample, 4);
    h.cumulative = true;
    h.rebuild_geometry();
    // Cumulative turns 1, 1, 1, 2 into running sums.
    expect_floats(h.counts, {1, 2, 3, 5});
    h.density = true;
    h.rebuild_geometry();
    expect_floats(h.counts, {0.2f, 0.4f, 0.6f, 1.0f});  // divided by w * n = 5
    h.cumulative = false;
    h.rebuild_geometry();
    // Density alone: each count over 5.
    expect_floats(h.counts, {0.2f, 0.2f, 0.2f, 0.4f});
}

TEST(HistogramTest, FillOnlyForNonEmptyBinsAndOutlineOverAll) {
    HistogramSeries h(std::vector<float>{7, 7, 7, 7, 7}, 5);
    // Only the first bin holds samples, so the fill is one bar: six vertices of three floats.
    EXPECT_EQ(h.fill_vertices.size(), 18u);
    expect_floats(h.outline_x, {7, 7, 7.2f, 7.2f, 7.4f, 7.4f, 7.6f, 7.6f, 7.8f, 7.8f, 8, 8});
    // The outline steps over every edge, empty bins included, starting and ending at 0.
    expect_floats(h.outline_y, {0, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The third float is 1 on the bar's left edge and 0.45 on its right.
    expect_floats(h.fill_vertices, {7, 0, 1, 7.2f, 0, 0.45f, 7, 5, 1, 7, 5, 1, 7.2f, 0, 0.45f,
                                    7.2f, 5, 0.45f});
}

// NaN and infinite samples must neither widen the bins nor reach the integer bin index.
TEST(HistogramTest, NonFiniteSamplesAndBadBinCounts) {
    HistogramSeries h(std::vector<float>{kNaN, 1, kInf, 3, -kInf, 2}, 2);
    // Only finite samples are kept, in their original order.
    EXPECT_EQ(h.values, (std::vector<float>{1, 3, 2}));
    expect_floats(h.bin_edges, {1, 2, 3});
    // Bins over 1..3: value 1 fills the first bin; 3 and 2 fall in the second, since the last bin
    // is closed.
    expect_floats(h.counts, {1, 2});

    // Zero or negative bin counts leave every output empty.
    for (const int bins : {0, -3}) {
        HistogramSeries empty(std::vector<float>{1, 2, 3}, bins);
        EXPECT_TRUE(empty.bin_edges.empty());
        EXPECT_TRUE(empty.counts.empty());
        EXPECT_TRUE(empty.outline_x.empty());
        EXPECT_TRUE(empty.fill_vertices.empty());
    }
    HistogramSeries all_nan(std::vector<float>{kNaN, kNaN}, 4);
    EXPECT_TRUE(all_nan.outline_x.empty());
}

TEST(HistogramTest, ExtremeFiniteRangeStaysInBins) {
    const float big = std::numeric_limits<float>::max();
    // max minus -max overflows float; all three samples still land in bins, the largest in the
    // last one.
    HistogramSeries h(std::vector<float>{-big, 0.0f, big}, 3);
    ASSERT_EQ(h.counts.size(), 3u);
    EXPECT_FLOAT_EQ(h.counts[0] + h.counts[1] + h.counts[2], 3.0f);
    EXPECT_EQ(h.counts[2], 1.0f);

    // One bin over that range is wider than the largest float: its edges are still the
    // extremes, not NaN.
    HistogramSeries one_bin(std::vector<float>{-big, 0.0f, big}, 1);
    expect_floats(one_bin.bin_edges, {-big, big});
    expect_floats(one_bin.counts, {3});
    for (const float x : one_bin.outline_x) {
        EXPECT_TRUE(std::isfinite(x));
    }
}

TEST(HistogramTest, SetDataReplacesAndMarksDirty) {
    HistogramSeries h(std::vector<float>{1, 2}, 2);
    h.dirty = false;
    h.set_data(std::vector<float>{0, 10}, 5);
    EXPECT_TRUE(h.dirty);
    EXPECT_EQ(h.bins, 5);
    EXPECT_EQ(h.counts.size(), 5u);
}

TEST(BarTest, VerticalBarsUseTheCommonPrefix) {
    // Three x and two y make two bars, so only the first two x values are used.
    BarSeries bars(std::vector<float>{1, 2, 3}, std::vector<float>{4, -2});
    EXPECT_EQ(bars.fill_vertices.size(), 2u * 18u);
    EXPECT_EQ(bars.outline_x.size(), 12u);
    // Bar width 0.8 around x = 1; each bar outline is five points closing the rectangle, then a
    // NaN point as a break.
    expect_floats({bars.outline_x.begin(), bars.outline_x.begin() + 5}, {0.6f, 0.6f, 1.4f, 1.4f, 0.6f});
    expect_floats({bars.outline_y.begin(), bars.outline_y.begin() + 5}, {0, 4, 4, 0, 0});
    EXPECT_TRUE(std::isnan(bars.outline_x[5]) && std::isnan(bars.outline_y[5]));
    // The second bar hangs below the baseline.
    EXPECT_FLOAT_EQ(bars.outline_y[7], -2.0f);
}

TEST(BarTest, HorizontalBarsFromTheBaseline) {
    // Horizontal bar: it runs along x from baseline 1 to value 3 and spans 4.6..5.4 around y = 5.
    // With gradient off, the third float is 1 at every vertex.
    BarSeries bars(std::vector<float>{5}, std::vector<float>{3});
    bars.orientation = BarOrientation::Horizontal;
    bars.baseline = 1.0f;
    bars.gradient = false;
    bars.rebuild_geometry();
    expect_floats(bars.fill_vertices,
                  {1, 4.6f, 1, 3, 4.6f, 1, 1, 5.4f, 1, 1, 5.4f, 1, 3, 4.6f, 1, 3, 5.4f, 1});
    expect_floats({bars.outline_x.begin(), bars.outline_x.begin() + 5}, {1, 3, 3, 1, 1});
}

TEST(BarTest, SetDataMarksDirty) {
    // Empty input gives empty geometry.
    BarSeries bars(std::vector<float>{}, std::vector<float>{});
    EXPECT_TRUE(bars.outline_x.empty());
    bars.dirty = false;
    bars.set_data(std::vector<float>{1}, std::vector<float>{2});
    EXPECT_TRUE(bars.dirty);
    EXPECT_EQ(bars.fill_vertices.size(), 18u);
}

}  // namespace
}  // namespace quorvel
