// The nearest point under the cursor: the mapping, tie rules, slopes, and the block search over
// sorted series, which must give exactly what a plain scan gives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "ui/interaction/data_interaction.hpp"

namespace quorvel {
namespace {

// A plain, obviously correct scan: every axes under the cursor, every visible line or scatter
// series, every point; the first strictly nearer point wins.
NearestPointResult oracle(const CursorReadout& c, const Figure& fig) {
    NearestPointResult r;
    if (!c.valid) return r;
    const float cx = static_cast<float>(c.screen_x), cy = static_cast<float>(c.screen_y);
    for (const auto& axes : fig.axes) {
        if (!axes) continue;
        const Rect v = axes->viewport;
        if (!(v.x <= cx && cx <= v.x + v.w && v.y <= cy && cy <= v.y + v.h)) continue;
        const AxisLimits xl = axes->x_limits(), yl = axes->y_limits();
        const double xs = xl.max - xl.min == 0.0 ? 1.0 : xl.max - xl.min;
        const double ys = yl.max - yl.min == 0.0 ? 1.0 : yl.max - yl.min;
        for (const auto& s : axes->series()) {
            if (!s || !s->visible) continue;
            const std::vector<double>* x = nullptr;
            const std::vector<double>* y = nullptr;
            if (auto* l = dynamic_cast<const LineSeries*>(s.get())) {
                x = &l->x;
                y = &l->y;
            } else if (auto* p = dynamic_cast<const ScatterSeries*>(s.get())) {
                x = &p->x;
                y = &p->y;
            } else {
                continue;
            }
            for (std::size_t i = 0; i < std::min(x->size(), y->size()); ++i) {
                const float sx = v.x + static_cast<float>(((*x)[i] - xl.min) / xs) * v.w;
                const float sy = v.y + static_cast<float>(1.0 - ((*y)[i] - yl.min) / ys) * v.h;
                const float d = std::sqrt((cx - sx) * (cx - sx) + (cy - sy) * (cy - sy));
                if (d < r.distance) {
                    r.found = true;
                    r.series = s.get();
                    r.point_index = i;
                    r.distance = d;
                    r.screen_x = sx;
                    r.screen_y = sy;
                }
            }
        }
    }
    return r;
}

CursorReadout at(double x, double y) { return {true, 0.0f, 0.0f, x, y}; }

// One axes at (100, 50) 600 x 400 showing [0, 10] x [0, 10]: x = 0 at 100, y = 0 at 450.
struct Plot {
    Figure fig{FigureConfig{800, 600}};
    Axes& ax = fig.subplot(1, 1, 1);
    Plot() {
        ax.viewport = {100.0f, 50.0f, 600.0f, 400.0f};
        ax.xlim(0.0, 10.0);
        ax.ylim(0.0, 10.0);
    }
};

TEST(NearestPoint, FirstOfEquallyNearPointsWins) {
    Plot p;
    const std::vector<float> x{4.0f, 6.0f, 6.0f}, y{5.0f, 5.0f, 5.0f};
    LineSeries& first = p.ax.line(x, y);
    LineSeries& second = p.ax.line(x, y);
    DataInteraction di;
    // (5, 5) lies 60 px from (4, 5) and from (6, 5): the lower index of the first series wins.
    NearestPointResult r = di.find_nearest(at(400, 250), p.fig);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.series, &first);
    EXPECT_EQ(r.point_index, 0u);
    EXPECT_FLOAT_EQ(r.distance, 60.0f);
    // Nearer to x = 6: the first of the two equal points of the first series.
    r = di.find_nearest(at(500, 250), p.fig);
    EXPECT_EQ(r.series, &first);
    EXPECT_EQ(r.point_index, 1u);
    EXPECT_EQ(r.screen_x, 460.0f);
    EXPECT_EQ(r.screen_y, 250.0f);
    first.visible = false;
    r = di.find_nearest(at(500, 250), p.fig);
    EXPECT_EQ(r.series, &second);

    // Earlier axes win over later ones that also contain the cursor.
    Axes& over = p.fig.subplot(1, 2, 2);
    over.viewport = p.ax.viewport;
    over.xlim(0.0, 10.0);
    over.ylim(0.0, 10.0);
    over.line(x, y);
    EXPECT_EQ(di.find_nearest(at(500, 250), p.fig).series, &second);

