// The log's plots rebuilt from the file keep what the user did: Auto Plot and a reopen of the
// log on show keep the edits of the preset lines they draw again, what they take away comes
// back with one undo, and the status bar says what went; opening another log says which
// edited lines went with the plots it replaced. Data markers stay on their lines throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "adapters/px4/auto_plot_presets.hpp"
#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/point_edit.hpp"
#include "core/removal_watch.hpp"
#include "data/point_edit_choice.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "tests/ui/commands/log_capture.hpp"
#include "tests/ui/dialogs/typed_values_line.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "ui/interaction/data_interaction.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using Floats = std::vector<double>;

LineSeries* line_labelled(const Figure& figure, const std::string& label) {
    for (const auto& axes : figure.axes)
        for (const auto& series : axes->series())
            if (series->label_text == label) return dynamic_cast<LineSeries*>(series.get());
    return nullptr;
}

std::size_t count_labelled(const Figure& figure, const std::string& label) {
    std::size_t count = 0;
    for (const auto& axes : figure.axes)
        for (const auto& series : axes->series()) count += series->label_text == label ? 1 : 0;
    return count;
}

Axes* axes_titled(const Figure& figure, const std::string& title) {
    for (const auto& axes : figure.axes)
        if (axes->title() == title) return axes.get();
    return nullptr;
}

bool holds(const Axes& axes, const Series* series) {
    return std::any_of(axes.series().begin(), axes.series().end(),
                       [&](const auto& slot) { return slot.get() == series; });
}

Floats negated(Floats values) {
    for (double& value : values) value = -value;
    return values;
}

// The preset lines of a log as the presets read them, by label, from a reader of their own.
struct LoggedPresets {
    explicit LoggedPresets(const std::string& path) {
        EXPECT_TRUE(reader.open(path)) << reader.last_error();
        manager.load_ulog(reader);
        groups = build_auto_plot_groups(reader, manager);
    }
    const AutoPlotSeries& line(const std::string& label) const {
        for (const AutoPlotGroup& group : groups)
            for (const AutoPlotSeries& series : group.series)
                if (series.label == label) return series;
        throw std::runtime_error("no preset line " + label);
    }
    ULogReader reader;
    Px4PlotManager manager;
    std::vector<AutoPlotGroup> groups;
};

class CanvasLogViewTest : public ::testing::Test {
protected:
    CanvasLogViewTest() {
        sync.canvas_figure = &figure;
        sync.undo_manager = &undo;
        sync.tell_user = [this](const std::string& note) { notes.push_back(note); };
        sync.data_markers = &interaction.markers;
    }

    // One frame of the viewer: the sync, then the window's watch of what leaves the figure.
    void frame() {
        sync.poll();
        removals.watch(figure);
    }

    // Battery and local position (presets) beside a topic no preset names.
    std::string presets_log(const std::string& name = "presets.ulg") {
        FloatLog log;
        log.format("battery_status", "float voltage_v;float current_a")
            .format("vehicle_local_position", "float z;float vx;float vy;float vz")
            .format("estimator_status", "float level")
            .subscribe(1, 0, "battery_status")
            .subscribe(2, 0, "vehicle_local_position")
            .subscribe(3, 0, "estimator_status")
            .sample(1, 1.0, {16.8f, 2.0f})
            .sample(2, 1.0, {-5.0f, 0.1f, 0.2f, 0.3f})
            .sample(3, 1.0, {0.5f})
            .sample(1, 2.0, {16.6f, 4.0f})
            .sample(2, 2.0, {-6.5f, 0.15f, 0.25f, 0.35f})
            .sample(3, 2.0, {0.25f})
            .sample(1, 3.0, {16.1f, 3.5f});
        return folder.write(name, log.writer().bytes());
    }

    // A value typed into the line's point, as the Data Editor sets it: one undo step.
    void type_value(LineSeries& line, std::size_t point, double value) {
        ASSERT_EQ(apply_point_edit({&line}, test::typed_value(point, value), reach, &undo).changed, 1u);
    }
    // Transforms > Negate: every visible line, one undo step.
    void negate_all() {
        ASSERT_GT(command_bar::apply_registry_transform(figure, "Negate", &undo, reach).changed, 0u);
    }

