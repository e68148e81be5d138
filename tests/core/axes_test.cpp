/*
 * Exercises the Axes class through its public calls: series creation, colouring, removal and
 * reordering; the autoscaled x and y limits in each AutoscaleMode; stored and frozen limits; the
 * streaming window that follows a reported right edge; and tick placement. Most tests build a
 * fresh Axes, add series with the factory calls, then read x_limits and y_limits, so the expected
 * numbers show how limits are derived. Padded and Fit add 5 % of each range on each side, and
 * Tight uses the bare range. A lone point gets a width of 1, and no data gets [0, 1]. Two fixtures
 * hold shared state: RemovalTest records every pointer passed to on_series_removed, and
 * StreamingTest feeds 101 points on y = x / 10.
 */
#include "core/axes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/bar_series.hpp"
#include "core/line_series.hpp"
#include "core/point_edit.hpp"
#include "core/shape_series.hpp"
#include "core/stat_series.hpp"

namespace quorvel {
namespace {

// NaN and infinity as floats, to feed the float overloads of the series factories.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Compares both ends of a limit pair; callers loosen the default tolerance where float samples
// such as 0.1f make the padded ends inexact.
void expect_limits(const AxisLimits& actual, double min, double max, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.min, min, tolerance);
    EXPECT_NEAR(actual.max, max, tolerance);
}

// Prints both ends on failure so a NaN or an infinity shows in the message.
void expect_finite(const AxisLimits& l) {
    EXPECT_TRUE(std::isfinite(l.min) && std::isfinite(l.max)) << l.min << ", " << l.max;
}

// A new series takes the colour of its slot, or after a delete the first palette colour that
// no series of the axes shows, so no two lines of a plot look alike.
TEST(AxesSeriesList, FactoriesTakeAPaletteColourNoOtherSeriesShows) {
    Axes axes;
    for (int i = 0; i < 5; ++i) {
        // Five lines take palette slots 0 to 4 in creation order.
        axes.line();
    }
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(axes.series()[i]->color, default_series_color(i));
    }
    // The colour of slot 1 is pinned to exact component values.
    EXPECT_EQ(default_series_color(1), (Color{1.0f, 0.498f, 0.055f, 1.0f}));
    // Index 13 gives the same colour as index 3, so the palette repeats rather than running out.
    EXPECT_EQ(default_series_color(13), default_series_color(3));
    // Removing series 0 frees colour 0 while the four left hold colours 1 to 4, so the next line
    // takes colour 0, the first unused one, not the colour of its slot.
    ASSERT_TRUE(axes.remove_series(0));
    EXPECT_EQ(axes.line().color, default_series_color(0));
    // Series now hold colours 1, 2, 3, 4, 0; index 2 holds colour 3, which becomes the first
    // unused colour.
    ASSERT_TRUE(axes.remove_series(2));  // the colour of slot 3
    EXPECT_EQ(axes.line().color, default_series_color(3));
    // With colours 0 to 4 all in use again, the next line goes on to 5.
    EXPECT_EQ(axes.line().color, default_series_color(5));

    // Every kind is created dirty with its palette colour; a format may replace it.
    Axes kinds;
    const std::vector<float> v{1, 2, 3};
    kinds.scatter(v, v);
    kinds.box_plot();
    kinds.violin();
    kinds.histogram(v, 3);
    kinds.bar(v, v);
    kinds.shapes();
    // Six kinds added in order get palette colours 0 to 5, and each starts dirty.
    for (std::size_t i = 0; i < kinds.series().size(); ++i) {
        EXPECT_EQ(kinds.series()[i]->color, default_series_color(i));
        EXPECT_TRUE(kinds.series()[i]->dirty);
    }
    // The colour in a format string replaces the palette colour, here {1, 0, 0, 1}.
    EXPECT_EQ(kinds.plot(v, v, "r--").color, (Color{1, 0, 0, 1}));
    PlotStyle style;
    style.marker_style = MarkerStyle::Diamond;
    // The PlotStyle overload carries its marker style onto the new series.
    EXPECT_EQ(kinds.plot(v, v, style).style.marker_style, MarkerStyle::Diamond);
}

