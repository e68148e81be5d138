#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <span>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/axes_3d.hpp"
#include "core/line_series.hpp"
#include "files/atomic_file.hpp"
#include "ui/interaction/data_markers.hpp"
#include "core/series_3d.hpp"
#include "data/point_edit_choice.hpp"
#include "data/transform_registry.hpp"
#include "io/figure_serializer.hpp"
#include "io/figure_file_bytes.hpp"
#include "io/file_chooser.hpp"
#include "io/io_test_support.hpp"
#include "io/workspace.hpp"
#include "standard_window.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/standard/file_commands.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "ui/dialogs/typed_values_line.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"

namespace quorvel {
namespace {

using test::LogCapture;
using test::ScopedEnv;
using test::StandardWindow;
using test::TempDir;

// Answers every dialog at once with `answer` (empty: cancelled).
class AnsweringChooser : public ui::FileChooser {
public:
    AnsweringChooser() { ui::set_file_chooser(this); }
    ~AnsweringChooser() override { ui::set_file_chooser(nullptr); }
    void request(ui::FileDialogRequest, ui::FileDialogDone done) override { done(answer); }
    std::string answer;
};

std::string theme_name() { return ui::ThemeManager::instance().current_theme_name(); }

// A window with two figures, a 2D one and a 3D one (and `more_plots` 2D ones after them),
// an interface layer that is never started and a data-interaction layer.
struct WorkspaceWindow : StandardWindow {
    explicit WorkspaceWindow(int more_plots = 0) {
        plot = &add_figure().subplot(1, 1, 1);
        cube = &add_figure().subplot3d(1, 1, 1);
        for (int i = 0; i < more_plots; ++i) add_figure().subplot(1, 1, 1);
        ui.imgui = make_imgui_integration();
        ui.data_interaction = std::make_unique<DataInteraction>();
        open();
    }
    LayoutManager& layout() { return ui.imgui->layout_manager(); }
    void set_view(double x0, double x1, float azimuth) {
        plot->xlim(x0, x1);
        plot->ylim(x0 * 2, x1 * 2);
        cube->xlim(x0, x1);
        cube->camera->azimuth = azimuth;
    }
    void expect_plot(double x0, double x1) {
        EXPECT_DOUBLE_EQ(plot->x_limits().min, x0);
        EXPECT_DOUBLE_EQ(plot->x_limits().max, x1);
        EXPECT_DOUBLE_EQ(plot->y_limits().max, x1 * 2);
    }
    void expect_cube(double x0, double x1, float azimuth) {
        EXPECT_DOUBLE_EQ(cube->x_limits().min, x0);
        EXPECT_DOUBLE_EQ(cube->x_limits().max, x1);
        EXPECT_FLOAT_EQ(cube->camera->azimuth, azimuth);
    }
    Axes* plot = nullptr;
    Axes3D* cube = nullptr;
};

TEST(WorkspaceCommands, SaveThenLoadRestoresTheWindowAndOneUndoOnlyTheView) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w;
    ui::ThemeManager::instance().set_theme("light");
    w.set_view(1, 3, 120.0f);
    w.layout().set_inspector_visible(false);
    w.layout().set_nav_rail_expanded(true);
    w.ui.data_interaction->crosshair.enabled = true;
    w.ui.fig_manager->set_title(w.ids[1], "Battery");
    w.ui.fig_manager->switch_to(w.ids[1]);  // saved as tab position 1
    ASSERT_TRUE(w.run("file.save_workspace"));
    ASSERT_TRUE(std::filesystem::exists(home.file(".config/quorvel/workspace.quorvel")));
    EXPECT_EQ(w.ui.undo_mgr.undo_count(), 0u);

    // Everything changes, then the workspace comes back. (Going back to the first tab
    // restores the limits it was left with, so the view changes after.)
    w.ui.fig_manager->switch_to(w.ids[0]);
    ui::ThemeManager::instance().set_theme("dark");
    w.set_view(-5, 5, 10.0f);
    w.layout().set_inspector_visible(true);
    w.layout().set_nav_rail_expanded(false);
    w.ui.data_interaction->crosshair.enabled = false;
    w.ui.fig_manager->set_title(w.ids[1], "Other");
    w.show(w.ids[0]);
    ASSERT_TRUE(w.run("file.load_workspace"));
    w.expect_plot(1, 3);
    w.expect_cube(1, 3, 120.0f);
    EXPECT_EQ(theme_name(), "light");
    EXPECT_FALSE(w.layout().is_inspector_visible());
    EXPECT_TRUE(w.layout().is_nav_rail_expanded());
    EXPECT_TRUE(w.ui.data_interaction->crosshair.enabled);
    EXPECT_EQ(w.ui.fig_manager->get_title(w.ids[1]), "Battery");
    EXPECT_EQ(w.ui.fig_manager->pending_switch, w.ids[1]);
    ASSERT_EQ(w.ui.undo_mgr.undo_count(), 1u);
    EXPECT_EQ(w.ui.undo_mgr.undo_description(), "Load workspace");

    // One undo: the current figure's limits only; the other figure, theme, panels and
    // titles stay as loaded.
    ASSERT_TRUE(w.run("edit.undo"));
    w.expect_plot(-5, 5);
    w.expect_cube(1, 3, 120.0f);
    EXPECT_EQ(theme_name(), "light");
    EXPECT_FALSE(w.layout().is_inspector_visible());
    EXPECT_EQ(w.ui.fig_manager->get_title(w.ids[1]), "Battery");
    ASSERT_TRUE(w.run("edit.redo"));
    w.expect_plot(1, 3);

    // With the 3D figure current, the undo takes its limits and camera back.
    w.set_view(-5, 5, 10.0f);
    w.show(w.ids[1]);
    ASSERT_TRUE(w.run("file.load_workspace"));
    w.expect_cube(1, 3, 120.0f);
    ASSERT_TRUE(w.run("edit.undo"));
    w.expect_cube(-5, 5, 10.0f);
    w.expect_plot(1, 3);
    ui::ThemeManager::instance().set_theme("night");
}

TEST(WorkspaceCommands, LoadWithoutFileOrCurrentFigureChangesNothing) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w;
    ui::ThemeManager::instance().set_theme("night");
    w.set_view(1, 3, 120.0f);

    ASSERT_TRUE(w.run("file.load_workspace"));  // no file yet
    w.expect_plot(1, 3);
    EXPECT_EQ(w.ui.undo_mgr.undo_count(), 0u);

    ui::ThemeManager::instance().set_theme("light");
    ASSERT_TRUE(w.run("file.save_workspace"));
    ui::ThemeManager::instance().set_theme("night");
    w.show(INVALID_FIGURE_ID);
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(theme_name(), "night");
    EXPECT_EQ(w.ui.undo_mgr.undo_count(), 0u);
}

TEST(WorkspaceCommands, SplitPanesComeBackInAFreshWindow) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    {
        WorkspaceWindow saved;
        saved.show_in_single_pane();
        ASSERT_TRUE(saved.run("view.split_right"));
        saved.ui.fig_manager->switch_to(saved.ids[1]);
        saved.ui.dock_system.split_view.set_active_figure_index(saved.ids[1]);
        ASSERT_TRUE(saved.run("file.save_workspace"));
    }

    WorkspaceWindow fresh;
    fresh.show_in_single_pane();
    ASSERT_TRUE(fresh.run("file.load_workspace"));
    const SplitViewManager& split = fresh.ui.dock_system.split_view;
    ASSERT_TRUE(split.is_split());
    const SplitPane& root = *split.root();
    EXPECT_EQ(root.direction, SplitDirection::Horizontal);
    EXPECT_FLOAT_EQ(root.ratio, 0.5f);
    ASSERT_TRUE(root.first->is_leaf() && root.second->is_leaf());
    EXPECT_EQ(root.first->figure_ids, std::vector<FigureId>{fresh.ids[0]});
    EXPECT_EQ(root.second->figure_ids, std::vector<FigureId>{fresh.ids[1]});
    EXPECT_EQ(split.active_figure_index(), fresh.ids[1]);
    EXPECT_EQ(fresh.ui.fig_manager->pending_switch, fresh.ids[1]);
    EXPECT_TRUE(fresh.ui.imgui->status_note.empty());
}

