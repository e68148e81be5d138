// Dense sorted lines drawn reduced to their pixel columns (M4): which samples are kept,
// and that the reduced picture equals the full one but for anti-aliasing noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "renderer_gpu_support.hpp"
#include "renderer_test_support.hpp"
#include "core/axes.hpp"
#include "core/line_series.hpp"
#include "render/line_reduction.hpp"
#include "render/renderer.hpp"

namespace quorvel {
namespace {

using test::Rgba;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::vector<std::size_t> reduce(const std::vector<double>& x, const std::vector<double>& y,
                                PixelColumns columns) {
    std::vector<std::size_t> kept;
    reduce_line_m4(x.data(), y.data(), 0, x.size(), columns, kept);
    return kept;
}

TEST(LineReduction, KeepsFirstLowestHighestAndLastOfEachColumnInOrder) {
    struct Case {
        const char* name;
        std::vector<double> x, y;
        std::vector<std::size_t> kept;
    };
    const Case cases[] = {
        {"one column, extremes inside", {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f},
         {5, 9, 1, 4, 3, 6}, {0, 1, 2, 5}},
        {"highest before lowest", {0.0f, 0.1f, 0.2f, 0.3f, 0.4f}, {2, 1, 9, 0, 3}, {0, 2, 3, 4}},
        {"first and last are the extremes", {0.0f, 0.2f, 0.4f, 0.6f}, {0, 1, 2, 3}, {0, 3}},
        {"two columns", {0.0f, 0.3f, 0.6f, 1.0f, 1.2f, 1.5f, 1.9f},
         {0, 5, 1, 7, -2, 3, 4}, {0, 1, 2, 3, 4, 6}},
        {"one sample a column: all kept", {0.5f, 1.5f, 2.5f, 3.5f}, {1, 4, 2, 3}, {0, 1, 2, 3}},
        {"NaN breaks a run and stays", {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f},
         {1, 5, 2, nan, 3, 8, 0}, {0, 1, 2, 3, 4, 5, 6}},
        {"infinite y is a break too", {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f},
         {1, 2, std::numeric_limits<float>::infinity(), 3, 4, 5}, {0, 1, 2, 3, 5}},
        {"equal x in one column", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {3, 1, 2, 9, 4}, {0, 1, 3, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reduce(c.x, c.y, {0.0, 1.0}), c.kept) << c.name;
    }
    // Long runs (read four and eight samples at a time): extremes and breaks anywhere.
    struct LongCase {
        const char* name;
        std::size_t low, high, broken;  // broken: index of a NaN, or none
        std::vector<std::size_t> kept;
    };
    constexpr std::size_t none = SIZE_MAX;
    const LongCase long_cases[] = {
        {"extremes inside", 13, 5, none, {0, 5, 13, 20}},
        {"extremes in the tail", 19, 18, none, {0, 18, 19, 20}},
        // Each side of the break has its own extremes: 2 is the highest before it, 12 the
        // lowest after it.
        {"a break in the middle", 3, 15, 10, {0, 2, 3, 9, 10, 11, 12, 15, 20}},
    };
    for (const LongCase& c : long_cases) {
        std::vector<double> x(21), y(21);
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = 0.01f * static_cast<float>(i);
            y[i] = 0.5f + 0.01f * static_cast<float>(i % 3);
        }
        y[c.low] = -1.0f;
        y[c.high] = 2.0f;
        if (c.broken != none) y[c.broken] = nan;
        EXPECT_EQ(reduce(x, y, {0.0, 1.0}), c.kept) << c.name;
    }
}

TEST(LineReduction, ColumnsFollowDevicePixels) {
    // Data [0, 100] over 200 pixels starting at x = 10.5: column 0 begins half a pixel
    // (0.25 data units) left of the data's left edge.
    const PixelColumns columns = pixel_columns(0.0, 100.0, 10.5, 200.0);
    EXPECT_DOUBLE_EQ(columns.x_per_column, 0.5);
    EXPECT_DOUBLE_EQ(columns.x_min, -0.25);
    const PixelColumns quarters = pixel_columns(0.0, 100.0, 10.5, 200.0, 4.0);
    EXPECT_DOUBLE_EQ(quarters.x_per_column, 0.125);
    EXPECT_DOUBLE_EQ(quarters.x_min, -0.25);
    // Samples at 0.2 and 0.3 fall into columns 0 and 1: neither is dropped as a middle one.
    const std::vector<double> x{0.0f, 0.1f, 0.2f, 0.3f, 0.4f};
    const std::vector<double> y{0, 1, 0.5f, 0.7f, 0.6f};
    EXPECT_EQ(reduce(x, y, columns), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    // A subrange is reduced alone and indices stay those of the whole line.
    std::vector<std::size_t> kept;
    const std::vector<double> many_x{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    const std::vector<double> many_y{9, 1, 5, 2, 7, 3, 9};
    reduce_line_m4(many_x.data(), many_y.data(), 1, 5, {0.0, 1.0}, kept);
    EXPECT_EQ(kept, (std::vector<std::size_t>{1, 4, 5}));
}

// A line read by its sorted runs over a view: each run's part over the view and one sample on
// each side, the samples that join a run to the next (the segment between them may cross the
// view), and breaks where samples are left out. One data unit a column: one or two samples a
// column are all kept.
TEST(LineReduction, RunsKeepTheirJoinsAndBreakWhereSamplesAreLeftOut) {
    constexpr std::size_t cut = kept_break;
    struct Case {
        const char* name;
        std::vector<double> x;
        double lo, hi;
        std::vector<std::size_t> kept;
    };
    const Case cases[] = {
        {"sorted, zoomed: one sample beside the view on each side",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4.5, 6.5, {4, 5, 6, 7}},
        {"a value typed back, all in view", {0, 1, 2, 3, -1, 5, 6}, -2, 8, {0, 1, 2, 3, 4, 5, 6}},
        // 1 -> 20 -> 3 crosses the view; 0 lies beside it.
        {"a value typed ahead, zoomed", {0, 1, 20, 3, 4, 5, 6, 7, 8, 9}, 4.5, 6.5,
         {1, 2, 3, 4, 5, 6, 7}},
        // The samples at 31 and 32 are left out; 30 and 33 end the segments that lead there
        // and back.
        {"a run beside the view, joined on both sides",
         {10, 11, 12, 30, 31, 32, 33, 13, 14}, 10, 20, {0, 1, 2, 3, cut, 6, 7, 8}},
        {"zoomed into the run after a value typed back",
         {0, 1, 2, 3, 4, -9, 6, 7, 8, 9, 10, 11}, 8.5, 9.5, {4, 5, cut, 8, 9, 10}},
        {"a gap in x breaks the line", {0, 1, std::nan(""), 2, 3}, -1, 5, {0, 1, cut, 3, 4}},
    };
    for (const Case& c : cases) {
        const std::vector<double> y(c.x.size(), 1.0);
        std::vector<SortedRun> runs;
        ASSERT_TRUE(sorted_runs(c.x.data(), c.x.size(), c.x.size(), runs)) << c.name;
        std::vector<std::size_t> kept;
        reduce_line_runs(c.x.data(), y.data(), runs, c.lo, c.hi, {-0.5, 1.0}, kept);
        EXPECT_EQ(kept, c.kept) << c.name;
    }
    // A sorted line gives what the reduction of its samples over the view gives.
    std::vector<double> x(400), y(400);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.25 * static_cast<double>(i);
        y[i] = std::sin(0.3 * static_cast<double>(i));
    }
    std::vector<std::size_t> by_runs, whole;
    const std::size_t reduced =
        reduce_line_runs(x.data(), y.data(), {{0, x.size()}}, 3.1, 12.1, {0.0, 1.0}, by_runs);
    // 3.0 and 12.25 are the samples on each side of the view.
    reduce_line_m4(x.data(), y.data(), 12, 38, {0.0, 1.0}, whole);
    EXPECT_EQ(by_runs, whole);
    EXPECT_EQ(reduced, 38u);
}

// A line walked in its order, whatever its x does: each run of samples within one column keeps
// its first, lowest, highest and last; a run beyond the band keeps its ends; a stretch that goes
// back and forth between two columns eight times or more keeps its ends and the segments on
// either side of the extremes of each of its columns. One data unit a column from -0.5, band [-0.5, 9.5].
TEST(LineReduction, ALineInAnyOrderKeepsWhatEachColumnRunAndColumnPairDraws) {
    constexpr std::size_t cut = kept_break;
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::vector<double> x, y;
        std::vector<std::size_t> kept;
    };
    const Case cases[] = {
        {"runs within columns, going back", {0.1, 0.2, 0.3, 0.4, 0.45, 3.0, 3.1, 1.0, 1.2},
         {5, 1, 9, 4, 6, 0, 1, 2, 3}, {0, 1, 2, 4, 5, 6, 7, 8}},
        // Beyond the band on the left: only the ends of the run, whatever lies between.
        {"a run beyond the band", {1, -5, -7, -6, -9, 2}, {1, 0, 9, -3, 4, 1}, {0, 1, 4, 5}},
        {"beyond on both sides", {20, 30, 25, 4, -20, -30}, {1, 2, 3, 4, 5, 6}, {0, 2, 3, 4, 5}},
        {"non-finite samples break the line", {0, 1, nan, 2, 3, 4, 5}, {1, 2, 3, 4, nan, 6, 7},
         {0, 1, cut, 3, cut, 5, 6}},
        // Seven crossings between columns 0 and 6: every sample drawn.
        {"back and forth seven times", {0, 6, 0, 6, 0, 6, 0, 6}, {1, 2, 3, 4, 5, 6, 7, 8},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        // Eleven crossings, then on to column 8: the stretch keeps its first (0) and last (11)
        // and the segments on either side of its extremes: 0 (lowest in column 0), 1 (lowest
        // in 6), 4 (highest in 0), 9 (highest in 6); then the run in column 8.
        {"back and forth eleven times", {0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 8},
         {1, 2, 3, 4, 9, 5, 6, 7, 5, 8, 2, 5, 0}, {0, 1, 2, 3, 4, 5, cut, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> kept;
        reduce_line_any_order(c.x.data(), c.y.data(), c.x.size(), -0.5, 9.5, {-0.5, 1.0}, true,
                              kept);
        EXPECT_EQ(kept, c.kept) << c.name;
    }
    // A sorted line within the band keeps what the column reduction of its samples keeps.
    std::vector<double> x(400), y(400);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.02 * static_cast<double>(i);
        y[i] = std::sin(0.3 * static_cast<double>(i));
    }
    std::vector<std::size_t> walked, columns;
    reduce_line_any_order(x.data(), y.data(), x.size(), -1.0, 9.0, {0.0, 1.0}, true, walked);
    reduce_line_m4(x.data(), y.data(), 0, x.size(), {0.0, 1.0}, columns);
    EXPECT_EQ(walked, columns);
}

// Which lines are drawn reduced, and from what.
class LineReductionTest : public test::RendererTest {};

TEST_F(LineReductionTest, OnlyDenseSolidSortedLinesAreReducedAndMarkersKeepEveryPoint) {
    enum class Drawn { Whole, Columns, KeptPolyline };
    struct Case {
        const char* name;
        std::size_t points;
        LineStyle style;
        float width;
        bool sorted;
        bool reduction_on;
        Drawn drawn;
        float noise = 0.1f;  // of a 13-step saw over the wave
        float alpha = 1.0f;
        float frequency = 0.01f;  // of the wave, per sample
        float ripple = 0.0f;      // of a wave 0.13 a sample over it
        // Every this many samples, a piece of two samples between two breaks, raised by
        // island_height: wholly inside one strip.
        std::size_t island_every = 0;
        float island_height = 0.0f;
    };
    // A steep wave filling the plot costs less drawn as its kept polyline, unless translucent
    // (a column spans the strips within reach, several times the polyline's rows); noise, or
    // a wave rippling across a few rows, costs far less in columns.
    const Case cases[] = {
        {"dense solid", 100'000, LineStyle::Solid, 2.0f, true, true, Drawn::Columns},
        {"dense hairline", 100'000, LineStyle::Solid, 0.0f, true, true, Drawn::Columns},
        {"dense, 5 px", 100'000, LineStyle::Solid, 5.0f, true, true, Drawn::Columns},
        {"dense, 5.5 px", 100'000, LineStyle::Solid, 5.5f, true, true, Drawn::KeptPolyline},
        {"dense smooth", 100'000, LineStyle::Solid, 2.0f, true, true, Drawn::KeptPolyline, 0.0f},
        {"dense smooth translucent", 100'000, LineStyle::Solid, 2.0f, true, true, Drawn::Columns,
         0.0f, 0.5f},
        {"rippled wave, 14 samples a pixel", 10'000, LineStyle::Solid, 2.0f, true, true,
         Drawn::Columns, 0.0f, 1.0f, 0.007f, 0.1f},
        // The strips cannot keep such a piece apart from the line around it: the kept
        // polyline draws it, translucent or not. Near the line, it shares the strips.
        {"translucent, pieces between breaks apart from the line", 100'000, LineStyle::Solid,
         2.0f, true, true, Drawn::KeptPolyline, 0.1f, 0.5f, 0.01f, 0.0f, 1000, 50.0f},
        {"translucent, pieces between breaks on the line", 100'000, LineStyle::Solid, 2.0f,
         true, true, Drawn::Columns, 0.1f, 0.5f, 0.01f, 0.0f, 1000, 0.0f},
        {"dense dashed", 100'000, LineStyle::Dashed, 2.0f, true, true, Drawn::Whole},
        {"dense dotted", 100'000, LineStyle::Dotted, 2.0f, true, true, Drawn::Whole},
        // Reduced by its runs, and drawn as the polyline of the kept samples (which may go
        // back), whatever its width.
        {"dense unsorted", 100'000, LineStyle::Solid, 2.0f, false, true, Drawn::KeptPolyline},
        {"sparse solid", 2'000, LineStyle::Solid, 2.0f, true, true, Drawn::Whole},
        {"reduction off", 100'000, LineStyle::Solid, 2.0f, true, false, Drawn::Whole},
    };
    for (const Case& c : cases) {
        figure = std::make_unique<Figure>(FigureConfig{800, 600});
        Axes& axes = single_axes();
        std::vector<double> x(c.points), y(c.points);
        for (std::size_t i = 0; i < c.points; ++i) {
            x[i] = static_cast<float>(i);
            y[i] = std::sin(static_cast<float>(i) * c.frequency) +
                   c.ripple * std::sin(static_cast<float>(i) * 0.13f) +
                   c.noise * static_cast<float>((i * 7919) % 13);
            const std::size_t in_island = c.island_every == 0 ? 0 : i % c.island_every;
            if (in_island == 500 || in_island == 503) y[i] = nan;
            if (in_island == 501 || in_island == 502) y[i] += c.island_height;
        }
        if (!c.sorted) std::swap(x[10], x[11]);
        LineSeries& line = axes.line(x, y);
        line.color.a = c.alpha;
        line.style.line_style = c.style;
        line.style.marker_style = MarkerStyle::Square;
        line.line_width = c.width;
        axes.xlim(-1.0, static_cast<double>(c.points));
        renderer.set_line_reduction(c.reduction_on);
        frame();
        const Renderer::SeriesGpuData& r = record(line);
        const auto markers = backend.draws_with(PipelineType::Scatter);
        ASSERT_EQ(markers.size(), 1u) << c.name;
        EXPECT_EQ(markers[0].buffer, r.data_buffer.id) << c.name;
        EXPECT_EQ(markers[0].instances, c.points) << c.name;
        const auto lines = backend.draws_with(PipelineType::Line);
        // Lines up to 2 px wide take the narrow column program, which reads fewer strips.
        const bool narrow = c.width <= 2.0f;
        const auto columns = backend.draws_with(narrow ? PipelineType::LineColumnsNarrow
                                                       : PipelineType::LineColumns);
        const auto other_columns = backend.draws_with(narrow ? PipelineType::LineColumns
                                                             : PipelineType::LineColumnsNarrow);
        EXPECT_TRUE(other_columns.empty()) << c.name;
        ASSERT_EQ(lines.size() + columns.size(), 1u) << c.name;
        switch (c.drawn) {
        case Drawn::Whole:
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_EQ(lines[0].buffer, r.data_buffer.id) << c.name;
            EXPECT_EQ(lines[0].count, 6 * (c.points - 1)) << c.name;
            break;
        case Drawn::KeptPolyline: {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_NE(lines[0].buffer, r.data_buffer.id) << c.name;
            EXPECT_EQ(lines[0].first, 0u) << c.name;
            EXPECT_EQ(lines[0].pc.line_width, c.width) << c.name;
            // At most four samples in each half pixel and run between breaks (a piece between
            // two breaks in a strip adds at most eight), and the ends of the line kept.
            const float width = axes.viewport.w;
            const std::uint32_t islands =
                c.island_every == 0 ? 0u : static_cast<std::uint32_t>(c.points / c.island_every);
            EXPECT_LE(lines[0].count, 6 * (8 * static_cast<std::uint32_t>(width + 2.0f) + 8 * islands))
                << c.name;
            const std::vector<float> stored = backend.floats(r.data_buffer.id);
            const std::vector<float> kept = backend.floats(lines[0].buffer);
            ASSERT_GE(kept.size(), 2 * (lines[0].count / 6 + 1)) << c.name;
            EXPECT_EQ(kept[0], stored[0]) << c.name;
            EXPECT_EQ(kept[1], stored[1]) << c.name;
            const std::size_t last = lines[0].count / 6;
            EXPECT_EQ(kept[2 * last], stored[2 * (c.points - 1)]) << c.name;
            EXPECT_EQ(kept[2 * last + 1], stored[2 * (c.points - 1) + 1]) << c.name;
            break;
        }
        case Drawn::Columns: {
            ASSERT_EQ(columns.size(), 1u) << c.name;
            const SeriesPushConstants& pc = columns[0].pc;
            EXPECT_EQ(pc.line_width, c.width) << c.name;
            EXPECT_EQ(pc.color.r, line.color.r) << c.name;
            // Strips on each side read by a pixel: those nearer than the half width and the
            // one-pixel fringe.
            EXPECT_EQ(pc.marker_type, static_cast<std::uint32_t>(std::ceil(c.width + 2.0f)) - 1u)
                << c.name;
            // One quad per device pixel column the viewport touches; two strips each and three
            // columns more on each side, beginning three columns left of the first.
            const Rect& vp = axes.viewport;
            const std::size_t pixels = static_cast<std::size_t>(std::ceil(vp.x + vp.w) -
                                                                std::floor(vp.x));
            EXPECT_EQ(columns[0].count, 6 * pixels) << c.name;
            EXPECT_FLOAT_EQ(pc.data_offset_x, std::floor(vp.x) - 3.0f - vp.x) << c.name;
            EXPECT_NE(columns[0].buffer, r.data_buffer.id) << c.name;
            const std::vector<float> strips = backend.floats(columns[0].buffer);
            ASSERT_EQ(strips.size(), 4 * 2 * (pixels + 6)) << c.name;
            // The data fill the view from edge to edge: every strip under the viewport holds
            // the line, those of the margins are empty, and all lie within the viewport.
            const float data_left = (0.0f + 1.0f) / (c.points + 1.0f) * vp.w;
            const float data_right = c.points / (c.points + 1.0f) * vp.w;
            for (std::size_t k = 0; k < strips.size() / 4; ++k) {
                const float left = pc.data_offset_x + 0.5f * k;
                const bool inside = left + 0.5f > data_left && left < data_right;
                const float low = strips[4 * k + 2], high = strips[4 * k + 3];
                if (!inside) {
                    EXPECT_EQ(low, empty_column) << c.name << ", strip " << k;
                    continue;
                }
                EXPECT_GE(low, -0.01f) << c.name << ", strip " << k;
                EXPECT_LE(high, vp.h + 0.01f) << c.name << ", strip " << k;
                EXPECT_LE(low, high) << c.name << ", strip " << k;
            }
            break;
        }
        }
    }
    renderer.set_line_reduction(true);
}

// The same dense line drawn whole and reduced, by the renderer on the CPU device.
class LineReductionGpuTest : public test::RendererGpuFixture<640, 360> {
protected:
    LineReductionGpuTest() : RendererGpuFixture("light") {}

    struct Difference {
        std::size_t painted = 0;  // pixels the full drawing changes
        std::size_t lost = 0;     // pixels more than 64 levels nearer the canvas when reduced
        double mean = 0.0;        // mean of the largest channel difference, painted pixels
        std::size_t stray = 0;    // strongly painted in one, nothing strong within 1 px in the other
        std::size_t outside = 0;  // painted when reduced, with nothing painted within 1 px whole
    };

    // Distance of a pixel's colour from the canvas, summed over red, green and blue.
    int ink(const Rgba& p) const {
        int sum = 0;
        for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - canvas[c]);
        return sum;
    }

    Difference compare(const std::vector<Rgba>& full, const std::vector<Rgba>& reduced) const {
        Difference d;
        double sum = 0.0;
        for (std::size_t i = 0; i < full.size(); ++i) {
            int largest = 0;
            for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(full[i][c] - reduced[i][c]));
            if (full[i] != canvas) {
                ++d.painted;
                sum += largest;
            }
            if (largest > 64 && ink(reduced[i]) < ink(full[i])) ++d.lost;
        }
        d.mean = d.painted == 0 ? 0.0 : sum / static_cast<double>(d.painted);
        const auto strong = [&](const std::vector<Rgba>& image, int x, int y) {
            if (x < 0 || y < 0 || x >= int(kWidth) || y >= int(kHeight)) return false;
            const Rgba p = at(image, x, y);
            int largest = 0;
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(p[c] - canvas[c]));
            return largest > 96;
        };
        const auto near = [&](const std::vector<Rgba>& image, int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (strong(image, x + dx, y + dy)) return true;
            return false;
        };
        const auto painted = [&](const std::vector<Rgba>& image, int x, int y) {
            if (x < 0 || y < 0 || x >= int(kWidth) || y >= int(kHeight)) return false;
            return ink(at(image, x, y)) > 12;
        };
        for (int y = 0; y < int(kHeight); ++y) {
            for (int x = 0; x < int(kWidth); ++x) {
                if (strong(full, x, y) && !near(reduced, x, y)) ++d.stray;
                if (strong(reduced, x, y) && !near(full, x, y)) ++d.stray;
                if (!painted(reduced, x, y)) continue;
                bool whole = false;
                for (int dy = -1; dy <= 1 && !whole; ++dy)
                    for (int dx = -1; dx <= 1 && !whole; ++dx) whole = painted(full, x + dx, y + dy);
                if (!whole) ++d.outside;
            }
        }
        return d;
    }

    // A line drawn whole and reduced in an inset viewport over [20, 180] x [-5, 5]: how the
    // two pictures differ. The reduced one must have been drawn from the reduced buffers.
    Difference whole_against_reduced(const std::vector<double>& x, const std::vector<double>& y,
                                     float width, const char* name) {
        figure = std::make_unique<Figure>(FigureConfig{kWidth, kHeight});
        Axes& axes = bare_axes();
        axes.viewport = Rect{37.5f, 21.0f, 500.3f, 300.0f};
        axes.xlim(20.0, 180.0);
        axes.ylim(-5.0, 5.0);
        LineSeries& line = axes.line(x, y);
        line.line_width = width;
        line.color = {0.1f, 0.2f, 0.8f, 1.0f};
        renderer->set_line_reduction(false);
        const std::vector<Rgba> full = render();
        renderer->set_line_reduction(true);
        const std::vector<Rgba> reduced = render();
        const Renderer::SeriesGpuData* record = renderer->series_record(&line);
        bool drawn_reduced = false;
        if (record != nullptr)
            for (const auto& buffer : record->reduced_line) drawn_reduced |= bool(buffer.handle);
        EXPECT_TRUE(drawn_reduced) << name;
        EXPECT_EQ(full.size(), reduced.size()) << name;
        if (full.size() != reduced.size()) return {};
        return compare(full, reduced);
    }
};

TEST_F(LineReductionGpuTest, ReducedPictureMatchesTheFullOneButForAntiAliasing) {
    constexpr std::size_t n = 100'000;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<double> x(n), smooth(n), noisy(n), gappy(n), steps(n), broken_steps(n), spikes(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(i) * 2e-3f;
        smooth[i] = std::sin(x[i] * 0.4f) * 3.0f;
        noisy[i] = smooth[i] + 0.3f * noise(random);
        gappy[i] = (i / 5000) % 7 == 3 ? nan : noisy[i];
        steps[i] = (i / 10'000) % 2 == 0 ? -2.0f : 2.5f;
        broken_steps[i] = i % 10'000 == 0 ? nan : steps[i];
        spikes[i] = smooth[i] + (i % 10'000 == 5'000 ? 4.0f : 0.0f) -
                    (i % 10'000 == 5'001 ? 7.0f : 0.0f);
    }
    // Dense up to x = 100, then a sample every 2.5 zigzagging by 3 (segments about ten
    // pixels wide and a hundred high).
    std::vector<double> mixed_x(x.begin(), x.begin() + n / 2);
    std::vector<double> mixed_y(noisy.begin(), noisy.begin() + n / 2);
    for (int k = 0; k <= 40; ++k) {
        const float at = 100.0f + 2.5f * static_cast<float>(k);
        mixed_x.push_back(at);
        mixed_y.push_back(std::sin(at * 0.4f) * 3.0f + (k % 2 == 0 ? 1.5f : -1.5f));
    }
    // Five samples a pixel: the least density drawn in columns.
    std::vector<double> medium_x(4000), medium_y(4000);
    for (std::size_t i = 0; i < medium_x.size(); ++i) {
        medium_x[i] = static_cast<float>(i) * 0.05f;
        medium_y[i] = std::sin(medium_x[i] * 0.4f) * 3.0f + 0.3f * noise(random);
    }
    struct Case {
        const char* name;
        const std::vector<double>* x;
        const std::vector<double>* y;
        float width;
        Rect viewport;
        // Smooth lines come out as the full drawing; dense noise, steps and spikes differ in
        // the anti-aliasing of their edges, placed to a quarter pixel inside each strip.
        double mean = 2.0;         // largest mean difference over painted pixels
        std::size_t lost_per = 40;     // at most one painted pixel in this many lost
        std::size_t stray_per = 2000;  // and in this many stray
    };
    // Up to 5 pixels wide dense lines are drawn in pixel columns; thicker ones as the
    // polyline of the kept samples, whose segments overlap as the full drawing's do.
    constexpr float widest_in_columns = 5.0f;
    const Rect whole{0, 0, kWidth, kHeight};
    const Rect inset{37.5f, 21.0f, 500.3f, 300.0f};
    const Case cases[] = {
        {"smooth, 1 px", &x, &smooth, 1.0f, whole},
        {"smooth, 2 px", &x, &smooth, 2.0f, whole},
        {"smooth, 5 px", &x, &smooth, 5.0f, whole},
        {"noisy, hairline", &x, &noisy, 0.0f, whole, 10.0},
        {"noisy, 1 px", &x, &noisy, 1.0f, whole, 8.0},
        {"noisy, 2 px", &x, &noisy, 2.0f, whole, 7.0},
        {"noisy, 5 px", &x, &noisy, 5.0f, whole, 6.0},
        {"noisy, 8 px (kept polyline)", &x, &noisy, 8.0f, whole, 5.0},
        {"noisy, 5 samples a pixel, 2 px", &medium_x, &medium_y, 2.0f, whole, 10.0, 40, 1000},
        {"gaps, 1 px", &x, &gappy, 1.0f, inset, 8.5},
        {"gaps, 2 px", &x, &gappy, 2.0f, inset, 8.0},
        // A jump inside a strip is drawn as the chord across it.
        {"steps, 2 px", &x, &steps, 2.0f, inset, 12.5, 25},
        // A break at each jump, inside a strip: the levels stay apart.
        {"steps broken at each jump, 2 px", &x, &broken_steps, 2.0f, inset, 12.5, 25},
        {"spikes, 2 px", &x, &spikes, 2.0f, whole, 10.0},
        {"dense then sparse, 2 px", &mixed_x, &mixed_y, 2.0f, inset, 5.0},
        // The full drawing's square-ended segments leave notches at the corners of the thick
        // zigzag, which the columns fill.
        {"dense then sparse, 4.5 px", &mixed_x, &mixed_y, 4.5f, whole, 3.0, 40, 300},
    };
    for (const Case& c : cases) {
        figure = std::make_unique<Figure>(FigureConfig{kWidth, kHeight});
        Axes& axes = bare_axes();
        axes.viewport = c.viewport;
        axes.xlim(20.0, 180.0);  // samples on both sides of the view
        axes.ylim(-5.0, 5.0);
        LineSeries& line = axes.line(*c.x, *c.y);
        line.line_width = c.width;
        line.color = {0.1f, 0.2f, 0.8f, 1.0f};
        renderer->set_line_reduction(false);
        const std::vector<Rgba> full = render();
        renderer->set_line_reduction(true);
        const std::vector<Rgba> reduced = render();
        ASSERT_EQ(full.size(), reduced.size());
        const Renderer::SeriesGpuData* record = renderer->series_record(&line);
        ASSERT_NE(record, nullptr);
        bool drawn_reduced = false;
        for (const auto& buffer : record->reduced_line) drawn_reduced |= bool(buffer.handle);
        EXPECT_TRUE(drawn_reduced) << c.name;
        const Difference d = compare(full, reduced);
        // Within one pixel the two pictures agree. What differs is anti-aliasing: the edges
        // of runs drawn as a few shapes instead of hundreds of overlapping segments, the
        // pinholes that sub-pixel segments leave in the full drawing (where it is lighter)
        // and the notches its square-ended segments leave at sharp peaks of thick lines.
        EXPECT_LE(d.stray, d.painted / c.stray_per) << c.name;
        EXPECT_LE(d.lost, d.painted / c.lost_per) << c.name;
        EXPECT_LE(d.mean, c.mean) << c.name;
        EXPECT_GT(d.painted, 1000u) << c.name;
        if (c.width > widest_in_columns) continue;

        // Translucent, the line in columns blends its colour once into each pixel it covers,
        // wherever its strips overlap: at half the alpha its picture is the one at full alpha
        // with the line's share of each pixel halved. (A polyline blends every segment over
        // its neighbours.) Translucent lines are always drawn in columns; 0.98 is translucent.
        line.color.a = 0.98f;
        const std::vector<Rgba> in_columns = render();
        line.color.a = 0.49f;
        const std::vector<Rgba> translucent = render();
        line.visible = false;
        const std::vector<Rgba> beneath = render();
        ASSERT_EQ(in_columns.size(), reduced.size());
        ASSERT_EQ(translucent.size(), reduced.size());
        ASSERT_EQ(beneath.size(), reduced.size());
        std::size_t blended_twice = 0, off = 0;
        for (std::size_t i = 0; i < in_columns.size(); ++i) {
            int share = 0;  // of the line at full alpha, summed over the channels
            for (int ch = 0; ch < 3; ++ch) {
                const double expected =
                    beneath[i][ch] + 0.5 * (in_columns[i][ch] - beneath[i][ch]);
                if (std::abs(translucent[i][ch] - expected) > 2.0) ++off;
                share += std::abs(in_columns[i][ch] - beneath[i][ch]);
            }
            // Further from what lies beneath than half the line's share: blended twice.
            int translucent_share = 0;
            for (int ch = 0; ch < 3; ++ch)
                translucent_share += std::abs(translucent[i][ch] - beneath[i][ch]);
            if (translucent_share > share / 2 + 6) ++blended_twice;
        }
        EXPECT_EQ(off, 0u) << c.name;
        EXPECT_EQ(blended_twice, 0u) << c.name;
    }
}

// A dense line whose x goes back (values typed out of order, samples without x): drawn reduced
// by its runs, its picture is the full one but for anti-aliasing, the long segments that lead
// to a point typed elsewhere and back included.
TEST_F(LineReductionGpuTest, ALineWhoseXGoesBackIsDrawnReducedAsItIsWhole) {
    constexpr std::size_t n = 100'000;
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(i) * 2e-3f;
        y[i] = std::sin(x[i] * 0.4f) * 3.0f + 0.3f * noise(random);
    }
    const auto with = [&](const std::function<void(std::vector<double>&)>& change) {
        std::vector<double> changed = x;
        change(changed);
        return changed;
    };
    const std::vector<double> back_into_view = with([](auto& v) { v[60'000] = 50.0; });
    const std::vector<double> back_beside_view = with([](auto& v) { v[60'000] = -500.0; });
    const std::vector<double> ahead_beyond_view = with([](auto& v) { v[30'000] = 1000.0; });
    const std::vector<double> hundred_back = with([](auto& v) {
        for (std::size_t k = 1; k <= 100; ++k) v[k * 990] -= 40.0;
    });
    const std::vector<double> gaps_in_x = with([](auto& v) {
        for (std::size_t i = 2'500; i < v.size(); i += 5'000) v[i] = std::nan("");
    });
    struct Case {
        const char* name;
        const std::vector<double>* x;
        float width;
        double mean = 10.0;
        std::size_t stray_per = 2000;  // at most one painted pixel in this many stray
    };
    const Case cases[] = {
        {"a value typed back into the view, 1 px", &back_into_view, 1.0f},
        {"a value typed back into the view, 2 px", &back_into_view, 2.0f},
        // The full drawing's square-ended segments leave notches at the sharp turns to the
        // point typed back and from it, which differ where the turn comes from a kept sample.
        {"a value typed back into the view, 8 px", &back_into_view, 8.0f, 5.0, 300},
        {"a value typed back beside the view, 2 px", &back_beside_view, 2.0f},
        {"a value typed ahead beyond the view, 2 px", &ahead_beyond_view, 2.0f},
        {"a hundred values typed back, 1 px", &hundred_back, 1.0f},
        {"a hundred values typed back, 2 px", &hundred_back, 2.0f},
        {"gaps in x, 2 px", &gaps_in_x, 2.0f},
    };
    for (const Case& c : cases) {
        const Difference d = whole_against_reduced(*c.x, y, c.width, c.name);
        EXPECT_LE(d.stray, d.painted / c.stray_per) << c.name;
        EXPECT_LE(d.lost, d.painted / 40) << c.name;
        EXPECT_LE(d.mean, c.mean) << c.name;
        EXPECT_GT(d.painted, 1000u) << c.name;
    }
    renderer->set_line_reduction(true);
}

// A dense line whose x goes back too often for its runs to be kept (a formula on x, a log with
// many time jumps, a path back and forth) is drawn reduced walking it in its order: its picture
// is the full one but for anti-aliasing.
TEST_F(LineReductionGpuTest, ALineWhoseXGoesBackOftenIsDrawnReducedAsItIsWhole) {
    constexpr std::size_t n = 100'000;
    std::mt19937 random(13);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<double> y(n), path_y(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * 2e-3;
        y[i] = std::sin(t * 0.4) * 3.0 + 0.3 * noise(random);
        path_y[i] = std::sin(t * 0.05) * 3.0 + 0.2 * noise(random);
    }
    const auto x_of = [](double (*at)(std::size_t)) {
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = at(i);
        return x;
    };
    const std::vector<double> jitter =
        x_of([](std::size_t i) { return (double(i) - (i % 2 == 1 ? 1.5 : 0.0)) * 2e-3; });
    const std::vector<double> eighth_back =
        x_of([](std::size_t i) { return double(i) * 2e-3 - (i % 8 == 7 ? 40.0 : 0.0); });
    const std::vector<double> second_back =
        x_of([](std::size_t i) { return double(i) * 2e-3 - (i % 2 == 1 ? 40.0 : 0.0); });
    // Runs of 10 samples, each starting 5 samples back: 10,000 time jumps.
    const std::vector<double> jumps =
        x_of([](std::size_t i) { return double(i % 10 + 5 * (i / 10)) * 4e-3; });
    const std::vector<double> path =
        x_of([](std::size_t i) { return 100.0 + 70.0 * std::sin(double(i) * 3e-4); });
    struct Case {
        const char* name;
        const std::vector<double>* x;
        const std::vector<double>* y;
        float width;
        double mean = 10.0;
        std::size_t lost_per = 40;
        std::size_t stray_per = 2000;
    };
    // Where the line goes back and forth between far columns it fills a band, which the
    // segments kept of each stretch outline and those of the stretches beside it fill: a few
    // pinholes are left inside it, never a pixel painted outside what the whole line paints.
    constexpr std::size_t band_stray_per = 1000;
    const Case cases[] = {
        {"every 2nd sample a step back, 2 px", &jitter, &y, 2.0f},
        {"every 8th sample back by a quarter, 1 px", &eighth_back, &y, 1.0f, 10.0, 40,
         band_stray_per},
        {"every 8th sample back by a quarter, 2 px", &eighth_back, &y, 2.0f, 10.0, 40,
         band_stray_per},
        {"every 2nd sample back by a quarter, 2 px", &second_back, &y, 2.0f, 10.0, 40,
         band_stray_per},
        {"10,000 jumps back, 2 px", &jumps, &y, 2.0f},
        {"a path back and forth, 2 px", &path, &path_y, 2.0f},
        {"a path back and forth, 8 px", &path, &path_y, 8.0f},
    };
    for (const Case& c : cases) {
        const Difference d = whole_against_reduced(*c.x, *c.y, c.width, c.name);
        EXPECT_LE(d.stray, d.painted / c.stray_per) << c.name;
        EXPECT_LE(d.lost, d.painted / c.lost_per) << c.name;
        EXPECT_LE(d.mean, c.mean) << c.name;
        EXPECT_GT(d.painted, 1000u) << c.name;
        // Nothing is drawn where the whole line draws nothing.
        EXPECT_EQ(d.outside, 0u) << c.name;
    }
    renderer->set_line_reduction(true);
}

// As dense as a 1,000,000-point line across 1600 pixels, a line whose x goes back fills a
// band: its kept segments are drawn as the pixels they fill and the pieces around them, and
// the picture is the whole line's but for anti-aliasing and a few pinholes, never a pixel
// painted where the whole line paints nothing.
TEST_F(LineReductionGpuTest, ADenseLineWhoseXGoesBackFillsItsBandAsItIsWhole) {
    constexpr std::size_t n = 320'000;
    std::vector<double> y(n);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
        y[i] = 3.0 * std::sin(20.0 + 1.6e-4 * double(i) * 0.5) + 0.6 * noise;
    }
    const auto x_of = [](double (*at)(std::size_t)) {
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = at(i);
        return x;
    };
    // Over [20, 180] as the samples go, a quarter of that back where they go back.
    struct Case {
        const char* name;
        std::vector<double> x;
    };
    const Case cases[] = {
        {"every 2nd sample back", x_of([](std::size_t i) {
             return 20.0 + 160.0 * double(i) / double(n) - (i % 2 == 1 ? 40.0 : 0.0);
         })},
        {"every 8th sample back", x_of([](std::size_t i) {
             return 20.0 + 160.0 * double(i) / double(n) - (i % 8 == 7 ? 40.0 : 0.0);
         })},
        {"back at 3,200 places", x_of([](std::size_t i) {
             return 20.0 + 160.0 * double(i) / double(n) - (i % 100 == 50 ? 40.0 : 0.0);
         })},
    };
    for (const Case& c : cases) {
        const Difference d = whole_against_reduced(c.x, y, 2.0f, c.name);
        EXPECT_EQ(d.outside, 0u) << c.name;
        EXPECT_LE(d.stray, d.painted / 1000) << c.name;
        EXPECT_LE(d.lost, d.painted / 40) << c.name;
        EXPECT_LE(d.mean, 10.0) << c.name;
        EXPECT_GT(d.painted, 50'000u) << c.name;
    }
    renderer->set_line_reduction(true);
}

// What a line whose x goes back costs to draw: about the samples of its pixel columns in each
// run over the view, not its length.
TEST_F(LineReductionTest, ALineWhoseXGoesBackDrawsAboutItsPixelColumnsPerRun) {
    constexpr std::size_t n = 200'000;
    for (const std::size_t out_of_order : {1u, 100u}) {
        figure = std::make_unique<Figure>(FigureConfig{800, 600});
        Axes& axes = single_axes();
        std::vector<double> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = static_cast<double>(i);
            y[i] = std::sin(static_cast<double>(i) * 0.01) + 0.1 * static_cast<double>((i * 7919) % 13);
        }
        for (std::size_t k = 1; k <= out_of_order; ++k) x[k * n / (out_of_order + 1)] -= n / 4.0;
        LineSeries& line = axes.line(x, y);
        for (const bool zoomed : {false, true}) {
            if (zoomed) {
                axes.xlim(n / 2.0, n / 2.0 + 20'000.0);
            } else {
                axes.xlim(-1.0, static_cast<double>(n));
            }
            frame();
            const Renderer::SeriesGpuData& r = record(line);
            const std::size_t runs = r.x_runs.size();
            EXPECT_EQ(runs, out_of_order + 1);
            // In pixel columns where the line goes back only beside the view, else as the
            // polyline of the kept samples.
            const auto lines = backend.draws_with(PipelineType::Line);
            const auto columns = backend.draws_with(PipelineType::LineColumnsNarrow);
            ASSERT_EQ(lines.size() + columns.size(), 1u) << out_of_order << zoomed;
            const auto& drawn = lines.empty() ? columns[0] : lines[0];
            EXPECT_NE(drawn.buffer, r.data_buffer.id) << out_of_order << zoomed;
            const std::size_t width = static_cast<std::size_t>(axes.viewport.w) + 2;
            // Four samples in each half pixel a run covers, and a join, a break and a sample on
            // each side of the view for every run.
            EXPECT_LE(drawn.count, 6 * (8 * width + 8 * runs)) << out_of_order << zoomed;
        }
    }
}

// A line whose x goes back so often that its runs are not kept (every eighth sample far back)
// may still look sorted where a glance samples it: it is not cut to the view as a sorted line
// would be, which would leave out most of what reaches the view (the segments from the samples
// beyond its right edge to those set back beyond its left one, which cross it). It is reduced
// walking it in its order, those segments kept; lying over each other across the view, they
// are drawn as the pixels they fill and the few pieces around them.
TEST_F(LineReductionTest, ALineWhoseXGoesBackTooOftenForItsRunsIsWalkedInItsOrder) {
    constexpr std::size_t n = 200'000;
    figure = std::make_unique<Figure>(FigureConfig{800, 600});
    Axes& axes = single_axes();
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i) - (i % 8 == 3 ? n / 2.0 : 0.0);
        y[i] = static_cast<double>(i % 5);
    }
    ASSERT_TRUE(x[0] <= x[n / 4] && x[n / 4] <= x[n / 2] && x[n / 2] <= x[3 * n / 4] &&
                x[3 * n / 4] <= x[n - 1]);
    LineSeries& line = axes.line(x, y);
    axes.xlim(n / 2.0, n / 2.0 + 10.0);
    frame();
    const Renderer::SeriesGpuData& r = record(line);
    EXPECT_TRUE(r.x_runs.empty());
    // Each sample set back beyond the left edge, with the sample on each side of it beyond
    // the right one: those segments cross the view.
    const std::size_t crossing = (n / 2) / 8;
    const std::vector<std::size_t>& kept = r.walk.indices;
    EXPECT_GE(kept.size(), 3 * crossing);
    EXPECT_LT(kept.size(), 4 * crossing + 100);
    std::size_t left = 0, right = 0;
    for (const std::size_t i : kept) {
        if (i == kept_break) continue;
        left += x[i] < n / 2.0 ? 1 : 0;
        right += x[i] > n / 2.0 + 10.0 ? 1 : 0;
    }
    EXPECT_GE(left, crossing);
    EXPECT_GE(right, 2 * crossing - 8);  // the last few lie at the line's end
    // They fill the view between the lowest and the highest value: its pixels are filled
    // once, and a few pieces draw the edges.
    const auto masks = backend.draws_with(PipelineType::LineMask);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0].count, 6 * masks[0].pc.marker_type);
    EXPECT_TRUE(backend.draws_with(PipelineType::Line).empty());
    const auto pieces = backend.draws_with(PipelineType::LinePieces);
    ASSERT_LE(pieces.size(), 1u);
    if (!pieces.empty()) {
        EXPECT_NE(pieces[0].buffer, r.data_buffer.id);
        EXPECT_LT(pieces[0].count, 6u * 4u * 800u);
    }
}

// What a frame makes of a walked line (the samples the walk keeps, the pixels they fill and the
// pieces around them) is drawn again while its data and view stay, and made again as soon as
// either changes: every frame draws what a renderer seeing the line for the first time draws.
TEST_F(LineReductionTest, AWalkedLineIsDrawnForTheDataAndViewOfEachFrame) {
    constexpr std::size_t n = 200'000;
    figure = std::make_unique<Figure>(FigureConfig{800, 600});
    Axes& axes = single_axes();
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i) - (i % 2 == 1 ? n / 4.0 : 0.0);
        y[i] = std::sin(static_cast<double>(i) * 1e-4) + 0.1 * static_cast<double>(i % 7);
    }
    LineSeries& line = axes.line(x, y);
    axes.xlim(0.0, static_cast<double>(n));
    axes.ylim(-2.0, 3.0);
    // The filled pixels' words and the number of pieces drawn.
    struct Drawing {
        std::vector<std::uint32_t> solid;
        std::uint32_t pieces = 0;
        bool operator==(const Drawing&) const = default;
    };
    const auto drawing = [](const test::RecordingBackend& b) {
        Drawing d;
        const auto masks = b.draws_with(PipelineType::LineMask);
        EXPECT_EQ(masks.size(), 1u);
        if (masks.empty()) return d;
        const std::vector<std::uint8_t>& bytes = b.buffers.at(masks[0].buffer).bytes;
        const std::size_t from = 4 * std::size_t{masks[0].pc.line_style};
        EXPECT_LT(from, bytes.size());
        d.solid.resize((bytes.size() - std::min(from, bytes.size())) / 4);
        std::memcpy(d.solid.data(), bytes.data() + from, 4 * d.solid.size());
        for (const auto& p : b.draws_with(PipelineType::LinePieces)) d.pieces += p.count / 6;
        return d;
    };
    const auto first_look = [&] {
        test::RecordingBackend fresh_backend;
        Renderer fresh(fresh_backend);
        fresh.init();
        fresh.render_figure_content(*figure);
        return drawing(fresh_backend);
    };
    frame();
    const Drawing first = drawing(backend);
    EXPECT_FALSE(first.solid.empty());
    EXPECT_EQ(first, first_look());
    const std::vector<std::size_t> kept = record(line).walk.indices;
    frame();
    EXPECT_EQ(drawing(backend), first);
    EXPECT_EQ(record(line).walk.indices, kept);

    // Values raised by a typed edit: the next frame draws them.
    for (std::size_t i = n / 2; i < n / 2 + 20'000; ++i) line.y[i] += 1.5;
    line.dirty = true;
    frame();
    const Drawing edited = drawing(backend);
    EXPECT_NE(edited, first);
    EXPECT_EQ(edited, first_look());

    // A zoom, and a larger figure.
    axes.xlim(n / 4.0, n / 2.0);
    frame();
    const Drawing zoomed = drawing(backend);
    EXPECT_NE(zoomed, edited);
    EXPECT_EQ(zoomed, first_look());
    figure->width = 1000;
    figure->compute_layout();
    frame();
    const Drawing wider = drawing(backend);
    EXPECT_NE(wider, zoomed);
    EXPECT_EQ(wider, first_look());
}

}  // namespace
// A thin walked line and its highlight read the same band of columns: selecting it keeps the
// walk its drawing made, so a still frame walks it no more than before.
TEST_F(LineReductionTest, ASelectedThinWalkedLineSharesItsWalkWithItsHighlight) {
    constexpr std::size_t n = 200'000;
    figure = std::make_unique<Figure>(FigureConfig{800, 600});
    Axes& axes = single_axes();
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i) - (i % 2 == 1 ? n / 4.0 : 0.0);
        y[i] = std::sin(static_cast<double>(i) * 1e-4);
    }
    for (const float width : {0.5f, 1.0f}) {
        LineSeries& line = axes.line(x, y);
        line.line_width = width;
        axes.xlim(0.0, static_cast<double>(n));
        renderer.clear_selected_series();
        frame();
        const std::vector<double> drawn_alone = record(line).walk.view;
        ASSERT_FALSE(drawn_alone.empty()) << width;
        renderer.set_selected_series({&line});
        frame();
        EXPECT_EQ(record(line).walk.view, drawn_alone) << width;
        axes.clear_series();
    }
    renderer.clear_selected_series();
}

}  // namespace quorvel
