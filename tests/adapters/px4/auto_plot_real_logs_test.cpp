/*
 * Opens real log files through Px4CanvasSync into a Figure and checks every auto-plot axes and
 * line against figures recorded from a separate reading of the same files. Each RealLog lists its
 * groups in axes order and each group's lines in series order; a log without some preset topics,
 * like "tagged" without airspeed, simply has fewer groups. The figure is checked for a single
 * column with one row per group, then each line for label, sample count, first and last time and
 * value, and the sum of its values. A missing file skips its case instead of failing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/ulog_reader.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "tests/adapters/px4/ulog_test_files.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

// One preset line as auto_plot_expected.py reads it from the file with Python's struct
// module alone: sample count, first and last time (seconds since the log's start), first
// and last value, and the sum of all values in file order.
struct ExpectedLine {
    // The label must match the series' label text exactly.
    const char* label;
    std::size_t count;
    double first_time;
    double last_time;
    double first_value;
    double last_value;
    // The sum is compared with EXPECT_DOUBLE_EQ, so the test must add the values in the same
    // order, which is series order.
    double sum;
};

// Groups appear in the order of figure.axes and lines in the order of each axes' series.
struct ExpectedGroup {
    const char* title;
    std::vector<ExpectedLine> lines;
};

// The name becomes the test-name suffix, and the file is resolved to a path by real_log.
struct RealLog {
    const char* name;
    const char* file;
    std::vector<ExpectedGroup> groups;
};

// GoogleTest finds this overload through argument-dependent lookup and prints the file name for a
// failing case instead of dumping the struct's bytes.
void PrintTo(const RealLog& log, std::ostream* out) {
    *out << log.file;
}

// Output of `python3 tests/adapters/px4/auto_plot_expected.py FILE`, pasted as it is but
// for the superscript two, written as an escape.
const RealLog kLogs[] = {
    {"small", "sample_log_small.ulg", {
    {"Attitude (deg)", {
        {"roll sp", 65, 0.013294, 6.416558, -0.0, -0.0, -1.6457673651803264},
        {"pitch sp", 65, 0.013294, 6.416558, 0.0, 0.0, 182.3816865263977},
        {"yaw sp", 65, 0.013294, 6.416558, 13.901788814918664, 2.008474968606783, 425.2602560501974},
    }},
    {"Angular Velocity (rad/s)", {
        {"roll rate", 1812, 0.018033, 6.516628, 0.0013696938985958695, -0.0017500314861536026, -0.09550934501157826},
        {"pitch rate", 1812, 0.018033, 6.516628, 4.4979122321819887e-05, -0.0029240401927381754, -1.9087478083000775},
        {"yaw rate", 1812, 0.018033, 6.516628, -0.07620742917060852, -0.053043216466903687, -119.69658583030105},
        {"roll rate sp", 319, 0.01816, 6.504549, -0.12247499078512192, -0.11417414247989655, -40.85424047708511},
        {"pitch rate sp", 319, 0.01816, 6.504549, 0.01246905792504549, 0.0060929893516004086, 80.67376918485388},
        {"yaw rate sp", 319, 0.01816, 6.504549, 0.0010421329643577337, 8.740405610296875e-05, 10.682506422542247},
    }},
    {"Altitude (m)", {
        {"altitude (NED z)", 636, 0.012745, 6.508897, -1.1676559448242188, -0.15184055268764496, -385.60652205348015},
    }},
    {"Velocity (m/s)", {
        {"vx", 636, 0.012745, 6.508897, 0.003182099899277091, -0.015090476721525192, -4.778393325776051},
        {"vy", 636, 0.012745, 6.508897, 0.0174345001578331, 0.017510198056697845, 17.505055202171206},
        {"vz", 636, 0.012745, 6.508897, -0.21418921649456024, 0.13641217350959778, 51.715270416927524},
    }},
    {"Acceleration (m/s\xC2\xB2)", {
        {"ax", 1298, 0.017634, 6.513786, 0.0012458056444302201, -0.010053723119199276, -22.22609078655114},
        {"ay", 1298, 0.017634, 6.513786, -0.15434497594833374, -0.1637258678674698, -216.68108150362968},
        {"az", 1298, 0.017634, 6.513786, -9.63424301147461, -9.566828727722168, -12488.700299263},
    }},
    {"Battery", {
        {"voltage (V)", 21, 0.321585, 6.321223, 23.348752975463867, 23.383928298950195, 491.14690589904785},
        {"current (A)", 21, 0.321585, 6.321223, 0.03670378029346466, 0.9558941125869751, 6.065698753111064},
    }},
    {"Actuator Outputs", {
        {"motor 1", 65, -0.003753, 6.418915, 1596.0, 1594.0, 103893.0},
        {"motor 2", 65, -0.003753, 6.418915, 1491.0, 1489.0, 101381.0},
        {"motor 3", 65, -0.003753, 6.418915, 950.0, 1000.0, 62200.0},
        {"motor 4", 65, -0.003753, 6.418915, 1508.0, 1510.0, 93557.0},
    }},
    {"Airspeed (m/s)", {
        {"IAS", 595, 0.010163, 6.513649, -2.361255407333374, -2.3749241828918457, -1606.295044541359},
        {"TAS", 595, 0.010163, 6.513649, -2.4071693420410156, -2.421398878097534, -1637.5165807008743},
    }},
    }},
    {"tagged", "sample_logging_tagged_and_default_params.ulg", {
    {"Attitude (deg)", {
        {"roll sp", 196, 1.056, 10.756, 0.0, 0.0, 0.0},
        {"pitch sp", 196, 1.056, 10.756, -0.0, -0.0, 0.0},
        {"yaw sp", 196, 1.056, 10.756, -0.04099503885730785, 0.09271615609439347, 9.407493809783686},
    }},
    {"Angular Velocity (rad/s)", {
        {"roll rate", 1078, 0.004, 10.764, 0.005376229993999004, -0.006158848758786917, -0.044205020923982374},
        {"pitch rate", 1078, 0.004, 10.764, -0.004471451975405216, -0.002336491597816348, 0.2457148161047371},
        {"yaw rate", 1078, 0.004, 10.764, 0.0004299722204450518, 0.0012272249441593885, 0.16584712961730474},
        {"roll rate sp", 485, 1.096, 10.756, 0.01963912695646286, 0.018049340695142746, 7.872842903248966},
        {"pitch rate sp", 485, 1.096, 10.756, -0.01527266576886177, -0.010040586814284325, -8.364839687943459},
        {"yaw rate sp", 485, 1.096, 10.756, -9.938608855009079e-06, -6.005866453051567e-06, -0.0044811882380599855},
    }},
    {"Altitude (m)", {
        {"altitude (NED z)", 1268, 0.628, 10.764, -0.002673933282494545, 0.00642468873411417, 0.9536380219651619},
    }},
    {"Velocity (m/s)", {
        {"vx", 1268, 0.628, 10.764, 0.0009388079051859677, 0.003942401614040136, -0.1849015609241178},
        {"vy", 1268, 0.628, 10.764, 0.000918377423658967, -0.0036711152642965317, 0.19624938401511827},
        {"vz", 1268, 0.628, 10.764, -0.00874160137027502, -0.0016009536338970065, -0.7810380481714674},
    }},
    {"Acceleration (m/s\xC2\xB2)", {
        {"ax", 2028, 0.004, 10.772, 0.05289749056100845, 0.033743880689144135, 53.485585206974065},
        {"ay", 2028, 0.004, 10.772, 0.014404907822608948, 0.01679910719394684, 46.65012120651954},
        {"az", 2028, 0.004, 10.772, -9.90560531616211, -9.869691848754883, -20043.396597862244},
    }},
    {"Battery", {
        {"voltage (V)", 52, 0.664, 10.664, 16.200000762939453, 16.200000762939453, 842.4000396728516},
        {"current (A)", 52, 0.664, 10.664, -1.0, -1.0, -52.0},
    }},
    {"Actuator Outputs", {
        {"motor 1", 107, 0.228, 10.728, 900.0, 900.0, 96300.0},
        {"motor 2", 107, 0.228, 10.728, 900.0, 900.0, 96300.0},
        {"motor 3", 107, 0.228, 10.728, 900.0, 900.0, 96300.0},
        {"motor 4", 107, 0.228, 10.728, 900.0, 900.0, 96300.0},
    }},
    }},
};

class AutoPlotRealLogTest : public ::testing::TestWithParam<RealLog> {};

TEST_P(AutoPlotRealLogTest, PresetsMatchAnIndependentReading) {
    const RealLog& log = GetParam();
    // A log absent from disk skips this case, so the suite passes without the real files.
    const std::string path = real_log(log.file);
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "real logs not present: " << path;
    }
    ULogReader reader;
    Px4Bridge bridge;
    Px4PlotManager manager;
    Figure figure({1400, 800});
    // canvas_figure is set before the log is opened because every check below reads the plots from
    // this figure.
    Px4CanvasSync sync(reader, bridge, manager);
    sync.canvas_figure = &figure;
    ASSERT_TRUE(sync.open_ulog(path)) << sync.status_message;

    // Opening a log is expected to switch auto-plot mode on by itself.
    ASSERT_TRUE(sync.auto_plot_mode);
    const std::size_t groups = log.groups.size();
    ASSERT_EQ(figure.axes.size(), groups);
    // Groups are stacked in one column, one grid row each.
    EXPECT_EQ(figure.grid_rows, static_cast<int>(groups));
    EXPECT_EQ(figure.grid_cols, 1);
    for (std::size_t g = 0; g < groups; ++g) {
        const ExpectedGroup& expected = log.groups[g];
        const Axes& axes = *figure.axes[g];
        SCOPED_TRACE(expected.title);
        EXPECT_EQ(axes.title(), expected.title);
        ASSERT_EQ(axes.series().size(), expected.lines.size());
        for (std::size_t i = 0; i < expected.lines.size(); ++i) {
            const ExpectedLine& line = expected.lines[i];
            SCOPED_TRACE(line.label);
            const auto* series = dynamic_cast<const LineSeries*>(axes.series()[i].get());
            ASSERT_NE(series, nullptr);
            EXPECT_EQ(series->label_text, line.label);
            ASSERT_EQ(series->x.size(), line.count);
            ASSERT_EQ(series->y.size(), line.count);
            // Times and values are compared exactly, so each expected decimal must convert to the
            // same double the reader produces.
            EXPECT_EQ(series->x.front(), line.first_time);
            EXPECT_EQ(series->x.back(), line.last_time);
            EXPECT_EQ(series->y.front(), line.first_value);
            EXPECT_EQ(series->y.back(), line.last_value);
            double sum = 0.0;
            // The values are added front to back, matching the order in which the expected sum was
            // taken.
            for (const double value : series->y) sum += value;
            EXPECT_DOUBLE_EQ(sum, line.sum);
        }
    }
}

// The param's name ("small" or "tagged") names each instance, so it must contain only characters
// valid in a test name.
INSTANTIATE_TEST_SUITE_P(RealLogs, AutoPlotRealLogTest, ::testing::ValuesIn(kLogs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::adapters::px4::testing
