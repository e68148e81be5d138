// The plot model as a multi-process run puts it on the wire, and the change detection
// that decides what travels after the snapshot.
#include <gtest/gtest.h>

#include "app/ipc/message_type.hpp"
#include "app/ipc/state_records.hpp"
#include "app/multiproc_records.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/knob.hpp"

namespace quorvel {
namespace {

// Turns a braced list into a vector of the stated width, so calls taking float or double data get
// the intended type.
std::vector<float> floats(std::initializer_list<float> v) { return v; }
std::vector<double> doubles(std::initializer_list<double> v) { return v; }
// The points a record carries, whatever width they travel in.
template <typename T>
std::vector<double> as_doubles(const std::vector<T>& v) {
    // Widens each value to double; values held exactly in float compare exactly.
    return {v.begin(), v.end()};
}

// Two axes holding two and one series, an empty slot between them.
std::unique_ptr<Figure> two_axes_figure() {
    // One row of three slots; only slots 1 and 3 get axes, leaving slot 2 empty.
    auto figure = std::make_unique<Figure>(FigureConfig{800, 600});
    Axes& first = figure->subplot(1, 3, 1);
    first.xlabel("t");
    first.ylabel("v");
    first.title("speeds");
    first.grid(false);
    first.xlim(0.0, 10.0);
    first.ylim(-1.0, 1.0);
    // Five x values and three y values: the record pairs only the first three, but counts five
    // points.
    LineSeries& line = first.line(floats({0, 1, 2, 3, 4}), floats({5, 6, 7}));
    line.label("short y");
    line.line_width = 3.5f;
    line.style.marker_size = 9.0f;
    line.style.opacity = 0.5f;
    line.color = {0.1f, 0.2f, 0.3f, 0.4f};
    // A bar series, which below travels with no type name and no points.
    first.bar(floats({1, 2}), floats({3, 4}));
    Axes& third = figure->subplot(1, 3, 3);
    ScatterSeries& points = third.scatter(floats({1, 2}), floats({3, 4}));
    points.point_size = 7.0f;
    points.visible = false;
    return figure;
}

TEST(MultiprocRecords, FigureRecordCarriesAxesAndSeriesInOrder) {
    auto figure = two_axes_figure();
    // The id passed in becomes figure_id.
    ipc::FigureRecord r = figure_record(*figure, 102);
    EXPECT_EQ(r.figure_id, 102u);
    EXPECT_EQ(r.title, "Figure 3");
    EXPECT_EQ(r.width, 800u);
    EXPECT_EQ(r.height, 600u);
    EXPECT_EQ(r.grid_rows, 1u);
    EXPECT_EQ(r.grid_cols, 3u);
    EXPECT_EQ(r.window_id, 0u);

    ASSERT_EQ(r.axes.size(), 2u);  // the empty slot is skipped
    const ipc::AxisRecord& a = r.axes[0];
    EXPECT_EQ(a.x_min, 0.0);
    EXPECT_EQ(a.x_max, 10.0);
    EXPECT_EQ(a.y_min, -1.0);
    EXPECT_EQ(a.y_max, 1.0);
    EXPECT_FALSE(a.grid_visible);
    EXPECT_FALSE(a.is_3d);
    EXPECT_EQ(a.x_label, "t");
    EXPECT_EQ(a.y_label, "v");
    EXPECT_EQ(a.title, "speeds");

    // Series from every axes go into one list in axes order: the line and bars of the first axes,
    // then the scatter of the third.
    ASSERT_EQ(r.series.size(), 3u);
    const ipc::SeriesRecord& line = r.series[0];
    EXPECT_EQ(line.type, "line");
    EXPECT_EQ(line.label, "short y");
    EXPECT_EQ(line.line_width, 3.5f);
    EXPECT_EQ(line.marker_size, 9.0f);
    EXPECT_EQ(line.opacity, 0.5f);
    EXPECT_EQ(line.color[1], 0.2f);
    EXPECT_EQ(line.point_count, 5u);
    // Points are interleaved x then y for the three complete pairs: (0,5), (1,6), (2,7).
    EXPECT_EQ(as_doubles(line.data), doubles({0, 5, 1, 6, 2, 7}));
    const ipc::SeriesRecord& bars = r.series[1];
    EXPECT_EQ(bars.type, "");
    // With no setting of its own, a bar series gets width 2 and marker size 6.
    EXPECT_EQ(bars.line_width, 2.0f);
    EXPECT_EQ(bars.marker_size, 6.0f);
    EXPECT_EQ(bars.point_count, 0u);
    EXPECT_TRUE(bars.data.empty());
    const ipc::SeriesRecord& points = r.series[2];
    EXPECT_EQ(points.type, "scatter");
    EXPECT_EQ(points.line_width, 2.0f);
    // A scatter's point_size travels as marker_size.
    EXPECT_EQ(points.marker_size, 7.0f);
    EXPECT_FALSE(points.visible);
    for (const auto& s : r.series) EXPECT_EQ(s.aux_index, 0u);
}

TEST(MultiprocRecords, KnobRecordKeepsEveryField) {
    Knob knob;
    knob.name = "mode";
    knob.type = KnobType::Choice;
    knob.value = 2.0f;
    knob.min_val = 0.0f;
    knob.max_val = 2.0f;
    knob.step = 0.5f;
    knob.choices = {"a", "b", "c"};
    ipc::KnobRecord r = knob_record(knob);
    // The Choice type travels as the number 3, and every other field is copied as it was set.
    EXPECT_EQ(r, (ipc::KnobRecord{"mode", 3, 2.0f, 0.0f, 2.0f, 0.5f, {"a", "b", "c"}}));
}

TEST(MultiprocRecords, ChangeTrackerSendsOnlyWhatChanged) {
    auto figure = two_axes_figure();
    ChangeTracker tracker;
    std::vector<ipc::DiffOp> ops;
    tracker.collect(*figure, 100, ops);
    // First look: limits of both axes, and every series is dirty from its creation.
    ASSERT_EQ(ops.size(), 5u);
    // Op type 1 carries an axes' limits; here num_b holds 10 and num_c holds -1, the first axes' x
    // max and y min.
    EXPECT_EQ(ops[0].type, 1);
    EXPECT_EQ(ops[0].axes_index, 0u);
    EXPECT_EQ(ops[0].num_b, 10.0);
    EXPECT_EQ(ops[0].num_c, -1.0);
    // Op type 12 carries a series' points, interleaved like the record's data.
    EXPECT_EQ(ops[1].type, 12);
    EXPECT_EQ(ops[1].series_index, 0u);
    EXPECT_EQ(as_doubles(ops[1].data), doubles({0, 5, 1, 6, 2, 7}));
    EXPECT_EQ(ops[2].type, 12);
    EXPECT_EQ(ops[2].series_index, 1u);
    EXPECT_TRUE(ops[2].data.empty());
    EXPECT_EQ(ops[3].type, 1);
    EXPECT_EQ(ops[3].axes_index, 2u);  // empty slots are counted
    // The scatter is addressed by its axes slot (2) and its own index (0) within that axes.
    EXPECT_EQ(ops[4].axes_index, 2u);
    EXPECT_EQ(ops[4].series_index, 0u);
    for (const auto& op : ops) EXPECT_EQ(op.figure_id, 100u);

    ops.clear();
    tracker.collect(*figure, 100, ops);
    // Nothing changed since the last call, so there are no ops: the limits match what the tracker
    // saw last time, and the series flags were cleared.
    EXPECT_TRUE(ops.empty());

    figure->axes[0]->xlim(0.0, 20.0);
    auto& scatter = static_cast<ScatterSeries&>(*figure->axes[2]->series()[0]);
    scatter.append(5.0f, 6.0f);  // also widens the third axes' data limits
    tracker.collect(*figure, 100, ops);
    // Three ops: the first axes' new limits, the third axes' widened limits, and the scatter's
    // points, now three pairs.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].type, 1);
    EXPECT_EQ(ops[0].num_b, 20.0);
    EXPECT_EQ(ops[1].type, 1);
    EXPECT_EQ(ops[1].axes_index, 2u);
    EXPECT_EQ(ops[2].type, 12);
    EXPECT_EQ(as_doubles(ops[2].data), doubles({1, 3, 2, 4, 5, 6}));
    // collect clears a series' dirty flag once its points have been queued.
    EXPECT_FALSE(scatter.dirty);

    // The cache is per figure.
    ops.clear();
    tracker.collect(*figure, 101, ops);
    // A new figure id has nothing remembered, so both axes' limits go again. The dirty flags are
    // already clear, so no data op is sent.
    EXPECT_EQ(ops.size(), 2u);
}

// Points reach the display program as the series holds them, in the snapshot and in later
// changes: microsecond times since 1970 one apart and latitudes 1e-7 apart stay apart (as
// floats, 1.7e15 and 1.7e15 + 1 both went out as 1699999998017536).
TEST(MultiprocRecords, PointsCrossTheLinkAsTheSeriesHoldsThem) {
    const std::vector<double> t{1.7e15, 1.7e15 + 1, 1700000000000123.0};
    const std::vector<double> lat{47.3977420, 47.3977421, 47.39774203994966};
    Figure figure(FigureConfig{800, 600});
    Axes& axes = figure.subplot(1, 1, 1);
    axes.line(t, lat);
    axes.scatter(lat, t);
    const std::vector<double> line_points{t[0], lat[0], t[1], lat[1], t[2], lat[2]};
    const std::vector<double> scatter_points{lat[0], t[0], lat[1], t[1], lat[2], t[2]};

    // Exact comparison after encoding and decoding the snapshot: any narrowing to float would
    // merge the neighbouring values.
    const ipc::StateSnapshotPayload snapshot = *ipc::decode_state_snapshot(
        ipc::encode_state_snapshot({1, 42, {figure_record(figure, 100)}, {}}));
    ASSERT_EQ(snapshot.figures.size(), 1u);
    ASSERT_EQ(snapshot.figures[0].series.size(), 2u);
    EXPECT_EQ(as_doubles(snapshot.figures[0].series[0].data), line_points);
    EXPECT_EQ(as_doubles(snapshot.figures[0].series[1].data), scatter_points);

    ChangeTracker tracker;
    std::vector<ipc::DiffOp> ops;
    // A fresh tracker finds both series dirty, so both send their points as data ops.
    tracker.collect(figure, 100, ops);
    const ipc::StateDiffPayload diff = *ipc::decode_state_diff(ipc::encode_state_diff({1, 2, ops}));
    std::vector<std::vector<double>> sent;
    for (const ipc::DiffOp& op : diff.ops) {
        // Limit ops are skipped; only the points are compared, line first and then scatter.
        if (op.type == static_cast<std::uint8_t>(ipc::DiffOpType::SetSeriesData))
            sent.push_back(as_doubles(op.data));
    }
    EXPECT_EQ(sent, (std::vector<std::vector<double>>{line_points, scatter_points}));
}

}  // namespace
}  // namespace quorvel
