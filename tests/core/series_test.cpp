/*
 * Tests for LineSeries and ScatterSeries: a parameterized suite feeds format strings to
 * apply_format_string and checks the line style, marker and series colour that result. Other tests
 * check that formatting and plot_style leave unrelated style fields alone, the text labels of the
 * style enums, constructor defaults, which setters raise the dirty flag, and how erase_before
 * counts and trims samples. Each test builds its own series from small or empty vectors, so no
 * state carries between tests.
 */
#include "core/line_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// kBlue is the colour a new series starts with, so format cases with no colour letter expect it.
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kRed{1, 0, 0, 1};

struct FormatCase {
    const char* text;
    LineStyle line;
    MarkerStyle marker;
    // Holds the series-level colour (s.color), not style.color.
    Color color;  // expected series colour, starting from blue
};

// gtest calls this overload when it prints a failing parameter, so the case shows as its quoted
// format text.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FormatStringTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatStringTest, SetsLineMarkerAndColour) {
    const FormatCase& c = GetParam();
    // Empty x and y mean only the style fields can change.
    LineSeries s(std::vector<double>{}, std::vector<double>{});
    s.apply_format_string(c.text);
    EXPECT_EQ(s.style.line_style, c.line) << "format '" << c.text << "'";
    EXPECT_EQ(s.style.marker_style, c.marker) << "format '" << c.text << "'";
    EXPECT_EQ(s.color, c.color) << "format '" << c.text << "'";
}

// "-.." must give DashDotDot while "-." gives DashDot, so the longer token is matched first. "--:"
// ends Dotted and "rgb" ends blue, so a later token of the same kind replaces an earlier one. "z"
// and the space and digit in "k 9 -" are skipped. A colour alone keeps the Solid line, but a
// marker alone turns the line off unless a line token is also given, as in "-.o" and "m^:".
INSTANTIATE_TEST_SUITE_P(
    Grammar, FormatStringTest,
    ::testing::Values(
        FormatCase{"", LineStyle::Solid, MarkerStyle::None, kBlue},
        FormatCase{"r", LineStyle::Solid, MarkerStyle::None, kRed},
        FormatCase{"o", LineStyle::None, MarkerStyle::Circle, kBlue},
        FormatCase{"r--o", LineStyle::Dashed, MarkerStyle::Circle, kRed},
        FormatCase{"-..", LineStyle::DashDotDot, MarkerStyle::None, kBlue},
        FormatCase{"-.", LineStyle::DashDot, MarkerStyle::None, kBlue},
        FormatCase{".", LineStyle::None, MarkerStyle::Point, kBlue},
        FormatCase{"--:", LineStyle::Dotted, MarkerStyle::None, kBlue},
        FormatCase{"rgb", LineStyle::Solid, MarkerStyle::None, kBlue},
        FormatCase{"x", LineStyle::None, MarkerStyle::Cross, kBlue},
        FormatCase{"O", LineStyle::None, MarkerStyle::FilledCircle, kBlue},
        FormatCase{"S", LineStyle::None, MarkerStyle::FilledSquare, kBlue},
        FormatCase{"D", LineStyle::None, MarkerStyle::FilledDiamond, kBlue},
        FormatCase{"A", LineStyle::None, MarkerStyle::FilledTriangleUp, kBlue},
        FormatCase{"z", LineStyle::Solid, MarkerStyle::None, kBlue},
        FormatCase{"k 9 -", LineStyle::Solid, MarkerStyle::None, Color{0, 0, 0, 1}},
        FormatCase{"-.o", LineStyle::DashDot, MarkerStyle::Circle, kBlue},
        FormatCase{"m^:", LineStyle::Dotted, MarkerStyle::TriangleUp, Color{1, 0, 1, 1}}));