    TempFolder folder;
    ULogReader reader;
    Px4Bridge bridge;
    Px4PlotManager manager;
    Figure figure{{1400, 800}};
    // Where the log's plots are drawn once `figure`, their first, is closed.
    Figure drawn_again{{1400, 800}};
    Px4CanvasSync sync{reader, bridge, manager};
    UndoManager undo;
    ReachableFigures reach = [this] { return std::vector<Figure*>{&figure, &drawn_again}; };
    std::vector<std::string> notes;
    // The window's data markers, dropped as its removal watch hears their series or plot leave.
    DataInteraction interaction;
    RemovalWatch removals{RemovalWatch::Listeners{
        [this](const Series* series) { interaction.forget_series(series); },
        [this](const AxesBase* axes) { interaction.forget_axes(axes); }, {}}};
};

// A marker as pinned: on which point of which line, and the values it shows.
struct Pinned {
    const Series* line = nullptr;
    std::size_t point = 0;
    double x = 0.0;
    double y = 0.0;
};

// The window's markers are `pinned`, in any order, each shown in the plot that holds its line
// now, on the same point with the same values, which are still the line's.
void expect_pinned(const DataMarkerManager& markers, const Figure& figure,
                   const std::vector<Pinned>& pinned) {
    ASSERT_EQ(markers.size(), pinned.size());
    for (const Pinned& pin : pinned) {
        SCOPED_TRACE(pin.line != nullptr ? pin.line->label_text : "no line");
        const auto marker = std::find_if(markers.markers().begin(), markers.markers().end(),
                                         [&](const DataMarker& m) { return m.series.is(pin.line); });
        ASSERT_NE(marker, markers.markers().end()) << "its marker went";
        EXPECT_EQ(marker->point_index, pin.point);
        EXPECT_EQ(marker->data_x, pin.x);
        EXPECT_EQ(marker->data_y, pin.y);
        const auto* line = dynamic_cast<const LineSeries*>(pin.line);
        ASSERT_NE(line, nullptr);
        ASSERT_LT(pin.point, line->y.size());
        EXPECT_EQ(line->x[pin.point], pin.x);
        EXPECT_EQ(line->y[pin.point], pin.y);
        const Axes* shown_in = nullptr;
        for (const auto& axes : figure.axes)
            if (holds(*axes, pin.line)) shown_in = axes.get();
        ASSERT_NE(shown_in, nullptr) << "its line is not in the figure";
        EXPECT_TRUE(marker->axes.is(shown_in)) << "not shown where its line is";
    }
    // And drawn: each one in its plot.
    EXPECT_EQ(markers.exported(figure).size(), pinned.size());
}