// Three lines in a fresh Axes; originals keeps their pointers in creation order so tests can check
// both what was reported and the new layout of the list.
class RemovalTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            originals.push_back(&axes.line());
        }
        // Installed after the lines exist; removed collects each pointer in the order the Axes
        // reports it.
        axes.on_series_removed = [this](const Series* s) { removed.push_back(s); };
    }
    Axes axes;
    std::vector<const Series*> originals;
    std::vector<const Series*> removed;
};

TEST_F(RemovalTest, RemoveTellsTheCallbackFirst) {
    // Index 3 is one past the last series: the call returns false and the callback never fires.
    EXPECT_FALSE(axes.remove_series(3));
    EXPECT_TRUE(removed.empty());
    // Removing index 1 reports that series once and shifts the later series down, so originals[2]
    // now sits at index 1.
    EXPECT_TRUE(axes.remove_series(1));
    EXPECT_EQ(removed, (std::vector<const Series*>{originals[1]}));
    ASSERT_EQ(axes.series().size(), 2u);
    EXPECT_EQ(axes.series()[1].get(), originals[2]);
}

TEST_F(RemovalTest, ClearTellsForEverySeriesInOrder) {
    // Clearing reports all three in list order, front to back, and leaves the list empty.
    axes.clear_series();
    EXPECT_EQ(removed, originals);
    EXPECT_TRUE(axes.series().empty());
}

TEST_F(RemovalTest, MoveSeries) {
    // A move to the same index and a move to index 3, past the end of three series, both return
    // false.
    EXPECT_FALSE(axes.move_series(1, 1));
    EXPECT_FALSE(axes.move_series(0, 3));
    // Moving is remove-then-insert, not a swap: [o0, o1, o2] becomes [o1, o2, o0].
    EXPECT_TRUE(axes.move_series(0, 2));
    EXPECT_EQ(axes.series()[0].get(), originals[1]);
    EXPECT_EQ(axes.series()[2].get(), originals[0]);
    // Two moves from 2 to 0: the first restores [o0, o1, o2], the second gives [o2, o0, o1].
    EXPECT_TRUE(axes.move_series(2, 0));
    EXPECT_TRUE(axes.move_series(2, 0));
    EXPECT_EQ(axes.series()[0].get(), originals[2]);
    EXPECT_EQ(axes.series()[1].get(), originals[0]);
    // Reordering never goes through the removal callback.
    EXPECT_TRUE(removed.empty());
}

TEST(AxesLimits, DataBoundsByMode) {
    struct Case {
        AutoscaleMode mode;
        double x_min, x_max, y_min, y_max;
    };
    // Data x 0..10, y -1..3.
    const std::vector<Case> cases = {
        {AutoscaleMode::Fit, -0.5, 10.5, -1.2, 3.2},
        {AutoscaleMode::Padded, -0.5, 10.5, -1.2, 3.2},
        {AutoscaleMode::Tight, 0, 10, -1, 3},
        {AutoscaleMode::Manual, 0, 1, 0, 1},
    };
    // Padded and Fit both add 5 % per side: x range 10 gives 0.5, y range 4 gives 0.2, so y shows
    // -1.2..3.2. Tight keeps 0..10 and -1..3, and Manual ignores the data, so auto_fit leaves [0,
    // 1].
    for (const Case& c : cases) {
        Axes axes;
        axes.line(std::vector<float>{0, 5, 10}, std::vector<float>{-1, 3, 0});
        axes.autoscale_mode(c.mode);
        axes.auto_fit();
        expect_limits(axes.x_limits(), c.x_min, c.x_max);
        expect_limits(axes.y_limits(), c.y_min, c.y_max);
    }
}

