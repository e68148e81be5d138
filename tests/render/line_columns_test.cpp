// What a dense line draws inside each half-pixel strip: the chord through the strip and the
// bar for whatever lies beyond it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "render/line_columns.hpp"

namespace quorvel {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float none = empty_column;

// The strips of the whole line over a grid from x = 0 in a viewport 100 pixels high;
// `fits` tells whether the strips hold the line.
std::vector<LineColumn> columns_of(const std::vector<double>& x, const std::vector<double>& y,
                                   std::size_t strips, ScreenMap map = {},
                                   bool* fits = nullptr) {
    std::vector<std::size_t> all(x.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    std::vector<LineColumn> out;
    const bool held = build_line_columns(x.data(), y.data(), all.data(), all.size(), map,
                                         ColumnGrid{0.0, 0.5, strips}, 100.0, out);
    if (fits != nullptr) *fits = held;
    return out;
}

std::string describe(const LineColumn& c) {
    return "{" + std::to_string(c.enter_y) + ", " + std::to_string(c.leave_y) + ", " +
           std::to_string(c.bar_low) + ", " + std::to_string(c.bar_high) + "}";
}

void expect_strips(const std::vector<LineColumn>& got, const std::vector<LineColumn>& wanted,
                   const char* name) {
    ASSERT_EQ(got.size(), wanted.size()) << name;
    for (std::size_t k = 0; k < got.size(); ++k) {
        const LineColumn& want = wanted[k];
        const bool same = std::abs(got[k].enter_y - want.enter_y) < 1e-4f &&
                          std::abs(got[k].leave_y - want.leave_y) < 1e-4f &&
                          std::abs(got[k].bar_low - want.bar_low) < 1e-4f &&
                          std::abs(got[k].bar_high - want.bar_high) < 1e-4f;
        EXPECT_TRUE(same) << name << ", strip " << k << ": " << describe(got[k])
                          << ", expected " << describe(want);
    }
}

TEST(LineColumns, ChordWhereTheLineCrossesABarForWhatLiesBeyond) {
    struct Case {
        const char* name;
        std::vector<double> x, y;
        std::vector<LineColumn> strips;
        ScreenMap map = {};
    };
    const Case cases[] = {
        // Starts in strip 0 and ends in strip 2: those hold bars, strip 1 the chord and a bar
        // of no length at the chord's middle.
        {"smooth line", {0.1f, 1.4f}, {10.0f, 23.0f},
         {{none, none, 10, 14}, {14, 19, 16.5f, 16.5f}, {none, none, 19, 23},
          {none, none, none, none}}},
        // The line comes from the left of the grid (entering strip 0 at 2). Strip 1 is
        // entered at 7 and left at -2; inside, the line reaches 40 and -4.
        {"noise beyond both ends of the chord", {-0.2f, 0.6f, 0.7f, 0.8f, 1.2f},
         {0, 8, 40, -4, 0}, {{2, 7, 4.5f, 4.5f}, {7, -2, -4, 40}, {none, none, -2, 0}}},
        // A spike above a flat line: the bar reaches from the chord up to it.
        {"spike on one side", {0.1f, 0.6f, 0.7f, 0.8f, 1.4f}, {5, 5, -30, 5, 5},
         {{none, none, 5, 5}, {5, 5, -30, 5}, {none, none, 5, 5}}},
        // A jump inside a strip: chord from the old level to the new one, nothing beyond.
        {"step", {0.1f, 0.7f, 0.8f, 1.4f}, {0, 0, 20, 20},
         {{none, none, 0, 0}, {0, 20, 10, 10}, {none, none, 20, 20}}},
        // A non-finite y ends a piece; a piece of one point draws nothing, so strip 2 is empty
        // and the line starts again in strip 3.
        {"break", {0.1f, 0.6f, 0.8f, 1.2f, 1.6f, 1.7f, 1.9f}, {1, 2, nan, 9, nan, 4, 6},
         {{none, none, 1, 1.8f}, {none, none, 1.8f, 2}, {none, none, none, none},
          {none, none, 4, 6}}},
        // Points left and right of the grid: cut at its edges.
        {"far outside", {-1e6f, 1e6f}, {50, 50},
         {{50, 50, 50, 50}, {50, 50, 50, 50}}},
        // Equal x: a vertical piece is a bar.
        {"vertical", {0.75f, 0.75f}, {3, 8}, {{none, none, none, none}, {none, none, 3, 8}}},
        // An axis 1e-300 high: two samples 1e-7 pixel apart in x and 1e302 pixels apart in
        // y, both far above the viewport. Nothing of it is on screen.
        {"nearly vertical, off screen", {0.49999997f, 0.50000006f}, {2, 1},
         {{none, none, none, none}, {none, none, none, none}}, ScreenMap{0.0, 1.0, 1e-300, -1e302}},
        {"nearly vertical, off screen below", {0.49999997f, 0.50000006f}, {-2, -1},
         {{none, none, none, none}, {none, none, none, none}}, ScreenMap{0.0, 1.0, 1e-300, -1e302}},
        // The same pair across the viewport: the strip where it crosses holds the whole
        // height; the one left of it lies above.
        {"nearly vertical, across", {0.49999997f, 0.50000006f}, {1, -1},
         {{none, none, none, none}, {none, none, -32768, 100 + 32768}},
         ScreenMap{0.0, 1.0, 0.0, -1e302}},
    };
    for (const Case& c : cases) {
        bool fits = false;
        expect_strips(columns_of(c.x, c.y, c.strips.size(), c.map, &fits), c.strips, c.name);
        EXPECT_TRUE(fits) << c.name;
    }
}

// Where one piece of the line ends and the next begins inside a strip, nothing is drawn
// across the break: the strip keeps the first piece, and a piece that lies apart from it and
// goes on is drawn from the next strip.
TEST(LineColumns, PiecesOnEitherSideOfABreakStayApart) {
    struct Case {
        const char* name;
        std::vector<double> x, y;
        std::vector<LineColumn> strips;
    };
    const Case cases[] = {
        {"jump across a break", {0.1f, 0.6f, 0.7f, 0.8f, 1.4f}, {10, 10, nan, 90, 90},
         {{none, none, 10, 10}, {none, none, 10, 10}, {none, none, 90, 90},
          {none, none, none, none}}},
        // Both pieces far beyond the viewport, on opposite sides: nothing is on screen.
        {"far beyond both edges", {0.1f, 0.6f, 0.7f, 0.8f, 1.4f}, {-1e9f, -1e9f, nan, 1e9f, 1e9f},
         {{none, none, none, none}, {none, none, none, none}, {none, none, none, none}}},
        // One piece far beyond the viewport and one on it: only that one is drawn.
        {"one side far beyond", {0.1f, 0.6f, 0.7f, 0.8f, 1.4f}, {-1e9f, -1e9f, nan, 40, 40},
         {{none, none, none, none}, {none, none, 40, 40}, {none, none, 40, 40}}},
        // Pieces within a pixel of each other, or overlapping, share the strip's bar.
        {"near across a break", {0.1f, 0.6f, 0.7f, 0.8f, 1.4f}, {10, 10, nan, 10.5f, 10.5f},
         {{none, none, 10, 10}, {none, none, 10, 10.5f}, {none, none, 10.5f, 10.5f}}},
        {"noise across a break", {0.1f, 0.5f, 0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 1.4f},
         {0, 20, -5, 30, nan, 25, -10, 15, 15},
         {{none, none, 0, 20}, {none, none, -10, 30}, {none, none, 15, 15}}},
        // The piece drawn from the next strip crosses it: its chord there, and a bar down
        // to where it began.
        {"rising after a break", {0.1f, 0.6f, 0.7f, 0.8f, 1.8f}, {10, 10, nan, 60, 90},
         {{none, none, 10, 10}, {none, none, 10, 10}, {66, 81, 60, 73.5f},
          {none, none, 81, 90}}},
        // Breaks in two strips in a row: each piece keeps to its own.
        {"breaks side by side", {0.1f, 0.6f, 0.7f, 0.8f, 1.1f, 1.2f, 1.3f, 1.9f},
         {10, 10, nan, 50, 50, nan, 90, 90},
         {{none, none, 10, 10}, {none, none, 10, 10}, {none, none, 50, 50},
          {none, none, 90, 90}}},
    };
    for (const Case& c : cases) {
        bool fits = false;
        expect_strips(columns_of(c.x, c.y, c.strips.size(), {}, &fits), c.strips, c.name);
        EXPECT_TRUE(fits) << c.name;
    }
}

// A piece that begins and ends inside one strip, apart from the piece before it: one bar
// cannot keep them apart, and the columns say so instead of joining them.
TEST(LineColumns, PiecesOneBarCannotKeepApartAreRefused) {
    const struct {
        const char* name;
        std::vector<double> x, y;
        bool fits;
    } cases[] = {
        {"a piece ending inside the strip", {0.1f, 0.6f, 0.7f, 0.8f, 0.9f}, {10, 10, nan, 90, 90},
         false},
        {"a piece between two others", {0.1f, 0.55f, 0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 1.4f},
         {10, 10, nan, 50, 50, nan, 90, 90}, false},
        {"a piece between two others, near the first", {0.1f, 0.55f, 0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 1.4f},
         {10, 10, nan, 10.5f, 10.5f, nan, 90, 90}, true},
        {"a piece ending inside the strip, far beyond the viewport",
         {0.1f, 0.6f, 0.7f, 0.8f, 0.9f}, {10, 10, nan, 1e9f, 1e9f}, true},
    };
    for (const auto& c : cases) {
        bool fits = !c.fits;
        columns_of(c.x, c.y, 3, {}, &fits);
        EXPECT_EQ(fits, c.fits) << c.name;
    }
}

// A grid without a usable strip width draws nothing: every strip is the empty column.
TEST(LineColumns, AStripWidthThatIsNotPositiveGivesEmptyColumns) {
    for (const double width : {0.0, -0.5, std::nan("")}) {
        const std::vector<double> x{0.1f, 0.6f, 1.2f}, y{10.0f, 40.0f, 20.0f};
        const std::size_t all[] = {0, 1, 2};
        std::vector<LineColumn> out;
        EXPECT_TRUE(build_line_columns(x.data(), y.data(), all, 3, ScreenMap{},
                                       ColumnGrid{0.0, width, 3}, 100.0, out));
        ASSERT_EQ(out.size(), 3u) << width;
        for (const LineColumn& c : out) {
            EXPECT_TRUE(c.enter_y == none && c.leave_y == none && c.bar_low == none &&
                        c.bar_high == none)
                << "width " << width << ": " << describe(c);
        }
    }
}

TEST(LineColumns, DataAreMappedIntoTheViewportAndKeptNearIt) {
    // x' = (x - 100) * 0.25, y' = (y - 2) * -10: data (101, 1) and (103, 0) are at (0.25, 10)
    // and (0.75, 20); the crossing of x' = 0.5 at y' = 15.
    const std::vector<LineColumn> mapped =
        columns_of({101.0f, 103.0f}, {1.0f, 0.0f}, 2, ScreenMap{100.0, 0.25, 2.0, -10.0});
    EXPECT_FLOAT_EQ(mapped[0].bar_low, 10.0f);
    EXPECT_FLOAT_EQ(mapped[0].bar_high, 15.0f);
    EXPECT_FLOAT_EQ(mapped[1].bar_low, 15.0f);
    EXPECT_FLOAT_EQ(mapped[1].bar_high, 20.0f);
    // Far-off y is held 32768 pixels beyond the viewport's edges (height 100), well apart
    // from the mark of an absent chord or bar.
    const std::vector<LineColumn> tall = columns_of({0.1f, 0.2f}, {-1e30f, 1e30f}, 1);
    EXPECT_FLOAT_EQ(tall[0].bar_low, -32768.0f);
    EXPECT_FLOAT_EQ(tall[0].bar_high, 100.0f + 32768.0f);
    // Only the points named are drawn, in their order: 1 is skipped.
    const std::vector<double> x{0.1f, 0.2f, 0.3f}, y{1.0f, 50.0f, 3.0f};
    const std::size_t some[] = {0, 2};
    std::vector<LineColumn> out;
    ASSERT_TRUE(build_line_columns(x.data(), y.data(), some, 2, ScreenMap{},
                                   ColumnGrid{0.0, 0.5, 1}, 100.0, out));
    EXPECT_FLOAT_EQ(out[0].bar_low, 1.0f);
    EXPECT_FLOAT_EQ(out[0].bar_high, 3.0f);
}

}  // namespace
}  // namespace quorvel