TEST(WorkspaceCommands, FiguresTheWindowLacksAreNamedAndTheirPanesNotLaidOut) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    {
        WorkspaceWindow saved(2);
        saved.set_view(1, 3, 120.0f);
        saved.ui.fig_manager->set_title(saved.ids[3], "Battery");
        saved.show_in_single_pane();
        ASSERT_TRUE(saved.run("view.split_right"));  // [1 3 4] beside [2]
        ASSERT_TRUE(saved.run("file.save_workspace"));
    }

    WorkspaceWindow fresh;
    fresh.show_in_single_pane();
    LogCapture log;
    ASSERT_TRUE(fresh.run("file.load_workspace"));
    // The figures the window has take their views; its panes stay as they were.
    fresh.expect_plot(1, 3);
    fresh.expect_cube(1, 3, 120.0f);
    EXPECT_FALSE(fresh.ui.dock_system.split_view.is_split());
    EXPECT_EQ(log.count("workspace: Split layout not applied: a pane lists figure 3 and this "
                        "window has 2"),
              1u);
    const std::string said = "Workspace loaded; not in this window: Figure 3, Battery";
    EXPECT_EQ(fresh.ui.imgui->status_note, said);
    EXPECT_FALSE(fresh.ui.imgui->status_note_error);
    EXPECT_EQ(log.count("app: " + said), 1u);
}

// Data markers come back on the series and point they were on, in their own figure even where
// another figure has a series of that name. A series that moved within its figure still gets
// its marker; one that is gone does not (nor does another figure's namesake), and the status
// bar says which. A marker still in place is not doubled.
TEST(WorkspaceCommands, DataMarkersComeBackOnTheirSeries) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w(1);
    const std::vector<float> x{0, 1, 2, 3, 4}, y{10, 11, 12, 13, 14}, z{20, 21, 22, 23, 24};
    Series& altitude = w.plot->line(x, y).label("altitude");
    Series& roll = w.plot->line(x, z).label("roll");
    Axes& other = *w.registry.get(w.ids[2])->axes[0];
    Series& other_altitude = other.line(x, z).label("altitude");
    DataMarkerManager& markers = w.ui.data_interaction->markers;
    markers.add(2, 12, &altitude, 2, w.plot, 0, false);
    markers.add(3, 23, &other_altitude, 3, &other, 0, false);
    markers.add(1, 21, &roll, 1, w.plot, 0, false);
    ASSERT_TRUE(w.run("file.save_workspace"));
    const auto pins = [&] {
        std::vector<std::tuple<const Series*, const Axes*, std::size_t, float, float>> out;
        for (const DataMarker& m : markers.markers())
            out.emplace_back(m.series.get(), m.axes.get(), m.point_index, m.data_x, m.data_y);
        return out;
    };
    using Pins = std::vector<std::tuple<const Series*, const Axes*, std::size_t, float, float>>;
    const Pins all{{&altitude, w.plot, 2, 2.0f, 12.0f},
                   {&other_altitude, &other, 3, 3.0f, 23.0f},
                   {&roll, w.plot, 1, 1.0f, 21.0f}};

    markers.clear();
    w.ui.imgui->status_note.clear();
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(pins(), all);
    EXPECT_TRUE(w.ui.imgui->status_note.empty()) << w.ui.imgui->status_note;
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(pins(), all) << "markers still in place are not doubled";

    markers.clear();
    ASSERT_TRUE(w.plot->remove_series(0));  // altitude goes, roll moves up
    LogCapture log;
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(pins(), (Pins{{&other_altitude, &other, 3, 3.0f, 23.0f}, {&roll, w.plot, 1, 1.0f, 21.0f}}));
    const std::string said = "Workspace loaded; 1 data marker not put back, no such point of altitude";
    EXPECT_EQ(w.ui.imgui->status_note, said);
    EXPECT_FALSE(w.ui.imgui->status_note_error);
    EXPECT_EQ(log.count("app: " + said), 1u);

    // A marker whose point the file gives as anything but a whole number (one written with a
    // fraction or an exponent too) is named with why, never put on another point; the others
    // come back.
    const std::string path = Workspace::default_path();
    const std::string saved = test::read_bytes(path);
    const std::string roll_point = "\"series_label\": \"roll\",\n        \"point_index\": 1,";
    ASSERT_NE(saved.find(roll_point), std::string::npos) << saved;
    const struct {
        const char* written;
        const char* read;
    } cases[] = {{"1.0", "1.0"}, {"1e0", "1.0"}, {"1.5", "1.5"}, {"\"1\"", "\"1\""}, {"-1", "-1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::string text = saved;
        text.replace(text.find(roll_point), roll_point.size(),
                     "\"series_label\": \"roll\",\n        \"point_index\": " + std::string(c.written) + ",");
        test::write_bytes(path, text);
        markers.clear();
        ASSERT_TRUE(w.run("file.load_workspace"));
        EXPECT_EQ(pins(), (Pins{{&other_altitude, &other, 3, 3.0f, 23.0f}}));
        EXPECT_EQ(w.ui.imgui->status_note,
                  said + "; data marker not put back on roll: its \"point_index\" is " + c.read +
                      ", not a whole number from 0 to 18446744073709551615");
    }
}

// The undo of a load takes off the markers the load put on, and only those: one that was in
// place already (the file has it too) and one the user pinned that the file lacks stay. Redo
// puts them on again; a marker whose series went meanwhile is named as skipped, with what the
// step did.
TEST(WorkspaceCommands, UndoOfALoadTakesOffTheMarkersItPutOn) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w;
    const std::vector<float> x{0, 1, 2, 3}, y{10, 11, 12, 13}, z{20, 21, 22, 23};
    Series& altitude = w.plot->line(x, y).label("altitude");
    Series& roll = w.plot->line(x, z).label("roll");
    DataMarkerManager& markers = w.ui.data_interaction->markers;
    markers.add(1, 11, &altitude, 1, w.plot, 0, false);
    markers.add(2, 22, &roll, 2, w.plot, 0, false);
    ASSERT_TRUE(w.run("file.save_workspace"));
    using Pins = std::vector<std::pair<const Series*, std::size_t>>;
    const auto pins = [&] {
        Pins out;
        for (const DataMarker& m : markers.markers()) out.emplace_back(m.series.get(), m.point_index);
        return out;
    };

    markers.clear();
    markers.add(2, 22, &roll, 2, w.plot, 0, false);   // in place: the load does not double it
    markers.add(3, 13, &altitude, 3, w.plot, 0, false);  // the user's, not in the file
    ASSERT_TRUE(w.run("file.load_workspace"));
    const Pins loaded{{&roll, 2}, {&altitude, 3}, {&altitude, 1}};
    ASSERT_EQ(pins(), loaded);
    ASSERT_TRUE(w.run("edit.undo"));
    EXPECT_TRUE(w.ui.undo_mgr.skipped().empty()) << w.ui.undo_mgr.skipped();
    EXPECT_EQ(pins(), (Pins{{&roll, 2}, {&altitude, 3}}));
    ASSERT_TRUE(w.run("edit.redo"));
    EXPECT_TRUE(w.ui.undo_mgr.skipped().empty()) << w.ui.undo_mgr.skipped();
    EXPECT_EQ(pins(), loaded);

    // A marker the user pins between the undo and the redo on the point of one the load put on
    // is the user's: the redo leaves it, and the next undo does not take it off.
    ASSERT_TRUE(w.run("edit.undo"));
    markers.add(1, 11, &altitude, 1, w.plot, 0, false);
    ASSERT_TRUE(w.run("edit.redo"));
    EXPECT_EQ(pins(), (Pins{{&roll, 2}, {&altitude, 3}, {&altitude, 1}}));
    ASSERT_TRUE(w.run("edit.undo"));
    EXPECT_EQ(pins(), (Pins{{&roll, 2}, {&altitude, 3}, {&altitude, 1}})) << "the user's marker went";
    markers.remove(2);
    ASSERT_TRUE(w.run("edit.redo"));
    EXPECT_EQ(pins(), loaded);

    // The marked series gone, redo has nothing to put its marker on, and says so.
    ASSERT_TRUE(w.run("edit.undo"));
    markers.remove(1);
    ASSERT_TRUE(w.plot->remove_series(0));
    ASSERT_TRUE(w.run("edit.redo"));
    EXPECT_EQ(w.ui.undo_mgr.skipped(),
              "\"Load workspace\" put back the view; skipped 1 data marker: its point no longer exists");
    EXPECT_EQ(w.ui.imgui->status_note, w.ui.undo_mgr.skipped());
    EXPECT_EQ(pins(), (Pins{{&roll, 2}}));
}

