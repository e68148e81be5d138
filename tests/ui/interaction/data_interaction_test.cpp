// DataInteraction: clicks on points and markers, series selection by click and rectangle,
// data markers and the region selection with its statistics.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/stat_series.hpp"
#include "harness/imgui_harness.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/interaction/nearest_point.hpp"
#include "ui/interaction/readout_text.hpp"
#include "ui/interaction/workspace_markers.hpp"

extern char** environ;

namespace quorvel {
namespace {

CursorReadout at(double x, double y) { return {true, 0.0f, 0.0f, x, y}; }

// One axes at (100, 50) 600 x 400 showing [0, 10] x [0, 10]: data (x, y) is at
// (100 + 60 x, 450 - 40 y).
struct Plot {
    Figure fig{FigureConfig{800, 600}};
    Axes& ax = fig.subplot(1, 1, 1);
    Plot() {
        ax.viewport = {100.0f, 50.0f, 600.0f, 400.0f};
        ax.xlim(0.0, 10.0);
        ax.ylim(0.0, 10.0);
    }
    static double sx(double x) { return 100.0 + 60.0 * x; }
    static double sy(double y) { return 450.0 - 40.0 * y; }
};

// Marker hit tests measure callouts with ImGui's font: every case runs with a frame behind it.
class DataInteractionTest : public ::testing::Test {
protected:
    void SetUp() override { harness.frame([] {}); }
    test::ImGuiHarness harness{800, 600};
};

TEST_F(DataInteractionTest, SnapDistanceDecidesWhetherALeftClickPinsAMarker) {
    Plot p;
    const std::vector<float> x{5.0f}, y{5.0f};
    LineSeries& line = p.ax.line(x, y);
    DataInteraction di;
    struct Case {
        double dx;
        bool pins;
    };
    for (const Case c : {Case{30.0, true}, Case{30.5, false}, Case{-29.0, true}}) {
        di.clear_markers();
        const double cx = Plot::sx(5) + c.dx, cy = Plot::sy(5);
        di.update(at(cx, cy), p.fig);
        EXPECT_EQ(di.on_mouse_click_datatip_only(0, cx, cy), c.pins) << c.dx;
        ASSERT_EQ(di.markers.size(), c.pins ? 1u : 0u);
        if (c.pins) {
            EXPECT_EQ(di.markers.markers()[0].series, &line);
            EXPECT_EQ(di.markers.markers()[0].axes, &p.ax);
        }
    }
    // The distance is the one of the last update: clicking far away after hovering near
    // still pins (the hover position decides).
    di.clear_markers();
    di.update(at(Plot::sx(5) + 3, Plot::sy(5)), p.fig);
    EXPECT_TRUE(di.on_mouse_click_datatip_only(0, 10, 10));
    EXPECT_EQ(di.markers.size(), 1u);
}

TEST_F(DataInteractionTest, MarkerClicksToggleRemoveAndNeedAHoveredAxes) {
    Plot p;
    const std::vector<float> x{2.0f, 5.0f}, y{5.0f, 5.0f};
    p.ax.line(x, y).label("speed");
    DataInteraction di;
    const double px = Plot::sx(2), py = Plot::sy(5);
    // Without an update there is no hovered axes: nothing happens.
    EXPECT_FALSE(di.on_mouse_click_datatip_only(0, px, py));

    di.update(at(px + 12, py), p.fig);  // 12 px off: outside the 10 px dot radius
    EXPECT_TRUE(di.on_mouse_click_datatip_only(0, px + 12, py));
    ASSERT_EQ(di.markers.size(), 1u);
    // A right click on the dot removes the marker (and would not start a zoom).
    di.update(at(px + 3, py), p.fig);
    EXPECT_TRUE(di.on_mouse_click_datatip_only(1, px + 3, py));
    EXPECT_EQ(di.markers.size(), 0u);
    // A right click elsewhere is not handled.
    EXPECT_FALSE(di.on_mouse_click_datatip_only(1, px + 200, py));
    EXPECT_FALSE(di.on_mouse_click_datatip_only(2, px, py));

    // A click on the callout, not only on the dot, removes it.
    di.update(at(px, py), p.fig);
    ASSERT_TRUE(di.on_mouse_click_datatip_only(0, px, py));
    const DataMarker& m = di.markers.markers()[0];
    const MarkerCallout c = DataMarkerManager::callout(m, static_cast<float>(px),
                                                       static_cast<float>(py), p.ax.viewport);
    const float inside_x = c.right - 3.0f, inside_y = (c.top + c.bottom) * 0.5f;
    ASSERT_GT(std::hypot(inside_x - px, inside_y - py), 10.0);
    di.update(at(Plot::sx(5), Plot::sy(5)), p.fig);
    EXPECT_TRUE(di.on_mouse_click_datatip_only(0, inside_x, inside_y));
    EXPECT_EQ(di.markers.size(), 0u);

    // Clicking the same point twice adds, then removes.
    di.update(at(Plot::sx(5), Plot::sy(5)), p.fig);
    di.markers.toggle_or_add(5, 5, di.nearest.series, 1, &p.ax, 0, false);
    EXPECT_EQ(di.markers.size(), 1u);
    di.markers.toggle_or_add(5, 5, di.nearest.series, 1, &p.ax, 0, false);
    EXPECT_EQ(di.markers.size(), 0u);
}

TEST_F(DataInteractionTest, SeriesClicksSelectWithSlotIndicesOrDeselect) {
    Figure fig({800, 600});
    Axes& a0 = fig.subplot(1, 3, 1);
    fig.subplot(1, 3, 3);
    fig.axes.resize(3);  // slot 1 stays empty; slot 2 holds the axes we click
    Axes& a2 = *fig.axes[2];
    a0.viewport = {0, 0, 100, 100};
    a2.viewport = {200, 0, 400, 400};
    a2.xlim(0, 10);
    a2.ylim(0, 10);
    const std::vector<float> x{1, 2}, y{1, 2};
    a2.line(x, y);
    a2.series().push_back(nullptr);  // an empty slot in the series list
    LineSeries& target = a2.line(x, std::vector<float>{5, 5});
    DataInteraction di;
    std::vector<std::tuple<Axes*, int, const Series*, int>> selected;
    int deselected = 0;
    di.on_series_selected = [&](Figure*, Axes* a, int ai, const Series* s, int si) {
        selected.emplace_back(a, ai, s, si);
    };
    di.on_deselect = [&] { ++deselected; };
    const double cx = 200 + 40 * 2, cy = 400 - 40 * 5;  // data (2, 5)
    di.update(at(cx, cy), fig);
    EXPECT_TRUE(di.on_mouse_click_series_only(cx, cy));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], std::make_tuple(&a2, 2, static_cast<const Series*>(&target), 2));
    // A miss deselects.
    di.update(at(590, 10), fig);
    EXPECT_TRUE(di.on_mouse_click_series_only(590, 10));
    EXPECT_EQ(deselected, 1);
    di.on_deselect = nullptr;
    EXPECT_FALSE(di.on_mouse_click_series_only(590, 10));
}

