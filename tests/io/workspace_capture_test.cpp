#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"
#include "core/stat_series.hpp"
#include "core/surface_series.hpp"
#include "data/point_edit_choice.hpp"
#include "io/workspace.hpp"
#include "io/workspace_apply_backup.hpp"

namespace quorvel {
namespace {

const std::vector<float> xs{0, 1, 2}, ys{3, 4, 5}, zs{6, 7, 8};

TEST(WorkspaceCapture, EveryAxesOfAMixedFigureIsRecorded) {
    // A figure with one 3D axes and two 2D axes: the 3D axes first, then the 2D ones, each
    // with its position in its own list.
    Figure mixed(FigureConfig{800, 600});
    Axes3D& a3 = mixed.subplot3d(1, 3, 1);
    a3.xlim(-1, 1);
    a3.zlim(2, 4);
    a3.zlabel("alt");
    a3.grid_planes = 3;
    a3.line3d(xs, ys, zs).label("path");
    a3.surface(std::vector<float>{0, 1}, std::vector<float>{0, 1}, std::vector<float>{1, 2, 3, 4})
        .colormap_type = ColormapType::Jet;
    mixed.subplot(1, 3, 2).line(xs, ys);
    mixed.subplot(1, 3, 3).scatter(xs, ys);

    // A 2D figure whose first slot is empty, with a box plot (recorded without a type).
    Figure flat(FigureConfig{640, 480});
    Axes& b = flat.subplot(1, 2, 2);
    b.xlabel("t");
    b.xlim(10, 20);
    b.line(xs, ys).line_width = 5;
    b.box_plot();

    const WorkspaceData data =
        Workspace::capture({&mixed, nullptr, &flat}, 1, "dark", false, 250, true);
    EXPECT_EQ(data.theme_name, "dark");
    EXPECT_EQ(data.active_figure_index, 1u);
    EXPECT_FALSE(data.inspector_visible);
    EXPECT_EQ(data.inspector_width, 250.0f);
    EXPECT_TRUE(data.nav_rail_expanded);
    ASSERT_EQ(data.figures.size(), 2u);

    const auto& m = data.figures[0];
    EXPECT_EQ(m.width, 800u);
    EXPECT_EQ(m.grid_cols, 3);
    ASSERT_EQ(m.axes.size(), 3u);
    EXPECT_TRUE(m.axes[0].is_3d);
    EXPECT_EQ(m.axes[0].axes_index, 0u);
    EXPECT_EQ(m.axes[0].x_min, -1.0f);
    for (std::size_t j : {1u, 2u}) {
        EXPECT_FALSE(m.axes[j].is_3d);
        EXPECT_EQ(m.axes[j].axes_index, j);  // the 2D list is [empty, line, scatter]
    }
    ASSERT_EQ(m.axes_3d.size(), 1u);
    EXPECT_EQ(m.axes_3d[0].axes_index, 0u);
    EXPECT_EQ(m.axes_3d[0].z_max, 4.0f);
    EXPECT_EQ(m.axes_3d[0].z_label, "alt");
    EXPECT_EQ(m.axes_3d[0].grid_planes, 3);
    EXPECT_FALSE(m.axes_3d[0].camera_state.empty());
    ASSERT_EQ(m.series.size(), 4u);
    EXPECT_EQ(m.series[2].type, "line");
    EXPECT_EQ(m.series[3].type, "scatter");
    EXPECT_EQ(m.series[0].type, "line3d");
    EXPECT_EQ(m.series[0].name, "path");
    EXPECT_EQ(m.series[0].point_count, 3u);
    EXPECT_EQ(m.series[1].type, "surface");
    EXPECT_EQ(m.series[1].colormap_type, 5);
    EXPECT_EQ(m.series[1].point_count, 4u);

    const auto& f = data.figures[1];
    ASSERT_EQ(f.axes.size(), 1u);
    EXPECT_EQ(f.axes[0].axes_index, 1u);  // the empty slot keeps its place
    EXPECT_EQ(f.axes[0].x_label, "t");
    EXPECT_EQ(f.axes[0].x_min, 10.0f);
    EXPECT_TRUE(f.axes[0].auto_fit);
    ASSERT_EQ(f.series.size(), 2u);
    EXPECT_EQ(f.series[0].line_width, 5.0f);
    EXPECT_EQ(f.series[1].type, "");
    EXPECT_EQ(f.series[1].point_count, 0u);
}

// Each series' edits are recorded as the user chose them. A series a formula names goes by its
// data source, else by its place among the figures recorded (a series id means nothing in
// another run), and without one when it is in none of them.
TEST(WorkspaceCapture, EditsAreRecordedWithTheSeriesTheyName) {
    Figure before(FigureConfig{640, 480});
    before.subplot(1, 1, 1).line(xs, ys);
    Figure plots(FigureConfig{640, 480});
    Series& volts = plots.subplot(2, 1, 1).line(xs, ys).label("volts");
    volts.data_source = "px4 log battery_status.voltage_v";
    Axes& lower = plots.subplot(2, 1, 2);
    Series& temp = lower.line(xs, ys).label("temp");
    Series& amps = lower.line(xs, ys).label("amps");
    Figure unsaved(FigureConfig{640, 480});
    Series& gone = unsaved.subplot(1, 1, 1).line(xs, ys).label("gone");

    const Series* slots[] = {&volts, &temp, &gone};
    std::optional<PointEdit> formula = formula_choice("y - s0_y + s1_y * s2_y", false, slots);
    ASSERT_TRUE(formula.has_value());
    PointEdit fft;
    fft.description = fft.transform_name = "FFT";
    fft.transform_type = TransformType::FFT;
    fft.params.fft_db = true;
    fft.params.sample_rate = 250.5;
    amps.point_edits = {*formula, fft};

    const WorkspaceData data = Workspace::capture({&before, nullptr, &plots}, 0, "night", true, 320, false);
    ASSERT_EQ(data.figures.size(), 2u);
    const auto& series = data.figures[1].series;
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].edits, std::vector<WorkspaceData::EditData>{});
    EXPECT_EQ(series[1].edits, std::vector<WorkspaceData::EditData>{});
    ASSERT_TRUE(series[2].edits.has_value());
    ASSERT_EQ(series[2].edits->size(), 2u);
    WorkspaceData::EditData formula_record;
    formula_record.kind = "formula";
    formula_record.description = formula_record.formula = "y - s0_y + s1_y * s2_y";
    formula_record.named = {{0, "px4 log battery_status.voltage_v", "volts", std::nullopt},
                            {1, "", "temp", WorkspaceData::SeriesPlace{1, 1, 0}},
                            {2, "", "gone", std::nullopt}};
    EXPECT_EQ(series[2].edits->at(0), formula_record);
    WorkspaceData::EditData fft_record;
    fft_record.description = fft_record.transform_name = "FFT";
    fft_record.transform_type = 13;
    fft_record.params = fft.params;
    EXPECT_EQ(series[2].edits->at(1), fft_record);
    EXPECT_EQ(data.figures[0].series[0].edits, std::vector<WorkspaceData::EditData>{});
}