// A marked point made a gap (`nan` typed into its cell) and saved: the file keeps the marker
// where it was pinned, on no point, and a load puts it back there. A file that pins a marker on
// a gap (the same file as an older version writes it) does not put it on the gap, and the
// status bar says so.
TEST(WorkspaceCommands, AMarkerIsNeverPutBackOnAGap) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w;
    LineSeries& altitude = w.plot->line(std::vector<double>{0, 1, 2, 3}, std::vector<double>{10, 11, 12, 13});
    altitude.label("altitude");
    DataMarkerManager& markers = w.ui.data_interaction->markers;
    ASSERT_TRUE(w.ui.data_interaction->pin_marker(&altitude, 2, w.plot));
    const PointEdit gap = test::typed_value(2, std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(apply_point_edit({&altitude}, gap, [&w] { return w.registry.all_figures(); }, &w.ui.undo_mgr));
    ASSERT_TRUE(w.run("file.save_workspace"));
    const std::string path = Workspace::default_path();
    const std::string saved = test::read_bytes(path);
    const std::string on_no_point = ",\n        \"on_point\": false";
    ASSERT_NE(saved.find(on_no_point), std::string::npos) << saved;

    markers.clear();
    ASSERT_TRUE(w.run("file.load_workspace"));
    ASSERT_EQ(markers.size(), 1u);
    const DataMarker back = DataMarkerManager::on_point_now(markers.markers()[0]);
    EXPECT_FALSE(back.on_point);
    EXPECT_EQ(back.data_x, 2.0);
    EXPECT_EQ(back.data_y, 12.0);
    EXPECT_EQ(markers.find_duplicate(&altitude, 2), -1) << "the gap is no marker's point";

    std::string older = saved;
    older.erase(older.find(on_no_point), on_no_point.size());
    test::write_bytes(path, older);
    markers.clear();
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(markers.size(), 0u) << "pinned on the gap";
    EXPECT_NE(w.ui.imgui->status_note.find("1 data marker not put back"), std::string::npos)
        << w.ui.imgui->status_note;
}

// Three lines in two figures, each with an edit as the user applies one (one undo step each):
// the voltage squared, the current less the voltage (a formula naming a series without a data
// source), the times of the third line made relative to an epoch second.
struct EditedLines {
    explicit EditedLines(WorkspaceWindow& w) {
        volts = &w.plot->line(time, volt_values).label("volts");
        amps = &w.plot->line(time, amp_values).label("amps");
        temp = &w.registry.get(w.ids[2])->axes[0]->line(time, temp_values).label("temp");
        const Series* slots[] = {volts};
        const std::optional<PointEdit> square = transform_choice("square");
        const std::optional<PointEdit> less_volts = formula_choice("y - s0_y", false, slots);
        std::optional<PointEdit> offset = transform_choice("Offset");
        offset->params.offset = -epoch;
        const ReachableFigures reach = [&w] { return w.registry.all_figures(); };
        EXPECT_EQ(apply_point_edit({volts}, *square, reach, &w.ui.undo_mgr).changed, 1u);
        EXPECT_EQ(apply_point_edit({amps}, *less_volts, reach, &w.ui.undo_mgr).changed, 1u);
        EXPECT_EQ(apply_point_edit({temp}, *offset, reach, &w.ui.undo_mgr).changed, 1u);
    }
    const LineSeries& line(const Series* series) const { return *dynamic_cast<const LineSeries*>(series); }
    void expect_edited() const {
        EXPECT_EQ(line(volts).y, (std::vector<double>{144.0, 132.25, 121.0}));
        EXPECT_EQ(line(amps).y, (std::vector<double>{1.0 - 12.0, 1.5 - 11.5, 2.0 - 11.0}));
        std::vector<double> relative;
        for (const double t : temp_values) relative.push_back(t - epoch);
        EXPECT_EQ(line(temp).y, relative);
        for (const Series* series : {volts, amps, temp}) EXPECT_EQ(series->point_edits.size(), 1u);
    }
    void expect_raw() const {
        EXPECT_EQ(line(volts).y, volt_values);
        EXPECT_EQ(line(amps).y, amp_values);
        EXPECT_EQ(line(temp).y, temp_values);
        for (const Series* series : {volts, amps, temp}) EXPECT_TRUE(series->point_edits.empty());
    }
    std::vector<std::uint64_t> edit_ids() const {
        std::vector<std::uint64_t> ids;
        for (const Series* series : {volts, amps, temp})
            for (const PointEdit& edit : series->point_edits) ids.push_back(edit.id);
        return ids;
    }

    const std::vector<double> time{0.0, 1.0, 2.0};
    const std::vector<double> volt_values{12.0, 11.5, 11.0};
    const std::vector<double> amp_values{1.0, 1.5, 2.0};
    const std::vector<double> temp_values{1710773367.123456, 1710773367.5, 1710773368.25};
    const double epoch = 1710773367.000001;
    Series* volts = nullptr;
    Series* amps = nullptr;
    Series* temp = nullptr;
};

// The series' edits are saved and a load puts them back as the user chose them, the formula
// reading the series it named; one undo takes the load's edits off with its view, redo puts
// them on again. Edits that already are the saved ones stay as they are (ids, undo steps);
// an edit the file does not have is taken off.
TEST(WorkspaceCommands, EditsComeBackWithTheWorkspaceAndOneUndoTakesThemOff) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w(1);
    EditedLines lines(w);
    lines.expect_edited();
    ASSERT_TRUE(w.run("file.save_workspace"));
    for (int step = 0; step < 3; ++step) ASSERT_TRUE(w.run("edit.undo"));
    lines.expect_raw();

    LogCapture log;
    ASSERT_TRUE(w.run("file.load_workspace"));
    lines.expect_edited();
    const std::string said = "Workspace loaded; edits put back on volts, amps, temp";
    EXPECT_EQ(w.ui.imgui->status_note, said);
    EXPECT_EQ(log.count("app: " + said), 1u);
    ASSERT_EQ(w.ui.undo_mgr.undo_count(), 1u);
    EXPECT_EQ(w.ui.undo_mgr.undo_description(), "Load workspace");

    ASSERT_TRUE(w.run("edit.undo"));
    lines.expect_raw();
    EXPECT_TRUE(w.ui.undo_mgr.skipped().empty()) << w.ui.undo_mgr.skipped();
    ASSERT_TRUE(w.run("edit.redo"));
    lines.expect_edited();

    // Loaded again: the same choices stay as they are.
    const std::vector<std::uint64_t> ids = lines.edit_ids();
    w.ui.imgui->status_note.clear();
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(lines.edit_ids(), ids);
    EXPECT_TRUE(w.ui.imgui->status_note.empty()) << w.ui.imgui->status_note;

    // An edit made since, on a series the file has, goes; undo brings it back.
    const std::optional<PointEdit> negate = transform_choice("Negate");
    ASSERT_EQ(apply_point_edit({lines.volts}, *negate, {}, &w.ui.undo_mgr).changed, 1u);
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(w.ui.imgui->status_note, "Workspace loaded; edits put back on volts");
    lines.expect_edited();
    ASSERT_TRUE(w.run("edit.undo"));
    ASSERT_EQ(lines.volts->point_edits.size(), 2u);
    EXPECT_EQ(lines.volts->point_edits[1].id, negate->id);
    EXPECT_EQ(lines.line(lines.volts).y, (std::vector<double>{-144.0, -132.25, -121.0}));

    // A series of the file that is gone: the status bar names its edits first.
    ASSERT_TRUE(w.registry.get(w.ids[2])->axes[0]->remove_series(0));
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(w.ui.imgui->status_note,
              "Workspace loaded; edits not put back on temp: no such series; edits put back on volts");
}

