// A hovering vehicle's latitude logged as a double drifts by nanodegrees; its GPS time is
// logged in microseconds since 1970. What the user sees and takes away of them (the plot's
// data and limits, the hover card, a copy, the SVG, the figure file) must keep those digits.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/ulog_clock.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/number_text.hpp"
#include "data/tsv_export.hpp"
#include "io/figure_serializer.hpp"
#include "render/svg_exporter.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "ui/interaction/nearest_point.hpp"
#include "ui/interaction/readout_text.hpp"
#include "ui/window/cursor_readout.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

// Samples 4 ms apart; neighbouring latitudes differ by 1.2 to 6.8 nanodegrees (0.1 to 0.8 mm),
// far below a float's step of 3.8e-6 degrees near 47.
const std::vector<double> kLatitudes = {47.397742135, 47.3977421377, 47.3977421391,
                                        47.3977421352, 47.397742142, 47.3977421408};
// Near 1.7e15, below 2^53 (about 9.0e15), so every whole microsecond of it is exactly
// representable in a double; that is what lets the tests below compare plotted times with ==.
constexpr std::uint64_t kEpochStart = 1710773367123456;  // microseconds since 1970

// Adds k % 2 so odd samples end on an odd microsecond, and rounding to even or to milliseconds
// would show: k = 3 gives kEpochStart + 12001.
std::uint64_t epoch_time(std::size_t k) { return kEpochStart + 4000 * k + k % 2; }