// A segment-rectangle test written from geometry: an end inside, or a proper or touching
// crossing of one of the four edges.
bool crosses_oracle(double x0, double y0, double x1, double y1, double l, double t, double r,
                    double b) {
    auto inside = [&](double x, double y) { return x >= l && x <= r && y >= t && y <= b; };
    if (inside(x0, y0) || inside(x1, y1)) return true;
    auto orient = [](double ax, double ay, double bx, double by, double cx, double cy) {
        const double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    auto meet = [&](double ax, double ay, double bx, double by) {
        const int o1 = orient(x0, y0, x1, y1, ax, ay), o2 = orient(x0, y0, x1, y1, bx, by);
        const int o3 = orient(ax, ay, bx, by, x0, y0), o4 = orient(ax, ay, bx, by, x1, y1);
        return o1 != o2 && o3 != o4;
    };
    return meet(l, t, r, t) || meet(r, t, r, b) || meet(r, b, l, b) || meet(l, b, l, t);
}

TEST_F(DataInteractionTest, RectangleSelectionMatchesASegmentOracle) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-2.0f, 12.0f);
    std::uniform_real_distribution<double> px(100.0, 700.0), py(50.0, 450.0);
    int taken_total = 0, segment_only = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Plot p;
        const std::vector<float> x{coord(rng), coord(rng)}, y{coord(rng), coord(rng)};
        p.ax.line(x, y);
        p.ax.scatter(x, y);
        BoxZoomRect rect{true, px(rng), py(rng), px(rng), py(rng)};
        const double l = std::min(rect.x0, rect.x1), r = std::max(rect.x0, rect.x1);
        const double t = std::min(rect.y0, rect.y1), b = std::max(rect.y0, rect.y1);
        const bool expect = crosses_oracle(Plot::sx(x[0]), Plot::sy(y[0]), Plot::sx(x[1]),
                                           Plot::sy(y[1]), l, t, r, b);
        auto inside = [&](int i) {
            const double sx = Plot::sx(x[i]), sy = Plot::sy(y[i]);
            return sx >= l && sx <= r && sy >= t && sy <= b;
        };
        if (expect && !inside(0) && !inside(1)) ++segment_only;
        DataInteraction di;
        int calls = 0;
        std::vector<DataInteraction::RectSelectedEntry> got;
        di.on_rect_selected = [&](const auto& list) {
            ++calls;
            got = list;
        };
        di.select_series_in_rect(rect, p.fig);
        ASSERT_EQ(calls, 1);
        // Line and scatter series with the same points are taken alike, in figure order.
        ASSERT_EQ(got.size(), expect ? 2u : 0u) << trial;
        if (expect) {
            EXPECT_EQ(got[0].series_index, 0);
            EXPECT_EQ(got[1].series_index, 1);
            EXPECT_EQ(got[0].axes, &p.ax);
            taken_total++;
        }
    }
    // The random cases really covered both outcomes and rectangles between two points.
    EXPECT_GT(taken_total, 20);
    EXPECT_GT(segment_only, 5);
}