// Undo and redo of a load say what they did, in the status bar as a passing note and in the
// log: the view, the edits and the markers they gave back or put back, in the load's order.
TEST(WorkspaceCommands, UndoAndRedoOfALoadSayWhatTheyDid) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w(1);
    EditedLines lines(w);
    DataMarkerManager& markers = w.ui.data_interaction->markers;
    markers.add(1, 132.25, lines.volts, 1, w.plot, 0, false);
    w.set_view(1, 3, 120.0f);
    ASSERT_TRUE(w.run("file.save_workspace"));
    for (int step = 0; step < 3; ++step) ASSERT_TRUE(w.run("edit.undo"));
    markers.clear();
    w.set_view(-5, 5, 10.0f);
    ASSERT_TRUE(w.run("file.load_workspace"));
    lines.expect_edited();

    LogCapture log;
    Logger::instance().set_level(LogLevel::Info);  // what the program's log shows
    const struct {
        const char* command;
        std::string said;
    } steps[] = {
        {"edit.undo", "\"Load workspace\" gave back the view; gave back the edits of volts, amps, temp; "
                      "took off 1 data marker"},
        {"edit.redo", "\"Load workspace\" put back the view; put back the edits of volts, amps, temp; "
                      "put back 1 data marker"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        w.ui.imgui->status_note.clear();
        ASSERT_TRUE(w.run(step.command));
        EXPECT_TRUE(w.ui.undo_mgr.skipped().empty()) << w.ui.undo_mgr.skipped();
        EXPECT_EQ(w.ui.imgui->status_note, step.said);
        EXPECT_FALSE(w.ui.imgui->status_note_error);
        EXPECT_EQ(log.count("app: " + step.said), 1u);
    }
    lines.expect_edited();
    w.expect_plot(1, 3);
    EXPECT_EQ(markers.size(), 1u);
}

// A value typed in (a step of the series' history like an edit) is saved and comes back with
// the workspace, under the edits after it, exact to the last digit.
TEST(WorkspaceCommands, AValueTypedInComesBackWithTheWorkspace) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w(1);
    const std::vector<double> time{0.0, 1.0, 2.0};
    const std::vector<double> lat{47.397742135, 47.3977421, 47.39774};
    Series* series = &w.plot->line(time, lat).label("lat");
    PointEdit typed;
    typed.id = next_point_edit_id();
    typed.kind = PointEdit::Kind::Value;
    typed.description = "Set y of point 1 to 47.397742183";
    typed.point_index = 1;
    typed.point_value = 47.397742183;
    ASSERT_EQ(apply_point_edit({series}, typed, {}, &w.ui.undo_mgr).changed, 1u);
    const std::optional<PointEdit> negate = transform_choice("Negate");
    ASSERT_EQ(apply_point_edit({series}, *negate, {}, &w.ui.undo_mgr).changed, 1u);
    const auto& line = *dynamic_cast<const LineSeries*>(series);
    const std::vector<double> edited{-47.397742135, -47.397742183, -47.39774};
    ASSERT_EQ(line.y, edited);
    ASSERT_TRUE(w.run("file.save_workspace"));
    for (int step = 0; step < 2; ++step) ASSERT_TRUE(w.run("edit.undo"));
    ASSERT_EQ(line.y, lat);

    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(line.y, edited);
    ASSERT_EQ(series->point_edits.size(), 2u);
    EXPECT_EQ(series->point_edits[0].kind, PointEdit::Kind::Value);
    ASSERT_TRUE(w.run("edit.undo"));
    EXPECT_EQ(line.y, lat);

    // A point the file gives as anything but a whole number is no point: never read as 0. One
    // written with a fraction or an exponent is none either, even where it reads whole.
    const std::string path = Workspace::default_path();
    const std::string saved = test::read_bytes(path);
    const std::string index = "\"point_index\": 1,";
    ASSERT_NE(saved.find(index), std::string::npos) << saved;
    const struct {
        const char* written;
        const char* read;
    } cases[] = {{"-5", "-5"},    {"\"1\"", "\"1\""}, {"1.5", "1.5"}, {"null", "null"},
                 {"1.0", "1.0"},  {"1e0", "1.0"},     {"10E-1", "1.0"}, {"1.0000000000000001", "1.0"},
                 {"9007199254740993.0", "9007199254740992.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::string text = saved;
        text.replace(text.find(index), index.size(), "\"point_index\": " + std::string(c.written) + ",");
        test::write_bytes(path, text);
        ASSERT_TRUE(w.run("file.load_workspace"));
        EXPECT_EQ(w.ui.imgui->status_note,
                  "Workspace loaded; edits not put back on lat: 'Set y of point 1 to 47.397742183' "
                  "cannot be read: its \"point_index\" is " + std::string(c.read) +
                      ", not a whole number from 0 to 18446744073709551615");
        EXPECT_EQ(line.y, lat);
        EXPECT_TRUE(series->point_edits.empty());
    }
}

// Undo of a load gives back what the load replaced, also on a line whose formula's named
// series went before the load: the formula comes back with what it read, so the line shows
// again what it showed; redo gives the loaded edits again.
TEST(WorkspaceCommands, UndoOfALoadGivesBackAFormulaWhoseSeriesIsGone) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w(1);
    EditedLines lines(w);
    ASSERT_TRUE(w.run("file.save_workspace"));
    WorkspaceData file;
    ASSERT_TRUE(Workspace::load(Workspace::default_path(), file));
    WorkspaceData::EditData negate;
    negate.description = "Negate";
    negate.transform_type = static_cast<std::int32_t>(TransformType::Negate);
    *file.figures[0].series[1].edits = {negate};
    ASSERT_TRUE(Workspace::save(Workspace::default_path(), file));

    // The series the formula of amps names goes; amps keeps what it showed.
    ASSERT_TRUE(w.plot->remove_series(0));
    lines.volts = nullptr;
    const std::vector<double> shown{1.0 - 12.0, 1.5 - 11.5, 2.0 - 11.0};
    ASSERT_EQ(lines.line(lines.amps).y, shown);

    ASSERT_TRUE(w.run("file.load_workspace"));
    const std::vector<double> negated{-1.0, -1.5, -2.0};
    ASSERT_EQ(lines.line(lines.amps).y, negated);

    ASSERT_TRUE(w.run("edit.undo"));
    EXPECT_TRUE(w.ui.undo_mgr.skipped().empty()) << w.ui.undo_mgr.skipped();
    ASSERT_EQ(lines.amps->point_edits.size(), 1u);
    EXPECT_EQ(lines.amps->point_edits[0].formula, "y - s0_y");
    EXPECT_EQ(lines.line(lines.amps).y, shown);

    ASSERT_TRUE(w.run("edit.redo"));
    EXPECT_TRUE(w.ui.undo_mgr.skipped().empty()) << w.ui.undo_mgr.skipped();
    EXPECT_EQ(lines.line(lines.amps).y, negated);
    ASSERT_TRUE(w.run("edit.undo"));
    EXPECT_EQ(lines.line(lines.amps).y, shown);
}

// A value typed in comes back as typed through the file, bit for bit, and so does what a
// Normalize after it makes of the line: an infinity (no longer a gap), a gap, a negative zero,
// the largest and a subnormal double, in y or in x.
TEST(WorkspaceCommands, ATypedValueUnderANormalizeComesBackBitForBit) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        bool to_x;
    } cases[] = {{inf, false},  {-inf, false}, {std::numeric_limits<double>::quiet_NaN(), false},
                 {-0.0, false}, {1.7976931348623157e308, false}, {4.9e-324, false},
                 {inf, true},   {-2.2250738585072009e-308, true}};
    const auto bits = [](const std::vector<double>& values) {
        std::vector<std::uint64_t> out;
        for (const double v : values) out.push_back(std::bit_cast<std::uint64_t>(v));
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.to_x ? " in x" : " in y"));
        TempDir home;
        ScopedEnv env("HOME", home.path().c_str());
        WorkspaceWindow w;
        std::vector<double> time, roll;
        for (int i = 0; i < 30; ++i) {
            time.push_back(1710773367.0 + 0.004 * i);
            roll.push_back(0.1 * std::sin(0.3 * i));
        }
        Series* series = &w.plot->line(time, roll).label("roll");
        PointEdit typed;
        typed.id = next_point_edit_id();
        typed.kind = PointEdit::Kind::Value;
        typed.description = "Set a value of point 7";
        typed.to_x = c.to_x;
        typed.point_index = 7;
        typed.point_value = c.value;
        ASSERT_EQ(apply_point_edit({series}, typed, {}, &w.ui.undo_mgr).changed, 1u);
        ASSERT_EQ(apply_point_edit({series}, *transform_choice("Normalize"), {}, &w.ui.undo_mgr).changed, 1u);
        const auto& line = *dynamic_cast<const LineSeries*>(series);
        const std::vector<double> x = line.x, y = line.y;
        ASSERT_TRUE(w.run("file.save_workspace"));
        for (int step = 0; step < 2; ++step) ASSERT_TRUE(w.run("edit.undo"));
        ASSERT_EQ(line.y, roll);

        ASSERT_TRUE(w.run("file.load_workspace"));
        EXPECT_EQ(w.ui.imgui->status_note, "Workspace loaded; edits put back on roll");
        ASSERT_EQ(series->point_edits.size(), 2u);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(series->point_edits[0].point_value),
                  std::bit_cast<std::uint64_t>(c.value));
        EXPECT_EQ(bits(line.x), bits(x));
        EXPECT_EQ(bits(line.y), bits(y));
    }
}