// Builds a ULog with one format and one subscription (id 1), writes one sample per latitude, and
// returns the file's path.
std::string global_position_log(TempFolder& folder) {
    FloatLog log;
    log.format("vehicle_global_position", "double lat;float alt;uint64_t time_utc_usec")
        .subscribe(1, 0, "vehicle_global_position");
    for (std::size_t k = 0; k < kLatitudes.size(); ++k) {
        tools::ULogBytes sample;
        // Values are put in the order the format string declares them, after the sample's
        // timestamp; the tests expect these stamps to read as 0.5 s + 4 ms per sample.
        sample.put(kLogStart + 500'000 + 4000 * k).put(kLatitudes[k]).put(488.25f).put(epoch_time(k));
        log.data(1, sample);
    }
    return folder.write("hover.ulg", log.writer().bytes());
}

class LoggedPrecisionTest : public ::testing::Test {
protected:
    // Set before SetUp runs, so the fields plotted there land in this figure.
    LoggedPrecisionTest() { sync.canvas_figure = &figure; }

    void SetUp() override {
        ASSERT_TRUE(sync.open_ulog(global_position_log(folder))) << sync.status_message;
        // Both fields are plotted; the lookup below goes by label, not by position among the
        // series.
        sync.plot_field("vehicle_global_position", "lat", -1);
        sync.plot_field("vehicle_global_position", "time_utc_usec", -1);
        ASSERT_FALSE(figure.axes.empty());
        axes = figure.axes.back().get();
        // The dynamic_cast skips any series that is not a line.
        for (const auto& series : axes->series()) {
            const auto* line = dynamic_cast<const LineSeries*>(series.get());
            if (line != nullptr && line->label_text == "vehicle_global_position.lat") lat = line;
            if (line != nullptr && line->label_text == "vehicle_global_position.time_utc_usec")
                utc = line;
        }
        ASSERT_NE(lat, nullptr);
        ASSERT_NE(utc, nullptr);
    }

    TempFolder folder;
    ULogReader reader;
    Px4Bridge bridge;
    Px4PlotManager manager;
    Figure figure{{1400, 800}};
    // Declared after reader, bridge and manager, which it is built from, so they exist before it
    // and outlive it.
    Px4CanvasSync sync{reader, bridge, manager};
    // These point into figure and are filled by SetUp; they stay valid for the whole test.
    Axes* axes = nullptr;
    const LineSeries* lat = nullptr;
    const LineSeries* utc = nullptr;
};

TEST_F(LoggedPrecisionTest, PlottedValuesAreTheLoggedOnes) {
    ASSERT_EQ(lat->y.size(), kLatitudes.size());
    ASSERT_EQ(utc->y.size(), kLatitudes.size());
    for (std::size_t k = 0; k < kLatitudes.size(); ++k) {
        SCOPED_TRACE(k);
        // Exact equality: the latitude goes in as a double and must come out unchanged.
        EXPECT_EQ(lat->y[k], kLatitudes[k]);
        // Exact as well, since each stamp is below 2^53.
        EXPECT_EQ(utc->y[k], static_cast<double>(epoch_time(k)));
        EXPECT_DOUBLE_EQ(lat->x[k], 0.5 + 0.004 * static_cast<double>(k)) << "seconds since start";
    }
}

// Fitted to the drift alone (5 % on each side), not the half unit around a flat line.
TEST_F(LoggedPrecisionTest, LimitsFitTheDrift) {
    // A fresh axes holding lat alone, because the figure's axes also hold time_utc_usec near
    // 1.7e15, which would swamp the fit.
    Axes only_lat;
    only_lat.line(lat->x, lat->y);
    const AxisLimits y = only_lat.y_limits();
    // The drift is 7e-9 degrees, so each side is padded by 3.5e-10; the 1e-12 tolerance is far
    // finer than that.
    const double drift = 47.397742142 - 47.397742135;
    EXPECT_NEAR(y.min, 47.397742135 - 0.05 * drift, 1e-12);
    EXPECT_NEAR(y.max, 47.397742142 + 0.05 * drift, 1e-12);
}

// The hover card over the third sample tells it from both neighbours.
TEST_F(LoggedPrecisionTest, HoverCardReadsTheSampleAsLogged) {
    // A figure of its own, so the nearest-point search cannot pick a time sample instead.
    Figure shown({1400, 800});
    Axes& a = shown.subplot(1, 1, 1);
    a.line(lat->x, lat->y).label("lat");
    a.viewport = Rect{100.0f, 100.0f, 1000.0f, 500.0f};
    const AxisLimits xl = a.x_limits(), yl = a.y_limits();
    CursorReadout cursor;
    cursor.valid = true;
    // Maps data x into the viewport: left edge 100 plus the fraction of the x range times the
    // width of 1000.
    cursor.screen_x = 100.0 + (lat->x[2] - xl.min) / (xl.max - xl.min) * 1000.0;
    // Screen y grows downward, so the fraction is flipped before scaling by the height of 500 from
    // the top at 100.
    cursor.screen_y = 100.0 + (1.0 - (lat->y[2] - yl.min) / (yl.max - yl.min)) * 500.0;
    const NearestPointResult nearest = NearestPointSearch().find(cursor, shown);
    ASSERT_TRUE(nearest.found);
    // Sample 2 is 47.3977421391; its neighbours are only 1.4 and 3.9 nanodegrees away, so a card
    // rounded any shorter would match one of them.
    ASSERT_EQ(nearest.point_index, 2u);
    const PointReadout card = point_readout(nearest.data_x, nearest.data_y, nearest.slope,
                                            nearest.steps);
    EXPECT_EQ(card.y, "47.3977421391");  // as logged
    // Sample 2 lies at 0.5 + 2 * 0.004 = 0.508 s.
    EXPECT_EQ(card.x, "0.508");
}

TEST_F(LoggedPrecisionTest, CopiedDataReadBackAsLogged) {
    // The header names an _x and a _y column for each series, in the order they are passed.
    std::istringstream rows(series_to_tsv({lat, utc}));
    std::string line;
    std::getline(rows, line);
    EXPECT_EQ(line, "vehicle_global_position.lat_x\tvehicle_global_position.lat_y\t"
                    "vehicle_global_position.time_utc_usec_x\t"
                    "vehicle_global_position.time_utc_usec_y");
    for (std::size_t k = 0; k < kLatitudes.size(); ++k) {
        ASSERT_TRUE(std::getline(rows, line));
        std::vector<std::string> cells;
        std::istringstream split(line);
        for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 4u) << line;
        // The cell text must read back to the very same double.
        EXPECT_EQ(std::stod(cells[1]), kLatitudes[k]) << line;
        // The time must be written as whole integer digits, not in exponent form.
        EXPECT_EQ(cells[3], std::to_string(epoch_time(k))) << line;
    }
}

// Each sample lands on a pixel row of its own in the exported drawing.
TEST_F(LoggedPrecisionTest, SvgDrawsEverySampleWhereItIs) {
    Figure exported({800, 600});
    Axes& only_lat = exported.subplot(1, 1, 1);
    only_lat.viewport = Rect{80.0f, 40.0f, 700.0f, 500.0f};
    only_lat.line(lat->x, lat->y);
    const std::string svg = SvgExporter::to_string(exported);
    const auto at = svg.find("<polyline");
    ASSERT_NE(at, std::string::npos) << svg;
    // Adding 8 skips the text points=" itself.
    const auto begin = svg.find("points=\"", at) + 8;
    std::istringstream points(svg.substr(begin, svg.find('"', begin) - begin));
    std::set<std::string> rows;
    // Each point is written as x,y; only the text after the comma is kept, so the set counts
    // distinct pixel rows.
    for (std::string point; points >> point;) rows.insert(point.substr(point.find(',') + 1));
    // Six rows means no two samples collapsed together; over 500 px and a range of 7.7e-9, the
    // closest pair (1.2 nanodegrees apart) would be about 78 px apart.
    EXPECT_EQ(rows.size(), kLatitudes.size()) << svg.substr(at, 400);
}