// A long line is tested by blocks of consecutive points: it is taken exactly when a point or a
// segment between two lies in the rectangle (the oracle over every segment, NaN breaking the
// line), and a rectangle reads only the blocks near it. Small rectangles, placed on the line,
// beside it and far from it; lines sorted, going back at every 8th sample, and wandering.
TEST_F(DataInteractionTest, ALongLineIsTestedByBlocksAsWhole) {
    constexpr std::size_t n = 100'000;
    std::mt19937 rng(21);
    std::normal_distribution<double> noise(0.0, 0.05);
    struct Case {
        const char* name;
        double (*x_of)(std::size_t i);
        bool compact;  // blocks of consecutive points are small on screen
    };
    const Case cases[] = {
        {"sorted", [](std::size_t i) { return 10.0 * double(i) / n; }, true},
        {"every 8th sample back",
         [](std::size_t i) { return 10.0 * double(i) / n - (i % 8 == 7 ? 3.0 : 0.0); }, false},
        {"wandering back and forth",
         [](std::size_t i) { return 5.0 + 4.5 * std::sin(double(i) * 3e-4); }, true},
    };
    for (const Case& c : cases) {
        Plot p;
        std::vector<double> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = c.x_of(i);
            y[i] = 5.0 + 3.0 * std::sin(double(i) * 1e-4) + noise(rng);
            if (i % 9001 == 3) y[i] = std::nan("");
        }
        LineSeries& line = p.ax.line(x, y);
        line.mark_uploaded();
        // Whether the line, all of it, meets the closed rectangle.
        const auto oracle = [&](double l, double t, double r, double b) {
            for (std::size_t i = 0; i + 1 < n; ++i) {
                if (std::isnan(y[i]) || std::isnan(y[i + 1])) continue;
                if (crosses_oracle(Plot::sx(x[i]), Plot::sy(y[i]), Plot::sx(x[i + 1]),
                                   Plot::sy(y[i + 1]), l, t, r, b))
                    return true;
            }
            return false;
        };
        DataInteraction di;
        bool taken = false;
        di.on_rect_selected = [&](const auto& list) { taken = !list.empty(); };
        std::uniform_real_distribution<double> px(100.0, 700.0), py(50.0, 450.0),
            size(0.5, 6.0);
        std::uniform_int_distribution<std::size_t> sample(0, n - 1);
        int hits = 0, misses = 0;
        for (int q = 0; q < 120; ++q) {
            double l, t;
            if (q % 3 == 0) {  // on a sample of the line, give or take a few pixels
                std::size_t i = sample(rng);
                while (std::isnan(y[i])) i = (i + 1) % n;
                l = Plot::sx(x[i]) - 3.0;
                t = Plot::sy(y[i]) + (q % 2 == 0 ? -3.0 : 2.0);
            } else {
                l = px(rng);
                t = py(rng);
            }
            const double r = l + size(rng), b = t + size(rng);
            di.select_series_in_rect({true, l, b, r, t}, p.fig);
            ASSERT_EQ(taken, oracle(l, t, r, b)) << c.name << " " << q;
            (taken ? hits : misses)++;
            if (c.compact) EXPECT_LT(di.rect_points_read(), n / 20) << c.name << " " << q;
        }
        EXPECT_GT(hits, 10) << c.name;
        EXPECT_GT(misses, 10) << c.name;
    }
}

