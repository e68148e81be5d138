// A fit reads the series the user shows: derived limits, auto-fit and the streaming window
// leave a hidden series out, and take every series again while all of them are hidden.
#include "core/fit_selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"

namespace quorvel {
namespace {

// A latitude and a longitude of one flight, degrees as logged; the latitude runs 2 s longer.
const std::vector<double> lat_t{0, 4, 8, 12};
// Consecutive samples differ by only 2e-6 degrees, which is why the y checks below use a tolerance
// of 1e-12.
const std::vector<double> lat{47.3977420, 47.3977440, 47.3977460, 47.3977480};
const std::vector<double> lon_t{0, 5, 10};
const std::vector<double> lon{8.5455940, 8.5455950, 8.5455960};

// What the default (padded) mode shows for data from lo to hi.
AxisLimits padded(double lo, double hi) {
    // Each side gets 5% of the span: (hi - lo) / 2 * 0.1. For example, padded(0, 12) gives [-0.6,
    // 12.6]. Halving each bound before subtracting keeps the difference finite even for bounds
    // near the largest double.
    const double pad = (hi * 0.5 - lo * 0.5) * 0.1;
    return {lo - pad, hi + pad};
}

// Latitude hides only the latitude series; Both hides both series.
enum class Hidden { None, Latitude, Both };
enum class Route { Derived, AutoFitAfterPan, WindowAtReportedEdge, WindowAtNewestPoint };

const char* name_of(Hidden hidden) {
    switch (hidden) {
        case Hidden::None: return "none hidden";
        case Hidden::Latitude: return "latitude hidden";
        case Hidden::Both: return "both hidden";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

const char* name_of(Route route) {
    switch (route) {
        case Route::Derived: return "derived limits";
        case Route::AutoFitAfterPan: return "auto-fit after a pan";
        case Route::WindowAtReportedEdge: return "streaming window at the reported edge";
        case Route::WindowAtNewestPoint: return "streaming window at the newest point";
    }
    return "";
}

TEST(FitSelection, FitsReadOnlyTheShownSeriesOrAllWhenNoneIsShown) {
    struct Case {
        Route route;
        Hidden hidden;
        AxisLimits x;
        AxisLimits y;
    };
    // With none hidden, x spans 0 to 12 s and y spans the lowest longitude to the highest
    // latitude. Hiding the latitude narrows x to 0 to 10 s and y to the longitude alone. Hiding
    // both falls back to every series, so the result matches the none-hidden case.
    const std::vector<Case> cases = {
        {Route::Derived, Hidden::None, padded(0, 12), padded(lon[0], lat[3])},
        {Route::Derived, Hidden::Latitude, padded(0, 10), padded(lon[0], lon[2])},
        {Route::Derived, Hidden::Both, padded(0, 12), padded(lon[0], lat[3])},
        {Route::AutoFitAfterPan, Hidden::None, padded(0, 12), padded(lon[0], lat[3])},
        {Route::AutoFitAfterPan, Hidden::Latitude, padded(0, 10), padded(lon[0], lon[2])},
        {Route::AutoFitAfterPan, Hidden::Both, padded(0, 12), padded(lon[0], lat[3])},
        // Window [5, 10]: the latitude at 8 s, the longitude at 5 and 10 s.
        {Route::WindowAtReportedEdge, Hidden::None, {5, 10}, padded(lon[1], lat[2])},
        {Route::WindowAtReportedEdge, Hidden::Latitude, {5, 10}, padded(lon[1], lon[2])},
        {Route::WindowAtReportedEdge, Hidden::Both, {5, 10}, padded(lon[1], lat[2])},
        // The window ends at the newest shown point: 12 s of the latitude, 10 s without it.
        {Route::WindowAtNewestPoint, Hidden::None, {7, 12}, padded(lon[2], lat[3])},
        {Route::WindowAtNewestPoint, Hidden::Latitude, {5, 10}, padded(lon[1], lon[2])},
        {Route::WindowAtNewestPoint, Hidden::Both, {7, 12}, padded(lon[2], lat[3])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name_of(c.route)) + ", " + name_of(c.hidden));
        // A fresh Axes per case keeps limits from one route out of the next.
        Axes axes;
        LineSeries& latitude = axes.line(lat_t, lat);
        LineSeries& longitude = axes.line(lon_t, lon);
        latitude.visible = c.hidden == Hidden::None;
        longitude.visible = c.hidden != Hidden::Both;
        switch (c.route) {
            case Route::Derived:
                break;
            case Route::AutoFitAfterPan:
                // Pan far from any data first, so the check shows auto_fit replaced the manual
                // limits rather than keeping them.
                axes.xlim(100.0, 110.0);
                axes.ylim(-3.0, -2.0);
                axes.auto_fit();
                break;
            case Route::WindowAtReportedEdge:
                // A 5 s window with a right edge at 10 s covers [5, 10].
                axes.presented_buffer(5.0f);
                axes.set_presented_buffer_right_edge(10.0);
                break;
            case Route::WindowAtNewestPoint:
                // With no reported edge, the window's right end is the newest shown sample.
                axes.presented_buffer(5.0f);
                break;
        }
        const AxisLimits x = axes.x_limits();
        const AxisLimits y = axes.y_limits();
        EXPECT_NEAR(x.min, c.x.min, 1e-9);
        EXPECT_NEAR(x.max, c.x.max, 1e-9);
        EXPECT_NEAR(y.min, c.y.min, 1e-12);
        EXPECT_NEAR(y.max, c.y.max, 1e-12);
    }
}

// Derived limits follow the switch at once, both ways.
TEST(FitSelection, DerivedLimitsFollowTheSwitch) {
    Axes axes;
    LineSeries& latitude = axes.line(lat_t, lat);
    axes.line(lon_t, lon);
    latitude.visible = false;
    // Below 9 means only the longitude (about 8.55) was counted; above 47 means the latitude came
    // back.
    EXPECT_LT(axes.y_limits().max, 9.0);
    latitude.visible = true;
    EXPECT_GT(axes.y_limits().max, 47.0);
}

TEST(FitSelection, AutoFitOf3DAxesLeavesHiddenSeriesOut) {
    const std::vector<float> near{0.0f, 1.0f};
    const std::vector<float> far{100.0f, 200.0f};
    for (const Hidden hidden : {Hidden::None, Hidden::Latitude, Hidden::Both}) {
        SCOPED_TRACE(name_of(hidden));
        Axes3D axes;
        LineSeries3D& wide = axes.line3d(far, far, far);
        // The Hidden values are reused here: Latitude hides only the wide series.
        LineSeries3D& small = axes.line3d(near, near, near);
        wide.visible = hidden == Hidden::None;
        small.visible = hidden != Hidden::Both;
        axes.auto_fit();
        // The wide series counts when it is shown, or when both series are hidden and the fit
        // falls back to all of them.
        const bool wide_counts = hidden != Hidden::Latitude;
        EXPECT_EQ(axes.x_limits().max > 100.0, wide_counts) << axes.x_limits().max;
        EXPECT_EQ(axes.z_limits().max > 100.0, wide_counts) << axes.z_limits().max;
        // Every case includes data starting at 0, so padding always takes the lower y limit below
        // 0.
        EXPECT_LT(axes.y_limits().min, 0.0);
    }
}

}  // namespace
}  // namespace quorvel