TEST(WorkspaceApply, RecordsReturnToTheAxesTheyWereCapturedFrom) {
    Figure flat(FigureConfig{640, 480});
    Axes& a = flat.subplot(1, 2, 2);  // 2D list [empty, A]
    a.line(xs, ys);
    a.xlim(10, 20);
    a.ylim(-1, 1);
    a.grid(false);
    flat.legend_visible = false;
    Figure solid(FigureConfig{640, 480});
    Axes3D& c = solid.subplot3d(1, 1, 1);
    c.zlim(5, 6);
    c.camera->azimuth = 10;
    c.lighting_enabled = false;
    c.scatter3d(xs, ys, zs);
    c.line3d(xs, ys, zs);

    const WorkspaceData saved =
        Workspace::capture({&flat, &solid}, 0, "night", true, 320, false);
    WorkspaceData round;
    ASSERT_TRUE(Workspace::deserialize_json(Workspace::serialize_json(saved), round));

    // Change everything the record holds, then apply it back.
    a.xlim(0, 1);
    a.ylim(0, 1);
    a.grid(true);
    flat.legend_visible = true;
    a.autoscale_mode(AutoscaleMode::Padded);
    c.zlim(0, 1);
    c.camera->azimuth = 200;
    c.lighting_enabled = true;
    c.series()[0]->visible = false;
    c.series()[1]->visible = false;
    EXPECT_TRUE(Workspace::apply(round, {&flat, &solid}));
    EXPECT_EQ(a.x_limits(), (AxisLimits{10, 20}));  // stored limits win over fitting
    EXPECT_EQ(a.y_limits(), (AxisLimits{-1, 1}));
    EXPECT_FALSE(a.grid_visible);
    EXPECT_FALSE(flat.legend_visible);
    EXPECT_TRUE(solid.legend_visible);
    EXPECT_EQ(c.z_limits(), (AxisLimits{5, 6}));
    EXPECT_FLOAT_EQ(c.camera->azimuth, 10.0f);
    EXPECT_FALSE(c.lighting_enabled);
    EXPECT_TRUE(c.series()[0]->visible);
    EXPECT_TRUE(c.series()[1]->visible);
}

TEST(WorkspaceApply, AMixedFigureGetsBackItsViewsOfBothKinds) {
    Figure mixed(FigureConfig{800, 600});
    Axes3D& cube = mixed.subplot3d(1, 2, 1);
    cube.zlim(5, 6);
    cube.scatter3d(xs, ys, zs);
    Axes& plot = mixed.subplot(1, 2, 2);
    plot.xlim(10, 20);
    plot.grid(false);
    plot.line(xs, ys);
    plot.line(xs, ys).visible = false;
    const WorkspaceData saved = Workspace::capture({&mixed}, 0, "night", true, 320, false);
    WorkspaceData round;
    ASSERT_TRUE(Workspace::deserialize_json(Workspace::serialize_json(saved), round));

    cube.zlim(0, 1);
    plot.xlim(0, 1);
    plot.grid(true);
    plot.series()[0]->visible = false;
    plot.series()[1]->visible = true;
    EXPECT_TRUE(Workspace::apply(round, {&mixed}));
    EXPECT_EQ(cube.z_limits(), (AxisLimits{5, 6}));
    EXPECT_EQ(plot.x_limits(), (AxisLimits{10, 20}));
    EXPECT_FALSE(plot.grid_visible);
    EXPECT_TRUE(plot.series()[0]->visible);
    EXPECT_FALSE(plot.series()[1]->visible);
}

