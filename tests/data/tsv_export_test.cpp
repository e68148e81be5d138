/*
 * Checks the text series_to_tsv builds from a list of series: two columns per series headed
 * label_x and label_y (series when unlabelled), rows running over x, empty cells where a series
 * has run out, entries that are skipped, number formatting, and independence from the process
 * locale.
 */
#include "data/tsv_export.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "comma_locale.hpp"
#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/bar_series.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"

namespace quorvel {
namespace {

using Values = std::vector<float>;

TEST(TsvExportTest, OneLabelledSeriesByteForByte) {
    Axes axes;
    axes.line(Values{0, 1}, Values{2.5f, 3}).label("speed");
    EXPECT_EQ(series_to_tsv({axes.series()[0].get()}),
              "speed_x\tspeed_y\n"
              "0\t2.5\n"
              "1\t3\n");
}

// Copied values read back as held: float data as logged, doubles to their last digit, and
// -0 as "-0" (a typed -0 is a value of its own).
TEST(TsvExportTest, ValuesReadBackAsHeld) {
    Axes axes;
    // A float is written in its shortest float form, so 1174.058246f reads 1174.0582, while the
    // double keeps every digit.
    const Series& floats = axes.line(Values{1174.058246f, -0.0f}, Values{3.214946f, 0.0f});
    const Series& doubles =
        axes.line(std::vector<double>{1710773367123456.0, 1174.058246},
                  std::vector<double>{47.3977421377, -0.0});
    EXPECT_EQ(series_to_tsv({&floats, &doubles}),
              "series_x\tseries_y\tseries_x\tseries_y\n"
              "1174.0582\t3.214946\t1710773367123456\t47.3977421377\n"
              "-0\t0\t1174.058246\t-0\n");
}

TEST(TsvExportTest, ShorterSeriesLeaveEmptyCells) {
    Axes axes;
    const Series& a = axes.line(Values{1, 2, 3}, Values{4, 5, 6});
    const Series& b = axes.scatter(Values{7}, Values{8});
    // Rows run to the longest series; b fills only the first, and its cells stay empty after that.
    EXPECT_EQ(series_to_tsv({&a, &b}),
              "series_x\tseries_y\tseries_x\tseries_y\n"
              "1\t4\t7\t8\n"
              "2\t5\t\t\n"
              "3\t6\t\t\n");
}

// Rows run over x; where y is shorter its cells stay empty instead of reading past its end.
TEST(TsvExportTest, YShorterThanXIsNeverReadPastItsEnd) {
    Axes axes;
    LineSeries& line = axes.line(Values{1, 2, 3}, Values{10});
    line.label("v");
    line.y.shrink_to_fit();  // so that AddressSanitizer sees any read past the end
    // Here y outruns x, and rows stop at x, so 70 and 80 are never written.
    const Series& other = axes.line(Values{5, 6}, Values{50, 60, 70, 80}).label("w");
    EXPECT_EQ(series_to_tsv({&line, &other}),
              "v_x\tv_y\tw_x\tw_y\n"
              "1\t10\t5\t50\n"
              "2\t\t6\t60\n"
              "3\t\t\t\n");
}

TEST(TsvExportTest, SkippedKindsAndEmptySeries) {
    Axes axes;
    Axes3D axes_3d;
    const Series& line3d = axes_3d.line3d(Values{1}, Values{2}, Values{3});
    const Series& bars = axes.bar(Values{1}, Values{2});
    EXPECT_EQ(series_to_tsv({}), "");
    // Null entries, 3D series and bar series add no columns; with none left the text is empty, not
    // even a header.
    EXPECT_EQ(series_to_tsv({nullptr, &line3d, &bars}), "");

    const Series& empty = axes.line(Values{}, Values{}).label("e");
    // An empty series still gets its header line.
    EXPECT_EQ(series_to_tsv({&empty, nullptr}), "e_x\te_y\n");
    const Series& one = axes.line(Values{1}, Values{2}).label("one");
    // The empty series contributes two empty cells to the row of one.
    EXPECT_EQ(series_to_tsv({&empty, &line3d, &one}), "e_x\te_y\tone_x\tone_y\n\t\t1\t2\n");
}

TEST(TsvExportTest, NumbersAsShortestPlainText) {
    const float inf = std::numeric_limits<float>::infinity();
    Axes axes;
    const Series& values = axes.line(Values{0.1f, 1234567, 0.0001f, 0.00001f, -0.0f},
                                     Values{std::numeric_limits<float>::quiet_NaN(), inf, -inf,
                                            100000, 1e-30f})
                               .label("n");
    // nan, inf and -inf are written by name; 0.00001 switches to exponent form as 1e-05, while
    // 100000 stays plain.
    EXPECT_EQ(series_to_tsv({&values}),
              "n_x\tn_y\n"
              "0.1\tnan\n"
              "1234567\tinf\n"
              "0.0001\t-inf\n"
              "1e-05\t100000\n"
              "-0\t1e-30\n");
}

// The text uses "." whatever the process locale.
TEST(TsvExportTest, NumbersIgnoreTheProcessLocale) {
    Axes axes;
    const Series& values = axes.line(Values{0.5f}, Values{-2.25f}).label("a");
    // The decimal-comma locale is made only after the series is built; where it cannot be made,
    // the test is skipped.
    test::CommaLocale locale;
    if (!locale.ready()) GTEST_SKIP() << "cannot build a decimal-comma locale here";
    EXPECT_EQ(series_to_tsv({&values}), "a_x\ta_y\n0.5\t-2.25\n");
}

}  // namespace
}  // namespace quorvel