TEST_F(LoggedPrecisionTest, FigureFileKeepsEveryDigit) {
    const std::string path = folder.file("hover.quorvel");
    ASSERT_TRUE(FigureSerializer::save(path, figure));
    // Loaded into a figure of another size, so nothing it holds can be left over from the one
    // saved.
    Figure loaded({100, 100});
    ASSERT_TRUE(FigureSerializer::load(path, loaded));
    ASSERT_EQ(loaded.axes.size(), figure.axes.size());
    const Axes& back = *loaded.axes.back();
    const LineSeries* lat_back = nullptr;
    for (const auto& series : back.series()) {
        const auto* line = dynamic_cast<const LineSeries*>(series.get());
        if (line != nullptr && line->label_text == "vehicle_global_position.lat") lat_back = line;
    }
    ASSERT_NE(lat_back, nullptr);
    ASSERT_EQ(lat_back->y.size(), kLatitudes.size());
    for (std::size_t k = 0; k < kLatitudes.size(); ++k) {
        EXPECT_EQ(lat_back->y[k], kLatitudes[k]) << k;
        EXPECT_EQ(lat_back->x[k], lat->x[k]) << k;
    }
    // The loaded axes must reach the same y limits, so the fitted view survives the file too.
    EXPECT_EQ(back.y_limits(), axes->y_limits());
}

// Live: GLOBAL_POSITION_INT's int32 latitude in 1e-7 degrees, nine hours into a 250 Hz
// connection, keeps both its steps and its times.
TEST(LivePrecisionTest, LatitudeAndTimesHoursIntoAConnection) {
    LiveBridge live;
    ASSERT_TRUE(live.start_receiving());
    Px4PlotManager manager;
    manager.bridge = &live.bridge;
    // The five samples span 16 ms, well inside this one-second window, so none of them is dropped.
    manager.live_window_s = 1.0;
    const double start = 9.0 * 3600.0;
    for (int k = 0; k < 5; ++k) {
        live.push("GLOBAL_POSITION_INT", start + 0.004 * k,
                  {{"lat", (473977421 + k) * 1e-7}, {"lon", 85455938 * 1e-7}});
    }
    // The samples are pushed before the field is added; the test expects poll to take all five
    // anyway.
    manager.add_live_field("GLOBAL_POSITION_INT", "lat");
    manager.poll();
    const PlotField& field = manager.fields()[0];
    ASSERT_EQ(field.times().size(), 5u);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        // Both sides compute (473977421 + k) * 1e-7 the same way, so the value must match exactly.
        EXPECT_EQ(field.values()[k], (473977421 + k) * 1e-7);
        // At 32400 s, a tolerance of 1e-6 still tells the 4 ms steps apart.
        EXPECT_NEAR(field.times()[k], start + 0.004 * k, 1e-6);
    }
}

// A time logged in whole microseconds reads as those microseconds in seconds, on the log's
// clock and on a live connection's: 100000 us is 0.1 s, not 0.09999999999999999.
TEST(LogClockTest, MicrosecondStampsReadAsLogged) {
    const std::uint64_t start = 1710773367000000;
    const struct {
        std::int64_t after_start_us;
        const char* seconds;
    } cases[] = {
        {100000, "0.1"},         {6416558, "6.416558"},   {1174058246, "1174.058246"},
        {300000, "0.3"},         {-20000, "-0.02"},       {0, "0"},
    };
    for (const auto& c : cases) {
        // For -20000 the cast wraps to 2^64 - 20000, and the unsigned addition wraps back to start
        // - 20000.
        const std::uint64_t stamp = start + static_cast<std::uint64_t>(c.after_start_us);
        // format_shortest gives text that reads back to the same double, so a result that is even
        // slightly off shows up as extra digits.
        EXPECT_EQ(format_shortest(seconds_since_log_start(stamp, start)), c.seconds);
        EXPECT_EQ(format_shortest(seconds_between(start, stamp)), c.seconds);
    }
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