    // Outside every viewport, or an invalid readout: nothing.
    EXPECT_FALSE(di.find_nearest(at(50, 250), p.fig).found);
    EXPECT_FALSE(di.find_nearest(CursorReadout{}, p.fig).found);
    EXPECT_EQ(di.find_nearest(CursorReadout{}, p.fig).distance, std::numeric_limits<float>::max());
}

TEST(NearestPoint, SlopeByForwardCentralAndBackwardDifference) {
    struct Case {
        std::vector<float> x, y;
        std::size_t i;
        bool has;
        float slope;
    };
    const Case cases[] = {
        {{0, 1, 3}, {0, 2, 3}, 0, true, 2.0f},
        {{0, 1, 3}, {0, 2, 3}, 1, true, 1.0f},
        {{0, 1, 3}, {0, 2, 3}, 2, true, 0.5f},
        {{0, 1, 1}, {0, 2, 3}, 2, false, 0.0f},  // neighbours share x
        {{2, 5, 2}, {0, 2, 3}, 1, false, 0.0f},
        {{4}, {1}, 0, false, 0.0f},               // a single point
    };
    for (const Case& c : cases) {
        Plot p;
        p.ax.line(c.x, c.y);
        const float sx = 100.0f + c.x[c.i] * 60.0f, sy = 450.0f - c.y[c.i] * 40.0f;
        const NearestPointResult r = DataInteraction{}.find_nearest(at(sx, sy), p.fig);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.point_index, c.i);
        EXPECT_EQ(r.has_slope, c.has) << c.i;
        if (c.has) {
            EXPECT_FLOAT_EQ(r.slope, c.slope);
        }
    }
}

// Sorted series that the renderer has taken (clean, stamped) are searched by blocks; the
// answer must be the plain scan's, ties and NaNs included.
TEST(NearestPoint, BlockSearchOfSortedSeriesMatchesThePlainScan) {
    std::mt19937 rng(26);
    for (int trial = 0; trial < 6; ++trial) {
        Plot p;
        const std::size_t n = 3000 + 1700 * trial;
        std::vector<float> x(n), y(n), sx(n), sy(n);
        std::uniform_real_distribution<float> step(0.0f, 0.01f), jump(-0.3f, 0.3f);
        float xv = -1.0f, yv = 5.0f;
        for (std::size_t i = 0; i < n; ++i) {
            xv += trial % 2 == 0 ? step(rng) : std::round(step(rng) * 300.0f) / 300.0f;
            yv += jump(rng);
            x[i] = xv;
            // Coarse values make equal distances common; some samples are missing.
            y[i] = i % 97 == 13 ? std::numeric_limits<float>::quiet_NaN()
                                : std::round(yv * 4.0f) / 4.0f;
        }
        LineSeries& line = p.ax.line(x, y);
        line.mark_uploaded();
        // A second, unsorted series in the same axes takes the plain scan.
        std::uniform_real_distribution<float> anywhere(-1.0f, 11.0f);
        for (std::size_t i = 0; i < 500; ++i) sx[i] = anywhere(rng), sy[i] = anywhere(rng);
        ScatterSeries& scatter = p.ax.scatter(std::span(sx).first(500), std::span(sy).first(500));
        scatter.mark_uploaded();
        if (trial == 3) p.ax.xlim(2.0, 2.0);  // zero span counts as 1

        DataInteraction di;
        std::uniform_real_distribution<double> cx(100.0, 700.0), cy(50.0, 450.0);
        for (int q = 0; q < 400; ++q) {
            const CursorReadout c = q % 5 == 0 ? at(std::round(cx(rng)), std::round(cy(rng)))
                                               : at(cx(rng), cy(rng));
            const NearestPointResult want = oracle(c, p.fig);
            const NearestPointResult got = di.find_nearest(c, p.fig);
            ASSERT_EQ(got.found, want.found);
            ASSERT_EQ(got.series, want.series) << trial << " " << q;
            ASSERT_EQ(got.point_index, want.point_index) << trial << " " << q;
            ASSERT_EQ(got.distance, want.distance);
            ASSERT_EQ(got.screen_x, want.screen_x);
            ASSERT_EQ(got.screen_y, want.screen_y);
        }
    }
}