// style.color is set to green and survives, so formatting writes only s.color and leaves the
// style's own colour, width and opacity alone.
TEST(SeriesStyle, FormatKeepsWidthsOpacityAndStyleColour) {
    LineSeries s(std::vector<double>{}, std::vector<double>{});
    s.style.line_width = 3.0f;
    s.style.opacity = 0.5f;
    s.style.color = Color{0, 1, 0, 1};
    // dirty is cleared first, so the later check proves that apply_format_string set it.
    s.dirty = false;
    s.apply_format_string("o");
    EXPECT_EQ(s.style.line_width, 3.0f);
    EXPECT_EQ(s.style.opacity, 0.5f);
    EXPECT_EQ(s.style.color, (Color{0, 1, 0, 1}));
    EXPECT_TRUE(s.dirty);
}

// A PlotStyle with no colour assigned leaves the series blue; once style.color is assigned,
// plot_style copies it into s.color.
TEST(SeriesStyle, PlotStyleTakesColourOnlyWhenPresent) {
    LineSeries s(std::vector<double>{}, std::vector<double>{});
    PlotStyle style;
    style.marker_style = MarkerStyle::Star;
    style.line_width = 4.0f;
    s.dirty = false;
    s.plot_style(style);
    EXPECT_EQ(s.color, kBlue);
    EXPECT_EQ(s.style.marker_style, MarkerStyle::Star);
    EXPECT_EQ(s.style.line_width, 4.0f);
    EXPECT_TRUE(s.dirty);

    style.color = kRed;
    s.plot_style(style);
    EXPECT_EQ(s.color, kRed);
}

TEST(SeriesStyle, Labels) {
    EXPECT_EQ(line_style_label(LineStyle::DashDot), "Dash-Dot");
    EXPECT_EQ(line_style_label(LineStyle::DashDotDot), "Dash-Dot-Dot");
    EXPECT_EQ(marker_style_label(MarkerStyle::TriangleRight), "Triangle Right");
    EXPECT_EQ(marker_style_label(MarkerStyle::FilledTriangleUp), "Filled Triangle Up");
    // 200 matches no enumerator, and the label falls back to "None".
    EXPECT_EQ(marker_style_label(static_cast<MarkerStyle>(200)), "None");
}

TEST(LineSeriesTest, NewSeriesDefaults) {
    const std::vector<double> x{1, 2, 3};
    const std::vector<double> y{4, 5};
    // x has three values and y two; the constructor stores both as given, without trimming or
    // padding.
    LineSeries line(x, y);
    EXPECT_EQ(line.x, x);
    EXPECT_EQ(line.y, y);
    EXPECT_EQ(line.line_width, 2.0f);
    EXPECT_EQ(line.color, kBlue);
    EXPECT_EQ(line.style.line_style, LineStyle::Solid);
    EXPECT_EQ(line.style.marker_style, MarkerStyle::None);
    EXPECT_EQ(line.style.marker_size, 6.0f);
    EXPECT_TRUE(line.visible);
    EXPECT_TRUE(line.dirty);
    ScatterSeries scatter(x, y);
    EXPECT_EQ(scatter.point_size, 4.0f);
    EXPECT_TRUE(scatter.dirty);
}

