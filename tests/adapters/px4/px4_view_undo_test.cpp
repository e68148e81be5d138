// View steps (grid, border, zoom) taken on a viewer's plot reach that plot after the viewer
// moved its row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "tests/ui/commands/standard/standard_window.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

// The live plot keeps its axes when a log is opened; the log's rows go above it, so it moves
// down. "Hide grid" on it still undoes and redoes on it there.
TEST(Px4ViewUndo, ALiveRowMovedDownByAnOpenedLogKeepsItsGridUndo) {
    TempFolder folder;
    ULogReader reader;
    LiveBridge live;
    Px4PlotManager manager;
    manager.bridge = &live.bridge;
    test::StandardWindow window;
    Figure& figure = window.add_figure();
    window.open();
    Px4CanvasSync sync{reader, live.bridge, manager};
    sync.canvas_figure = &figure;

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
TEST(Px4ViewUndo, ARowBroughtBackByUndoingADeleteKeepsItsViewSteps) {
    TempFolder folder;
    ULogReader reader;
    LiveBridge live;
    Px4PlotManager manager;
    test::StandardWindow window;
    Figure& figure = window.add_figure();
    window.open();
    Px4CanvasSync sync{reader, live.bridge, manager};
    sync.canvas_figure = &figure;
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

}  // namespace
}  // namespace quorvel::adapters::px4::testing