// An epoch time in microseconds and a latitude drifting by nanodegrees: every point stays
// where it was, the limits fit the data, and a stream trims at the exact microsecond.
TEST(AxesLimits, DataFinerThanAFloatKeepsItsPointsAndLimits) {
    // These x values differ by 1 at about 1.7e15, beyond float precision, so the double overload
    // must store them unchanged.
    const std::vector<double> x{1710773367123456.0, 1710773367123457.0, 1710773367127456.0};
    const std::vector<double> y{47.397742135, 47.3977421351, 47.397742142};
    Axes axes;
    LineSeries& line = axes.line(x, y);
    EXPECT_EQ(line.x, x);
    EXPECT_EQ(line.y, y);
    // x spans 4000, so 5 % padding adds 200 on each side.
    expect_limits(axes.x_limits(), x[0] - 200.0, x[2] + 200.0);
    const AxisLimits fitted = axes.y_limits();
    // y spans 7e-9, giving padding of 3.5e-10; a 1e-13 tolerance only holds if y was never rounded
    // to float.
    EXPECT_NEAR(fitted.min, y[0] - 3.5e-10, 1e-13);
    EXPECT_NEAR(fitted.max, y[2] + 3.5e-10, 1e-13);
    // Only x[0] lies below the bound and is erased; x[1], equal to the bound, stays.
    EXPECT_EQ(line.erase_before(1710773367123457.0), 1u);
    EXPECT_EQ(line.x.front(), x[1]);
    // Float data are widened exactly.
    line.set_y(std::vector<float>{0.1f, 0.2f});
    // The expected values are the floats 0.1f and 0.2f converted to double, not the doubles 0.1
    // and 0.2.
    EXPECT_EQ(line.y, (std::vector<double>{0.1f, 0.2f}));
}

TEST(AxesLimits, EmptyAxesAndSinglePoint) {
    Axes empty;
    // With no data the range is [0, 1], padded 5 % to -0.05..1.05; Tight gives the bare [0, 1].
    expect_limits(empty.x_limits(), -0.05, 1.05);
    expect_limits(empty.y_limits(), -0.05, 1.05);
    empty.autoscale_mode(AutoscaleMode::Tight);
    expect_limits(empty.x_limits(), 0, 1);

    for (const AutoscaleMode mode : {AutoscaleMode::Fit, AutoscaleMode::Tight, AutoscaleMode::Padded}) {
        Axes axes;
        axes.autoscale_mode(mode);
        // A lone point has no range to pad, so every mode centres a width of 1 on the sample.
        axes.scatter(std::vector<float>{3}, std::vector<float>{5});
        expect_limits(axes.x_limits(), 2.5, 3.5);
        expect_limits(axes.y_limits(), 4.5, 5.5);

        // Far from 0, where 0.5 is below the float's step (a time in microseconds, a
        // latitude in 1e-7 degrees), the range still has its width around the sample.
        Axes far;
        far.autoscale_mode(mode);
        far.line(std::vector<float>{1.0e9f}, std::vector<float>{4.7e8f});
        // Adjacent floats near 1e9 are 64 apart, so these ends at ±0.5 can only hold in double.
        expect_limits(far.x_limits(), 1.0e9 - 0.5, 1.0e9 + 0.5);
        expect_limits(far.y_limits(), 4.7e8 - 0.5, 4.7e8 + 0.5);
    }
}

TEST(AxesLimits, StatisticalSeriesUseOutlinesAndOutliers) {
    Axes axes;
    axes.autoscale_mode(AutoscaleMode::Tight);
    // Five samples in 4 bins give counts 1, 1, 1, 2; Tight spans the edges 0..4 and the counts
    // from 0 up to the tallest bar.
    axes.histogram(std::vector<float>{0, 1, 2, 3, 4}, 4);
    expect_limits(axes.x_limits(), 0, 4);
    expect_limits(axes.y_limits(), 0, 2);

    Axes box_axes;
    box_axes.autoscale_mode(AutoscaleMode::Tight);
    // A box at x = 1 spans 0.7..1.3, and its y range reaches the outlier 100.
    box_axes.box_plot().add_box(1.0f, std::vector<float>{1, 2, 3, 4, 100});
    expect_limits(box_axes.x_limits(), 0.7, 1.3);
    expect_limits(box_axes.y_limits(), 1, 100);

    Axes empty_hist;
    // Zero bins yield no geometry, so these axes fall back to the empty range.
    empty_hist.histogram(std::vector<float>{1, 2}, 0);
    expect_limits(empty_hist.x_limits(), -0.05, 1.05);
}