TEST_F(DataInteractionTest, RectangleBetweenPointsAndEmptyRectangle) {
    Plot p;
    const std::vector<float> x{1, 9}, y{5, 5};
    p.ax.line(x, y);
    const std::vector<float> nan_x{1, NAN, 9}, nan_y{5, 5, 5};
    p.ax.line(nan_x, nan_y);  // broken by a missing sample: no segment crosses
    std::vector<DataInteraction::RectSelectedEntry> got;
    int calls = 0;
    DataInteraction di;
    di.on_rect_selected = [&](const auto& list) {
        ++calls;
        got = list;
    };
    di.select_series_in_rect({true, Plot::sx(4), Plot::sy(6), Plot::sx(6), Plot::sy(4)}, p.fig);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].series_index, 0);
    di.select_series_in_rect({true, 110, 60, 120, 70}, p.fig);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(got.empty());
}

TEST_F(DataInteractionTest, MarkersCopyTheirSeriesAndArePrunedPerSeries) {
    Plot p;
    const std::vector<float> x{1, 2, 3}, y{1, 2, 3};
    LineSeries& a = p.ax.line(x, y);
    LineSeries& b = p.ax.line(x, y);
    a.label("alpha");
    a.color = {1, 0, 0, 1};
    DataMarkerManager m;
    m.add(1, 1, &a, 0, &p.ax, 0, false);
    m.add(2, 2, &b, 1, &p.ax, 0, false);
    m.add(3, 3, &a, 2, &p.ax, 0, false);
    m.add(4, 4, nullptr, 0, nullptr, 0, false);
    a.label("renamed");
    a.color = {0, 1, 0, 1};
    EXPECT_EQ(m.markers()[0].label, "alpha");
    EXPECT_EQ(m.markers()[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(m.markers()[3].color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(m.find_duplicate(&a, 2), 2);
    EXPECT_EQ(m.find_duplicate(&b, 2), -1);
    m.remove(17);
    EXPECT_EQ(m.size(), 4u);
    m.remove_for_series(&a);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.markers()[0].series, &b);
    EXPECT_EQ(m.markers()[1].series, nullptr);
    // A marker without axes takes part only in calls without an axes.
    const Rect v = p.ax.viewport;
    EXPECT_EQ(m.hit_test(Plot::sx(4), Plot::sy(4), v, 0, 10, 0, 10, 10, &p.ax), -1);
    EXPECT_EQ(m.hit_test(Plot::sx(4), Plot::sy(4), v, 0, 10, 0, 10, 10, nullptr), 1);
}

// What a marker draws on a fresh list: the number of vertices (0 when nothing shows).
int marker_vertices(const DataMarkerManager& m, const Axes& ax) {
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    m.draw(&list, ax.viewport, 0, 10, 0, 10, 1.0f, &ax);
    return list.VtxBuffer.Size;
}

TEST_F(DataInteractionTest, AMarkerOnAHiddenSeriesGoesAndComesBackWithIt) {
    Plot p;
    const std::vector<float> x{2, 5}, y{5, 5};
    LineSeries& shown = p.ax.line(x, y);
    LineSeries& hidden = p.ax.line(x, y);
    DataMarkerManager m;
    m.add(2, 5, &hidden, 0, &p.ax, 0, false);
    harness.frame([&] {
        const int drawn = marker_vertices(m, p.ax);
        ASSERT_GT(drawn, 0);
        hidden.visible = false;
        EXPECT_EQ(marker_vertices(m, p.ax), 0) << "drawn over a series the plot no longer shows";
        EXPECT_EQ(m.hit_test(Plot::sx(2), Plot::sy(5), p.ax.viewport, 0, 10, 0, 10, 10, &p.ax), -1);
        // Hiding another series changes nothing; showing its own brings it back as it was.
        hidden.visible = true;
        shown.visible = false;
        EXPECT_EQ(marker_vertices(m, p.ax), drawn);
        EXPECT_EQ(m.hit_test(Plot::sx(2), Plot::sy(5), p.ax.viewport, 0, 10, 0, 10, 10, &p.ax), 0);
    });
    EXPECT_EQ(m.size(), 1u) << "kept while hidden";
}

// An export takes the markers the screen draws in the figure's plots, in the screen's order,
// with the texts of their callouts: not those of a hidden series, of another figure, or
// without a plot. The numbers are read in the plot as shown (its pixels decide the digits).
TEST_F(DataInteractionTest, AnExportTakesTheMarkersTheScreenDraws) {
    Plot p;
    Plot elsewhere;
    const std::vector<float> x{2, 5, 8}, y{5, 6, 5};
    LineSeries& speed = p.ax.line(x, y);
    speed.label("speed");
    speed.color = {1, 0, 0, 1};
    LineSeries& hidden = p.ax.line(x, y);
    hidden.label("hidden");
    hidden.visible = false;
    LineSeries& other = elsewhere.ax.line(x, y);
    DataMarkerManager m;
    m.add(5, 6, &speed, 1, &p.ax, -0.25, true);
    m.add(2, 5, &hidden, 0, &p.ax, 0, false);
    m.add(8, 5, &other, 2, &elsewhere.ax, 0, false);
    m.add(4, 4, nullptr, 0, nullptr, 0, false);
    m.add(8, 5, &speed, 2, &p.ax, 0, false);

    const std::vector<SvgMarker> out = m.exported(p.fig);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].axes, &p.ax);
    EXPECT_EQ(out[0].x, 5.0);
    EXPECT_EQ(out[0].y, 6.0);
    EXPECT_EQ(out[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(out[0].label, "speed");
    EXPECT_EQ(out[0].coordinates, DataMarkerManager::coordinate_text(m.markers()[0], p.ax.viewport,
                                                                     {0, 10}, {0, 10}));
    EXPECT_EQ(out[0].slope, "dy/dx: -0.25");
    EXPECT_EQ(out[1].x, 8.0);
    EXPECT_EQ(out[1].slope, "") << "no slope, no slope line";

    hidden.visible = true;
    EXPECT_EQ(m.exported(p.fig).size(), 3u) << "shown again, exported again";
}

// A marker follows its point when a transform or a typed value moves it: the screen draws it
// there with the new value and slope, a click there finds it, an export and a saved workspace
// take the new value. A marker whose point went stays where it was pinned.
TEST_F(DataInteractionTest, AMarkerFollowsItsPointWhenTheValueChanges) {
    Plot p;
    LineSeries& lat = p.ax.line(std::vector<double>{2, 5, 8}, std::vector<double>{5, 6, 5});
    lat.label("lat");
    DataMarkerManager m;
    m.add(5, 6, &lat, 1, &p.ax, 0.0, true);
    m.add(8, 5, &lat, 2, &p.ax, 0.0, true);
    lat.set_y(std::vector<double>{-5, -6, 3.25});  // Negate, then a value typed at point 2
    lat.set_x(std::vector<double>{2, 5});         // point 2 gone with a shorter line

    const DataMarker moved = DataMarkerManager::on_point_now(m.markers()[0]);
    EXPECT_EQ(moved.data_x, 5.0);
    EXPECT_EQ(moved.data_y, -6.0);
    EXPECT_TRUE(moved.has_slope);
    double slope = 0.0;
    ASSERT_TRUE(NearestPointSearch::slope_at(lat.x, lat.y, 1, slope));
    EXPECT_EQ(moved.slope, slope);
    const DataMarker gone = DataMarkerManager::on_point_now(m.markers()[1]);
    EXPECT_EQ(gone.data_x, 8.0);
    EXPECT_EQ(gone.data_y, 5.0);

    p.ax.ylim(-10.0, 10.0);  // y at 250 - 20 y
    const std::vector<SvgMarker> out = m.exported(p.fig);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].y, -6.0);
    EXPECT_EQ(m.hit_test(static_cast<float>(Plot::sx(5)), 250.0f + 20.0f * 6.0f, p.ax.viewport, 0, 10,
                         -10, 10, 8.0f, &p.ax),
              0);
    std::vector<WorkspaceData::MarkerData> saved;
    capture_markers(m, {&p.fig}, saved);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].data_y, -6.0);
    EXPECT_EQ(saved[1].data_y, 5.0);
}

