/*
 * Tests the undo records that the standard commands and the undoable helpers push, by running
 * commands by id or calling helpers such as delete_series on a StandardWindow and then walking its
 * UndoManager back and forth. The tests cover grid and border toggles grouped apart for 2D and 3D
 * axes, series deletion and a figure home that refuses a series coming back, a formula that loses
 * the series it reads, and records that outlive their figure or whose plot moved or was replaced.
 * Results are read from the plots themselves, from skipped() and from the captured log. Where an
 * ImGui integration is attached, the tests also read its status note and its queue of series
 * removals.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/line_series.hpp"
#include "data/point_edit_choice.hpp"
#include "io/figure_serializer.hpp"
#include "io/io_test_support.hpp"
#include "standard_window.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/data_interaction.hpp"

namespace quorvel {
namespace {

using test::LogCapture;
using test::ScopedEnv;
using test::StandardWindow;
using test::TempDir;

// One toggle command over two 2D axes and one 3D axes pushes two entries, the 2D group first and
// the 3D group on top, so each group undoes on its own.
TEST(UndoableToggles, GridAndBorderGroup2DAnd3DAxesApart) {
    const struct {
        const char* command;
        const char* group_2d;
        const char* group_3d;
        bool is_grid;
    } cases[] = {
        {"view.toggle_grid", "Toggle grid", "Toggle 3D grid", true},
        {"view.toggle_border", "Toggle border", "Toggle 3D border", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        StandardWindow window;
        Figure& figure = window.add_figure();
        Axes& left = figure.subplot(1, 3, 1);
        Axes& right = figure.subplot(1, 3, 2);
        Axes3D& cube = figure.subplot3d(1, 3, 3);
        // A nonzero mask that the toggle sends to 0, as after_3d below states.
        cube.grid_planes = 5;
        window.open();
        UndoManager& undo = window.ui.undo_mgr;
        auto flags_2d = [&] {
            return c.is_grid ? std::vector<bool>{left.grid_visible, right.grid_visible}
                             : std::vector<bool>{left.border_visible, right.border_visible};
        };
        // The border flag is widened to int so that the grid mask and the box flag go through one
        // comparison.
        auto state_3d = [&] { return c.is_grid ? cube.grid_planes : int{cube.show_bounding_box}; };
        const int before_3d = state_3d();
        const int after_3d = 0;  // mask 5 goes to 0; the box is hidden

        ASSERT_TRUE(window.run(c.command));
        // Two entries, with the 3D group pushed last, so it is the one undo_description names.
        EXPECT_EQ(undo.undo_count(), 2u);
        EXPECT_EQ(undo.undo_description(), c.group_3d);
        EXPECT_EQ(flags_2d(), (std::vector<bool>{false, false}));
        EXPECT_EQ(state_3d(), after_3d);

        undo.undo();  // the 3D group first, alone
        EXPECT_EQ(state_3d(), before_3d);
        EXPECT_EQ(flags_2d(), (std::vector<bool>{false, false}));
        EXPECT_EQ(undo.undo_description(), c.group_2d);
        undo.undo();  // one step brings back both 2D axes
        EXPECT_EQ(flags_2d(), (std::vector<bool>{true, true}));
        // The two redos replay the groups in their first order, 2D and then 3D, so the undo that
        // follows reverts only the 3D group again.
        undo.redo();
        undo.redo();
        EXPECT_EQ(flags_2d(), (std::vector<bool>{false, false}));
        EXPECT_EQ(state_3d(), after_3d);
        undo.undo();
        EXPECT_EQ(state_3d(), before_3d);
    }
}

// With no planes shown, the toggle turns all of them on; here that is the mask 7.
TEST(UndoableToggles, ThreeDGridSwitchesBetweenNoPlanesAndAll) {
    StandardWindow window;
    Axes3D& cube = window.add_figure().subplot3d(1, 1, 1);
    cube.grid_planes = 0;
    window.open();
    ASSERT_TRUE(window.run("view.toggle_grid"));
    EXPECT_EQ(cube.grid_planes, 7);
    // A single entry here shows that the 2D group is pushed only when there are 2D axes.
    EXPECT_EQ(window.ui.undo_mgr.undo_count(), 1u);  // no 2D axes: no "Toggle grid" entry
    EXPECT_EQ(window.ui.undo_mgr.undo_description(), "Toggle 3D grid");
}

// A figure with no axes still runs both toggles, and nothing changes, so nothing is pushed.
TEST(UndoableToggles, FigureWithoutAxesLeavesNoEntry) {
    StandardWindow window;
    window.add_figure();
    window.open();
    ASSERT_TRUE(window.run("view.toggle_grid"));
    ASSERT_TRUE(window.run("view.toggle_border"));
    EXPECT_EQ(window.ui.undo_mgr.undo_count(), 0u);
}

// The helpers accept a null UndoManager and still apply their change.
TEST(UndoableToggles, WithoutUndoManagerTheChangeStillHappens) {
    FigureRegistry registry;
    auto owned = std::make_unique<Figure>(FigureConfig{100, 100});
    Figure& figure = *owned;
    const FigureRef ref{&registry, registry.register_figure(std::move(owned))};
    Axes& axes = figure.subplot(1, 1, 1);
    undoable_set_limits(nullptr, ref, axes, {2.0, 3.0}, {4.0, 5.0});
    EXPECT_DOUBLE_EQ(axes.x_limits().min, 2.0);
    EXPECT_DOUBLE_EQ(axes.y_limits().max, 5.0);
    // Grid and legend start shown, so one toggle each leaves both of them hidden.
    undoable_toggle_grid_all(nullptr, ref);
    undoable_toggle_legend(nullptr, ref);
    EXPECT_FALSE(axes.grid_visible);
    EXPECT_FALSE(figure.legend_visible);
}

// "series.delete" as the command does it, on every series of the axes.
void delete_all_series(StandardWindow& window, Axes& axes) {
    // All the records are built before delete_series runs, so the series list is not changed while
    // this loop walks it.
    std::vector<DeletedSeries> deleted;
    for (const auto& series : axes.series())
        deleted.push_back(DeletedSeries::of(window.ui.active_figure, axes, *series));
    // Without an interface, delete_series takes the series out itself; with one, it queues them,
    // and the next line carries them out as the window would between frames.
    delete_series(&window.ui.undo_mgr, window.ui.imgui.get(), std::move(deleted));
    if (window.ui.imgui) window.ui.imgui->carry_out_series_removals();
}

// Undo must give the deleted series back in their order, with their data and label, and a redo
// followed by an undo must not duplicate them.
TEST(DeleteSeriesRecord, UndoRedoUndoLeavesOneCopyOfEachSeries) {
    StandardWindow window;
    Axes& axes = window.add_figure().subplot(1, 1, 1);
    const std::vector<float> x{1.0f, 2.0f, 3.0f};
    axes.line(x, x).label("a");
    const std::vector<float> y{4.0f, 5.0f, 6.0f};
    axes.scatter(x, y).label("b");
    window.open();
    UndoManager& undo = window.ui.undo_mgr;

    delete_all_series(window, axes);
    EXPECT_EQ(undo.undo_description(), "Delete series");
    ASSERT_TRUE(undo.undo());
    ASSERT_EQ(axes.series().size(), 2u);
    // Index 1 is the scatter, the second series added, which shows that undo kept the order.
    const auto* scatter = dynamic_cast<const ScatterSeries*>(axes.series()[1].get());
    ASSERT_NE(scatter, nullptr);
    // The data was given as float and is held as double, hence the converted expectation.
    EXPECT_EQ(scatter->y, std::vector<double>(y.begin(), y.end()));
    EXPECT_EQ(scatter->label_text, "b");
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(axes.series().size(), 0u);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(axes.series().size(), 2u);
}

// With an ImGui integration attached, redo does not remove the series at once but queues an axes
// and series pair in pending_series_removals.
TEST(DeleteSeriesRecord, WithAnInterfaceRedoQueuesTheCopiesForRemoval) {
    StandardWindow window;
    Axes& axes = window.add_figure().subplot(1, 1, 1);
    const std::vector<float> x{1.0f, 2.0f};
    axes.line(x, x);
    window.ui.imgui = make_imgui_integration();
    window.open();

    delete_all_series(window, axes);
    // The removal carried out inside delete_all_series already took the series out, so this undo
    // is what brings it back.
    window.ui.undo_mgr.undo();
    ASSERT_EQ(axes.series().size(), 1u);
    window.ui.undo_mgr.redo();
    // Still there during this frame; queued for the window's between-frames removal.
    ASSERT_EQ(axes.series().size(), 1u);
    const auto& queued = window.ui.imgui->pending_series_removals;
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].axes, &axes);
    // The queued entry names the series object that the axes hold now.
    EXPECT_EQ(queued[0].series, axes.series()[0].get());
}

// A figure's home that refuses a series coming back (what it showed is shown again by another
// series) keeps it out: the step says why, also when it gives back the others, and its redo
// has nothing of it to take. Once the home no longer refuses, undo gives it back.
TEST(DeleteSeriesRecord, ASeriesItsHomeRefusesStaysOutAndTheStepSaysWhy) {
    StandardWindow window;
    Figure& figure = window.add_figure();
    Axes& axes = figure.subplot(1, 1, 1);
    const std::vector<float> x{1.0f, 2.0f};
    const Series* volts = &axes.line(x, x).label("volts");
    const Series* amps = &axes.line(x, x).label("amps");
    window.open();
    UndoManager& undo = window.ui.undo_mgr;
    bool shown_again = true;
    // take_back is asked about each series that an undo gives back: answering Refused with a
    // reason keeps that series out, while the default answer lets it in.
    figure.series_home.take_back = [&](std::unique_ptr<Series>& series, std::size_t) -> Figure::SeriesReturn {
        if (shown_again && series->label_text == "volts")
            return {Figure::SeriesReturn::Answer::Refused, "volts is plotted again"};
        return {};
    };
    // Lists the series by address, so the checks see exactly which objects are present and in what
    // order.
    const auto shown = [&] {
        std::vector<const Series*> list;
        for (const auto& series : axes.series()) list.push_back(series.get());
        return list;
    };

    // Only volts is deleted; with no interface, the removal happens at once.
    delete_series(&undo, nullptr, {DeletedSeries::of(&figure, axes, *const_cast<Series*>(volts))});
    ASSERT_TRUE(undo.undo());
    // When the only series of the step is refused, the whole step counts as skipped, and the
    // message quotes the home's reason.
    EXPECT_EQ(undo.skipped(), "\"Delete series\" skipped: volts is plotted again");
    EXPECT_EQ(shown(), std::vector<const Series*>{amps});
    ASSERT_TRUE(undo.redo());
    // The redo has nothing to remove because its undo gave nothing back; it says so and leaves
    // amps alone.
    EXPECT_EQ(undo.skipped(), "\"Delete series\" skipped: its undo gave nothing back");
    EXPECT_EQ(shown(), std::vector<const Series*>{amps});
    shown_again = false;
    // The same record is tried again, and with the refusal lifted it gives volts back with nothing
    // skipped.
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
    // volts comes back in its former place, before amps.
    EXPECT_EQ(shown(), (std::vector<const Series*>{volts, amps}));

    // Both deleted at once: the other comes back, and the step says what did not.
    shown_again = true;
    delete_all_series(window, axes);
    ASSERT_TRUE(undo.undo());
    // One of two series came back, so the message counts them rather than calling the whole step
    // skipped.
    EXPECT_EQ(undo.skipped(), "\"Delete series\" gave back 1 of 2 series: volts is plotted again");
    EXPECT_EQ(shown(), std::vector<const Series*>{amps});
    ASSERT_TRUE(undo.redo());
    // The redo removes amps, the only series the undo gave back, and has nothing to report.
    EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
    EXPECT_TRUE(shown().empty());
}

// Deleting the series a formula names says so at once, in the log and the status bar, and the
// formula's line keeps the points it had; undone, the formula follows again and the notice
// goes; redone, it is said again.
TEST(DeleteSeriesRecord, DeletingTheSeriesAFormulaNamesSaysSoAtOnce) {
    // Runs once with an interface, whose status note must carry the notice, and once without,
    // where only the log carries it.
    for (const bool with_interface : {true, false}) {
        SCOPED_TRACE(with_interface);
        LogCapture log;
        StandardWindow window;
        Figure& figure = window.add_figure();
        Axes& axes = figure.subplot(1, 1, 1);
        const std::vector<float> x{0.0f, 1.0f};
        const std::vector<float> volts_y{12.0f, 11.5f};
        const std::vector<float> amps_y{1.0f, 1.5f};
        LineSeries& volts = axes.line(x, volts_y);
        volts.label("volts");
        LineSeries& amps = axes.line(x, amps_y);
        amps.label("amps");
        if (with_interface) window.ui.imgui = make_imgui_integration();
        window.open();
        ImGuiIntegration* imgui = window.ui.imgui.get();
        if (imgui != nullptr) imgui->current_figure = &figure;
        UndoManager& undo = window.ui.undo_mgr;
        const Series* slots[] = {&volts};
        // s0_y reads slot 0, which is volts, and adds it to amps's own y: 1 + 12 and 1.5 + 11.5
        // both give 13.
        const std::optional<PointEdit> formula = formula_choice("y + s0_y", false, slots);
        ASSERT_TRUE(formula.has_value());
        ASSERT_EQ(apply_point_edit({&amps}, *formula, figure_alone(figure), &undo).changed, 1u);
        const std::vector<double> summed{13.0, 13.0};
        ASSERT_EQ(amps.y, summed);

        const std::string notice =
            "amps: 'y + s0_y' can no longer follow its data: s0 (volts) is gone; it goes on with the values it last read";
        // The log holds the notice after a "transform: " prefix, while the status note holds it
        // bare and flagged as an error; amps keeps 13, 13 throughout instead of being recomputed.
        const auto expect_told = [&](std::size_t times) {
            EXPECT_EQ(log.count("transform: " + notice), times);
            if (imgui != nullptr) {
                EXPECT_EQ(imgui->status_note, notice);
                EXPECT_TRUE(imgui->status_note_error);
            }
            EXPECT_EQ(amps.y, summed);
        };
        delete_series(&undo, imgui, {DeletedSeries::of(&figure, axes, volts)});
        expect_told(1);  // before the frame's end takes the series out
        if (imgui != nullptr) imgui->carry_out_series_removals();
        ASSERT_EQ(axes.series().size(), 1u);
        // Carrying out the queued removal does not announce it a second time.
        expect_told(1);

        const auto expect_followed_again = [&](std::size_t times) {
            EXPECT_EQ(log.count("transform: amps: its formula follows its data again"), times);
            if (imgui != nullptr) {
                EXPECT_TRUE(imgui->status_note.empty()) << imgui->status_note;
            }
            EXPECT_EQ(amps.y, summed);
        };
        // Undo gives volts back; the formula follows again, which logs once and clears the status
        // note.
        ASSERT_TRUE(undo.undo());
        ASSERT_EQ(axes.series().size(), 2u);
        expect_followed_again(1);

        ASSERT_TRUE(undo.redo());
        // The redo deletes volts again, and the notice is logged a second time.
        expect_told(2);
        // The redone removal is carried out before the next undo, as a frame would do between the
        // two.
        if (imgui != nullptr) imgui->carry_out_series_removals();
        ASSERT_TRUE(undo.undo());
        expect_followed_again(2);
    }
}

// Undo records pushed by commands on one figure, run after the figure went away.
void record_every_kind(StandardWindow& window, Axes& axes) {
    // Set so that the view commands acting on one axes act on this one.
    window.ui.input_handler.set_active_axes(&axes);
    for (const char* id : {"view.toggle_grid", "view.toggle_border", "view.toggle_legend",
                           "view.zoom_in", "view.autofit", "view.reset", "view.home"})
        ASSERT_TRUE(window.run(id)) << id;
    // The deletion comes last, so its record sits on top of the stack.
    delete_all_series(window, axes);
}

// Each record that finds nothing says so: "edit.undo" and "edit.redo" fail with the reason, which
// the status bar shows and the log tells at WARN.
TEST(UndoLifetimes, RecordsOfAClosedFigureDoNothingAndSaySo) {
    LogCapture log;
    StandardWindow window;
    window.ui.imgui = make_imgui_integration();
    Figure& figure = window.add_figure();
    Axes& axes = figure.subplot(1, 2, 1);
    figure.subplot3d(1, 2, 2);  // 3D grid and border records too
    const std::vector<float> x{1.0f, 2.0f};
    axes.line(x, x);
    window.open();
    record_every_kind(window, axes);
    const std::size_t records = window.ui.undo_mgr.undo_count();
    // Only a lower bound is checked, because the 3D subplot lets grid and border push a second
    // group on top of the 2D one.
    ASSERT_GE(records, 8u);

    // Cancelled before the figure goes, so that no view glide started by the commands above is
    // left running on axes that are about to be destroyed.
    window.ui.anim_controller.cancel_for_figure(figure);
    window.registry.unregister_figure(window.ids[0]);
    // Clears both current-figure slots, so no command can reach the closed figure through them.
    window.show(INVALID_FIGURE_ID);
    UndoManager& undo = window.ui.undo_mgr;
    while (undo.can_undo()) {
        const std::string what = undo.undo_description();
        // Run through the command registry rather than the UndoManager, so the reason comes back
        // as the command's error text and reaches the status bar.
        const std::optional<CommandResult> result = window.ui.cmd_registry.run("edit.undo");
        ASSERT_TRUE(result.has_value()) << what;
        // A group names the step of it that found nothing ("Hide border" of "Toggle border").
        EXPECT_TRUE(result->error.ends_with("\" skipped: its target no longer exists")) << what;
        EXPECT_EQ(window.ui.imgui->status_note, result->error);
        EXPECT_TRUE(window.ui.imgui->status_note_error);
    }
    // Every undone record is now redoable and must fail the same way; redo_count ends at 0, so
    // each failed redo still moves the stack along.
    while (undo.can_redo()) {
        const std::string what = undo.redo_description();
        const std::optional<CommandResult> result = window.ui.cmd_registry.run("edit.redo");
        ASSERT_TRUE(result.has_value()) << what;
        EXPECT_TRUE(result->error.ends_with("\" skipped: its target no longer exists")) << what;
    }
    EXPECT_EQ(undo.redo_count(), 0u);
    // Logged once from the undo and once from the redo of the deletion record.
    EXPECT_EQ(log.count("app: Undo record \"Delete series\" skipped: its target no longer exists"), 2u);
}

// Loading a figure file replaces the figure's axes; the records pushed for the old axes must leave
// the loaded axes alone.
TEST(UndoLifetimes, RecordsDoNotReachAxesReplacedByAFigureFile) {
    StandardWindow window;
    Figure& figure = window.add_figure();
    Axes& axes = figure.subplot(1, 2, 1);
    figure.subplot3d(1, 2, 2);
    const std::vector<float> x{1.0f, 2.0f};
    axes.line(x, x);
    axes.xlim(0.0, 10.0);
    window.open();
    record_every_kind(window, axes);
    // Cancelled so that no glide writes to the axes while the load replaces them.
    window.ui.anim_controller.cancel_for_figure(figure);

    const std::string path = ::testing::TempDir() + "undo_lifetimes.quorvel";
    ASSERT_TRUE(FigureSerializer::save(path, figure));
    ASSERT_TRUE(FigureSerializer::load(path, figure));
    std::remove(path.c_str());
    ASSERT_FALSE(figure.axes.empty());
    Axes& loaded = *figure.axes[0];
    // Distinct limits that any undo still reaching the new axes would overwrite.
    loaded.xlim(-7.0, 7.0);
    while (window.ui.undo_mgr.undo()) {}
    // A new object may land where the old one was; only a different one is checked.
    if (&loaded != &axes) {
        EXPECT_DOUBLE_EQ(loaded.x_limits().min, -7.0);
        EXPECT_DOUBLE_EQ(loaded.x_limits().max, 7.0);
    }
}

// What a view step changes on a plot.
struct PlotLook {
    bool grid = true;
    bool border = true;
    AxisLimits x;
    AxisLimits y;
    // Defaulted equality compares all four fields, so a single EXPECT_EQ checks a whole view.
    bool operator==(const PlotLook&) const = default;
};

PlotLook look_of(const Axes& axes) {
    return {axes.grid_visible, axes.border_visible, axes.x_limits(), axes.y_limits()};
}

// The figure and slot that hold `axes` now.
std::pair<Figure*, std::size_t> place_of(StandardWindow& window, const Axes& axes) {
    // Searches every registered figure because a plot can move to another one; {nullptr, 0} means
    // no figure holds the axes.
    for (Figure* figure : window.registry.all_figures())
        for (std::size_t slot = 0; slot < figure->axes.size(); ++slot)
            if (figure->axes[slot].get() == &axes) return {figure, slot};
    return {nullptr, 0};
}

// A view step taken on a plot still undoes and redoes on that plot after the plot moved (a
// row inserted above it, as the viewer's sync does on opening a log; or into another
// figure), and leaves the axes that took its old slot alone. Once the plot is destroyed the
// step says it found nothing.
TEST(UndoTargets, ViewStepsFollowTheirPlotWhereverItMoves) {
    // Every case runs with HOME set to a fresh temporary directory.
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    using Action = std::function<void(StandardWindow&, Axes&)>;
    // Wraps a command id as a step whose failure to run is fatal for that case.
    const auto run = [](const char* command) {
        return [command](StandardWindow& window, Axes&) {
            ASSERT_TRUE(window.run(command)) << command;
        };
    };
    const struct {
        const char* step;
        Action arrange;  // before the look the undo must give back
        Action take;
    } steps[] = {
        {"grid", nullptr, run("view.toggle_grid")},
        {"border", nullptr, run("view.toggle_border")},
        {"zoom to fit", nullptr, run("view.autofit")},
        {"zoom in (a limits change)", nullptr, run("view.zoom_in")},
        {"zoom out (a limits change)", nullptr, run("view.zoom_out")},
        {"reset view", nullptr, run("view.reset")},
        {"home", nullptr, run("view.home")},
        {"the workspace's view step",
         [](StandardWindow& window, Axes& plot) {
             // Saves a workspace at x -4..4 and y -8..8, then moves back to 2..3 on both axes, so
             // loading the workspace becomes a view change the undo must revert.
             plot.xlim(-4.0, 4.0);
             plot.ylim(-8.0, 8.0);
             ASSERT_TRUE(window.run("file.save_workspace"));
             plot.xlim(2.0, 3.0);
             plot.ylim(2.0, 3.0);
         },
         run("file.load_workspace")},
    };
    const struct {
        const char* move;
        bool to_other_figure;
    } moves[] = {{"a row inserted above", false}, {"into another figure", true}};

    // Each step is crossed with each move, and every pair gets a fresh window.
    for (const auto& step : steps) {
        for (const auto& move : moves) {
            SCOPED_TRACE(std::string(step.step) + ", moved " + move.move);
            StandardWindow window;
            Figure& figure = window.add_figure();
            Figure& other = window.add_figure();
            Axes& plot = figure.subplot(1, 1, 1);
            const std::vector<float> values{0.0f, 4.0f, 10.0f};
            plot.line(values, values);
            plot.xlim(2.0, 3.0);
            plot.ylim(2.0, 3.0);
            window.ui.imgui = make_imgui_integration();
            window.ui.data_interaction = std::make_unique<DataInteraction>();
            window.open();
            window.ui.input_handler.set_active_axes(&plot);
            UndoManager& undo = window.ui.undo_mgr;

            if (step.arrange) {
                ASSERT_NO_FATAL_FAILURE(step.arrange(window, plot));
            }
            const PlotLook before = look_of(plot);
            ASSERT_NO_FATAL_FAILURE(step.take(window, plot));
            window.ui.anim_controller.update(1.0f);  // the reset's glide, to its end
            const PlotLook after = look_of(plot);
            // A step that left the look unchanged would let the undo and redo checks below pass
            // without proving anything.
            ASSERT_NE(after, before);

            Axes* newcomer = nullptr;
            if (move.to_other_figure) {
                // The plot's owner moves into the other figure, and a new axes takes slot 0 of the
                // first one.
                other.axes.push_back(std::move(figure.axes[0]));
                figure.axes.clear();
                newcomer = &figure.subplot(1, 1, 1);
            } else {
                // A second row is added and swapped to the top, so the plot moves to slot 1 and
                // the newcomer takes slot 0.
                newcomer = &figure.subplot(2, 1, 2);
                std::swap(figure.axes[0], figure.axes[1]);
            }
            // In both moves, the newcomer now holds slot 0 of its figure, where the plot used to
            // be.
            ASSERT_EQ(place_of(window, *newcomer).second, 0u);
            const PlotLook newcomer_look = look_of(*newcomer);

            // The undo must reach the plot itself, not its former slot: the plot gets its earlier
            // look back, and the newcomer keeps its own.
            ASSERT_TRUE(undo.undo());
            EXPECT_EQ(undo.skipped(), "");
            EXPECT_EQ(look_of(plot), before);
            EXPECT_EQ(look_of(*newcomer), newcomer_look);
            ASSERT_TRUE(undo.redo());
            EXPECT_EQ(undo.skipped(), "");
            EXPECT_EQ(look_of(plot), after);
            EXPECT_EQ(look_of(*newcomer), newcomer_look);

            const auto [holder, slot] = place_of(window, plot);
            ASSERT_NE(holder, nullptr);
            // Removing the plot destroys it, so the next undo has no target left to find.
            ASSERT_TRUE(holder->remove_axes(slot));
            ASSERT_TRUE(undo.undo());
            EXPECT_TRUE(undo.skipped().ends_with("\" skipped: its target no longer exists"))
                << undo.skipped();
            EXPECT_EQ(look_of(*newcomer), newcomer_look);
        }
    }
}

}  // namespace
}  // namespace quorvel