// Non-finite samples never make the limits non-finite, whatever the series kind.
TEST(AxesLimits, NonFiniteSamplesAreIgnored) {
    Axes axes;
    // Every kind of series below carries NaN or infinite coordinates.
    axes.line(std::vector<float>{kNaN, 1, kInf, 2}, std::vector<float>{-kInf, 4, kNaN, 6});
    axes.scatter(std::vector<float>{kNaN}, std::vector<float>{kInf});
    axes.shapes().line(kInf, 0, 1, kNaN).rebuild_geometry();
    axes.bar(std::vector<float>{kNaN}, std::vector<float>{kInf});
    axes.box_plot().add_box(kInf, std::vector<float>{kInf, -kInf, 1});
    for (const AutoscaleMode mode : {AutoscaleMode::Tight, AutoscaleMode::Padded}) {
        axes.autoscale_mode(mode);
        const AxisLimits x = axes.x_limits();
        const AxisLimits y = axes.y_limits();
        expect_finite(x);
        expect_finite(y);
        // Finite limits must also give at least one tick on each axis.
        const TickResult xt = axes.compute_x_ticks();
        const TickResult yt = axes.compute_y_ticks();
        EXPECT_FALSE(xt.positions.empty());
        EXPECT_FALSE(yt.positions.empty());
    }
    Axes only_bad;
    // A series with no finite point is treated like no data.
    only_bad.line(std::vector<float>{kNaN, kInf}, std::vector<float>{-kInf, kNaN});
    expect_limits(only_bad.x_limits(), -0.05, 1.05);
}

TEST(AxesLimits, ExtremeFiniteDataStaysFinite) {
    const float big = std::numeric_limits<float>::max();
    Axes axes;
    // The x range is twice the largest float and overflows in float; the padded ends must still
    // lie beyond both extremes and stay finite.
    axes.line(std::vector<float>{-big, big}, std::vector<float>{big, big});
    const AxisLimits x = axes.x_limits();
    expect_finite(x);
    EXPECT_LT(x.min, -big);
    EXPECT_GT(x.max, big);
    // All y equal the largest float: a zero-width range far from 0, checked in both Padded and
    // Tight.
    expect_finite(axes.y_limits());
    axes.autoscale_mode(AutoscaleMode::Tight);
    expect_finite(axes.y_limits());
}

TEST(AxesLimits, ManualFreezesAndOtherModesForget) {
    Axes axes;
    auto& line = axes.line(std::vector<float>{0, 10}, std::vector<float>{0, 1});
    // The limits under the default Padded mode, captured before switching to Manual.
    const AxisLimits shown_x = axes.x_limits();
    const AxisLimits shown_y = axes.y_limits();
    axes.autoscale_mode(AutoscaleMode::Manual);
    // In Manual the data change moves neither axis.
    line.set_x(std::vector<float>{0, 1000});
    EXPECT_EQ(axes.x_limits(), shown_x);
    EXPECT_EQ(axes.y_limits(), shown_y);
    axes.autoscale_mode(AutoscaleMode::Manual);  // again: nothing changes
    EXPECT_EQ(axes.x_limits(), shown_x);
    // Leaving Manual refits to the new data: x 0..1000, padded by 50.
    axes.autoscale_mode(AutoscaleMode::Fit);
    expect_limits(axes.x_limits(), -50, 1050);

    axes.autoscale_mode(AutoscaleMode::Manual);
    // In Manual, auto_fit does not fit the data but resets both axes to [0, 1].
    axes.auto_fit();
    expect_limits(axes.x_limits(), 0, 1);
    expect_limits(axes.y_limits(), 0, 1);
}