TEST_F(DataInteractionTest, CalloutSitsAboveOrFlipsBelowAndStaysInside) {
    const Rect v{100, 50, 600, 400};
    DataMarker plain;
    plain.data_x = 1;
    plain.data_y = 2;
    DataMarker full = plain;
    full.label = "battery_status.voltage_v";
    full.has_slope = true;
    full.slope = -0.25f;
    const float fs = ImGui::GetFontSize() * 0.78f;
    const float coord_h = ImGui::GetFont()->CalcTextSizeA(fs, 300, 0, "X: 1   Y: 2").y;

    // Mid-plot: above the point, bottom 17 px above it.
    MarkerCallout c = DataMarkerManager::callout(plain, 400, 300, v);
    EXPECT_TRUE(c.above);
    EXPECT_FLOAT_EQ(c.bottom, 300 - 17);
    EXPECT_NEAR(c.bottom - c.top, coord_h + 10.0f, 1e-3) << "one line: coordinate height + 10";
    EXPECT_FLOAT_EQ((c.left + c.right) * 0.5f, 400.0f);
    // Near the top: below the point.
    c = DataMarkerManager::callout(full, 400, 60, v);
    EXPECT_FALSE(c.above);
    EXPECT_FLOAT_EQ(c.top, 60 + 17);
    EXPECT_GT(c.bottom - c.top, 3 * coord_h);
    // Near the left and right edges: held 2 px inside.
    c = DataMarkerManager::callout(full, 101, 300, v);
    EXPECT_FLOAT_EQ(c.left, 102.0f);
    c = DataMarkerManager::callout(full, 699, 300, v);
    EXPECT_FLOAT_EQ(c.right, 698.0f);
}