// A live plot brought back from a workspace follows the live data with y fitted to what its
// window shows, whatever paused it (a zoom, or Manual mode, which would hold y at [0, 1]); a
// load that fails part-way puts it back paused as it was.
TEST(WorkspaceApply, ALivePlotFollowsWithYFittedWhateverPausedIt) {
    const struct {
        const char* what;
        void (*pause)(Axes&);
    } cases[] = {
        {"a zoom", [](Axes& a) {
             a.xlim(20, 30);
             a.ylim(-0.166, 0.397);
         }},
        {"Manual mode", [](Axes& a) {
             a.xlim(20, 30);
             a.autoscale_mode(AutoscaleMode::Manual);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Figure figure(FigureConfig{640, 480});
        Axes& live = figure.subplot(1, 1, 1);
        std::vector<double> t, v;
        for (int k = 0; k <= 100; ++k) {
            t.push_back(k);
            v.push_back(k / 10.0);
        }
        live.line(t, v);
        live.presented_buffer(10.0f);
        live.set_presented_buffer_right_edge(100.0);
        const WorkspaceData saved = Workspace::capture({&figure}, 0, "night", true, 320, false);
        c.pause(live);
        const AxisLimits paused_y = live.y_limits();
        const AutoscaleMode paused_mode = live.autoscale_mode();

        const WorkspaceApplyBackup before({&figure});
        EXPECT_TRUE(Workspace::apply(saved, {&figure}));
        EXPECT_TRUE(live.follows_stream());
        EXPECT_EQ(live.x_limits(), (AxisLimits{90, 100}));
        EXPECT_NEAR(live.y_limits().min, 8.95, 1e-9);  // 9 .. 10, padded 5 %
        EXPECT_NEAR(live.y_limits().max, 10.05, 1e-9);

        before.put_back();
        EXPECT_TRUE(live.stream_paused());
        EXPECT_EQ(live.autoscale_mode(), paused_mode);
        EXPECT_EQ(live.x_limits(), (AxisLimits{20, 30}));
        EXPECT_EQ(live.y_limits(), paused_y);
    }
}

// A series that moved since the save (deleted and plotted again, so now after the other) gets
// its own record's visibility, not that of the series in its old place.
TEST(WorkspaceApply, AMovedSeriesKeepsItsOwnVisibility) {
    Figure figure(FigureConfig{100, 100});
    Axes& axes = figure.subplot(1, 1, 1);
    axes.line(xs, ys).label("volts");
    axes.line(xs, ys).label("amps").visible = false;
    const WorkspaceData data = Workspace::capture({&figure}, 0, "night", true, 320, false);

    ASSERT_TRUE(axes.remove_series(0));
    axes.line(xs, ys).label("volts");  // now second
    axes.series()[0]->visible = true;
    EXPECT_TRUE(Workspace::apply(data, {&figure}));
    EXPECT_EQ(axes.series()[0]->label_text, "amps");
    EXPECT_FALSE(axes.series()[0]->visible);
    EXPECT_TRUE(axes.series()[1]->visible);
}

TEST(WorkspaceApply, CountsOfRecordsAndFiguresMayDiffer) {
    Figure one(FigureConfig{100, 100}), two(FigureConfig{100, 100});
    for (Figure* f : {&one, &two}) {
        Axes& axes = f->subplot(1, 1, 1);
        axes.line(xs, ys);
        axes.line(xs, ys);
        axes.xlim(1, 2);
    }
    WorkspaceData data = Workspace::capture({&one}, 0, "night", true, 320, false);
    data.figures[0].axes[0].x_min = 5;
    data.figures[0].axes[0].x_max = 6;
    data.figures[0].series.resize(1);  // shorter than the live series
    data.figures[0].series[0].visible = false;
    // A 3D record for a 2D axes changes nothing.
    data.figures[0].axes.push_back(data.figures[0].axes[0]);
    data.figures[0].axes[1].is_3d = true;
    data.figures[0].axes[1].x_min = 99;

    EXPECT_TRUE(Workspace::apply(data, {&one, &two, nullptr}));
    EXPECT_EQ(one.axes[0]->x_limits(), (AxisLimits{5, 6}));
    EXPECT_FALSE(one.axes[0]->series()[0]->visible);
    EXPECT_TRUE(one.axes[0]->series()[1]->visible);
    EXPECT_EQ(two.axes[0]->x_limits(), (AxisLimits{1, 2}));  // no record for it

    data.figures.push_back(data.figures[0]);
    data.figures.push_back(data.figures[0]);
    EXPECT_TRUE(Workspace::apply(data, {nullptr}));  // extra records are ignored
    EXPECT_TRUE(Workspace::apply(WorkspaceData{}, {&one}));
}

}  // namespace
}  // namespace quorvel