// A value typed into a preset line and Negate on every line, then the plots rebuilt from the
// file: each preset line is the same series, its points the logged ones with the edits applied
// (bit for bit), and every step below the rebuild still reaches it.
TEST_F(CanvasLogViewTest, RebuildsFromTheFileKeepTheEditsOfThePresetLines) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> rebuild;
        std::string step;
    };
    const std::vector<Case> cases = {
        {"Auto Plot", [&](const std::string&) { sync.auto_plot_ulog(); }, "Auto Plot"},
        {"the same path opened again",
         [&](const std::string& path) { ASSERT_TRUE(sync.open_ulog(path)) << sync.status_message; },
         "Reopen presets.ulg"},
        {"a copy of the log opened",
         [&](const std::string& path) {
             const std::string copy = folder.file("copy.ulg");
             std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
             ASSERT_TRUE(sync.open_ulog(copy)) << sync.status_message;
             EXPECT_EQ(reader.metadata().path, copy);
         },
         "Reopen copy.ulg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Another log first: the presets' log is then opened afresh.
        ASSERT_TRUE(sync.open_ulog(folder.write("battery.ulg", battery_only_log().writer().bytes())));
        const std::string path = presets_log();
        ASSERT_TRUE(sync.open_ulog(path));
        sync.poll();
        undo.clear();
        notes.clear();
        const LoggedPresets logged(path);
        const Floats volts = logged.line("voltage (V)").values();
        ASSERT_EQ(volts.size(), 3u);
        LineSeries* voltage = line_labelled(figure, "voltage (V)");
        ASSERT_NE(voltage, nullptr);
        const std::uint64_t id = voltage->id();
        type_value(*voltage, 1, 99.25);
        negate_all();
        sync.poll();
        const Floats typed{volts[0], 99.25, volts[2]};
        ASSERT_EQ(voltage->y, negated(typed));
        std::vector<std::pair<LineSeries*, std::string>> presets;
        for (const auto& axes : figure.axes)
            for (const auto& series : axes->series())
                presets.emplace_back(dynamic_cast<LineSeries*>(series.get()), series->label_text);
        ASSERT_EQ(presets.size(), 6u);

        c.rebuild(path);
        sync.poll();
        EXPECT_TRUE(notes.empty()) << notes.front();  // nothing was taken away
        ASSERT_EQ(line_labelled(figure, "voltage (V)"), voltage);
        EXPECT_EQ(voltage->id(), id);
        EXPECT_EQ(voltage->x, logged.line("voltage (V)").times());
        EXPECT_EQ(voltage->y, negated(typed));
        for (const auto& [line, label] : presets) {
            SCOPED_TRACE(label);
            ASSERT_EQ(line_labelled(figure, label), line) << "the same series, in its new row";
            if (label != "voltage (V)") {
                EXPECT_EQ(line->y, negated(logged.line(label).values()));
            }
        }
        // The rows are drawn afresh: their axes fit the points again.
        for (const auto& axes : figure.axes) EXPECT_FALSE(axes->stored_xlim.has_value());

        // The rebuild is a step; under it the Negate and the typed value still reach the line.
        ASSERT_EQ(undo.undo_description(), c.step);
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        sync.poll();
        ASSERT_EQ(line_labelled(figure, "voltage (V)"), voltage);
        EXPECT_EQ(voltage->y, negated(typed));
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        EXPECT_EQ(voltage->y, typed);
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        EXPECT_EQ(voltage->y, volts);
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(undo.redo());
            EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        }
        sync.poll();
        ASSERT_EQ(line_labelled(figure, "voltage (V)"), voltage);
        EXPECT_EQ(voltage->y, negated(typed));
        EXPECT_EQ(count_labelled(figure, "voltage (V)"), 1u);
        // New points of the line's field, read again, get the same edits.
        sync.auto_plot_ulog();
        EXPECT_EQ(voltage->y, negated(typed));
    }
}