// Sample mean and standard deviation from numpy when the Debian python3-numpy is installed.
bool numpy_stats(const std::vector<float>& values, double& mean, double& std_dev) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("quorvel-region-" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(path);
        out.precision(9);
        for (float v : values) out << v << '\n';
    }
    const auto result = path.string() + ".out";
    std::string script =
        "import sys\n"
        "try:\n"
        "    import numpy\n"
        "except ImportError:\n"
        "    sys.exit(3)\n"
        "v = numpy.loadtxt(sys.argv[1], dtype=numpy.float64)\n"
        "open(sys.argv[2], 'w').write('%.17g %.17g' % (v.mean(), v.std(ddof=1)))\n";
    std::vector<std::string> args{"/usr/bin/python3", "-c", script, path.string(), result};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;
    std::ifstream in(result);
    const bool read = ran && static_cast<bool>(in >> mean >> std_dev);
    std::filesystem::remove(path);
    std::filesystem::remove(result);
    return read;
}

TEST_F(DataInteractionTest, RegionStatisticsOfTheCollectedPoints) {
    Plot p;
    const std::vector<float> x{1, 2, 3, 8}, y{2, 4, 6, 9};
    p.ax.line(x, y);
    p.ax.line(std::vector<float>{2.5f}, std::vector<float>{5}).visible = false;
    p.ax.histogram(std::vector<float>{1, 2, 3}, 3);
    DataInteraction di;
    di.update(at(Plot::sx(0.5), Plot::sy(7)), p.fig);
    di.begin_region_select(Plot::sx(0.5), Plot::sy(7));
    di.update_region_drag(Plot::sx(3.5), Plot::sy(1));
    di.finish_region_select();
    ASSERT_TRUE(di.region.has_selection);
    const RegionStatistics& s = di.region.stats;
    EXPECT_EQ(s.count, 3u);
    EXPECT_FLOAT_EQ(s.x_min, 1);
    EXPECT_FLOAT_EQ(s.x_max, 3);
    EXPECT_FLOAT_EQ(s.y_min, 2);
    EXPECT_FLOAT_EQ(s.y_max, 6);
    EXPECT_FLOAT_EQ(s.y_mean, 4);
    EXPECT_FLOAT_EQ(s.y_std, 2);

    // One point: no deviation.
    di.begin_region_select(Plot::sx(7.5), Plot::sy(9.5));
    di.update_region_drag(Plot::sx(8.5), Plot::sy(8.5));
    di.finish_region_select();
    EXPECT_EQ(di.region.stats.count, 1u);
    EXPECT_EQ(di.region.stats.y_std, 0.0f);

    // A press without a drag leaves no region.
    di.begin_region_select(Plot::sx(5), Plot::sy(5));
    di.finish_region_select();
    EXPECT_FALSE(di.region.has_selection);
    EXPECT_TRUE(di.region.points.empty());
    di.dismiss_region_select();
    EXPECT_EQ(di.region_axes, nullptr);
}