// An edit after the index was built, followed by an upload, is seen: the stamp changed.
TEST(NearestPoint, EditsBetweenSearchesAreNeverMissed) {
    Plot p;
    std::vector<float> x(5000), y(5000, 1.0f);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i) * 0.002f;
    LineSeries& line = p.ax.line(x, y);
    line.mark_uploaded();
    DataInteraction di;
    const CursorReadout c = at(100.0 + 2.0 * 60.0, 450.0 - 9.0 * 40.0);  // data (2, 9)
    EXPECT_EQ(di.find_nearest(c, p.fig).point_index, 1000u);
    // The data editor moves a point under the cursor, breaking the sort order, then the frame
    // uploads it: the next search must not use the old index.
    line.x[10] = 2.0f;
    line.y[10] = 9.0f;
    line.dirty = true;
    EXPECT_EQ(di.find_nearest(c, p.fig).point_index, 10u);
    line.mark_uploaded();
    EXPECT_EQ(di.find_nearest(c, p.fig).point_index, 10u);
    EXPECT_EQ(di.find_nearest(c, p.fig).distance, 0.0f);

    // Only clean series that were uploaded are indexed; a dirty one is scanned plainly.
    NearestPointSearch search;
    search.find(c, p.fig);
    EXPECT_EQ(search.indexed_series(), 1u);
    line.dirty = true;
    search.find(c, p.fig);
    EXPECT_EQ(search.indexed_series(), 0u);
}