// Every data and style change marks the series for upload; the label does not.
TEST(LineSeriesTest, DirtyFlagOnEverySetter) {
    const std::vector<float> v{1, 2, 3};
    LineSeries line(v, v);
    ScatterSeries scatter(v, v);
    // The generic lambda lets each change be its own closure type. Clearing dirty before each
    // change isolates that one call.
    const auto check = [](Series& s, const char* what, auto&& change, bool expect_dirty) {
        s.dirty = false;
        change();
        EXPECT_EQ(s.dirty, expect_dirty) << what;
    };
    check(line, "line set_x", [&] { line.set_x(v); }, true);
    check(line, "line set_y", [&] { line.set_y(v); }, true);
    check(line, "line append", [&] { line.append(4, 4); }, true);
    check(line, "line format", [&] { line.format("r"); }, true);
    check(line, "line plot_style", [&] { line.plot_style(PlotStyle{}); }, true);
    // After the append, x is {1, 2, 3, 4}, and a limit of 2 removes one sample. A limit of -5
    // removes nothing, and then dirty stays false.
    check(line, "line erase_before removing", [&] { line.erase_before(2.0f); }, true);
    check(line, "line erase_before removing none", [&] { line.erase_before(-5.0f); }, false);
    check(line, "line label", [&] { line.label("speed"); }, false);
    check(scatter, "scatter set_x", [&] { scatter.set_x(v); }, true);
    check(scatter, "scatter set_y", [&] { scatter.set_y(v); }, true);
    check(scatter, "scatter append", [&] { scatter.append(1, 1); }, true);
    check(scatter, "scatter format", [&] { scatter.format("o"); }, true);
    EXPECT_EQ(line.label_text, "speed");
}

// Assigning 2 values into a vector that already holds 100 keeps the same data pointer, so set_x
// copies into the existing buffer. Its return value is the series itself, which allows chaining.
TEST(LineSeriesTest, SettersReturnTheSeriesAndReuseStorage) {
    std::vector<double> big(100, 1.0);
    LineSeries line(big, big);
    const double* storage = line.x.data();
    const std::vector<double> small{7, 8};
    EXPECT_EQ(&line.set_x(small), &line);
    EXPECT_EQ(line.x, small);
    EXPECT_EQ(line.x.data(), storage);
}

// erase_before drops leading samples whose x is below the limit and returns how many went. With
// limit 2.0 on {1, 2, 3} only the 1 goes, because an x equal to the limit is kept.
TEST(LineSeriesTest, EraseBefore) {
    struct Case {
        std::vector<double> x;
        std::vector<double> y;
        double limit;
        std::size_t removed;
        std::vector<double> x_after;
        std::vector<double> y_after;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the fifth case y loses as many samples as it has, at most its own length: two x values
    // go, but the single y goes and leaves y empty.
    const std::vector<Case> cases = {
        {{}, {}, 1.0f, 0, {}, {}},
        {{1, 2, 3}, {4, 5, 6}, 10.0f, 3, {}, {}},
        {{1, 2, 3}, {4, 5, 6}, 2.0f, 1, {2, 3}, {5, 6}},
        {{1, 2, 3}, {4, 5, 6}, 1.0f, 0, {1, 2, 3}, {4, 5, 6}},
        {{1, 2, 3}, {4}, 3.0f, 2, {3}, {}},  // y shorter than x
        {{1, 2, 3, 4}, {4, 5, 6, 7}, 2.5f, 2, {3, 4}, {6, 7}},
    };
    for (const Case& c : cases) {
        LineSeries line(c.x, c.y);
        EXPECT_EQ(line.erase_before(c.limit), c.removed) << "limit " << c.limit;
        EXPECT_EQ(line.x, c.x_after);
        EXPECT_EQ(line.y, c.y_after);
    }
    // A NaN compares as not below the limit, so the halving search stops at it.
    LineSeries with_nan(std::vector<float>{1, nan, 5}, std::vector<float>{1, 2, 3});
    EXPECT_EQ(with_nan.erase_before(3.0f), 1u);
    EXPECT_EQ(with_nan.y, (std::vector<double>{2, 3}));
}

// x runs from 0 to 63. Erasing the 60 values below 60 moves the rest to the front while capacity
// stays unchanged.
TEST(LineSeriesTest, EraseBeforeKeepsCapacity) {
    std::vector<float> x(64);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(i);
    }
    LineSeries line(x, x);
    const auto capacity = line.x.capacity();
    EXPECT_EQ(line.erase_before(60.0f), 60u);
    EXPECT_EQ(line.x.capacity(), capacity);
    EXPECT_EQ(line.x.front(), 60.0f);
}

}  // namespace
}  // namespace quorvel