TEST_F(DataInteractionTest, RegionStatisticsAgreeWithNumpy) {
    Plot p;
    p.ax.xlim(0, 1000);
    p.ax.ylim(-500, 500);
    std::mt19937 rng(116);
    std::normal_distribution<float> noise(3.25f, 41.0f);
    std::vector<float> x(5000), y(5000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(i) * 0.2f;
        y[i] = noise(rng);
    }
    p.ax.scatter(x, y);
    RegionSelect region;
    const Rect v = p.ax.viewport;
    region.begin(v.x + 1, v.y + 1, v, 0, 1000, -500, 500);
    region.update_drag(v.x + v.w - 1, v.y + v.h - 1, v, 0, 1000, -500, 500);
    region.finish(&p.ax);
    std::vector<float> taken;
    for (const SelectedPoint& sp : region.points) taken.push_back(sp.y);
    ASSERT_GT(taken.size(), 4000u);
    ASSERT_EQ(region.stats.count, taken.size());
    double mean = 0, std_dev = 0;
    if (!numpy_stats(taken, mean, std_dev)) GTEST_SKIP() << "no /usr/bin/python3 with numpy";
    EXPECT_NEAR(region.stats.y_mean, mean, 1e-6 * std::fabs(mean) + 1e-5);
    EXPECT_NEAR(region.stats.y_std, std_dev, 1e-5 * std_dev);
}

// A latitude drifting by nanodegrees at 250 Hz, zoomed to its drift: the data tip, the
// region's statistics and a measure all show the drift, with the digits it was logged with
// and no padded zeros.
TEST_F(DataInteractionTest, ReadoutsShowANanodegreeDrift) {
    Plot p;
    const std::vector<double> x{1174.054246, 1174.058246, 1174.062246};
    const std::vector<double> y{47.397742135, 47.3977421377, 47.3977421391};
    p.ax.xlim(1174.05, 1174.07);
    p.ax.ylim(47.39774213, 47.39774214);
    const LineSeries& line = p.ax.line(x, y);
    const Rect v = p.ax.viewport;
    const AxisLimits xl = p.ax.x_limits(), yl = p.ax.y_limits();

    DataMarkerManager markers;
    markers.add(x[1], y[1], &line, 1, &p.ax, 0.0, false);
    EXPECT_EQ(DataMarkerManager::coordinate_text(markers.markers()[0], v, xl, yl),
              "X: 1174.0582   Y: 47.3977421377");

    RegionSelect region;
    region.begin(v.x + 1, v.y + 1, v, xl.min, xl.max, yl.min, yl.max);
    region.update_drag(v.x + v.w - 1, v.y + v.h - 1, v, xl.min, xl.max, yl.min, yl.max);
    region.finish(&p.ax);
    ASSERT_EQ(region.stats.count, 3u);
    EXPECT_EQ(region.stats.y_min, y[0]);
    EXPECT_EQ(region.stats.y_max, y[2]);
    const RegionStatisticsText text = region_statistics_text(region.stats);
    EXPECT_EQ(text.mean, "Mean: 47.3977421373");
    EXPECT_EQ(text.bounds, "X: [1174.0542, 1174.0622]  Y: [47.397742135, 47.3977421391]");

    EXPECT_EQ(measure_readout(x[2] - x[0], y[2] - y[0], {0.02 / v.w, 1e-8 / v.h}),
              "dX: 0.00800  dY: 4.10000e-09  dist: 0.00800");
}

