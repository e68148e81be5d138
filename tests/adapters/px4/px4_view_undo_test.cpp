// View steps (grid, border, zoom, reset) taken on a viewer's plot reach that plot after the
// viewer moved its row, and a reset's undo gives a paused live plot back what it showed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "tests/ui/commands/standard/standard_window.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

// The viewer drawing into the one figure of a window with the standard commands.
class Px4ViewUndo : public ::testing::Test {
protected:
    Px4ViewUndo() {
        manager.bridge = &live.bridge;
        window.open();
        sync.canvas_figure = &figure;
    }

    TempFolder folder;
    ULogReader reader;
    LiveBridge live;
    Px4PlotManager manager;
    test::StandardWindow window;
    Figure& figure = window.add_figure();
    Px4CanvasSync sync{reader, live.bridge, manager};
};

// The live plot keeps its axes when a log is opened; the log's rows go above it, so it moves
// down. "Hide grid" on it still undoes and redoes on it there.
TEST_F(Px4ViewUndo, ALiveRowMovedDownByAnOpenedLogKeepsItsGridUndo) {
    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("ATTITUDE", "roll");
    for (int k = 0; k < 20; ++k) live.push("ATTITUDE", k / 10.0, {{"roll", k * 0.5}});
    sync.poll();
    ASSERT_EQ(figure.axes.size(), 1u);
    Axes* live_plot = figure.axes[0].get();
    ASSERT_TRUE(live_plot->grid_visible);
    ASSERT_TRUE(window.run("view.toggle_grid"));  // the G key
    ASSERT_FALSE(live_plot->grid_visible);

    ASSERT_TRUE(sync.open_ulog(folder.write("battery.ulg", battery_only_log().writer().bytes())));
    sync.plot_field("battery_status", "current_a", -1);
    sync.poll();
    ASSERT_EQ(figure.axes.size(), 3u);  // the battery preset, the log's field, the live plot
    ASSERT_EQ(figure.axes[2].get(), live_plot);

    UndoManager& undo = window.ui.undo_mgr;
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(undo.skipped(), "");
    EXPECT_TRUE(live_plot->grid_visible);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(undo.skipped(), "");
    EXPECT_FALSE(live_plot->grid_visible);
    EXPECT_TRUE(figure.axes[0]->grid_visible);  // the log's rows are not the step's
    EXPECT_TRUE(figure.axes[1]->grid_visible);
}

// A row whose last line is deleted goes, and comes back itself when the delete is undone: the
// view steps taken on it before (grid, fit) still find it.
TEST_F(Px4ViewUndo, ARowBroughtBackByUndoingADeleteKeepsItsViewSteps) {
    ASSERT_TRUE(sync.open_ulog(folder.write("battery.ulg", battery_only_log().writer().bytes())));
    sync.plot_field("battery_status", "current_a", -1);
    sync.poll();
    ASSERT_EQ(figure.axes.size(), 2u);  // the battery preset, the log's field
    const Checked<Axes> field_row = figure.axes[1].get();  // reads null once it is freed
    window.ui.input_handler.set_active_axes(field_row);
    ASSERT_TRUE(window.run("view.toggle_grid"));
    ASSERT_FALSE(field_row->grid_visible);

    std::vector<DeletedSeries> line{DeletedSeries::of(&figure, *field_row, *field_row->series()[0])};
    delete_series(&window.ui.undo_mgr, nullptr, std::move(line));
    sync.poll();
    ASSERT_EQ(figure.axes.size(), 1u);

    UndoManager& undo = window.ui.undo_mgr;
    ASSERT_TRUE(undo.undo());  // the delete
    sync.poll();
    ASSERT_EQ(figure.axes.size(), 2u);
    ASSERT_NE(field_row.get(), nullptr) << "the row came back as new axes";
    EXPECT_EQ(figure.axes[1].get(), field_row.get());
    EXPECT_EQ(field_row->series().size(), 1u);
    ASSERT_TRUE(undo.undo());  // the grid
    EXPECT_EQ(undo.skipped(), "");
    EXPECT_TRUE(field_row->grid_visible);
}

// Reset View on the paused live plot, twice, each time after the plot held more samples than
// the channel keeps (it keeps 1000), 60,000 each. The resets' undo gives back the paused
// view with the samples it showed: the newest's whole; the older one's were let go, as both
// together are more than the viewer keeps for undo, so its undo follows the stream instead of
// showing an empty plot, and says why.
TEST_F(Px4ViewUndo, TheUndoOfAResetOfAPausedLivePlotGivesBackItsSamplesOrFollowsAndSaysWhy) {
    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("ATTITUDE", "roll");
    int sent = 0;
    const auto send = [&](int count) {
        for (int k = 0; k < count; ++k, ++sent) {
            live.push("ATTITUDE", sent / 10.0, {{"roll", (sent % 1000) * 0.001}});
            if (sent % 500 == 499) sync.poll();
        }
        sync.poll();
    };
    send(400);
    ASSERT_EQ(figure.axes.size(), 1u);
    Axes& plot = *figure.axes[0];
    window.ui.input_handler.set_active_axes(&plot);
    ASSERT_TRUE(plot.follows_stream());
    const auto roll = [&]() -> const LineSeries& { return dynamic_cast<const LineSeries&>(*plot.series()[0]); };
    using Samples = std::vector<std::pair<double, double>>;
    const auto samples_in = [&](AxisLimits range) {
        Samples out;
        const LineSeries& line = roll();
        for (std::size_t i = 0; i < line.x.size(); ++i)
            if (line.x[i] >= range.min && line.x[i] <= range.max) out.emplace_back(line.x[i], line.y[i]);
        return out;
    };

    struct Paused {
        AxisLimits x;
        Samples shown;
    };
    std::vector<Paused> paused;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const double newest = (sent - 1) / 10.0;
        plot.xlim(newest - 20.0, newest - 10.0);  // paused on what just came
        sync.poll();
        send(60000);
        paused.push_back({plot.x_limits(), samples_in(plot.x_limits())});
        ASSERT_GT(paused.back().shown.size(), 90u);
        ASSERT_TRUE(window.run("view.reset"));
        ASSERT_TRUE(plot.follows_stream());
        send(1500);  // the channel holds none of what the paused view showed
        ASSERT_TRUE(samples_in(paused.back().x).empty());
    }

    UndoManager& undo = window.ui.undo_mgr;
    ASSERT_TRUE(undo.undo());
    sync.poll();
    EXPECT_EQ(undo.skipped(), "");
    EXPECT_TRUE(plot.stream_paused());
    EXPECT_EQ(plot.x_limits(), paused[1].x);
    EXPECT_EQ(samples_in(paused[1].x), paused[1].shown);

    ASSERT_TRUE(undo.undo());
    sync.poll();
    EXPECT_EQ(undo.skipped(), "\"Reset view\" gave back following instead of the paused view: the samples it "
                              "showed were let go to keep memory bounded");
    EXPECT_TRUE(plot.follows_stream());
    EXPECT_FALSE(samples_in(plot.x_limits()).empty());
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