// A typed value's record missing its number or its axis, or holding something else there (a
// text, a number for a flag), and a formula's without its axis, are not read as a default:
// that series' edits are not put back, named with why; the other series' edits load.
TEST(WorkspaceCommands, AnEditRecordWithAFieldMissingOrMistypedIsNamedAndTheOthersLoad) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w(1);
    EditedLines lines(w);
    const std::vector<double> lat{47.397742135, 47.3977421, 47.39774};
    Series* series = &w.plot->line(lines.time, lat).label("lat");
    PointEdit typed;
    typed.id = next_point_edit_id();
    typed.kind = PointEdit::Kind::Value;
    typed.description = "Set y of point 1 to 47.397742183";
    typed.point_index = 1;
    typed.point_value = 47.397742183;
    ASSERT_EQ(apply_point_edit({series}, typed, {}, &w.ui.undo_mgr).changed, 1u);
    ASSERT_TRUE(w.run("file.save_workspace"));
    for (int step = 0; step < 4; ++step) ASSERT_TRUE(w.run("edit.undo"));
    lines.expect_raw();

    const std::string path = Workspace::default_path();
    const std::string saved = test::read_bytes(path);
    const std::string gap = ",\n              ";  // between an edit's members
    const std::string value_record =
        "\"point_index\": 1" + gap + "\"to_x\": false" + gap + "\"point_value\": 47.397742183\n";
    const std::string formula_record = "\"formula\": \"y - s0_y\"" + gap + "\"to_x\": false,";
    ASSERT_NE(saved.find(value_record), std::string::npos) << saved;
    ASSERT_NE(saved.find(formula_record), std::string::npos) << saved;
    const std::string value_why = "lat: 'Set y of point 1 to 47.397742183' cannot be read: ";
    const std::string number = ", not a number, null (a gap), \"Infinity\" or \"-Infinity\"";
    const struct {
        std::string record;  // as saved
        std::string written;
        std::string why;
        std::string put_back;
    } cases[] = {
        {value_record, "\"point_index\": 1" + gap + "\"to_x\": false\n",
         value_why + "its \"point_value\" is missing" + number, "volts, amps, temp"},
        {value_record, "\"point_index\": 1" + gap + "\"to_x\": false" + gap + "\"point_value\": \"47.397742183\"\n",
         value_why + "its \"point_value\" is \"47.397742183\"" + number, "volts, amps, temp"},
        {value_record, "\"point_index\": 1" + gap + "\"to_x\": false" + gap + "\"point_value\": {}\n",
         value_why + "its \"point_value\" is {}" + number, "volts, amps, temp"},
        {value_record, "\"point_index\": 1" + gap + "\"point_value\": 47.397742183\n",
         value_why + "its \"to_x\" is missing, not true or false", "volts, amps, temp"},
        {value_record, "\"point_index\": 1" + gap + "\"to_x\": 0" + gap + "\"point_value\": 47.397742183\n",
         value_why + "its \"to_x\" is 0, not true or false", "volts, amps, temp"},
        {formula_record, "\"formula\": \"y - s0_y\",",
         "amps: 'y - s0_y' cannot be read: its \"to_x\" is missing, not true or false", "volts, lat, temp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::string text = saved;
        text.replace(text.find(c.record), c.record.size(), c.written);
        test::write_bytes(path, text);
        ASSERT_TRUE(w.run("file.load_workspace"));
        EXPECT_EQ(w.ui.imgui->status_note,
                  "Workspace loaded; edits not put back on " + c.why + "; edits put back on " + c.put_back);
        const bool lat_refused = c.record == value_record;
        EXPECT_EQ(series->point_edits.size(), lat_refused ? 0u : 1u);
        EXPECT_EQ(lines.amps->point_edits.size(), lat_refused ? 1u : 0u);
        EXPECT_EQ(lines.volts->point_edits.size(), 1u);
        EXPECT_EQ(lines.temp->point_edits.size(), 1u);
        ASSERT_TRUE(w.run("edit.undo"));
        lines.expect_raw();
        EXPECT_TRUE(series->point_edits.empty());
    }
}

// What the file's edits cannot be in this run (a transform not registered, a named series in
// no figure, a kind it does not know) is named in the status bar and the log; those series keep
// the edits they have. A series the file kept no edits for (a file written before they were
// kept) keeps its own without a word.
TEST(WorkspaceCommands, EditsThatCannotBePutBackAreNamedAndTheSeriesKeepTheirs) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w(1);
    EditedLines lines(w);
    ASSERT_TRUE(w.run("file.save_workspace"));
    WorkspaceData file;
    ASSERT_TRUE(Workspace::load(Workspace::default_path(), file));
    ASSERT_EQ(file.figures.size(), 3u);
    auto& plot_series = file.figures[0].series;
    ASSERT_EQ(plot_series.size(), 2u);
    ASSERT_EQ(plot_series[0].edits->size(), 1u);
    plot_series[0].edits->front().transform_name = "never registered";
    plot_series[0].edits->front().transform_type = 14;
    ASSERT_EQ(plot_series[1].edits->front().named.size(), 1u);
    plot_series[1].edits->front().named[0].place = WorkspaceData::SeriesPlace{0, 0, 7};
    plot_series[1].edits->front().named[0].label = "nothing";
    file.figures[2].series[0].edits->front().kind = "smooth";
    file.figures[2].series[0].edits->front().description = "Smooth";
    ASSERT_TRUE(Workspace::save(Workspace::default_path(), file));

    const std::vector<std::uint64_t> ids = lines.edit_ids();
    LogCapture log;
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(lines.edit_ids(), ids);
    lines.expect_edited();
    const std::string said =
        "Workspace loaded; edits not put back on volts: the transform \"never registered\" is "
        "not known in this run; edits not put back on amps: 'y - s0_y' names s0 (nothing), "
        "which is in no figure; edits not put back on temp: 'Smooth' is an edit of the unknown "
        "kind \"smooth\"";
    EXPECT_EQ(w.ui.imgui->status_note, said);
    EXPECT_FALSE(w.ui.imgui->status_note_error);
    EXPECT_EQ(log.count("app: " + said), 1u);

    // A file without edit lists leaves the series' edits alone.
    for (auto& figure : file.figures)
        for (auto& series : figure.series) series.edits.reset();
    ASSERT_TRUE(Workspace::save(Workspace::default_path(), file));
    w.ui.imgui->status_note.clear();
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(lines.edit_ids(), ids);
    lines.expect_edited();
    EXPECT_TRUE(w.ui.imgui->status_note.empty()) << w.ui.imgui->status_note;
}