TEST(AxesLimits, StoredLimitsAndNonFiniteRequests) {
    Axes axes;
    axes.xlim(2, 4);
    axes.ylim(-1, 1);
    expect_limits(axes.x_limits(), 2, 4);
    expect_limits(axes.y_limits(), -1, 1);
    // A request with any non-finite end is dropped whole, keeping the last stored pair.
    axes.xlim(0, std::numeric_limits<double>::infinity());
    axes.ylim(std::numeric_limits<double>::quiet_NaN(), 1);
    expect_limits(axes.x_limits(), 2, 4);
    expect_limits(axes.y_limits(), -1, 1);
    // Clearing stored y limits returns y to autoscale; with no data that is the padded [0, 1].
    axes.clear_ylim();
    expect_limits(axes.y_limits(), -0.05, 1.05);
}

// A single line holds 101 points, x from 0 to 100 in steps of 1; the line pointer lets tests
// replace its data.
class StreamingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<float> x;
        std::vector<float> y;
        for (int i = 0; i <= 100; ++i) {
            x.push_back(static_cast<float>(i));
            y.push_back(static_cast<float>(i) * 0.1f);  // y = x / 10
        }
        line = &axes.line(x, y);
    }
    Axes axes;
    LineSeries* line = nullptr;
};

TEST_F(StreamingTest, FollowsTheReportedEdge) {
    // A window 10 wide whose right edge is reported as 100 shows x 90..100.
    axes.presented_buffer(10.0f);
    axes.set_presented_buffer_right_edge(100.0);
    expect_limits(axes.x_limits(), 90, 100);
    // y fits the points with 90 <= x <= 100: 9..10, padded 5 %.
    expect_limits(axes.y_limits(), 8.95, 10.05, 1e-5);

    // Non-finite edges are ignored, so the stored edge stays at 100.
    axes.set_presented_buffer_right_edge(std::numeric_limits<double>::infinity());
    axes.set_presented_buffer_right_edge(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(*axes.presented_buffer_right_edge, 100.0);

    // Setting x limits stops following; y then fits the points with 0 <= x <= 50, 0..5 padded by
    // 0.25.
    axes.xlim(0, 50);
    EXPECT_FALSE(axes.follow);
    expect_limits(axes.x_limits(), 0, 50);
    expect_limits(axes.y_limits(), -0.25, 5.25, 1e-5);

    // Following resumes at the last stored edge.
    axes.resume_follow();
    expect_limits(axes.x_limits(), 90, 100);
}

// Play follows the stream with y fitted to what the window shows, whatever held the paused
// view: a zoom's y range, or Manual mode, which would keep y at [0, 1].
TEST_F(StreamingTest, ResumingFitsYWhateverHeldThePausedView) {
    // The loop reuses the fixture's axes, so each case first restores Padded mode and the stream
    // window before holding the view.
    const struct {
        const char* what;
        void (*hold)(Axes&);
    } cases[] = {
        {"a zoom", [](Axes& a) {
             a.xlim(20, 30);
             a.ylim(-0.166, 0.397);
         }},
        {"Manual mode", [](Axes& a) {
             a.xlim(20, 30);
             a.autoscale_mode(AutoscaleMode::Manual);  // the inspector's choice
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        axes.autoscale_mode(AutoscaleMode::Padded);
        axes.presented_buffer(10.0f);
        axes.set_presented_buffer_right_edge(100.0);
        c.hold(axes);
        // Either hold must count as a pause before resuming is checked.
        ASSERT_TRUE(axes.stream_paused());

        axes.resume_follow();
        EXPECT_TRUE(axes.follows_stream());
        // Resuming from Manual leaves Manual, so y is fitted again.
        EXPECT_NE(axes.autoscale_mode(), AutoscaleMode::Manual);
        expect_limits(axes.x_limits(), 90, 100);
        expect_limits(axes.y_limits(), 8.95, 10.05, 1e-5);
    }
}

TEST_F(StreamingTest, FollowsTheNewestDataWithoutAnEdge) {
    // Without a reported edge the window ends at the largest x, 42.5, so x shows 32.5..42.5.
    line->set_x(std::vector<float>{0, 20, 42.5f});
    line->set_y(std::vector<float>{5, 2, 2});
    axes.presented_buffer(10.0f);
    expect_limits(axes.x_limits(), 32.5, 42.5);
    // Only the point at x = 42.5 lies in the window; its single value y = 2 gets the width of 1 in
    // every mode.
    for (const AutoscaleMode mode : {AutoscaleMode::Fit, AutoscaleMode::Tight, AutoscaleMode::Padded}) {
        axes.autoscale_mode(mode);
        axes.presented_buffer(10.0f);
        expect_limits(axes.y_limits(), 1.5, 2.5);
    }
}

TEST_F(StreamingTest, WindowOffAndManual) {
    // Turning the window on in Manual switches the mode to Padded and starts following.
    axes.autoscale_mode(AutoscaleMode::Manual);
    axes.presented_buffer(10.0f);
    EXPECT_EQ(axes.autoscale_mode(), AutoscaleMode::Padded);
    EXPECT_TRUE(axes.follow);
    axes.set_presented_buffer_right_edge(50.0);

    // Width 0 turns the window off: width and edge are cleared and following stops, so x shows all
    // data, 0..100 padded to -5..105.
    axes.presented_buffer(0.0f);
    EXPECT_FALSE(axes.presented_buffer_width.has_value());
    EXPECT_FALSE(axes.presented_buffer_right_edge.has_value());
    EXPECT_FALSE(axes.follow);
    expect_limits(axes.x_limits(), -5, 105);

    // An infinite width is also treated as off.
    axes.presented_buffer(std::numeric_limits<float>::infinity());
    EXPECT_FALSE(axes.presented_buffer_width.has_value());
    axes.resume_follow();  // window off: nothing happens
    EXPECT_FALSE(axes.follow);
}

TEST_F(StreamingTest, NonFinitePointsInTheWindowAreSkipped) {
    line->set_x(std::vector<float>{1, 2, kNaN, 3, 4});
    line->set_y(std::vector<float>{1, kInf, 100, 2, kNaN});
    axes.autoscale_mode(AutoscaleMode::Tight);
    // Tight mode and a 5-wide window ending at the last x, 4, so x shows -1..4.
    axes.presented_buffer(5.0f);
    expect_limits(axes.x_limits(), -1, 4);
    // Only (1, 1) and (3, 2) are finite in both coordinates; y = 100 sits at x = NaN and is
    // skipped, so y spans 1..2.
    expect_limits(axes.y_limits(), 1, 2);
}

// Builds a transform edit of the given type; db sets the fft_db parameter and is only set true for
// an FFT case below.
PointEdit transform_edit(TransformType type, bool db = false) {
    PointEdit edit;
    edit.transform_type = type;
    edit.params.fft_db = db;
    return edit;
}

// Builds a formula edit; to_x picks whether the result is written to x or to y.
PointEdit formula_edit(const char* formula, bool to_x) {
    PointEdit edit;
    edit.kind = PointEdit::Kind::Formula;
    edit.formula = formula;
    edit.to_x = to_x;
    return edit;
}

// A following stream shows the window up to its reported edge only for lines whose x is still
// what the stream counts: lines an edit gave another x (an FFT's frequencies, a formula written
// to x) are fitted as they are, since the window would show none of them. Lines of both kinds
// shown together follow the stream; hiding those on its clock fits the others.
TEST(AxesStreaming, LinesWhoseEditsGaveXAnotherQuantityAreFittedNotWindowed) {
    // windowed says whether the line should show the stream window 90..100 or be fitted to its own
    // points.
    struct Case {
        const char* what;
        std::vector<PointEdit> edits;
        bool windowed;
    };
    const Case cases[] = {
        {"no edit", {}, true},
        {"FFT", {transform_edit(TransformType::FFT)}, false},
        {"FFT in dB", {transform_edit(TransformType::FFT, true)}, false},
        {"formula to x", {formula_edit("x * 1000", true)}, false},
        {"formula to y", {formula_edit("y * 1000", false)}, true},
        {"scale, derivative", {transform_edit(TransformType::Scale), transform_edit(TransformType::Derivative)}, true},
        {"FFT, then a formula to y", {transform_edit(TransformType::FFT), formula_edit("y / 2", false)}, false},
    };
    // Points as a spectrum lies: 0 to 25 on x, far left of the stream's window.
    const std::vector<double> x = {0, 5, 10, 25};
    const std::vector<double> y = {4, 1, 8, 2};
    // Each case gets a fresh Axes with the same four points and its edit list, then follows at
    // edge 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Axes axes;
        LineSeries& line = axes.line(x, y);
        line.point_edits = c.edits;
        axes.presented_buffer(10.0f);
        axes.set_presented_buffer_right_edge(100.0);
        EXPECT_TRUE(axes.follows_stream());
        if (c.windowed) {
            expect_limits(axes.x_limits(), 90, 100);
            continue;
        }
        // Fitted: x 0..25 padded by 1.25, y 1..8 padded by 0.35.
        expect_limits(axes.x_limits(), -1.25, 26.25);  // the data, padded 5 %
        expect_limits(axes.y_limits(), 0.65, 8.35);
    }

    Axes axes;
    LineSeries& spectrum = axes.line(x, y);
    spectrum.point_edits = {transform_edit(TransformType::FFT)};
    // A second line whose x lies inside the window keeps the axes on the stream's clock.
    LineSeries& timed = axes.line(std::vector<double>{95, 99}, std::vector<double>{1, 2});
    axes.presented_buffer(10.0f);
    axes.set_presented_buffer_right_edge(100.0);
    expect_limits(axes.x_limits(), 90, 100);
    // Hidden, it no longer counts, which leaves only the spectrum, and that line is fitted.
    timed.visible = false;
    expect_limits(axes.x_limits(), -1.25, 26.25);
    spectrum.point_edits.clear();  // the edit taken off: on the stream's clock again
    expect_limits(axes.x_limits(), 90, 100);
}

TEST(AxesSettings, TextAndSwitches) {
    Axes axes;
    axes.title("Velocity");
    axes.xlabel("t [s]");
    axes.ylabel("v [m/s]");
    axes.grid(false);
    axes.show_border(false);
    EXPECT_EQ(axes.title(), "Velocity");
    EXPECT_EQ(axes.xlabel(), "t [s]");
    EXPECT_EQ(axes.ylabel(), "v [m/s]");
    EXPECT_FALSE(axes.grid_visible);
    EXPECT_FALSE(axes.border_visible);
    // Defaults of the styling fields and the autoscale mode.
    EXPECT_EQ(axes.tick_length, 5.0f);
    EXPECT_EQ(axes.grid_width, 1.0f);
    EXPECT_EQ(axes.label_text_size, 14.0f);
    EXPECT_EQ(axes.title_text_size, 16.0f);
    EXPECT_EQ(axes.grid_color, (Color{0, 0, 0, 0}));
    EXPECT_EQ(axes.autoscale_mode(), AutoscaleMode::Padded);
}

TEST(AxesTicks, FollowTheLimits) {
    Axes axes;
    axes.xlim(0, 100);
    axes.ylim(-3, 7);
    // Limits 0..100 give ticks every 20, both ends included; -3..7 gives steps of 2, labelled only
    // inside the limits, -2 to 6.
    EXPECT_EQ(axes.compute_x_ticks().positions, (std::vector<double>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(axes.compute_y_ticks().labels, (std::vector<std::string>{"-2", "0", "2", "4", "6"}));
}

}  // namespace
}  // namespace quorvel