// A measured value boxed with its set-point gets one block of statistics each, named after
// the series (an unnamed one after its place), never one pooled mean; a hidden series has
// no block, and one that goes takes its block with it. The panel draws every block, each
// with its series' colour.
TEST_F(DataInteractionTest, RegionStatisticsPerSeries) {
    Plot p;
    const std::vector<float> x{1, 2, 3, 8};
    p.ax.line(x, std::vector<float>{2, 4, 6, 9}).label("altitude").color = {0.2f, 0.6f, 1.0f, 1.0f};
    p.ax.line(x, std::vector<float>{5, 5, 5, 5}).label("altitude_sp").color = {1.0f, 0.5f, 0.1f, 1.0f};
    p.ax.scatter(x, std::vector<float>{3, 3, 9, 3}).color = {0.3f, 0.9f, 0.4f, 1.0f};
    p.ax.line(x, std::vector<float>{4, 4, 4, 4}).visible = false;
    p.ax.line(x, std::vector<float>{9.5f, 9.5f, 9.5f, 9.5f}).label("outside");
    DataInteraction di;
    di.update(at(Plot::sx(0.5), Plot::sy(7)), p.fig);
    di.begin_region_select(Plot::sx(0.5), Plot::sy(7));
    di.update_region_drag(Plot::sx(3.5), Plot::sy(1));
    di.finish_region_select();

    struct Block {
        const char* name;
        std::size_t count;
        float mean, deviation, y_min, y_max;
    };
    const Block expected[] = {
        {"altitude", 3, 4, 2, 2, 6},
        {"altitude_sp", 3, 5, 0, 5, 5},
        {"Series 3", 2, 3, 0, 3, 3},
    };
    const std::vector<SeriesRegionStatistics>& blocks = di.region.series_stats;
    ASSERT_EQ(blocks.size(), std::size(expected));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(blocks[i].name, expected[i].name);
        EXPECT_EQ(blocks[i].series, p.ax.series()[i].get());
        EXPECT_EQ(blocks[i].stats.count, expected[i].count);
        EXPECT_FLOAT_EQ(blocks[i].stats.y_mean, expected[i].mean);
        EXPECT_FLOAT_EQ(blocks[i].stats.y_std, expected[i].deviation);
        EXPECT_FLOAT_EQ(blocks[i].stats.y_min, expected[i].y_min);
        EXPECT_FLOAT_EQ(blocks[i].stats.y_max, expected[i].y_max);
    }

    p.fig.legend_visible = false;  // its swatches would stand for the panel's
    for (int i = 0; i < 30; ++i)
        harness.bare_frame([&] { di.draw_overlays(ImGui::GetForegroundDrawList(), 800, 600, &p.fig); });
    if (const char* path = std::getenv("QUORVEL_REGION_PNG")) {
        ASSERT_TRUE(harness.write_png(path));
    }
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(harness.drew_color(ui::pack(p.ax.series()[i]->color, 1.0f))) << "swatch " << i;

    di.forget_series(p.ax.series()[1].get());
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].name, "Series 3");
    EXPECT_EQ(di.region.stats.count, 5u);
}

// The panel goes below the region, above it near the bottom, and keeps 4 pixels inside the
// pane that shows the plot: a region at a pane's edge never puts it over the next pane.
TEST(RegionPanel, GoesBelowTheRegionOrAboveItInsideItsPane) {
    const Rect display{0, 0, 1600, 1000}, right_pane{800, 40, 800, 900};
    struct Case {
        const char* what;
        Rect area;
        float left, top, right, bottom;
        float x, y;
    };
    const Case cases[] = {
        {"below", display, 300, 100, 500, 300, 300, 308},
        {"above near the bottom", display, 300, 700, 500, 950, 300, 700 - 104 - 8},
        {"right and top edges", display, 1500, 10, 1590, 990, 1600 - 200 - 4, 4},
        {"left edge", display, 0, 10, 10, 20, 4, 28},
        {"pane's left edge", right_pane, 805, 100, 840, 300, 804, 308},
        {"pane's right edge", right_pane, 1500, 100, 1590, 300, 1600 - 200 - 4, 308},
        {"pane's bottom", right_pane, 1000, 500, 1100, 880, 950, 500 - 104 - 8},
        {"pane's top", right_pane, 1000, 42, 1100, 880, 950, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect r = RegionSelect::panel_rect(200, c.left, c.top, c.right, c.bottom, c.area, 104);
        EXPECT_FLOAT_EQ(r.x, c.x);
        EXPECT_FLOAT_EQ(r.y, c.y);
        EXPECT_FLOAT_EQ(r.w, 200.0f);
        EXPECT_FLOAT_EQ(r.h, 104.0f);
    }
}

}  // namespace
}  // namespace quorvel