// A formula's slot is a number from the file: one its text does not read as s<k> (one whose
// next slot wraps round to 0, one past memory, one only large) is an edit not put back, named
// with why. That series keeps what it has; the others load, and one undo takes them off.
TEST(WorkspaceCommands, AFormulaSlotItsTextDoesNotReadIsNotPutBack) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w(1);
    EditedLines lines(w);
    ASSERT_TRUE(w.run("file.save_workspace"));
    const std::string path = Workspace::default_path();
    const std::string saved = test::read_bytes(path);
    const std::string slot_zero = "{\"slot\": 0, ";  // amps' formula naming volts
    ASSERT_NE(saved.find(slot_zero), std::string::npos) << saved;
    ASSERT_EQ(saved.find(slot_zero, saved.find(slot_zero) + 1), std::string::npos) << saved;
    for (int step = 0; step < 3; ++step) ASSERT_TRUE(w.run("edit.undo"));

    // A whole number the formula does not read is no series of it; anything else is no index
    // at all, never taken in part, clamped or read as 0.
    const std::string not_read = " (volts), which it does not read";
    const std::string not_whole = ", not a whole number from 0 to 18446744073709551615";
    const struct {
        const char* written;
        std::string why;
    } cases[] = {
        {"18446744073709551615", "'y - s0_y' names s18446744073709551615" + not_read},  // 2^64 - 1
        {"9223372036854775808", "'y - s0_y' names s9223372036854775808" + not_read},    // 2^63
        {"4294967296", "'y - s0_y' names s4294967296" + not_read},                      // 2^32
        {"10000000", "'y - s0_y' names s10000000" + not_read},
        {"1", "'y - s0_y' names s1" + not_read},
        {"18446744073709551616", "'y - s0_y' cannot be read: its \"slot\" is 18446744073709551616" + not_whole},
        {"1e308", "'y - s0_y' cannot be read: its \"slot\" is 1e+308" + not_whole},
        {"-1", "'y - s0_y' cannot be read: its \"slot\" is -1" + not_whole},
        {"0.9", "'y - s0_y' cannot be read: its \"slot\" is 0.9" + not_whole},
        {"0.0", "'y - s0_y' cannot be read: its \"slot\" is 0.0" + not_whole},
        {"0e0", "'y - s0_y' cannot be read: its \"slot\" is 0.0" + not_whole},
        {"\"0\"", "'y - s0_y' cannot be read: its \"slot\" is \"0\"" + not_whole},
        {"null", "'y - s0_y' cannot be read: its \"slot\" is null" + not_whole},
        {"true", "'y - s0_y' cannot be read: its \"slot\" is true" + not_whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::string text = saved;
        text.replace(text.find(slot_zero), slot_zero.size(),
                     "{\"slot\": " + std::string(c.written) + ", ");
        test::write_bytes(path, text);
        LogCapture log;
        ASSERT_TRUE(w.run("file.load_workspace"));
        const std::string said = "Workspace loaded; edits not put back on amps: " + c.why +
                                 "; edits put back on volts, temp";
        EXPECT_EQ(w.ui.imgui->status_note, said);
        EXPECT_EQ(log.count("app: " + said), 1u);
        EXPECT_TRUE(lines.amps->point_edits.empty());
        EXPECT_EQ(lines.line(lines.amps).y, lines.amp_values);
        EXPECT_EQ(lines.line(lines.volts).y, (std::vector<double>{144.0, 132.25, 121.0}));
        ASSERT_TRUE(w.run("edit.undo"));
        lines.expect_raw();
    }
}

// Without a window manager a figure the file placed in another window stays in this one,
// and the status bar says so.
TEST(WorkspaceCommands, AFigureSavedInAnotherWindowStaysHereWithANote) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceData file;
    file.figures.resize(2);
    file.figures[0].custom_tab_title = "Figure 1";
    file.figures[1].custom_tab_title = "Figure 2";
    file.figures[1].window = 1;
    ASSERT_TRUE(Workspace::save(Workspace::default_path(), file));

    WorkspaceWindow w;
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(w.ui.fig_manager->ordered_ids, w.ids);
    EXPECT_EQ(w.ui.imgui->status_note,
              "Workspace loaded; saved in another window, kept here: Figure 2");
}

TEST(WorkspaceCommands, AFileWithoutPanesLeavesTheWindowsPanes) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceData older;
    older.figures.resize(2);
    ASSERT_TRUE(Workspace::save(Workspace::default_path(), older));

    WorkspaceWindow w;
    w.show_in_single_pane();
    ASSERT_TRUE(w.run("view.split_right"));
    const std::string panes = w.ui.dock_system.serialize();
    LogCapture log;
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(w.ui.dock_system.serialize(), panes);
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("Split layout"), std::string::npos) << line;
    EXPECT_TRUE(w.ui.imgui->status_note.empty());
}

// What a workspace command that failed said in its reply, once the log and the status bar
// were checked to say the same, as an error.
std::string workspace_failure(WorkspaceWindow& w, const LogCapture& log, const char* id) {
    const std::optional<CommandResult> result = w.ui.cmd_registry.run(id);
    if (!result || result->ok()) return "no failure";
    EXPECT_EQ(log.count("app: " + result->error), 1u);
    EXPECT_EQ(w.ui.imgui->status_note, result->error);
    EXPECT_TRUE(w.ui.imgui->status_note_error);
    return result->error;
}