// The log's figure closed after a rebuild from the file (or its undo, or its redo), the preset
// lines drawn again in a new figure have the edits of those before them; the undo and redo of
// the rebuild and of each edit act on the lines drawn again.
TEST_F(CanvasLogViewTest, PresetLinesDrawnAgainAfterARebuildKeepTheirEdits) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> rebuild;
        bool rebuild_step_on_top;  // else "Apply Negate" is
    };
    const std::vector<Case> cases = {
        {"Auto Plot", [&](const std::string&) { sync.auto_plot_ulog(); }, true},
        {"the log reopened",
         [&](const std::string& path) { ASSERT_TRUE(sync.open_ulog(path)) << sync.status_message; }, true},
        {"Auto Plot undone",
         [&](const std::string&) {
             sync.auto_plot_ulog();
             sync.poll();
             ASSERT_TRUE(undo.undo());
         },
         false},
        {"Auto Plot undone and redone",
         [&](const std::string&) {
             sync.auto_plot_ulog();
             sync.poll();
             ASSERT_TRUE(undo.undo());
             sync.poll();
             ASSERT_TRUE(undo.redo());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawn_again.clear_axes();
        sync.canvas_figure = &figure;
        ASSERT_TRUE(sync.open_ulog(folder.write("battery.ulg", battery_only_log().writer().bytes())));
        const std::string path = presets_log();
        ASSERT_TRUE(sync.open_ulog(path));
        sync.poll();
        undo.clear();
        const LoggedPresets logged(path);
        const Floats volts = logged.line("voltage (V)").values();
        ASSERT_EQ(volts.size(), 3u);
        LineSeries* voltage = line_labelled(figure, "voltage (V)");
        ASSERT_NE(voltage, nullptr);
        type_value(*voltage, 1, 99.25);
        negate_all();
        sync.poll();
        const Floats typed{volts[0], 99.25, volts[2]};

        c.rebuild(path);
        sync.poll();
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        figure.clear_axes();  // the figure closing takes its lines with it
        sync.canvas_figure = &drawn_again;
        sync.poll();

        // Every line as it was before the close: each preset line negated, the typed value kept.
        const auto expect_lines = [&](const Floats& voltage_shown, bool negate) {
            std::size_t lines = 0;
            for (const auto& axes : drawn_again.axes) {
                for (const auto& series : axes->series()) {
                    ++lines;
                    SCOPED_TRACE(series->label_text);
                    const auto* line = dynamic_cast<const LineSeries*>(series.get());
                    ASSERT_NE(line, nullptr);
                    const AutoPlotSeries& read = logged.line(series->label_text);
                    EXPECT_EQ(line->x, read.times());
                    if (series->label_text == "voltage (V)") {
                        EXPECT_EQ(line->y, voltage_shown);
                    } else {
                        EXPECT_EQ(line->y, negate ? negated(read.values()) : read.values());
                    }
                }
            }
            EXPECT_EQ(lines, 6u);
            EXPECT_EQ(count_labelled(drawn_again, "voltage (V)"), 1u);
        };
        ASSERT_NO_FATAL_FAILURE(expect_lines(negated(typed), true));
        LineSeries* afresh = line_labelled(drawn_again, "voltage (V)");
        ASSERT_NE(afresh, nullptr);
        EXPECT_EQ(afresh->point_edits.size(), 2u);

        if (c.rebuild_step_on_top) {
            // Its undo shows the rows it replaced, with the lines drawn again in them.
            ASSERT_TRUE(undo.undo());
            EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
            sync.poll();
            ASSERT_EQ(line_labelled(drawn_again, "voltage (V)"), afresh);
            ASSERT_NO_FATAL_FAILURE(expect_lines(negated(typed), true));
        }
        ASSERT_EQ(undo.undo_description(), "Apply Negate");
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        sync.poll();
        ASSERT_NO_FATAL_FAILURE(expect_lines(typed, false));
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        sync.poll();
        ASSERT_NO_FATAL_FAILURE(expect_lines(volts, false));
        EXPECT_TRUE(afresh->point_edits.empty());
        while (undo.can_redo()) {
            ASSERT_TRUE(undo.redo());
            EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
            sync.poll();
        }
        ASSERT_EQ(line_labelled(drawn_again, "voltage (V)"), afresh);
        ASSERT_NO_FATAL_FAILURE(expect_lines(negated(typed), true));
    }
}

// Auto Plot takes away the hand-picked field (with its typed value) and a series the user put
// into a preset's plot, and says so; one undo gives back both, the rows as they were (views
// included), and keeps a field picked after the Auto Plot; redo takes them away again.
TEST_F(CanvasLogViewTest, UndoOfAutoPlotGivesBackWhatItTookAway) {
    const std::string path = presets_log();
    ASSERT_TRUE(sync.open_ulog(path));
    sync.plot_field("estimator_status", "level", -1);
    sync.poll();
    LineSeries* level = line_labelled(figure, "estimator_status.level");
    ASSERT_NE(level, nullptr);
    type_value(*level, 0, -7.5);
    sync.poll();
    ASSERT_EQ(level->y, (Floats{-7.5, 0.25}));
    Axes* battery = axes_titled(figure, "Battery");
    ASSERT_NE(battery, nullptr);
    // What a CSV import does: a line into the plot, no undo step.
    LineSeries& imported = battery->line(Floats{1.0, 2.0}, Floats{3.0, 4.0});
    imported.label("imported");
    battery->xlim(1.25, 2.75);
    sync.poll();
    const std::size_t rows = figure.axes.size();
    ASSERT_EQ(rows, 4u);
    const std::string voltage_source = line_labelled(figure, "voltage (V)")->data_source;

    sync.auto_plot_ulog();
    sync.poll();
    ASSERT_EQ(notes, std::vector<std::string>{
                         "Auto Plot took away 2 lines (imported, estimator_status.level); Undo brings them back"});
    EXPECT_EQ(line_labelled(figure, "estimator_status.level"), nullptr);
    EXPECT_EQ(line_labelled(figure, "imported"), nullptr);
    EXPECT_TRUE(manager.fields().empty());
    EXPECT_EQ(figure.axes.size(), 3u);
    EXPECT_NE(axes_titled(figure, "Battery"), battery) << "the rows are drawn afresh";

    // Picked from the tree after the Auto Plot: no step of its own, so no undo takes it.
    sync.plot_field("battery_status", "current_a", -1);
    sync.poll();
    LineSeries* current = line_labelled(figure, "battery_status.current_a");
    ASSERT_NE(current, nullptr);

    const auto expect_given_back = [&] {
        sync.poll();
        EXPECT_EQ(figure.axes.size(), rows);
        ASSERT_EQ(axes_titled(figure, "Battery"), battery) << "the row itself, with its view";
        EXPECT_EQ(battery->x_limits().min, 1.25);
        EXPECT_EQ(battery->x_limits().max, 2.75);
        EXPECT_TRUE(holds(*battery, &imported));
        ASSERT_EQ(line_labelled(figure, "estimator_status.level"), level);
        EXPECT_EQ(level->y, (Floats{-7.5, 0.25}));
        const std::size_t field = manager.find_field(level->data_source);
        ASSERT_LT(field, manager.fields().size());
        EXPECT_EQ(level->point_edits.size(), 1u);
        EXPECT_EQ(line_labelled(figure, "battery_status.current_a"), current);
        EXPECT_LT(manager.find_field(current->data_source), manager.fields().size());
        EXPECT_EQ(count_labelled(figure, "voltage (V)"), 1u);
        EXPECT_EQ(line_labelled(figure, "voltage (V)")->data_source, voltage_source);
    };
    ASSERT_EQ(undo.undo_description(), "Auto Plot");
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
    expect_given_back();

    ASSERT_TRUE(undo.redo());
    EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
    sync.poll();
    EXPECT_EQ(line_labelled(figure, "estimator_status.level"), nullptr);
    EXPECT_EQ(line_labelled(figure, "imported"), nullptr);
    EXPECT_EQ(line_labelled(figure, "battery_status.current_a"), nullptr) << "it was there when Auto Plot is redone";
    EXPECT_EQ(count_labelled(figure, "voltage (V)"), 1u);

    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
    expect_given_back();
    // The typed value's own step is next, and reaches the line given back.
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
    EXPECT_EQ(level->y, (Floats{0.5, 0.25}));
}

// Opening another log replaces the plots, and Close All Plots closes them all: when lines the
// user edited or data markers go with them, the status bar and the log say how many and which
// lines. Markers on the live plot, which another log leaves as it is, stay and are not counted.
TEST_F(CanvasLogViewTest, ReplacingOrClosingThePlotsSaysWhichEditedLinesAndMarkersWent) {
    enum class Then { OpenAnotherLog, CloseAllPlots };
    struct Case {
        const char* what;
        Then then;
        bool edit;
        bool mark;
        std::vector<std::string> notes;
    };
    const std::string opening = "Opening battery.ulg replaced the plots of presets.ulg; ";
    const std::vector<Case> cases = {
        {"edited lines", Then::OpenAnotherLog, true, false,
         {opening + "2 edited lines went with them (voltage (V), estimator_status.level)"}},
        {"edited lines and markers", Then::OpenAnotherLog, true, true,
         {opening + "2 edited lines and 2 data markers went with them (voltage (V), estimator_status.level)"}},
        {"markers alone", Then::OpenAnotherLog, false, true, {opening + "2 data markers went with them"}},
        {"nothing edited", Then::OpenAnotherLog, false, false, {}},
        {"all closed, edited lines", Then::CloseAllPlots, true, false,
         {"Closed all plots; 3 edited lines went with them (voltage (V), estimator_status.level, ATTITUDE.roll)"}},
        {"all closed, edited lines and markers", Then::CloseAllPlots, true, true,
         {"Closed all plots; 3 edited lines and 3 data markers went with them (voltage (V), "
          "estimator_status.level, ATTITUDE.roll)"}},
        {"all closed, markers alone", Then::CloseAllPlots, false, true,
         {"Closed all plots; 3 data markers went with them"}},
        {"all closed, nothing edited", Then::CloseAllPlots, false, false, {}},
    };
    LiveBridge link;
    ASSERT_TRUE(link.start_receiving());
    link.push("ATTITUDE", 0.0, {{"roll", 0.25}});
    link.push("ATTITUDE", 0.1, {{"roll", 0.5}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        interaction.clear_markers();
        // The presets' log opened afresh, after another one.
        ASSERT_TRUE(sync.open_ulog(folder.write("battery.ulg", battery_only_log().writer().bytes())));
        ASSERT_TRUE(sync.open_ulog(presets_log()));
        sync.plot_field("estimator_status", "level", -1);
        manager.add_live_field("ATTITUDE", "roll");
        manager.bridge = &link.bridge;
        manager.poll();
        frame();
        LineSeries* voltage = line_labelled(figure, "voltage (V)");
        LineSeries* level = line_labelled(figure, "estimator_status.level");
        LineSeries* roll = line_labelled(figure, "ATTITUDE.roll");
        ASSERT_NE(voltage, nullptr);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(roll, nullptr);
        if (c.edit) {
            type_value(*voltage, 0, 1.0);
            type_value(*level, 1, 2.0);
            type_value(*roll, 1, 3.0);
            frame();
        }
        if (c.mark) {
            for (LineSeries* line : {level, roll}) {
                const Axes* plot = nullptr;
                for (const auto& axes : figure.axes)
                    if (holds(*axes, line)) plot = axes.get();
                ASSERT_TRUE(interaction.pin_marker(line, 0, plot));
            }
            // One on the plot of the battery, on no line.
            interaction.markers.add(1.5, 16.0, nullptr, 0, axes_titled(figure, "Battery"), 0.0, false);
        }
        notes.clear();
        quorvel::test::LogCapture log;
        if (c.then == Then::OpenAnotherLog) {
            ASSERT_TRUE(sync.open_ulog(folder.write("battery.ulg", battery_only_log().writer().bytes())));
        } else {
            sync.close_all_plots();
        }
        frame();
        EXPECT_EQ(notes, c.notes);
        for (const std::string& note : c.notes) EXPECT_EQ(log.count("px4: " + note), 1u) << note;
        const bool live_stays = c.then == Then::OpenAnotherLog;
        EXPECT_EQ(line_labelled(figure, "ATTITUDE.roll") != nullptr, live_stays);
        EXPECT_EQ(interaction.markers.size(), live_stays && c.mark ? 1u : 0u) << "a marker that went stays, or one that stayed went";
        sync.close_all_plots();
        manager.bridge = nullptr;
        frame();
    }
}

// A log replaced, or every plot closed, ends what the steps of earlier Auto Plots hold: their
// undo says why it cannot act and changes nothing.
TEST_F(CanvasLogViewTest, AutoPlotOfALogNoLongerShownCannotBeUndone) {
    struct Case {
        const char* what;
        std::function<void()> after;
        const char* skipped;
    };
    const std::vector<Case> cases = {
        {"another log opened",
         [&] { ASSERT_TRUE(sync.open_ulog(folder.write("battery.ulg", battery_only_log().writer().bytes()))); },
         "\"Auto Plot\" skipped: another log was opened since"},
        {"every plot closed", [&] { sync.close_all_plots(); }, "\"Auto Plot\" skipped: the plots were closed since"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        undo.clear();
        ASSERT_TRUE(sync.open_ulog(presets_log()));
        sync.plot_field("estimator_status", "level", -1);
        sync.auto_plot_ulog();
        c.after();
        sync.poll();
        std::vector<const Series*> shown;
        for (const auto& axes : figure.axes)
            for (const auto& series : axes->series()) shown.push_back(series.get());
        const std::size_t rows = figure.axes.size();
        ASSERT_EQ(undo.undo_description(), "Auto Plot");
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(undo.skipped(), c.skipped);
        sync.poll();
        EXPECT_EQ(figure.axes.size(), rows);
        std::vector<const Series*> after;
        for (const auto& axes : figure.axes)
            for (const auto& series : axes->series()) after.push_back(series.get());
        EXPECT_EQ(after, shown);
        EXPECT_TRUE(manager.fields().empty());
    }
}

// Markers pinned on preset lines (one with a typed value) stay on the same points when the
// plots are rebuilt from the file, in the lines' new rows, and through the rebuild's undo and
// redo; nothing is said to be taken away.
TEST_F(CanvasLogViewTest, MarkersOnThePresetLinesStayThroughARebuild) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> rebuild;
    };
    const std::vector<Case> cases = {
        {"Auto Plot", [&](const std::string&) { sync.auto_plot_ulog(); }},
        {"the same path opened again",
         [&](const std::string& path) { ASSERT_TRUE(sync.open_ulog(path)) << sync.status_message; }},
        {"a copy of the log opened",
         [&](const std::string& path) {
             const std::string copy = folder.file("copy.ulg");
             std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
             ASSERT_TRUE(sync.open_ulog(copy)) << sync.status_message;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sync.open_ulog(folder.write("battery.ulg", battery_only_log().writer().bytes())));
        const std::string path = presets_log();
        ASSERT_TRUE(sync.open_ulog(path));
        frame();
        undo.clear();
        notes.clear();
        interaction.clear_markers();
        LineSeries* voltage = line_labelled(figure, "voltage (V)");
        LineSeries* vx = line_labelled(figure, "vx");
        ASSERT_NE(voltage, nullptr);
        ASSERT_NE(vx, nullptr);
        type_value(*voltage, 1, 99.25);
        frame();
        const std::vector<Pinned> pinned = {{voltage, 1, voltage->x[1], 99.25}, {vx, 0, vx->x[0], vx->y[0]}};
        ASSERT_TRUE(interaction.pin_marker(voltage, 1, axes_titled(figure, "Battery")));
        ASSERT_TRUE(interaction.pin_marker(vx, 0, axes_titled(figure, "Velocity (m/s)")));
        ASSERT_NO_FATAL_FAILURE(expect_pinned(interaction.markers, figure, pinned));

        c.rebuild(path);
        frame();
        EXPECT_TRUE(notes.empty()) << notes.front();
        ASSERT_NO_FATAL_FAILURE(expect_pinned(interaction.markers, figure, pinned));
        ASSERT_TRUE(undo.undo());
        frame();
        ASSERT_NO_FATAL_FAILURE(expect_pinned(interaction.markers, figure, pinned));
        ASSERT_TRUE(undo.redo());
        frame();
        ASSERT_NO_FATAL_FAILURE(expect_pinned(interaction.markers, figure, pinned));
    }
}

// Markers on the lines Auto Plot takes away (a hand-picked field, an imported series) go with
// them, and the status bar counts them; one undo gives them back on the same points, redo
// takes them again. A marker on a preset line stays throughout.
TEST_F(CanvasLogViewTest, MarkersOnWhatAutoPlotTookAwayComeBackWithItsUndo) {
    ASSERT_TRUE(sync.open_ulog(presets_log()));
    sync.plot_field("estimator_status", "level", -1);
    frame();
    LineSeries* level = line_labelled(figure, "estimator_status.level");
    LineSeries* voltage = line_labelled(figure, "voltage (V)");
    Axes* battery = axes_titled(figure, "Battery");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(voltage, nullptr);
    ASSERT_NE(battery, nullptr);
    LineSeries& imported = battery->line(Floats{1.0, 2.0}, Floats{3.0, 4.0});
    imported.label("imported");
    frame();
    const Pinned on_level{level, 1, level->x[1], level->y[1]};
    const Pinned on_imported{&imported, 0, 1.0, 3.0};
    const Pinned on_voltage{voltage, 2, voltage->x[2], voltage->y[2]};
    for (const Pinned& pin : {on_level, on_imported, on_voltage}) {
        const Axes* plot = nullptr;
        for (const auto& axes : figure.axes)
            if (holds(*axes, pin.line)) plot = axes.get();
        ASSERT_TRUE(interaction.pin_marker(pin.line, pin.point, plot));
    }

    sync.auto_plot_ulog();
    frame();
    EXPECT_EQ(notes, std::vector<std::string>{"Auto Plot took away 2 lines (imported, "
                                              "estimator_status.level) and 2 data markers; "
                                              "Undo brings them back"});
    ASSERT_NO_FATAL_FAILURE(expect_pinned(interaction.markers, figure, {on_voltage}));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(undo.undo_description(), "Auto Plot");
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        frame();
        ASSERT_EQ(axes_titled(figure, "Battery"), battery);
        ASSERT_NO_FATAL_FAILURE(
            expect_pinned(interaction.markers, figure, {on_level, on_imported, on_voltage}));
        ASSERT_TRUE(undo.redo());
        frame();
        ASSERT_NO_FATAL_FAILURE(expect_pinned(interaction.markers, figure, {on_voltage}));
    }
}

// A formula that can no longer follow its data (the line it names was deleted) is told again
// as soon as Auto Plot's undo gives its line back, not at the row's next refill.
TEST_F(CanvasLogViewTest, TheNoticeOfAFormulaThatCannotFollowComesBackWithItsLine) {
    ASSERT_TRUE(sync.open_ulog(presets_log()));
    sync.plot_field("estimator_status", "level", -1);
    sync.plot_field("battery_status", "current_a", -1);
    frame();
    LineSeries* level = line_labelled(figure, "estimator_status.level");
    const LineSeries* current = line_labelled(figure, "battery_status.current_a");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(current, nullptr);
    const Series* slots[] = {current};
    const std::optional<PointEdit> formula = formula_choice("y + s0_y", false, slots);
    ASSERT_TRUE(formula.has_value());
    ASSERT_EQ(apply_point_edit({level}, *formula, reach, &undo).changed, 1u);
    Axes* fields = axes_titled(figure, "PX4 ULog Fields");
    ASSERT_NE(fields, nullptr);
    const auto at = std::find_if(fields->series().begin(), fields->series().end(),
                                 [&](const auto& series) { return series.get() == current; });
    ASSERT_NE(at, fields->series().end());
    ASSERT_TRUE(fields->remove_series(static_cast<std::size_t>(at - fields->series().begin())));
    frame();
    const std::string notice = "estimator_status.level: 'y + s0_y' can no longer follow its data: s0 "
                               "(battery_status.current_a) is gone; it goes on with the values it last read";
    ASSERT_EQ(sync.edit_notice(), notice);
    const Floats shown = level->y;

    sync.auto_plot_ulog();
    frame();
    EXPECT_TRUE(sync.edit_notice().empty()) << "its line went";
    ASSERT_TRUE(undo.undo());
    frame();
    ASSERT_EQ(line_labelled(figure, "estimator_status.level"), level);
    EXPECT_EQ(sync.edit_notice(), notice);
    EXPECT_EQ(level->y, shown);
    ASSERT_TRUE(undo.redo());
    frame();
    EXPECT_TRUE(sync.edit_notice().empty());
}

// A preset line Auto Plot drew again is one line of both views: its figure closed, the line
// drawn afresh for its entry has its edits, whichever view shows it (after the Auto Plot, its
// undo, or its redo), and the other view, shown again, shows that line where its line sat.
TEST_F(CanvasLogViewTest, APresetLineDrawnAgainKeepsItsEditsWhenItsFigureCloses) {
    for (const int steps : {0, 1, 2}) {
        SCOPED_TRACE(steps == 0 ? "Auto Plot" : steps == 1 ? "its undo" : "its redo");
        sync.close_all_plots();
        ASSERT_TRUE(sync.open_ulog(presets_log()));
        frame();
        undo.clear();
        LineSeries* voltage = line_labelled(figure, "voltage (V)");
        ASSERT_NE(voltage, nullptr);
        type_value(*voltage, 1, 99.25);
        frame();
        const Floats typed = voltage->y;

        sync.auto_plot_ulog();
        frame();
        if (steps >= 1) {
            ASSERT_TRUE(undo.undo());
        }
        if (steps >= 2) {
            ASSERT_TRUE(undo.redo());
        }
        frame();
        ASSERT_EQ(line_labelled(figure, "voltage (V)"), voltage);
        figure.clear_axes();  // the figure closing takes its lines with it
        frame();
        const LineSeries* again = line_labelled(figure, "voltage (V)");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->point_edits.size(), 1u);
        EXPECT_EQ(again->y, typed);
        // The other view shown, it is the line drawn afresh that it shows.
        ASSERT_TRUE(steps == 1 ? undo.redo() : undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        frame();
        const LineSeries* shown = line_labelled(figure, "voltage (V)");
        EXPECT_EQ(shown, again);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(count_labelled(figure, "voltage (V)"), 1u);
        EXPECT_EQ(shown->y, typed);
        const Axes* battery = axes_titled(figure, "Battery");
        ASSERT_NE(battery, nullptr);
        EXPECT_EQ(battery->series().front().get(), shown) << "where it sat";
    }
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