// A long line whose x goes back at a few points (values typed out of order) or has gaps is
// searched run by run: what the plain scan finds, reading a few blocks instead of every point.
TEST(NearestPoint, ALineWhoseXGoesBackIsSearchedByItsRuns) {
    constexpr std::size_t n = 200'000;
    std::mt19937 rng(95);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    struct Case {
        const char* name;
        std::vector<std::size_t> moved;  // points whose x goes back by 4
        std::size_t gap_every = 0;       // a sample without x every this many
    };
    const Case cases[] = {
        {"one value typed back", {120'000}},
        {"a hundred typed back", {}},
        {"gaps in x", {}, 20'000},
    };
    for (const Case& c : cases) {
        Plot p;
        std::vector<double> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = 10.0 * static_cast<double>(i) / n;
            y[i] = 5.0 + 3.0 * std::sin(x[i]) + noise(rng);
            if (c.gap_every != 0 && i % c.gap_every == c.gap_every / 2) x[i] = std::nan("");
        }
        std::vector<std::size_t> moved = c.moved;
        if (moved.empty() && c.gap_every == 0)
            for (std::size_t k = 1; k <= 100; ++k) moved.push_back(100'000 + k * 990);
        for (const std::size_t i : moved) x[i] -= 4.0;
        LineSeries& line = p.ax.line(x, y);
        line.mark_uploaded();
        NearestPointSearch search;
        std::uniform_real_distribution<double> cx(100.0, 700.0), cy(50.0, 450.0);
        std::vector<CursorReadout> cursors;
        // On each moved point itself, then anywhere.
        for (const std::size_t i : moved) {
            if (cursors.size() == 5) break;
            cursors.push_back(at(100.0 + 60.0 * x[i], 450.0 - 40.0 * y[i]));
        }
        while (cursors.size() < 200) cursors.push_back(at(cx(rng), cy(rng)));
        for (std::size_t q = 0; q < cursors.size(); ++q) {
            const NearestPointResult want = oracle(cursors[q], p.fig);
            const NearestPointResult got = search.find(cursors[q], p.fig);
            ASSERT_TRUE(got.found) << c.name << " " << q;
            ASSERT_EQ(got.point_index, want.point_index) << c.name << " " << q;
            ASSERT_EQ(got.distance, want.distance) << c.name << " " << q;
            if (q < moved.size() && q < 5) EXPECT_EQ(got.point_index, moved[q]) << c.name;
            EXPECT_LT(search.points_read(), n / 20) << c.name << " " << q;
        }
    }
}

// A long line whose x goes back often (a formula on x, a log with many time jumps) has too many
// runs to be searched by them: from its second search on it is searched in the order of its x,
// and still gives what the plain scan gives, ties included, reading a few blocks.
TEST(NearestPoint, ALineWhoseXGoesBackOftenIsSearchedInTheOrderOfItsX) {
    constexpr std::size_t n = 200'000;
    std::mt19937 rng(99);
    std::normal_distribution<double> noise(0.0, 0.3);
    struct Case {
        const char* name;
        double (*x_of)(std::size_t i);
    };
    const Case cases[] = {
        // Every second sample a step back: x jitters along.
        {"every 2nd sample back a little",
         [](std::size_t i) { return 10.0 * (double(i) + (i % 2 == 1 ? -1.5 : 0.0)) / n; }},
        {"every 8th sample back by a quarter",
         [](std::size_t i) { return 10.0 * double(i) / n - (i % 8 == 7 ? 2.5 : 0.0); }},
        // 10,000 time jumps: runs of 20 samples, each starting 10 samples back.
        {"10,000 jumps back",
         [](std::size_t i) { return 1e-4 * double(i % 20 + 10 * (i / 20)); }},
        // A path going back and forth across the plot; coarse x makes ties common.
        {"a path back and forth",
         [](std::size_t i) { return std::round(50.0 + 49.0 * std::sin(double(i) * 0.002)) / 10.0; }},
    };
    for (const Case& c : cases) {
        Plot p;
        std::vector<double> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = c.x_of(i);
            y[i] = std::round(4.0 * (5.0 + 3.0 * std::sin(0.001 * double(i)) + noise(rng))) / 4.0;
            if (i % 5003 == 17) y[i] = std::nan("");  // gaps
            if (i % 7001 == 5) x[i] = std::nan("");
        }
        LineSeries& line = p.ax.line(x, y);
        line.mark_uploaded();
        NearestPointSearch search;
        std::uniform_real_distribution<double> cx(100.0, 700.0), cy(50.0, 450.0);
        for (int q = 0; q < 200; ++q) {
            const CursorReadout cursor = q % 4 == 0 ? at(std::round(cx(rng)), std::round(cy(rng)))
                                                    : at(cx(rng), cy(rng));
            const NearestPointResult want = oracle(cursor, p.fig);
            const NearestPointResult got = search.find(cursor, p.fig);
            ASSERT_TRUE(got.found) << c.name << " " << q;
            ASSERT_EQ(got.point_index, want.point_index) << c.name << " " << q;
            ASSERT_EQ(got.distance, want.distance) << c.name << " " << q;
            // The first search after the upload scans: the order is sorted once the line is
            // seen unchanged.
            if (q == 0) EXPECT_EQ(search.points_read(), n) << c.name;
            if (q > 0) EXPECT_LT(search.points_read(), n / 20) << c.name << " " << q;
        }
    }
}

// Limits with min > max show an axis upside down: the nearest point is still the nearest.
TEST(NearestPoint, AnAxisShownUpsideDownGivesTheNearestPoint) {
    constexpr std::size_t n = 50'000;
    std::mt19937 rng(61);
    std::normal_distribution<double> noise(0.0, 0.5);
    struct Case {
        const char* name;
        bool x_inverted, y_inverted;
        bool sorted;
    };
    const Case cases[] = {
        {"y upside down, sorted x", false, true, true},
        {"y upside down, x going back", false, true, false},
        {"x and y upside down", true, true, true},
        {"x upside down", true, false, true},
    };
    for (const Case& c : cases) {
        Plot p;
        if (c.x_inverted) p.ax.xlim(10.0, 0.0);
        if (c.y_inverted) p.ax.ylim(10.0, 0.0);
        std::vector<double> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = 10.0 * double(i) / n - (!c.sorted && i % 4 == 3 ? 3.0 : 0.0);
            y[i] = 5.0 + 4.0 * std::sin(0.0005 * double(i)) + noise(rng);
        }
        LineSeries& line = p.ax.line(x, y);
        line.mark_uploaded();
        NearestPointSearch search;
        std::uniform_real_distribution<double> cx(100.0, 700.0), cy(50.0, 450.0);
        int wrong = 0;
        for (int q = 0; q < 300; ++q) {
            const CursorReadout cursor = at(cx(rng), cy(rng));
            const NearestPointResult want = oracle(cursor, p.fig);
            const NearestPointResult got = search.find(cursor, p.fig);
            if (got.point_index != want.point_index || got.distance != want.distance) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

}  // namespace
}  // namespace quorvel