TEST(WorkspaceCommands, AFailedSaveIsLoggedAndShown) {
    TempDir home;
    // The workspace folder cannot be made under a home that is a file; the file cannot be
    // written where a folder of its name stands, nor on a full disk, which leaves the
    // previous file.
    test::write_bytes(home.file("plain-file"), "x");
    const std::string blocked = home.file("blocked/.config/quorvel/workspace.quorvel");
    std::filesystem::create_directories(blocked);
    const std::string full = home.file("full/.config/quorvel/workspace.quorvel");
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    test::write_bytes(full, "previous");
    const struct {
        std::string home;
        bool disk_full;
        std::string said;
    } cases[] = {
        {home.file("plain-file"), false,
         "cannot create the workspace folder " + home.file("plain-file") +
             "/.config/quorvel: Not a directory"},
        {home.file("blocked"), false, blocked + " (the path names something other than a file)"},
        {home.file("full"), true, full + " (cannot write: No space left on device)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        ScopedEnv env("HOME", c.home.c_str());
        LogCapture log;
        WorkspaceWindow w;
        if (c.disk_full) set_atomic_file_write_hook([](std::uint64_t) { return false; });
        const std::string said = workspace_failure(w, log, "file.save_workspace");
        set_atomic_file_write_hook(nullptr);
        EXPECT_EQ(said, "Workspace save failed: " + c.said);
    }
    EXPECT_EQ(test::read_bytes(full), "previous");
}

TEST(WorkspaceCommands, AFailedLoadIsLoggedAndShownAndChangesNothing) {
    TempDir home;
    const std::string path = home.file(".config/quorvel/workspace.quorvel");
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w;
    w.set_view(1, 3, 120.0f);
    ui::ThemeManager::instance().set_theme("night");
    // Each case leaves `path` as its cause needs it.
    const struct {
        const char* cause;
        void (*make)(const std::string& path);
        std::string why;
    } cases[] = {
        {"no file", [](const std::string&) {}, "No such file or directory"},
        {"not JSON", [](const std::string& p) { test::write_bytes(p, "{ not json"); },
         "not a workspace file (no JSON object)"},
        {"later version",
         [](const std::string& p) {
             test::write_bytes(p, R"({"version": 9, "theme_name": "light"})");
         },
         "format version 9, newer than this program's 4"},
        {"a folder",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         "the path names something other than a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        c.make(path);
        LogCapture log;
        EXPECT_EQ(workspace_failure(w, log, "file.load_workspace"),
                  "Workspace load failed: " + path + " (" + c.why + ")");
        w.expect_plot(1, 3);
        EXPECT_EQ(theme_name(), "night");
        EXPECT_EQ(w.ui.undo_mgr.undo_count(), 0u);
    }
}

// Resamples a series; it runs out of memory while `out_of_memory` is set.
std::atomic<bool> out_of_memory{false};
const char* const resample = "resample (test)";
void register_resample() {
    TransformRegistry::instance().register_xy_transform(
        resample,
        [](std::span<const double> x, std::span<const double> y, std::vector<double>& out_x,
           std::vector<double>& out_y) {
            if (out_of_memory) throw std::bad_alloc();
            out_x.assign(x.begin(), x.end());
            out_y.assign(y.begin(), y.end());
        },
        "the points as they are");
}

// A load that fails part-way (the third series' edits run out of memory after the first two
// took theirs, and after the views, titles, theme, panels and panes were set) changes nothing:
// every series keeps its points and edits, the window stays as it was, the failure is said in
// words, and undo goes on as before it.
TEST(WorkspaceCommands, ALoadThatFailsPartWayChangesNothingAndUndoGoesOn) {
    register_resample();
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    WorkspaceWindow w(1);
    EditedLines lines(w);
    const std::optional<PointEdit> resampled = transform_choice(resample);
    ASSERT_TRUE(resampled.has_value());
    ASSERT_EQ(apply_point_edit({lines.temp}, *resampled, {}, &w.ui.undo_mgr).changed, 1u);
    w.set_view(1, 3, 120.0f);
    ui::ThemeManager::instance().set_theme("light");
    w.ui.fig_manager->set_title(w.ids[1], "Battery");
    w.layout().set_inspector_visible(false);
    w.ui.data_interaction->crosshair.enabled = true;
    w.show_in_single_pane();
    ASSERT_TRUE(w.run("file.save_workspace"));

    for (int step = 0; step < 4; ++step) ASSERT_TRUE(w.run("edit.undo"));
    lines.expect_raw();
    const std::optional<PointEdit> negate = transform_choice("Negate");
    ASSERT_EQ(apply_point_edit({lines.volts}, *negate, {}, &w.ui.undo_mgr).changed, 1u);
    const std::vector<double> negated{-12.0, -11.5, -11.0};
    w.set_view(-5, 5, 10.0f);
    ui::ThemeManager::instance().set_theme("dark");
    w.ui.fig_manager->set_title(w.ids[1], "Other");
    w.layout().set_inspector_visible(true);
    w.ui.data_interaction->crosshair.enabled = false;
    ASSERT_TRUE(w.run("view.split_right"));
    const std::string panes = w.ui.dock_system.serialize();

    out_of_memory = true;
    LogCapture log;
    EXPECT_EQ(workspace_failure(w, log, "file.load_workspace"),
              "Workspace load failed: " + Workspace::default_path() +
                  " (putting back the edits of temp: not enough memory; nothing changed)");
    out_of_memory = false;
    ASSERT_EQ(lines.volts->point_edits.size(), 1u);
    EXPECT_EQ(lines.volts->point_edits[0].id, negate->id);
    EXPECT_EQ(lines.line(lines.volts).y, negated);
    EXPECT_TRUE(lines.amps->point_edits.empty());
    EXPECT_EQ(lines.line(lines.amps).y, lines.amp_values);
    EXPECT_TRUE(lines.temp->point_edits.empty());
    EXPECT_EQ(lines.line(lines.temp).y, lines.temp_values);
    w.expect_plot(-5, 5);
    w.expect_cube(-5, 5, 10.0f);
    EXPECT_EQ(theme_name(), "dark");
    EXPECT_EQ(w.ui.fig_manager->get_title(w.ids[1]), "Other");
    EXPECT_TRUE(w.layout().is_inspector_visible());
    EXPECT_FALSE(w.ui.data_interaction->crosshair.enabled);
    EXPECT_EQ(w.ui.dock_system.serialize(), panes);
    EXPECT_FALSE(w.ui.undo_mgr.in_group());
    ASSERT_EQ(w.ui.undo_mgr.undo_count(), 1u);
    ASSERT_TRUE(w.run("edit.undo"));
    lines.expect_raw();
    EXPECT_TRUE(w.ui.undo_mgr.skipped().empty()) << w.ui.undo_mgr.skipped();

    // The same file loads once the memory is there, and one undo takes it off.
    ASSERT_TRUE(w.run("file.load_workspace"));
    EXPECT_EQ(w.ui.imgui->status_note, "Workspace loaded; edits put back on volts, amps, temp");
    EXPECT_EQ(lines.line(lines.volts).y, (std::vector<double>{144.0, 132.25, 121.0}));
    EXPECT_EQ(lines.line(lines.amps).y, (std::vector<double>{1.0 - 12.0, 1.5 - 11.5, 2.0 - 11.0}));
    EXPECT_EQ(lines.temp->point_edits.size(), 2u);
    ASSERT_TRUE(w.run("edit.undo"));
    lines.expect_raw();
    ui::ThemeManager::instance().set_theme("night");
}

TEST(FigureFileCommands, ACorruptFileLeavesTheFigureAsItWas) {
    TempDir dir;
    AnsweringChooser chooser;
    LogCapture log;
    WorkspaceWindow w;
    const std::vector<float> x{0, 1, 2}, y{1, 2, 3};
    w.plot->line(x, y).label("kept");
    w.plot->xlim(0, 7);
    Figure& figure = *w.registry.get(w.ids[0]);
    Series& cube_series = figure.subplot3d(1, 2, 2).line3d(x, y, y);
    cube_series.dirty = false;

    // A valid file that ends early, one whose first section became the end marker (read as
    // an empty figure before), and one that is not a figure file at all.
    chooser.answer = dir.file("good.quorvel");
    ASSERT_TRUE(w.run("file.save_figure"));
    const std::string good = test::read_bytes(chooser.answer);
    ASSERT_FALSE(good.empty());
    test::write_bytes(dir.file("cut.quorvel"), good.substr(0, good.size() / 2));
    std::string ended = good;
    ended.replace(8, 4, "\xff\xff\xff\x7f");
    test::write_bytes(dir.file("ended.quorvel"), ended);
    test::write_bytes(dir.file("junk.quorvel"), "not a figure");

    const struct {
        const char* name;
        std::string why;
    } cases[] = {
        {"cut.quorvel", "section runs past the end of the file"},
        {"ended.quorvel", std::to_string(good.size() - 14) + " bytes follow the end marker"},
        {"junk.quorvel", "the file is not a figure file"},
    };
    for (const auto& c : cases) {
        const char* name = c.name;
        SCOPED_TRACE(name);
        chooser.answer = dir.file(name);
        ASSERT_TRUE(w.run("file.load_figure"));
        ASSERT_EQ(figure.axes.size(), 1u);
        EXPECT_EQ(figure.axes[0].get(), w.plot);
        ASSERT_EQ(w.plot->series().size(), 1u);
        EXPECT_EQ(w.plot->series()[0]->label_text, "kept");
        EXPECT_DOUBLE_EQ(w.plot->x_limits().max, 7.0);
        EXPECT_TRUE(cube_series.dirty) << "3D data is uploaded again whatever the outcome";
        cube_series.dirty = false;
        EXPECT_EQ(log.count("figure_file: Figure load failed: " + chooser.answer), 1u);
        // The status bar says why, as the log does.
        const std::string& note = w.ui.imgui->status_note;
        EXPECT_EQ(note.rfind("Figure load failed: " + chooser.answer + " (", 0), 0u) << note;
        EXPECT_NE(note.find(c.why + ")"), std::string::npos) << note;
        EXPECT_TRUE(w.ui.imgui->status_note_error);
    }
}

// A save that wrote its file says where in the status bar and the log, as an export does.
TEST(FileCommands, ASuccessfulSaveSaysWhereTheFileWent) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    AnsweringChooser chooser;
    chooser.answer = home.file("flight.quorvel");
    LogCapture log;
    WorkspaceWindow w;
    const struct {
        const char* command;
        std::string said;
        std::string logged;
    } cases[] = {
        {"file.save_workspace", "Saved workspace: " + home.file(".config/quorvel/workspace.quorvel"),
         "app: "},
        {"file.save_figure", "Saved figure: " + home.file("flight.quorvel"), "figure_file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        w.ui.imgui->status_note.clear();
        ASSERT_TRUE(w.run(c.command));
        EXPECT_EQ(w.ui.imgui->status_note, c.said);
        EXPECT_FALSE(w.ui.imgui->status_note_error);
        EXPECT_EQ(log.count(c.logged + c.said), 1u);
    }
}

TEST(FigureFileCommands, AFailedSaveIsReportedACancelIsNot) {
    TempDir dir;
    AnsweringChooser chooser;
    LogCapture log;
    WorkspaceWindow w;
    chooser.answer = "";
    ASSERT_TRUE(w.run("file.save_figure"));
    EXPECT_TRUE(w.ui.imgui->status_note.empty());

    // The status bar says why, as the log does.
    chooser.answer = dir.file("no-such-folder/figure.quorvel");
    ASSERT_TRUE(w.run("file.save_figure"));
    EXPECT_EQ(log.count("figure_file: Figure save failed: " + chooser.answer), 1u);
    EXPECT_EQ(w.ui.imgui->status_note,
              "Figure save failed: " + chooser.answer + " (cannot create a temporary file in " +
                  dir.file("no-such-folder") + ": No such file or directory)");
    EXPECT_TRUE(w.ui.imgui->status_note_error);
}

// A window whose first figure a view fills (as a flight log's plots fill the viewer's).
struct ViewWindow : WorkspaceWindow {
    ViewWindow() {
        const FigureId view_id = ids[0];
        ui.fig_manager->view_figure_name = [view_id](FigureId id) {
            return id == view_id ? std::string("the log's figure") : std::string();
        };
        plot->line(std::vector<float>{0, 1, 2}, std::vector<float>{1, 2, 3}).label("view line");
    }
    FigureManager& figures() { return *ui.fig_manager; }
    Figure& view() { return *registry.get(ids[0]); }
    // What the commands left for between frames, run as the frame loop runs it.
    void end_frame() {
        auto actions = std::move(ui.imgui->between_frames);
        ui.imgui->between_frames.clear();
        for (auto& action : actions) action();
    }
    void expect_view_untouched() {
        ASSERT_EQ(view().axes.size(), 1u);
        EXPECT_EQ(view().axes[0].get(), plot);
        ASSERT_EQ(plot->series().size(), 1u);
        EXPECT_EQ(plot->series()[0]->label_text, "view line");
    }
};

// The view's figure stays the view's: a figure file loaded while it is current becomes a new
// figure of the window, made active between frames, and the status bar names it. A figure
// of the user's, the new one included, takes a file in place as before.
TEST(FigureFileCommands, AFileLoadedOverAViewsFigureOpensAsANewFigure) {
    TempDir dir;
    AnsweringChooser chooser;
    LogCapture log;
    ViewWindow w;
    const std::vector<float> x{0, 1, 2}, y{1, 2, 3};
    Figure source(FigureConfig{640, 480});
    source.subplot(2, 1, 1).line(x, y).label("a");
    source.subplot(2, 1, 1).line(x, y).label("b");
    source.subplot(2, 1, 2).line(x, y).label("c");
    chooser.answer = dir.file("two plots.quorvel");
    ASSERT_TRUE(FigureSerializer::save(chooser.answer, source));

    ASSERT_TRUE(w.run("file.load_figure"));
    EXPECT_EQ(w.figures().count(), 2u) << "the window's figures change between frames";
    w.end_frame();
    ASSERT_EQ(w.figures().count(), 3u);
    const FigureId loaded_id = w.figures().ordered_ids.back();
    EXPECT_EQ(w.figures().active_id, loaded_id);
    EXPECT_EQ(w.figures().get_title(loaded_id), "Figure 3");
    Figure* loaded = w.registry.get(loaded_id);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->axes.size(), 2u);
    EXPECT_EQ(loaded->axes[0]->series().size(), 2u);
    EXPECT_EQ(loaded->axes[1]->series().size(), 1u);
    EXPECT_EQ(loaded->width, 640u);
    w.expect_view_untouched();
    const std::string note = "Figure file loaded as Figure 3: the log's figure stays with its view";
    EXPECT_EQ(w.ui.imgui->status_note, note);
    EXPECT_FALSE(w.ui.imgui->status_note_error);
    EXPECT_EQ(log.count("figure_file: " + note), 1u);

    // The new figure is the user's: the next file replaces its axes in place.
    w.show(loaded_id);
    Figure single(FigureConfig{640, 480});
    single.subplot(1, 1, 1).line(x, y).label("single");
    chooser.answer = dir.file("single.quorvel");
    ASSERT_TRUE(FigureSerializer::save(chooser.answer, single));
    ASSERT_TRUE(w.run("file.load_figure"));
    EXPECT_TRUE(w.ui.imgui->between_frames.empty());
    EXPECT_EQ(w.figures().count(), 3u);
    ASSERT_EQ(loaded->axes.size(), 1u);
    ASSERT_EQ(loaded->axes[0]->series().size(), 1u);
    EXPECT_EQ(loaded->axes[0]->series()[0]->label_text, "single");
    w.expect_view_untouched();
}

// Over the view's figure, a file that cannot be read and a cancelled dialog add no figure
// and leave the view's figure alone; only the failure is reported.
TEST(FigureFileCommands, AFileThatIsNotLoadedOverAViewsFigureAddsNothing) {
    TempDir dir;
    AnsweringChooser chooser;
    LogCapture log;
    test::write_bytes(dir.file("junk.quorvel"), "not a figure");
    // A file whose only axes section has a tag this program does not know: no axes to show.
    Figure source(FigureConfig{640, 480});
    source.subplot(1, 1, 1).line(std::vector<float>{0, 1}, std::vector<float>{1, 2});
    ASSERT_TRUE(FigureSerializer::save(dir.file("unknown axes.quorvel"), source));
    test::write_bytes(dir.file("unknown axes.quorvel"),
                      test::with_section_tag(test::read_bytes(dir.file("unknown axes.quorvel")), 16, 0xDA10));
    const struct {
        std::string answer;
        std::string note;
    } cases[] = {{"", ""},
                 {dir.file("junk.quorvel"), "Figure load failed: " + dir.file("junk.quorvel") +
                                                " (the file is not a figure file)"},
                 {dir.file("missing.quorvel"), "Figure load failed: " + dir.file("missing.quorvel") +
                                                   " (the file cannot be opened)"},
                 {dir.file("unknown axes.quorvel"),
                  "Figure load failed: " + dir.file("unknown axes.quorvel") +
                      " (no axes could be read from it: 1 section of an unknown kind (tag 0xda10) "
                      "and 1 series section without its axes skipped)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ViewWindow w;
        chooser.answer = c.answer;
        ASSERT_TRUE(w.run("file.load_figure"));
        w.end_frame();
        EXPECT_EQ(w.figures().count(), 2u);
        EXPECT_EQ(w.figures().active_id, w.ids[0]);
        w.expect_view_untouched();
        EXPECT_EQ(w.ui.imgui->status_note, c.note);
    }
}

TEST(ExportCommands, RecordTheRequestAndSayWhereTheFileGoes) {
    LogCapture log;
    WorkspaceWindow w;
    Figure& figure = *w.registry.get(w.ids[0]);
    const struct {
        const char* command;
        const char* kind;
        const char* name;
    } cases[] = {{"file.export_png", "PNG", "quorvel_export.png"},
                 {"file.export_svg", "SVG", "quorvel_export.svg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        log.clear();
        ASSERT_TRUE(w.run(c.command));
        ASSERT_TRUE(w.run(c.command));
        const std::string where = (std::filesystem::current_path() / c.name).string();
        const std::string line = std::string("Exporting ") + c.kind + " to " + where;
        EXPECT_EQ(log.count("app: " + line), 2u);
        EXPECT_EQ(w.ui.imgui->status_note, line);
        EXPECT_FALSE(w.ui.imgui->status_note_error);
    }
    // The PNG goes to the figure under the name the status bar gave; the window counts the
    // requests for whoever waits for the file.
    const std::string png = (std::filesystem::current_path() / "quorvel_export.png").string();
    EXPECT_EQ(figure.png_path, png);
    EXPECT_EQ(w.ui.png_exports_asked, 2u);
    EXPECT_EQ(w.ui.last_png_export, png);
    // Every SVG request is kept with its figure, under the name the status bar gave, for the
    // runtime to write after the frame; none goes into the figure's own slot.
    const std::string svg = (std::filesystem::current_path() / "quorvel_export.svg").string();
    ASSERT_EQ(w.ui.svg_exports.size(), 2u);
    for (const SvgExportRequest& request : w.ui.svg_exports) {
        EXPECT_EQ(request.figure, w.ids[0]);
        EXPECT_EQ(request.path, svg);
    }
    EXPECT_TRUE(figure.svg_path.empty());
    // Without a current figure nothing is asked for.
    Figure& other = *w.registry.get(w.ids[1]);
    w.show(INVALID_FIGURE_ID);
    ASSERT_TRUE(w.run("file.export_png"));
    ASSERT_TRUE(w.run("file.export_svg"));
    EXPECT_TRUE(other.png_path.empty());
    EXPECT_EQ(w.ui.png_exports_asked, 2u);
    EXPECT_EQ(w.ui.svg_exports.size(), 2u);
}

}  // namespace
}  // namespace quorvel
