// What the user did to the viewer's plots stays while data flow in: a formula or transform
// applied to a log or live field, a paused live plot, and log fields kept apart from the
// live plot's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/bar_series.hpp"
#include "core/line_series.hpp"
#include "io/workspace.hpp"
#include "io/io_test_support.hpp"
#include "harness/imgui_harness.hpp"
#include "harness/item_driver.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "tests/scoped_env.hpp"
#include "tests/ui/commands/log_capture.hpp"
#include "tests/ui/commands/standard/standard_window.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/dialogs/custom_transform_dialog.hpp"
#include "ui/interaction/data_markers.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "data/edited_series.hpp"
#include "data/point_edit_choice.hpp"
#include "ui/dialogs/point_edit_step.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using Floats = std::vector<double>;


const LineSeries* line_labelled(const Figure& figure, const std::string& label) {
    for (const auto& axes : figure.axes) {
        for (const auto& series : axes->series()) {
            if (series->label_text == label) return dynamic_cast<const LineSeries*>(series.get());
        }
    }
    return nullptr;
}

bool holds(const Axes& axes, const Series* series) {
    return std::any_of(axes.series().begin(), axes.series().end(),
                       [&](const auto& slot) { return slot.get() == series; });
}

const Axes* axes_titled(const Figure& figure, const std::string& title) {
    for (const auto& axes : figure.axes) {
        if (axes->title() == title) return axes.get();
    }
    return nullptr;
}

std::vector<std::string> labels_of(const Axes& axes) {
    std::vector<std::string> labels;
    for (const auto& series : axes.series()) labels.push_back(series->label_text);
    return labels;
}

Floats times_of(const Floats& values, double factor) {
    Floats out;
    for (const double value : values) out.push_back(value * factor);
    return out;
}

// The custom-transform dialog as the user drives it: type a formula, press Apply.
class FormulaDialog {
public:
    FormulaDialog() { dialog.set_undo_manager(&undo); }

    // `axes`: the Axes list's entry to choose ("Axes 1"); null keeps the first axes.
    void apply(Figure& figure, const char* formula, const char* axes = nullptr) {
        dialog.open(&figure);
        frame();
        if (axes != nullptr) {
            test::activate(h, in_sections("Axes##xform_axes"), body());
            ASSERT_TRUE(h.popup_open());
            ASSERT_TRUE(test::hover_popup_item(h, [axes](ImGuiID popup) { return ImHashStr(axes, 0, popup); },
                                               body()));
            h.mouse_down();
            frame();
            h.mouse_up();
            frame();
            ASSERT_FALSE(h.popup_open());
        }
        // A click into the formula field, as the user does, then the typing.
        const ImGuiWindow* window = test::find_window(h, kWindow);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(test::hover_item(h, in_sections("##xform_formula"), window->Pos.x + window->Size.x / 2,
                                     window->Pos.y, window->Pos.y + window->Size.y, body()));
        test::click(h, body());
        h.type_text(formula);
        frame();
        test::activate(h, test::item_id(kWindow, "Apply"), body());
        EXPECT_FALSE(dialog.is_open()) << "formula [" << dialog.formula() << "] " << dialog.error() << " valid " << dialog.valid();
    }

    quorvel::UndoManager undo;
    ui::CustomTransformDialog dialog;

private:
    static constexpr const char* kWindow = "Add Custom Transformation##custom_xform";

    static ImGuiID in_sections(const char* label) {
        char name[256];
        std::snprintf(name, sizeof name, "%s/%s_%08X", kWindow, "##xform_sections",
                      test::item_id(kWindow, "##xform_sections"));
        return ImHashStr(label, 0, ImHashStr(name, 0, 0));
    }
    std::function<void()> body() {
        return [this] { dialog.draw(); };
    }
    void frame() { h.bare_frame(body()); }

    test::ImGuiHarness h{1600, 1000};
};

class KeptEditsTest : public ::testing::Test {
protected:
    KeptEditsTest() {
        sync.canvas_figure = &figure;
        manager.bridge = &live.bridge;
    }

    std::string battery_log() {
        return folder.write("battery.ulg", battery_only_log().writer().bytes());
    }

    // The battery log opened with the voltage drawn in its preset line, or, with the presets
    // closed, as a hand-picked field; `voltage_label` names that line.
    static std::string voltage_label(bool presets) {
        return presets ? "voltage (V)" : "battery_status.voltage_v";
    }
    void open_with_voltage(const std::string& path, bool presets) {
        ASSERT_TRUE(sync.open_ulog(path));
        if (!presets) {
            sync.close_all_plots();
            sync.plot_field("battery_status", "voltage_v", -1);
        }
        sync.poll();
    }

    // The live ATTITUDE.roll plotted (20 samples) in row `row`, with `y * 1000` applied through
    // the dialog, paused on 0.5 to 1.5 s and a data marker on its eighth point.
    struct LiveRoll {
        Axes* plot = nullptr;
        const LineSeries* roll = nullptr;
        FormulaDialog formula;
        DataMarkerManager markers;
    };
    void hold_live_roll(LiveRoll& held, std::size_t row) {
        manager.add_live_field("ATTITUDE", "roll");
        for (int k = 0; k < 20; ++k) live.push("ATTITUDE", k / 10.0, {{"roll", k * 0.5}});
        sync.poll();
        ASSERT_EQ(figure.axes.size(), row + 1);
        held.plot = figure.axes[row].get();
        held.roll = line_labelled(figure, "ATTITUDE.roll");
        ASSERT_NE(held.roll, nullptr);
        const std::string axes = "Axes " + std::to_string(row);
        held.formula.apply(figure, "y * 1000", axes.c_str());
        held.plot->xlim(0.5, 1.5);  // paused on a range
        held.markers.add(held.roll->x[7], held.roll->y[7], held.roll, 7, held.plot, 0.0, false);
    }

    TempFolder folder;
    ULogReader reader;
    LiveBridge live;
    Px4PlotManager manager;
    Figure figure{{1400, 800}};
    Px4CanvasSync sync{reader, live.bridge, manager};
};

// `y * 1000` on the live ATTITUDE.roll stays applied as new samples come in and the
// live plot is refilled, and when another live field is added; Undo takes it off, and the
// next refresh shows the raw radians again.
TEST_F(KeptEditsTest, FormulaOnALiveFieldStaysThroughRefreshesAndAddedFields) {
    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("ATTITUDE", "roll");
    live.push("ATTITUDE", 0.0, {{"roll", 0.5}, {"pitch", 0.1}});
    live.push("ATTITUDE", 0.1, {{"roll", -0.5}, {"pitch", 0.2}});
    sync.poll();
    const LineSeries* roll = line_labelled(figure, "ATTITUDE.roll");
    ASSERT_NE(roll, nullptr);

    FormulaDialog formula;
    formula.apply(figure, "y * 1000");
    EXPECT_EQ(roll->y, times_of({0.5, -0.5}, 1000.0));

    Floats raw = {0.5, -0.5};
    for (int step = 2; step < 6; ++step) {
        SCOPED_TRACE(step);
        live.push("ATTITUDE", step / 10.0, {{"roll", step / 8.0}, {"pitch", 0.3}});
        raw.push_back(step / 8.0);
        sync.poll();
        sync.poll();
        ASSERT_EQ(line_labelled(figure, "ATTITUDE.roll"), roll);
        EXPECT_EQ(roll->y, times_of(raw, 1000.0));
    }

    manager.add_live_field("ATTITUDE", "pitch");
    sync.poll();
    ASSERT_EQ(line_labelled(figure, "ATTITUDE.roll"), roll);
    EXPECT_EQ(roll->y, times_of(raw, 1000.0));
    const LineSeries* pitch = line_labelled(figure, "ATTITUDE.pitch");
    ASSERT_NE(pitch, nullptr);
    EXPECT_EQ(pitch->y, (Floats{0.1, 0.2, 0.3, 0.3, 0.3, 0.3}));  // added after: as received

    ASSERT_TRUE(formula.undo.undo());
    sync.poll();
    EXPECT_EQ(roll->y, raw);
    EXPECT_TRUE(roll->point_edits.empty());
}

// A transform on a log field, in a preset line and in a hand-picked field's line, stays when
// another field is double-clicked (the view redraws the fields then).
TEST_F(KeptEditsTest, TransformOnALogFieldStaysWhenAnotherFieldIsAdded) {
    const std::string path = battery_log();
    for (const bool presets : {true, false}) {
        SCOPED_TRACE(presets ? "preset line" : "hand-picked field");
        const std::string label = voltage_label(presets);
        ASSERT_NO_FATAL_FAILURE(open_with_voltage(path, presets));
        const LineSeries* volts = line_labelled(figure, label);
        ASSERT_NE(volts, nullptr) << label;
        const Floats raw = volts->y;
        ASSERT_EQ(raw, (Floats{12.0, 11.5}));

        FormulaDialog formula;
        formula.apply(figure, "y * 1000");
        EXPECT_EQ(volts->y, (Floats{12000.0, 11500.0}));

        sync.plot_field("battery_status", "current_a", -1);
        sync.poll();
        ASSERT_EQ(line_labelled(figure, label), volts);
        EXPECT_EQ(volts->y, (Floats{12000.0, 11500.0}));

        // A built-in transform on top of it is kept as well, after the formula.
        ASSERT_TRUE(command_bar::apply_registry_transform(figure, "square", &formula.undo));
        sync.plot_field("battery_status", "current_a", -1);  // another field again
        sync.poll();
        EXPECT_EQ(volts->y, (Floats{144000000.0, 132250000.0}));

        // Undone one by one, each refresh keeps what is left.
        ASSERT_TRUE(formula.undo.undo());
        sync.plot_field("battery_status", "current_a", -1);
        sync.poll();
        EXPECT_EQ(volts->y, (Floats{12000.0, 11500.0}));
        ASSERT_TRUE(formula.undo.undo());
        EXPECT_EQ(volts->y, raw);
    }
}

// The edits on a preset line or a hand-picked field's line stay with it through polls, and a
// line drawn for its entry afresh (its figure closed) takes them.
TEST_F(KeptEditsTest, KeptEditsAreNotedForTheLinesEntry) {
    const std::string path = battery_log();
    for (const bool presets : {true, false}) {
        SCOPED_TRACE(presets ? "preset line" : "hand-picked field");
        const std::string label = voltage_label(presets);
        ASSERT_NO_FATAL_FAILURE(open_with_voltage(path, presets));
        const LineSeries* volts = line_labelled(figure, label);
        ASSERT_NE(volts, nullptr) << label;

        const std::optional<PointEdit> squaring = transform_choice("square");
        ASSERT_TRUE(squaring.has_value());
        ASSERT_EQ(apply_point_edit({const_cast<LineSeries*>(volts)}, *squaring, {}, nullptr).changed, 1u);
        for (int i = 0; i < 10; ++i) sync.poll();
        ASSERT_EQ(volts->point_edits.size(), 1u);

        figure.clear_axes();  // the figure closing takes its lines with it
        sync.poll();
        const LineSeries* again = line_labelled(figure, label);
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->point_edits.size(), 1u);
        EXPECT_EQ(again->point_edits.front().id, squaring->id);
        EXPECT_EQ(again->y, (Floats{12.0 * 12.0, 11.5 * 11.5}));
    }
}

// GLOBAL_POSITION_INT.lat at 20 Hz, plotted and paused (as the pause pill does: the view
// frozen where it is), then fed for a minute and more, past the 30 s window and past the 1000
// messages its channel holds: the paused plot keeps every point it showed, and y still fits
// them. Resuming follows the stream again over the window.
TEST_F(KeptEditsTest, PausedLivePlotKeepsWhatItShowedWhileFedPastItsWindow) {
    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("GLOBAL_POSITION_INT", "lat");
    int sent = 0;
    const auto send_until = [&](double seconds) {
        for (; sent / 20.0 <= seconds + 1e-9; ++sent) {
            live.push("GLOBAL_POSITION_INT", sent / 20.0, {{"lat", 47.0 + sent * 1e-6}});
        }
    };
    send_until(20.0);
    sync.poll();
    ASSERT_EQ(figure.axes.size(), 1u);
    Axes& axes = *figure.axes[0];
    const LineSeries* lat = line_labelled(figure, "GLOBAL_POSITION_INT.lat");
    ASSERT_NE(lat, nullptr);
    const AxisLimits shown = axes.x_limits();
    const AxisLimits shown_y = axes.y_limits();
    const Floats shown_x = lat->x;
    const Floats shown_lat = lat->y;
    ASSERT_EQ(shown_x.size(), 401u);

    const AxisLimits frozen = axes.x_limits();
    axes.xlim(frozen.min, frozen.max);  // the pause pill
    for (double until = 21.0; until <= 80.0; until += 1.0) {
        send_until(until);
        sync.poll();
    }
    EXPECT_EQ(axes.x_limits().min, shown.min);
    EXPECT_EQ(axes.x_limits().max, shown.max);
    EXPECT_EQ(lat->x, shown_x);  // the still view is not filled again
    EXPECT_EQ(lat->y, shown_lat);
    ASSERT_EQ(manager.fields()[0].times().size(), 1601u);  // nothing lost: the field holds them
    EXPECT_EQ(axes.y_limits().min, shown_y.min);
    EXPECT_EQ(axes.y_limits().max, shown_y.max);

    // Panned to the right, the paused plot shows the newer points it held.
    axes.xlim(frozen.min + 40.0, frozen.max + 40.0);
    sync.poll();
    ASSERT_EQ(lat->x.size(), 1601u);
    EXPECT_EQ(Floats(lat->x.begin(), lat->x.begin() + 401), shown_x);
    EXPECT_EQ(Floats(lat->y.begin(), lat->y.begin() + 401), shown_lat);

    axes.resume_follow();  // the play pill
    sync.poll();
    sync.poll();
    EXPECT_NEAR(axes.x_limits().max, 80.0, 1e-9);
    EXPECT_NEAR(axes.x_limits().min, 80.0 - manager.live_window_s, 1e-9);
    ASSERT_FALSE(lat->x.empty());
    EXPECT_GE(lat->x.front(), 80.0 - manager.live_window_s - 1e-9);  // the window again
    EXPECT_NEAR(lat->x.back(), 80.0, 1e-9);
}

// With a log open and the live link attached, log fields and live fields picked together
// never share a time axis: the log fields get a plot of their own ("PX4 ULog Fields"), the
// live fields the live plot, in the manual view and under the presets alike. Streaming live
// data leaves the log fields' view as the user set it.
TEST_F(KeptEditsTest, LogAndLiveFieldsPickedTogetherGetPlotsOfTheirOwn) {
    ASSERT_TRUE(live.start_receiving());
    const std::string path = battery_log();
    for (const bool presets : {true, false}) {
        SCOPED_TRACE(presets ? "under the presets" : "manual view");
        ASSERT_TRUE(sync.open_ulog(path));
        if (!presets) sync.close_all_plots();
        const std::size_t preset_rows = presets ? 1 : 0;
        for (int i = 0; i <= 20; ++i) live.push("GLOBAL_POSITION_INT", 30.0 + i, {{"lat", 47.0}});
        sync.plot_field("battery_status", "voltage_v", -1);
        manager.add_live_field("GLOBAL_POSITION_INT", "lat");
        sync.plot_field("battery_status", "current_a", -1);
        sync.poll();

        ASSERT_EQ(figure.axes.size(), preset_rows + 2);
        const Axes* log_fields = axes_titled(figure, "PX4 ULog Fields");
        Axes* live_plot = const_cast<Axes*>(axes_titled(figure, "PX4 Live Telemetry"));
        ASSERT_NE(log_fields, nullptr);
        ASSERT_NE(live_plot, nullptr);
        EXPECT_EQ(labels_of(*log_fields),
                  (std::vector<std::string>{"battery_status.voltage_v", "battery_status.current_a"}));
        EXPECT_EQ(labels_of(*live_plot), std::vector<std::string>{"GLOBAL_POSITION_INT.lat"});
        EXPECT_EQ(live_plot->ylabel(), "GLOBAL_POSITION_INT.lat");
        EXPECT_EQ(log_fields->ylabel(), "value");
        // The log's seconds: 0.5 to 1.5 fill the axes; the live plot ends at its newest message.
        EXPECT_LT(log_fields->x_limits().max, 2.0);
        EXPECT_GT(log_fields->x_limits().min, 0.0);
        EXPECT_NEAR(live_plot->x_limits().max, 50.0, 1e-9);

        // The user zooms into the log fields; the stream goes on.
        Axes& zoomed = *figure.axes[preset_rows];
        ASSERT_EQ(&zoomed, log_fields);
        zoomed.xlim(0.9, 1.1);
        zoomed.ylim(11.6, 11.8);
        for (int i = 21; i <= 25; ++i) {
            live.push("GLOBAL_POSITION_INT", 30.0 + i, {{"lat", 47.0}});
            sync.poll();
        }
        EXPECT_EQ(zoomed.x_limits().min, 0.9);
        EXPECT_EQ(zoomed.y_limits().max, 11.8);
        EXPECT_NEAR(live_plot->x_limits().max, 55.0, 1e-9);

        // The last log line deleted: the live plot is the only fields plot left.
        zoomed.remove_series(1);
        zoomed.remove_series(0);
        sync.poll();
        ASSERT_EQ(figure.axes.size(), preset_rows + 1);
        EXPECT_EQ(figure.axes.back()->title(), "PX4 Live Telemetry");
        EXPECT_EQ(labels_of(*figure.axes.back()), std::vector<std::string>{"GLOBAL_POSITION_INT.lat"});
        ASSERT_EQ(manager.fields().size(), 1u);
        EXPECT_TRUE(manager.fields()[0].live);
    }
}

// A held live field is bounded: past kMaxHeldLiveSamples points it drops its oldest, and
// only those; the newest messages are all there.
TEST_F(KeptEditsTest, HeldLiveFieldDropsOnlyItsOldestPastItsCap) {
    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("ATTITUDE", "roll");
    manager.hold_live = true;
    const std::size_t cap = Px4PlotManager::kMaxHeldLiveSamples;
    const std::size_t total = cap + 1500;
    for (std::size_t sent = 0; sent < total; ++sent) {
        live.push("ATTITUDE", static_cast<double>(sent) / 50.0, {{"roll", static_cast<double>(sent)}});
        if (sent % 500 == 499) manager.poll();  // well within the 1000 messages a channel holds
    }
    manager.poll();
    ASSERT_EQ(manager.fields().size(), 1u);
    const Floats& values = manager.fields()[0].values();
    ASSERT_EQ(values.size(), cap);
    EXPECT_EQ(values.front(), static_cast<double>(total - cap));
    EXPECT_EQ(values.back(), static_cast<double>(total - 1));
    EXPECT_TRUE(std::adjacent_find(values.begin(), values.end(),
                                   [](double a, double b) { return b != a + 1.0; }) == values.end());
}

// A formula naming another field reads that field at its source values, each time it is
// applied: a refresh gives what Apply gave, on log and live fields alike. When the named
// field goes, the line keeps the values it had and the viewer says why; plotted again, the
// field is followed again; the figure drawn afresh shows the same numbers.
TEST_F(KeptEditsTest, AFormulaNamingAnotherFieldGivesWhatApplyGaveAtEveryRefresh) {
    ASSERT_TRUE(sync.open_ulog(battery_log()));
    sync.close_all_plots();
    sync.plot_field("battery_status", "voltage_v", -1);
    sync.plot_field("battery_status", "current_a", -1);
    sync.poll();
    const LineSeries* volts = line_labelled(figure, "battery_status.voltage_v");
    const LineSeries* amps = line_labelled(figure, "battery_status.current_a");
    ASSERT_NE(volts, nullptr);
    ASSERT_NE(amps, nullptr);

    FormulaDialog formula;
    formula.apply(figure, "y - s0_y");  // s0: the voltage, the first line of the plot
    EXPECT_EQ(volts->y, (Floats{0.0, 0.0}));
    EXPECT_EQ(amps->y, (Floats{1.0 - 12.0, 1.5 - 11.5}));
    for (int refresh = 0; refresh < 3; ++refresh) {
        SCOPED_TRACE(refresh);
        manager.load_ulog(reader);  // the log's fields are filled again
        sync.poll();
        EXPECT_EQ(volts->y, (Floats{0.0, 0.0}));
        EXPECT_EQ(amps->y, (Floats{1.0 - 12.0, 1.5 - 11.5}));
    }
    EXPECT_TRUE(sync.edit_notice().empty());

    // The voltage line deleted: the current keeps its values, and the viewer says why.
    Axes& plot = *figure.axes[0];
    ASSERT_TRUE(plot.remove_series(0));
    sync.poll();
    manager.load_ulog(reader);
    sync.poll();
    EXPECT_EQ(amps->y, (Floats{1.0 - 12.0, 1.5 - 11.5}));
    EXPECT_EQ(sync.edit_notice(),
              "battery_status.current_a: 'y - s0_y' can no longer follow its data: s0 "
              "(battery_status.voltage_v) is gone; it goes on with the values it last read");

    // Plotted again, the voltage is the series the formula named.
    sync.plot_field("battery_status", "voltage_v", -1);
    sync.poll();
    EXPECT_EQ(amps->y, (Floats{1.0 - 12.0, 1.5 - 11.5}));
    EXPECT_TRUE(sync.edit_notice().empty()) << sync.edit_notice();

    // The log's figure drawn again as a new figure: the same numbers.
    Figure again{{1400, 800}};
    sync.canvas_figure = &again;
    sync.poll();
    const LineSeries* drawn_again = line_labelled(again, "battery_status.current_a");
    ASSERT_NE(drawn_again, nullptr);
    EXPECT_EQ(drawn_again->y, (Floats{1.0 - 12.0, 1.5 - 11.5}));
}

// The same on live fields, refreshed at every poll: roll - roll is 0, pitch - roll is read
// with the roll as received, not as the formula made it.
TEST_F(KeptEditsTest, AFormulaNamingAnotherLiveFieldReadsItAsReceived) {
    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("ATTITUDE", "roll");
    manager.add_live_field("ATTITUDE", "pitch");
    live.push("ATTITUDE", 0.0, {{"roll", 12.0}, {"pitch", 1.0}});
    live.push("ATTITUDE", 0.1, {{"roll", 11.5}, {"pitch", 1.5}});
    sync.poll();
    const LineSeries* roll = line_labelled(figure, "ATTITUDE.roll");
    const LineSeries* pitch = line_labelled(figure, "ATTITUDE.pitch");
    ASSERT_NE(roll, nullptr);
    ASSERT_NE(pitch, nullptr);

    FormulaDialog formula;
    formula.apply(figure, "y - s0_y");
    Floats rolls = {12.0, 11.5};
    Floats pitches = {1.0, 1.5};
    const auto expect_applied = [&] {
        EXPECT_EQ(roll->y, Floats(rolls.size(), 0.0));
        Floats differences;
        for (std::size_t k = 0; k < rolls.size(); ++k) differences.push_back(pitches[k] - rolls[k]);
        EXPECT_EQ(pitch->y, differences);
    };
    expect_applied();
    for (int step = 2; step < 6; ++step) {
        SCOPED_TRACE(step);
        live.push("ATTITUDE", step / 10.0, {{"roll", 10.0 - step}, {"pitch", step * 0.5}});
        rolls.push_back(10.0 - step);
        pitches.push_back(step * 0.5);
        sync.poll();
        sync.poll();
        expect_applied();
    }
}

// Undo takes an edit off wherever the viewer drew its line since (here the log's figure
// closed and drawn again as a new figure), and the field no longer holds it either. Where
// no line holds it any more, undo says so instead of passing for done.
TEST_F(KeptEditsTest, UndoReachesAnEditWhereverItsLineWasDrawnAgain) {
    ASSERT_NO_FATAL_FAILURE(open_with_voltage(battery_log(), false));
    Figure again{{1400, 800}};
    FormulaDialog formula;
    formula.dialog.set_reachable_figures([&] { return std::vector<Figure*>{&figure, &again}; });
    formula.apply(figure, "y * 1000");
    sync.poll();  // a frame: the viewer notes the edit for the field

    figure.clear_axes();  // the figure closing takes its lines with it
    sync.canvas_figure = &again;
    sync.poll();
    const LineSeries* volts = line_labelled(again, "battery_status.voltage_v");
    ASSERT_NE(volts, nullptr);
    EXPECT_EQ(volts->y, (Floats{12000.0, 11500.0}));

    ASSERT_TRUE(formula.undo.undo());
    EXPECT_TRUE(formula.undo.skipped().empty()) << formula.undo.skipped();
    EXPECT_EQ(volts->y, (Floats{12.0, 11.5}));
    sync.poll();
    manager.load_ulog(reader);
    sync.poll();
    EXPECT_EQ(volts->y, (Floats{12.0, 11.5}));
    ASSERT_EQ(manager.fields().size(), 1u);
    EXPECT_TRUE(volts->point_edits.empty());
    EXPECT_FALSE(*manager.fields()[0].line_history) << "kept nowhere else either";
    EXPECT_FALSE(formula.undo.can_undo());

    // Redone, it goes on the line that shows the field now.
    ASSERT_TRUE(formula.undo.redo());
    EXPECT_EQ(volts->y, (Floats{12000.0, 11500.0}));

    // Its line deleted (the field goes with it), undo has nothing to take it off.
    ASSERT_TRUE(again.axes[0]->remove_series(0));
    sync.poll();
    ASSERT_TRUE(formula.undo.undo());
    EXPECT_EQ(formula.undo.skipped(), "\"Apply y * 1000\" skipped: its target no longer exists");
}

// A line drawn afresh has the history of the line before it, what its formula read included:
// the line its formula names deleted, then the plots drawn in a new figure (the canvas closed,
// or gone to another window), it shows bit for bit the values it last read, through refills,
// and the viewer still says so. The delete's undo brings the named line itself back, into the
// figure the plots are drawn in now, and the formula follows it again.
TEST_F(KeptEditsTest, AFormulaLineDrawnAfreshGoesOnWithWhatItLastRead) {
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "canvas closed" : "canvas gone to another window");
        auto canvas = std::make_unique<Figure>(FigureConfig{1400, 800});
        Px4PlotManager fields;
        Px4CanvasSync view{reader, live.bridge, fields};
        view.canvas_figure = canvas.get();
        ASSERT_TRUE(view.open_ulog(battery_log()));
        view.close_all_plots();
        view.plot_field("battery_status", "voltage_v", -1);
        view.plot_field("battery_status", "current_a", -1);
        view.poll();
        FormulaDialog formula;
        formula.apply(*canvas, "y - s0_y");  // s0: the voltage
        view.poll();
        Series* volts = const_cast<LineSeries*>(line_labelled(*canvas, "battery_status.voltage_v"));
        ASSERT_NE(volts, nullptr);
        const Floats differences{1.0 - 12.0, 1.5 - 11.5};
        ASSERT_EQ(line_labelled(*canvas, "battery_status.current_a")->y, differences);

        delete_series(&formula.undo, nullptr, {DeletedSeries::of(canvas.get(), *canvas->axes[0], *volts)});
        view.poll();
        const std::string notice = "battery_status.current_a: 'y - s0_y' can no longer follow its data: s0 "
                                   "(battery_status.voltage_v) is gone; it goes on with the values it last read";
        ASSERT_EQ(view.edit_notice(), notice);

        if (closed) canvas.reset();
        Figure again{{1400, 800}};
        view.canvas_figure = &again;
        for (int refill = 0; refill < 2; ++refill) {
            SCOPED_TRACE(refill);
            if (refill > 0) fields.load_ulog(reader);
            view.poll();
            const LineSeries* amps = line_labelled(again, "battery_status.current_a");
            ASSERT_NE(amps, nullptr);
            EXPECT_EQ(amps->x, (Floats{0.5, 1.5}));
            ASSERT_EQ(amps->y.size(), differences.size());
            EXPECT_EQ(std::memcmp(amps->y.data(), differences.data(), sizeof(double) * differences.size()), 0)
                << amps->y[0] << ", " << amps->y[1];
            EXPECT_EQ(view.edit_notice(), notice);
        }

        ASSERT_TRUE(formula.undo.undo());
        EXPECT_TRUE(formula.undo.skipped().empty()) << formula.undo.skipped();
        view.poll();
        EXPECT_EQ(line_labelled(again, "battery_status.voltage_v"), volts) << "the line itself, in the new figure";
        if (!closed) {
            EXPECT_EQ(line_labelled(*canvas, "battery_status.voltage_v"), nullptr);
        }
        EXPECT_TRUE(view.edit_notice().empty()) << view.edit_notice();
        fields.load_ulog(reader);
        view.poll();
        const LineSeries* amps = line_labelled(again, "battery_status.current_a");
        ASSERT_NE(amps, nullptr);
        EXPECT_EQ(amps->y, differences);
        EXPECT_TRUE(view.edit_notice().empty()) << view.edit_notice();
    }
}

// A field's samples are held once: its line's source and what every formula naming it read are
// the field's own buffer, on preset lines and hand-picked fields alike, from the formula's
// Apply on (no copy waits for a refill) and through refills, each a new buffer shared again.
TEST_F(KeptEditsTest, AFieldsDataIsSharedByItsLineAndTheFormulasReadingIt) {
    const std::string path = battery_log();
    for (const bool presets : {true, false}) {
        SCOPED_TRACE(presets ? "preset lines" : "hand-picked fields");
        ASSERT_TRUE(sync.open_ulog(path));
        if (!presets) {
            sync.close_all_plots();
            sync.plot_field("battery_status", "voltage_v", -1);
            sync.plot_field("battery_status", "current_a", -1);
        }
        sync.poll();
        const std::string volts_label = presets ? "voltage (V)" : "battery_status.voltage_v";
        const std::string amps_label = presets ? "current (A)" : "battery_status.current_a";
        // Where each line's samples are held by the viewer.
        const auto data_of = [&](const std::string& label) -> SharedPoints {
            for (const AutoPlotGroup& group : sync.auto_plot_groups)
                for (const AutoPlotSeries& entry : group.series)
                    if (entry.label == label) return entry.data;
            for (const PlotField& field : manager.fields())
                if (field.label == label) return field.data;
            return nullptr;
        };
        const LineSeries* volts = line_labelled(figure, volts_label);
        LineSeries* amps = const_cast<LineSeries*>(line_labelled(figure, amps_label));
        ASSERT_NE(volts, nullptr);
        ASSERT_NE(amps, nullptr);
        const Series* slots[] = {volts};
        const std::optional<PointEdit> difference = formula_choice("y - s0_y", false, slots);
        ASSERT_TRUE(difference.has_value());
        ASSERT_EQ(apply_point_edit({amps}, *difference, figure_alone(figure), nullptr).changed, 1u);

        // A preset line's data are its group's, made once with the plots; a field is filled
        // again from the log.
        const int refills = presets ? 0 : 2;
        for (int refill = 0; refill <= refills; ++refill) {
            SCOPED_TRACE(refill);
            if (refill > 0) {
                const SharedPoints before = data_of(amps_label);
                manager.load_ulog(reader);
                sync.poll();
                ASSERT_NE(data_of(amps_label), before) << "a refill makes new points";
            }
            ASSERT_NE(data_of(amps_label), nullptr);
            EXPECT_EQ(amps->source, data_of(amps_label)) << "the line's source is the field's data";
            ASSERT_EQ(amps->formula_readings.size(), 1u);
            ASSERT_EQ(amps->formula_readings[0].named.size(), 1u);
            EXPECT_EQ(amps->formula_readings[0].named[0], data_of(volts_label)) << "read is the named field's data";
            EXPECT_EQ(held_bytes(*amps), data_of(volts_label)->bytes());
            EXPECT_EQ(amps->y, (Floats{1.0 - 12.0, 1.5 - 11.5}));
        }
    }
}

// Undo on a live line after the link went quiet shows the field's points at once, all of
// them, without waiting for a sample that does not come.
TEST_F(KeptEditsTest, UndoOnAQuietLiveLineShowsTheFieldAtOnce) {
    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("ATTITUDE", "roll");
    Floats raw;
    const auto send = [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            live.push("ATTITUDE", k / 10.0, {{"roll", k * 0.25}});
            raw.push_back(k * 0.25);
        }
    };
    send(0, 2);
    sync.poll();
    const LineSeries* roll = line_labelled(figure, "ATTITUDE.roll");
    ASSERT_NE(roll, nullptr);
    FormulaDialog formula;
    formula.apply(figure, "y * 1000");
    send(2, 8);
    sync.poll();
    EXPECT_EQ(roll->y, times_of(raw, 1000.0));

    ASSERT_TRUE(formula.undo.undo());  // no poll after it: nothing new arrives
    EXPECT_EQ(roll->y, raw);
    EXPECT_EQ(roll->x.size(), 8u);
}

// Lines are known by their field and rows by what they show: when the log's row empties, the
// live row moves up with its axes and lines, so its pause, zoom, data marker and kept edit
// (and that edit's undo) stay.
TEST_F(KeptEditsTest, ARowThatMovesUpKeepsItsLinesAndWhatHangsOnThem) {
    ASSERT_TRUE(live.start_receiving());
    ASSERT_TRUE(sync.open_ulog(battery_log()));
    sync.close_all_plots();
    sync.plot_field("battery_status", "voltage_v", -1);
    LiveRoll held;
    ASSERT_NO_FATAL_FAILURE(hold_live_roll(held, 1));
    Axes* live_plot = held.plot;
    const LineSeries* roll = held.roll;
    FormulaDialog& formula = held.formula;
    DataMarkerManager& markers = held.markers;

    ASSERT_TRUE(figure.axes[0]->remove_series(0));  // the last log line deleted
    sync.poll();
    live.push("ATTITUDE", 2.0, {{"roll", 10.0}});
    sync.poll();
    ASSERT_EQ(figure.axes.size(), 1u);
    EXPECT_EQ(figure.axes[0].get(), live_plot);
    EXPECT_EQ(line_labelled(figure, "ATTITUDE.roll"), roll);
    EXPECT_FALSE(live_plot->follow);
    EXPECT_EQ(live_plot->x_limits().min, 0.5);
    EXPECT_EQ(live_plot->x_limits().max, 1.5);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers.markers()[0].series.get(), roll);
    ASSERT_EQ(roll->point_edits.size(), 1u);
    EXPECT_EQ(roll->y[7], 3500.0);

    ASSERT_TRUE(formula.undo.undo());
    EXPECT_EQ(roll->y[7], 3.5);
}

// Opening a log while live fields are plotted replaces what was the previous log's and leaves
// the live plot as it is: its fields, formula, marker and pause.
TEST_F(KeptEditsTest, OpeningALogKeepsTheLivePlot) {
    ASSERT_TRUE(live.start_receiving());
    LiveRoll held;
    ASSERT_NO_FATAL_FAILURE(hold_live_roll(held, 0));
    Axes* live_plot = held.plot;
    const LineSeries* roll = held.roll;
    DataMarkerManager& markers = held.markers;

    const std::string path = battery_log();
    for (int opened = 0; opened < 2; ++opened) {
        SCOPED_TRACE(opened);
        ASSERT_TRUE(sync.open_ulog(path));
        sync.plot_field("battery_status", "current_a", -1);
        sync.poll();
        ASSERT_EQ(figure.axes.size(), 3u);  // the battery preset, the log's field, the live plot
        EXPECT_EQ(figure.axes[0]->title(), "Battery");
        EXPECT_EQ(figure.axes[2].get(), live_plot);
        EXPECT_EQ(line_labelled(figure, "ATTITUDE.roll"), roll);
        EXPECT_EQ(roll->y[7], 3500.0);
        EXPECT_EQ(live_plot->x_limits().min, 0.5);
        EXPECT_FALSE(live_plot->follow);
        EXPECT_EQ(markers.markers()[0].series.get(), roll);
        EXPECT_EQ(std::count_if(manager.fields().begin(), manager.fields().end(),
                                [](const PlotField& field) { return field.live; }),
                  1);
    }
}

// A log field double-clicked again (a double-click that seemed not to take) is plotted once;
// the status bar's notice says it is there.
TEST_F(KeptEditsTest, ALogFieldAskedForAgainIsPlottedOnce) {
    ASSERT_NO_FATAL_FAILURE(open_with_voltage(battery_log(), false));
    for (int again = 0; again < 5; ++again) sync.plot_field("battery_status", "voltage_v", -1);
    sync.poll();
    ASSERT_EQ(manager.fields().size(), 1u);
    ASSERT_EQ(figure.axes.size(), 1u);
    EXPECT_EQ(labels_of(*figure.axes[0]), std::vector<std::string>{"battery_status.voltage_v"});
    EXPECT_EQ(manager.notice(), "battery_status.voltage_v is already plotted");
    EXPECT_TRUE(manager.notice_is_passing());
}

// A kept FFT on a paused live plot is not worked out again while the view stays still (the
// spectrum it showed stays); moved, the view is filled from everything the field held.
TEST_F(KeptEditsTest, AKeptTransformOnAPausedLivePlotWaitsForTheViewToMove) {
    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("ATTITUDE", "roll");
    int sent = 0;
    const auto send = [&](int count) {
        for (int end = sent + count; sent < end; ++sent)
            live.push("ATTITUDE", sent / 50.0, {{"roll", (sent % 7) * 0.1}});
    };
    send(256);
    sync.poll();
    const LineSeries* roll = line_labelled(figure, "ATTITUDE.roll");
    ASSERT_NE(roll, nullptr);
    quorvel::UndoManager undo;
    ASSERT_TRUE(command_bar::apply_registry_transform(figure, "FFT", &undo));
    sync.poll();
    Axes& axes = *figure.axes[0];
    axes.xlim(0.0, 20.0);  // paused, on the spectrum
    sync.poll();
    const Floats spectrum = roll->y;
    for (int poll = 0; poll < 5; ++poll) {
        send(100);
        sync.poll();
    }
    EXPECT_EQ(roll->y, spectrum);
    EXPECT_EQ(manager.fields()[0].times().size(), 756u);

    axes.xlim(0.0, 25.0);
    sync.poll();
    EXPECT_NE(roll->y.size(), spectrum.size());  // all 756 held samples, padded to 1024
}

// A kept FFT takes a following live plot along: it shows the spectrum of the data as they come
// in, not the last seconds of the clock where no point of it lies, and its axis says
// frequency. Undone, the plot follows the clock again and says time, also when the user had
// zoomed into the spectrum, which held it there; one paused before the FFT stays paused where
// it was.
TEST_F(KeptEditsTest, AKeptFftTakesAFollowingLivePlotToItsSpectrumUntilUndone) {
    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("ATTITUDE", "roll");
    int sent = 0;
    // 50 Hz from 40 s on: the window follows the clock past 40 s, the spectrum lies at 0 to 25 Hz.
    const auto send = [&](int count) {
        for (int end = sent + count; sent < end; ++sent)
            live.push("ATTITUDE", 40.0 + sent / 50.0, {{"roll", std::sin(sent * 0.6)}});
    };
    const auto newest = [&] { return 40.0 + (sent - 1) / 50.0; };
    send(256);
    sync.poll();
    const LineSeries* roll = line_labelled(figure, "ATTITUDE.roll");
    ASSERT_NE(roll, nullptr);
    Axes& axes = *figure.axes[0];
    ASSERT_TRUE(axes.follows_stream());
    EXPECT_EQ(axes.xlabel(), "time (s)");

    enum class View { LeftFollowing, ZoomedIntoSpectrum, PausedBefore };
    for (const View view : {View::LeftFollowing, View::ZoomedIntoSpectrum, View::PausedBefore}) {
        SCOPED_TRACE(static_cast<int>(view));
        if (view == View::PausedBefore) {
            axes.xlim(41.0, 43.0);
            sync.poll();
        }
        quorvel::UndoManager undo;
        ASSERT_TRUE(command_bar::apply_registry_transform(figure, "FFT", &undo));
        sync.poll();
        if (view != View::PausedBefore) {
            const std::size_t bins = roll->x.size();
            send(150);  // past a power of two: more bins
            sync.poll();
            EXPECT_GT(roll->x.size(), bins);
        }
        ASSERT_FALSE(roll->x.empty());
        EXPECT_LT(roll->x.back(), 26.0);  // at most half the 50 Hz rate
        const AxisLimits x = axes.x_limits();
        EXPECT_LE(x.min, roll->x.front());
        EXPECT_GE(x.max, roll->x.back());
        EXPECT_EQ(axes.xlabel(), "frequency (Hz)");
        if (view == View::ZoomedIntoSpectrum) {
            axes.xlim(2.0, 8.0);
            sync.poll();
        }

        ASSERT_TRUE(undo.undo());
        sync.poll();
        send(10);
        sync.poll();
        EXPECT_EQ(axes.xlabel(), "time (s)");
        if (view == View::PausedBefore) {
            EXPECT_TRUE(axes.stream_paused());
            EXPECT_EQ(axes.x_limits(), (AxisLimits{41.0, 43.0}));
            continue;
        }
        EXPECT_TRUE(axes.follows_stream());
        EXPECT_NEAR(axes.x_limits().max, newest(), 1e-6);
        EXPECT_NEAR(axes.x_limits().min, newest() - manager.live_window_s, 1e-6);
        ASSERT_FALSE(roll->x.empty());
        EXPECT_NEAR(roll->x.back(), newest(), 1e-6);
    }
}

// The x axis of every row names what its lines' x now are, whichever row they are in and
// however the edit came (it does not redraw the log's rows): frequency after an FFT, the
// formula after one written to x; a formula written to y leaves time. Undone: time again.
TEST_F(KeptEditsTest, TheXAxisOfARowNamesWhatAnEditMadeOfX) {
    struct Case {
        const char* what;
        std::optional<PointEdit> edit;
        const char* label;
    };
    const Case cases[] = {
        {"FFT", transform_choice("FFT"), "frequency (Hz)"},
        {"formula to x", formula_choice("x * 1000", true, {}), "x * 1000"},
        {"formula to y", formula_choice("y * 1000", false, {}), "time (s)"},
    };
    const std::string path = folder.write("two.ulg", two_preset_log().writer().bytes());
    for (const bool presets : {true, false}) {
        ASSERT_TRUE(sync.open_ulog(path));
        if (!presets) {
            sync.close_all_plots();
            sync.plot_field("battery_status", "voltage_v", -1);
        }
        sync.poll();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(presets ? "presets, " : "log field, ") + c.what);
            ASSERT_TRUE(c.edit.has_value());
            std::vector<Series*> targets;
            std::vector<Axes*> fitted;
            for (const auto& axes : figure.axes) {
                fitted.push_back(axes.get());
                for (const auto& series : axes->series()) targets.push_back(series.get());
            }
            quorvel::UndoManager undo;
            ASSERT_GT(apply_point_edit_and_fit(targets, *c.edit, figure_alone(figure), &undo, fitted).changed, 0u);
            sync.poll();
            for (const auto& axes : figure.axes) EXPECT_EQ(axes->xlabel(), c.label) << axes->title();
            ASSERT_TRUE(undo.undo());
            sync.poll();
            for (const auto& axes : figure.axes) EXPECT_EQ(axes->xlabel(), "time (s)") << axes->title();
        }
    }
}

// A workspace saved while connected and loaded later brings the live plot back following the
// live data, not paused on a range whose data are gone; resuming a paused live plot fits y
// to what it shows, whatever y range was kept.
TEST_F(KeptEditsTest, ALivePlotFromAWorkspaceFollowsTheLiveData) {
    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("GLOBAL_POSITION_INT", "lat");
    int sent = 0;
    const auto send_until = [&](double seconds, double lat) {
        for (; sent / 10.0 <= seconds + 1e-9; ++sent)
            live.push("GLOBAL_POSITION_INT", sent / 10.0, {{"lat", lat + sent * 1e-7}});
    };
    send_until(60.0, 47.40725);
    sync.poll();
    const WorkspaceData saved = Workspace::capture({&figure}, 0, "night", true, 320.0f, false);

    send_until(100.0, 47.421);
    sync.poll();
    Workspace::apply(saved, {&figure});
    sync.poll();
    Axes& axes = *figure.axes[0];
    EXPECT_TRUE(axes.follow);
    EXPECT_NEAR(axes.x_limits().max, 100.0, 1e-9);
    EXPECT_FALSE(axes.stored_ylim.has_value());
    EXPECT_GT(axes.y_limits().max, 47.421);

    // Paused with a y range kept from before, then resumed: y fits the data shown.
    axes.xlim(10.0, 20.0);
    axes.ylim(47.40725, 47.40758);
    axes.resume_follow();
    send_until(101.0, 47.421);
    sync.poll();
    EXPECT_TRUE(axes.follow);
    EXPECT_GT(axes.y_limits().min, 47.42);
}

// A formula on live fields, saved with the workspace and taken off with undo, comes back with
// the workspace through the Load command: the fields hold it again, so it stays at every poll,
// and undo after the load takes it off again.
TEST_F(KeptEditsTest, AFormulaOnLiveFieldsComesBackWithTheWorkspace) {
    quorvel::test::TempDir home;
    quorvel::test::ScopedEnv env("HOME", home.path());
    quorvel::test::StandardWindow window;
    Figure& canvas = window.add_figure();
    window.ui.imgui = make_imgui_integration();
    window.open();
    sync.canvas_figure = &canvas;

    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("ATTITUDE", "roll");
    manager.add_live_field("ATTITUDE", "pitch");
    Floats rolls, pitches;
    const auto send = [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            live.push("ATTITUDE", k / 10.0, {{"roll", 12.0 - k}, {"pitch", k * 0.5}});
            rolls.push_back(12.0 - k);
            pitches.push_back(k * 0.5);
        }
    };
    send(0, 2);
    sync.poll();
    const LineSeries* roll = line_labelled(canvas, "ATTITUDE.roll");
    const LineSeries* pitch = line_labelled(canvas, "ATTITUDE.pitch");
    ASSERT_NE(roll, nullptr);
    ASSERT_NE(pitch, nullptr);
    const auto expect_formula = [&] {
        EXPECT_EQ(roll->y, Floats(rolls.size(), 0.0));
        Floats differences;
        for (std::size_t k = 0; k < rolls.size(); ++k) differences.push_back(pitches[k] - rolls[k]);
        EXPECT_EQ(pitch->y, differences);
        for (const LineSeries* line : {roll, pitch}) EXPECT_EQ(line->point_edits.size(), 1u) << line->label_text;
    };
    const auto expect_raw = [&] {
        EXPECT_EQ(roll->y, rolls);
        EXPECT_EQ(pitch->y, pitches);
        for (const LineSeries* line : {roll, pitch}) EXPECT_TRUE(line->point_edits.empty()) << line->label_text;
    };

    FormulaDialog formula;
    formula.dialog.set_undo_manager(&window.ui.undo_mgr);
    formula.apply(canvas, "y - s0_y");  // s0: the roll
    sync.poll();
    expect_formula();
    ASSERT_TRUE(window.run("file.save_workspace"));

    ASSERT_TRUE(window.run("edit.undo"));
    send(2, 4);
    sync.poll();
    expect_raw();

    ASSERT_TRUE(window.run("file.load_workspace"));
    EXPECT_EQ(window.ui.imgui->status_note, "Workspace loaded; edits put back on ATTITUDE.roll, ATTITUDE.pitch");
    EXPECT_EQ(roll->y, Floats(rolls.size(), 0.0));
    for (int step = 4; step < 8; step += 2) {
        SCOPED_TRACE(step);
        send(step, step + 2);
        sync.poll();
        sync.poll();
        ASSERT_EQ(line_labelled(canvas, "ATTITUDE.roll"), roll);
        expect_formula();
    }

    ASSERT_TRUE(window.run("edit.undo"));
    EXPECT_TRUE(window.ui.undo_mgr.skipped().empty()) << window.ui.undo_mgr.skipped();
    EXPECT_EQ(roll->y, rolls);
    EXPECT_EQ(pitch->y, pitches);
    // The undo also puts the view back as it was before the load: the live plot followed
    // its data then, and follows them still.
    EXPECT_TRUE(canvas.axes[0]->follow);
    send(8, 10);
    sync.poll();
    sync.poll();
    expect_raw();
}

// A series' points have one history: the delete of a line and its undo are steps of it like
// the edits, so undo gives back the line itself (its id, edits and field, in its row, made
// anew when it went) and every later undo and redo reaches it.
TEST_F(KeptEditsTest, UndoOfADeleteGivesBackTheLineItselfWithItsEdits) {
    enum class Lines { Presets, VoltsAndAmps, VoltsUnderPresets, LiveRoll };
    struct Case {
        const char* what;
        Lines lines;
        const char* deleted;
        bool row_goes;
    };
    const Case cases[] = {
        {"a preset line", Lines::Presets, "voltage (V)", false},
        {"a log field", Lines::VoltsAndAmps, "battery_status.voltage_v", false},
        {"the last line of the log's row", Lines::VoltsUnderPresets, "battery_status.voltage_v", true},
        {"a live field, the last of its row", Lines::LiveRoll, "ATTITUDE.roll", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Figure canvas{{1400, 800}};
        Px4PlotManager fields;
        fields.bridge = &live.bridge;
        Px4CanvasSync view{reader, live.bridge, fields};
        view.canvas_figure = &canvas;
        Floats raw{12.0, 11.5};
        const std::string label = c.deleted;
        if (c.lines == Lines::LiveRoll) {
            ASSERT_TRUE(live.start_receiving());
            fields.add_live_field("ATTITUDE", "roll");
            for (int k = 0; k < 2; ++k) live.push("ATTITUDE", k / 10.0, {{"roll", raw[k]}});
        } else {
            ASSERT_TRUE(view.open_ulog(battery_log()));
            if (c.lines == Lines::VoltsAndAmps) {
                view.close_all_plots();
                view.plot_field("battery_status", "current_a", -1);
            }
            if (c.lines != Lines::Presets) view.plot_field("battery_status", "voltage_v", -1);
        }
        view.poll();
        const std::size_t rows = canvas.axes.size();
        LineSeries* line = const_cast<LineSeries*>(line_labelled(canvas, label));
        ASSERT_NE(line, nullptr);
        const std::uint64_t id = line->id();
        quorvel::UndoManager undo;
        const ReachableFigures reach = [&] { return std::vector<Figure*>{&canvas}; };
        ASSERT_TRUE(command_bar::apply_registry_transform(canvas, "Negate", &undo, reach));
        view.poll();
        ASSERT_EQ(line->y, times_of(raw, -1.0));

        Axes* row = nullptr;
        for (const auto& axes : canvas.axes)
            for (const auto& series : axes->series())
                if (series.get() == line) row = axes.get();
        ASSERT_NE(row, nullptr);
        const Checked<Axes> its_row = row;
        delete_series(&undo, nullptr, {DeletedSeries::of(&canvas, *row, *line)});
        view.poll();
        EXPECT_EQ(line_labelled(canvas, label), nullptr);
        const bool row_stays = std::any_of(canvas.axes.begin(), canvas.axes.end(),
                                           [&](const auto& axes) { return its_row.is(axes.get()); });
        EXPECT_EQ(row_stays, !c.row_goes) << "an emptied row goes";

        // Undone: the line itself, in its row, with its edit, its field plotted again. A row
        // that went comes back itself too (its view, and the undo steps that find it).
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        view.poll();
        ASSERT_EQ(line_labelled(canvas, label), line);
        EXPECT_EQ(line->id(), id);
        EXPECT_EQ(canvas.axes.size(), rows);
        ASSERT_NE(its_row.get(), nullptr);
        EXPECT_TRUE(holds(*its_row, line));
        EXPECT_EQ(line->y, times_of(raw, -1.0));
        if (c.lines != Lines::Presets) {
            const std::size_t field = fields.find_field(line->data_source);
            ASSERT_LT(field, fields.fields().size());
            EXPECT_EQ(line->point_edits.size(), 1u);
        }
        if (c.lines == Lines::LiveRoll) {
            // It receives samples again, negated as they come.
            live.push("ATTITUDE", 0.2, {{"roll", 3.0}});
            raw.push_back(3.0);
            view.poll();
            EXPECT_EQ(line->y, times_of(raw, -1.0));
        }

        // The edit's undo reaches it, and every line is as logged again; redo negates it again.
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        EXPECT_EQ(line->y, raw);
        for (const auto& axes : canvas.axes)
            for (const auto& series : axes->series()) EXPECT_TRUE(series->point_edits.empty());
        ASSERT_TRUE(undo.redo());
        EXPECT_EQ(line->y, times_of(raw, -1.0));

        // The delete redone takes it out again, and its undo gives it back once more.
        ASSERT_TRUE(undo.redo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        view.poll();
        EXPECT_EQ(line_labelled(canvas, label), nullptr);
        ASSERT_TRUE(undo.undo());
        view.poll();
        EXPECT_EQ(line_labelled(canvas, label), line);
    }
}

// A live line deleted on a paused plot and given back by undo keeps every point the plot held:
// those from before its delete, those that came while it was out (more than its channel
// keeps) and the newer ones, as the other lines of the plot hold them, and the view stays as
// it was. Given back once the plot plays again, it shows the window like the others.
TEST_F(KeptEditsTest, ALiveLineDeletedOnAPausedPlotComesBackWithEveryPointItHeld) {
    const struct {
        const char* what;
        bool beside_pitch;   // ATTITUDE.pitch is plotted too, and its row stays
        double deleted_at;   // seconds of data when the line is deleted
        double paused_at;    // when the plot is paused
        double played_at;    // when it plays again before the undo; 0: it stays paused
        int first;           // the first sample the line holds once given back
    } cases[] = {
        {"one line of two", true, 50.0, 40.0, 0.0, 200},
        {"the only line, its row emptied", false, 50.0, 40.0, 0.0, 200},
        {"deleted while following, paused after", true, 40.0, 50.0, 0.0, 400},
        {"played again before the undo", true, 50.0, 40.0, 90.0, 2000},
    };
    constexpr double kUndoneAt = 130.0;  // 80 s of samples after the delete: 1600, past the 1000 kept
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LiveBridge link;
        ASSERT_TRUE(link.start_receiving());
        Figure canvas{{1400, 800}};
        Px4PlotManager fields;
        fields.bridge = &link.bridge;
        Px4CanvasSync view{reader, link.bridge, fields};
        view.canvas_figure = &canvas;
        fields.add_live_field("ATTITUDE", "roll");
        if (c.beside_pitch) fields.add_live_field("ATTITUDE", "pitch");
        // Sample k at k / 20 s, roll and pitch alike k / 2.
        int sent = 0;
        const auto feed_until = [&](double seconds) {
            for (; sent / 20.0 <= seconds + 1e-9; ++sent) {
                link.push("ATTITUDE", sent / 20.0, {{"roll", sent * 0.5}, {"pitch", sent * 0.5}});
                if (sent % 20 == 0) view.poll();
            }
            view.poll();
        };
        feed_until(1.0);
        ASSERT_EQ(canvas.axes.size(), 1u);
        Axes* plot = canvas.axes[0].get();
        LineSeries* roll = const_cast<LineSeries*>(line_labelled(canvas, "ATTITUDE.roll"));
        ASSERT_NE(roll, nullptr);
        quorvel::UndoManager undo;
        AxisLimits paused_on{};
        const auto pause = [&] {
            paused_on = plot->x_limits();
            plot->xlim(paused_on.min, paused_on.max);  // the pause pill
        };
        for (const double until : {std::min(c.deleted_at, c.paused_at), std::max(c.deleted_at, c.paused_at)}) {
            feed_until(until);
            if (until == c.paused_at) pause();
            if (until == c.deleted_at) {
                delete_series(&undo, nullptr, {DeletedSeries::of(&canvas, *plot, *roll)});
                view.poll();
                ASSERT_EQ(line_labelled(canvas, "ATTITUDE.roll"), nullptr);
            }
        }
        if (c.played_at > 0.0) {
            feed_until(c.played_at);
            plot->resume_follow();  // the play pill
        }
        for (double until = std::max({c.deleted_at, c.paused_at, c.played_at}) + 1.0; until <= kUndoneAt; until += 1.0)
            feed_until(until);

        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        view.poll();
        ASSERT_EQ(canvas.axes.size(), 1u);
        ASSERT_EQ(canvas.axes[0].get(), plot);
        ASSERT_EQ(line_labelled(canvas, "ATTITUDE.roll"), roll);
        Floats times, values;
        for (int k = c.first; k < sent; ++k) {
            times.push_back(static_cast<double>(k * 50'000) / 1e6);
            values.push_back(k * 0.5);
        }
        ASSERT_FALSE(roll->x.empty());
        EXPECT_EQ(roll->x.front(), times.front()) << "it starts elsewhere";
        EXPECT_EQ(roll->x.size(), times.size());
        EXPECT_TRUE(roll->x == times && roll->y == values) << "samples are missing or wrong";
        if (c.beside_pitch) {
            const PlotField& pitch = fields.fields()[fields.find_field("px4 live ATTITUDE.pitch")];
            EXPECT_EQ(pitch.times(), roll->x) << "the lines of the plot hold other samples";
        }
        if (c.played_at > 0.0) {
            EXPECT_TRUE(plot->follows_stream());
            continue;
        }
        EXPECT_TRUE(plot->stream_paused());
        EXPECT_EQ(plot->x_limits(), paused_on);

        // Played again, it follows the window with the others.
        plot->resume_follow();
        feed_until(kUndoneAt + 1.0);
        ASSERT_FALSE(roll->x.empty());
        EXPECT_NEAR(roll->x.front(), kUndoneAt + 1.0 - fields.live_window_s, 1e-9);
        EXPECT_NEAR(roll->x.back(), kUndoneAt + 1.0, 1e-9);
    }
}

// A deleted line whose field was plotted again since does not come back beside the new line:
// its undo says so and changes nothing, the redo finds nothing to take, and no later undo
// brings it back while the field is plotted, even past the undo of a delete of the new line.
TEST_F(KeptEditsTest, UndoOfADeleteGivesNothingBackBesideItsFieldPlottedAgain) {
    const struct {
        const char* what;
        bool live;
        const char* label;
    } cases[] = {
        {"a log field", false, "battery_status.voltage_v"},
        {"a live field", true, "ATTITUDE.roll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Figure canvas{{1400, 800}};
        Px4PlotManager fields;
        fields.bridge = &live.bridge;
        Px4CanvasSync view{reader, live.bridge, fields};
        view.canvas_figure = &canvas;
        Floats raw{12.0, 11.5};
        const auto plot_again = [&] {
            if (c.live)
                fields.add_live_field("ATTITUDE", "roll");
            else
                view.plot_field("battery_status", "voltage_v", -1);
            view.poll();
        };
        if (c.live) {
            ASSERT_TRUE(live.start_receiving());
            for (int k = 0; k < 2; ++k) live.push("ATTITUDE", k / 10.0, {{"roll", raw[k]}});
        } else {
            ASSERT_TRUE(view.open_ulog(battery_log()));
            view.close_all_plots();
            view.plot_field("battery_status", "current_a", -1);
        }
        plot_again();
        const std::size_t plotted = fields.fields().size();
        const auto lines_of_the_field = [&] {
            std::vector<const Series*> found;
            for (const auto& axes : canvas.axes)
                for (const auto& series : axes->series())
                    if (series->label_text == c.label) found.push_back(series.get());
            return found;
        };
        LineSeries* negated = const_cast<LineSeries*>(line_labelled(canvas, c.label));
        ASSERT_NE(negated, nullptr);
        quorvel::UndoManager undo;
        const ReachableFigures reach = [&] { return std::vector<Figure*>{&canvas}; };
        ASSERT_TRUE(command_bar::apply_registry_transform(canvas, "Negate", &undo, reach));
        view.poll();
        const auto delete_line = [&](Series* line) {
            for (const auto& axes : canvas.axes)
                if (holds(*axes, line)) return delete_series(&undo, nullptr, {DeletedSeries::of(&canvas, *axes, *line)});
            FAIL() << "the line is not in the canvas";
        };
        // Given back before the viewer saw it leave, it is plotted as it was.
        delete_line(negated);
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        view.poll();
        ASSERT_EQ(lines_of_the_field(), std::vector<const Series*>{negated});
        ASSERT_TRUE(undo.redo());
        view.poll();
        ASSERT_TRUE(lines_of_the_field().empty());
        plot_again();
        const LineSeries* again = line_labelled(canvas, c.label);
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again, negated);

        const std::string refused = "\"Delete series\" skipped: " + std::string(c.label) + " is plotted again";
        const auto expect_the_new_line_alone = [&] {
            view.poll();
            EXPECT_EQ(lines_of_the_field(), std::vector<const Series*>{again});
            EXPECT_EQ(again->y, raw);
            EXPECT_EQ(fields.fields().size(), plotted);
        };
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(undo.skipped(), refused);
        expect_the_new_line_alone();
        ASSERT_TRUE(undo.redo());
        EXPECT_EQ(undo.skipped(), "\"Delete series\" skipped: its undo gave nothing back");
        expect_the_new_line_alone();
        if (c.live) {
            // The new line follows the stream; nothing frozen stands under its name.
            live.push("ATTITUDE", 0.2, {{"roll", 3.0}});
            raw.push_back(3.0);
            expect_the_new_line_alone();
        }

        // The new line deleted and given back: the first delete's undo still refuses.
        delete_line(const_cast<LineSeries*>(again));
        view.poll();
        ASSERT_TRUE(lines_of_the_field().empty());
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
        expect_the_new_line_alone();
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(undo.skipped(), refused);
        expect_the_new_line_alone();
    }
}

// An edit on a line that stays deleted (its delete's undo refused: the field is plotted again)
// is not taken off that line out of view: its undo says it is skipped and why, in the log as
// in the step, and so does its redo. Applied to another line too, it comes off and goes back
// on that one, and the step says what it did and what it skipped. Nothing changes on the line
// plotted again.
TEST_F(KeptEditsTest, UndoOfAnEditOnALineThatStaysDeletedSaysItIsSkipped) {
    const struct {
        const char* what;
        bool with_current;  // the current's line is plotted too, and takes the Negate
        const char* undone;
        const char* redone;
    } cases[] = {
        {"the line alone", false,
         "\"Apply Negate\" skipped: battery_status.voltage_v stays deleted",
         "\"Apply Negate\" skipped: battery_status.voltage_v stays deleted"},
        {"beside a line in view", true,
         "\"Apply Negate\" undone on battery_status.current_a; skipped battery_status.voltage_v: "
         "it stays deleted",
         "\"Apply Negate\" redone on battery_status.current_a; skipped battery_status.voltage_v: "
         "it stays deleted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Figure canvas{{1400, 800}};
        Px4PlotManager fields;
        Px4CanvasSync view{reader, live.bridge, fields};
        view.canvas_figure = &canvas;
        ASSERT_TRUE(view.open_ulog(battery_log()));
        view.close_all_plots();
        if (c.with_current) view.plot_field("battery_status", "current_a", -1);
        view.plot_field("battery_status", "voltage_v", -1);
        view.poll();
        LineSeries* negated = const_cast<LineSeries*>(line_labelled(canvas, "battery_status.voltage_v"));
        ASSERT_NE(negated, nullptr);
        quorvel::UndoManager undo;
        const ReachableFigures reach = [&] { return std::vector<Figure*>{&canvas}; };
        ASSERT_TRUE(command_bar::apply_registry_transform(canvas, "Negate", &undo, reach));
        view.poll();
        for (const auto& axes : canvas.axes)
            if (holds(*axes, negated)) delete_series(&undo, nullptr, {DeletedSeries::of(&canvas, *axes, *negated)});
        view.poll();
        view.plot_field("battery_status", "voltage_v", -1);
        view.poll();
        const LineSeries* again = line_labelled(canvas, "battery_status.voltage_v");
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again, negated);
        ASSERT_TRUE(undo.undo());
        ASSERT_EQ(undo.skipped(), "\"Delete series\" skipped: battery_status.voltage_v is plotted again");

        const auto expect = [&](const Floats& current) {
            view.poll();
            EXPECT_EQ(line_labelled(canvas, "battery_status.voltage_v"), again);
            EXPECT_EQ(again->y, (Floats{12.0, 11.5}));
            EXPECT_TRUE(again->point_edits.empty());
            // The line out of view keeps what it had: nobody sees it change.
            EXPECT_EQ(negated->y, (Floats{-12.0, -11.5}));
            EXPECT_EQ(negated->point_edits.size(), 1u);
            if (const LineSeries* amps = line_labelled(canvas, "battery_status.current_a")) {
                EXPECT_EQ(amps->y, current);
            }
        };
        quorvel::test::LogCapture log;
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(undo.skipped(), c.undone);
        EXPECT_EQ(log.count(std::string("app: Undo record ") + c.undone), 1u);
        expect({1.0, 1.5});
        ASSERT_TRUE(undo.redo());
        EXPECT_EQ(undo.skipped(), c.redone);
        expect({-1.0, -1.5});
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(undo.skipped(), c.undone);
        expect({1.0, 1.5});
    }
}

// Deleting the line a formula names says so at the next poll, in the viewer's notice and its
// log, also on a paused live plot, whose rows are not refilled; the formula's line keeps its
// points, and the notice is the viewer's alone (the window's status bar does not say it
// twice). The delete undone, the formula follows the line again and the notice goes.
TEST_F(KeptEditsTest, DeletingTheLineAFormulaNamesSaysSoAtTheNextPoll) {
    const struct {
        const char* what;
        bool live;
        const char* reader;
        const char* named;
    } cases[] = {
        {"log fields", false, "battery_status.current_a", "battery_status.voltage_v"},
        {"paused live fields", true, "ATTITUDE.pitch", "ATTITUDE.roll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quorvel::test::LogCapture log;
        quorvel::test::StandardWindow window;
        Figure& canvas = window.add_figure();
        window.ui.imgui = make_imgui_integration();
        window.open();
        ImGuiIntegration& imgui = *window.ui.imgui;
        imgui.current_figure = &canvas;
        Px4PlotManager fields;
        fields.bridge = &live.bridge;
        Px4CanvasSync view{reader, live.bridge, fields};
        view.canvas_figure = &canvas;
        if (c.live) {
            ASSERT_TRUE(live.start_receiving());
            fields.add_live_field("ATTITUDE", "roll");
            fields.add_live_field("ATTITUDE", "pitch");
            live.push("ATTITUDE", 0.0, {{"roll", 12.0}, {"pitch", 1.0}});
            live.push("ATTITUDE", 0.1, {{"roll", 11.5}, {"pitch", 1.5}});
        } else {
            ASSERT_TRUE(view.open_ulog(battery_log()));
            view.close_all_plots();
            view.plot_field("battery_status", "voltage_v", -1);
            view.plot_field("battery_status", "current_a", -1);
        }
        view.poll();
        FormulaDialog formula;
        formula.dialog.set_undo_manager(&window.ui.undo_mgr);
        formula.apply(canvas, "y - s0_y");  // s0: the first line
        view.poll();
        Axes& plot = *canvas.axes[0];
        if (c.live) {
            plot.xlim(0.0, 0.2);  // paused: the row is no longer refilled
            view.poll();
            ASSERT_TRUE(plot.stream_paused());
        }
        const LineSeries* reader_line = line_labelled(canvas, c.reader);
        Series* named = const_cast<LineSeries*>(line_labelled(canvas, c.named));
        ASSERT_NE(reader_line, nullptr);
        ASSERT_NE(named, nullptr);
        const Floats differences{1.0 - 12.0, 1.5 - 11.5};
        ASSERT_EQ(reader_line->y, differences);
        EXPECT_TRUE(view.edit_notice().empty()) << view.edit_notice();

        delete_series(&window.ui.undo_mgr, &imgui, {DeletedSeries::of(&canvas, plot, *named)});
        imgui.carry_out_series_removals();
        view.poll();
        const std::string notice = std::string(c.reader) + ": 'y - s0_y' can no longer follow its data: s0 (" +
                                   c.named + ") is gone; it goes on with the values it last read";
        EXPECT_EQ(view.edit_notice(), notice);
        EXPECT_EQ(log.count("px4: " + notice), 1u);
        EXPECT_EQ(reader_line->y, differences);
        EXPECT_TRUE(imgui.status_note.empty()) << imgui.status_note;

        ASSERT_TRUE(window.run("edit.undo"));
        EXPECT_TRUE(window.ui.undo_mgr.skipped().empty()) << window.ui.undo_mgr.skipped();
        view.poll();
        EXPECT_EQ(line_labelled(canvas, c.named), named);
        EXPECT_TRUE(view.edit_notice().empty()) << view.edit_notice();
        EXPECT_EQ(reader_line->y, differences);
        EXPECT_EQ(log.count("px4: " + notice), 1u);
    }
}

// What the viewer says of a line whose formula no longer follows its data lasts as long as
// that is so: it goes once the formula is taken off (an undo, a workspace's edits), once the
// line itself is deleted, and once the plots are closed.
TEST_F(KeptEditsTest, TheNoticeOfAFormulaThatCannotFollowGoesWithIt) {
    const char* ways[] = {"formula undone", "line deleted", "plots closed"};
    for (const std::string way : ways) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(sync.open_ulog(battery_log()));
        sync.close_all_plots();
        sync.plot_field("battery_status", "voltage_v", -1);
        sync.plot_field("battery_status", "current_a", -1);
        sync.poll();
        FormulaDialog formula;
        formula.apply(figure, "y - s1_y");  // on both lines; s1: the current
        sync.poll();
        Axes& plot = *figure.axes[0];
        ASSERT_EQ(labels_of(plot)[1], "battery_status.current_a");
        ASSERT_TRUE(plot.remove_series(1));  // the current goes: the voltage's formula cannot follow
        sync.poll();
        ASSERT_NE(sync.edit_notice().find("battery_status.voltage_v: 'y - s1_y' can no longer follow"),
                  std::string::npos)
            << sync.edit_notice();

        if (way == "formula undone") {
            ASSERT_TRUE(formula.undo.undo());
        } else if (way == "line deleted") {
            ASSERT_TRUE(plot.remove_series(0));
        } else {
            sync.close_all_plots();
        }
        sync.poll();
        EXPECT_TRUE(sync.edit_notice().empty()) << sync.edit_notice();
    }
}

// An edit that can no longer follow its data (a formula whose named series was deleted)
// keeps the points it last gave, and blocks nothing after it: a later edit applies on top,
// its undo and redo work, and a new one is taken. A formula naming a series without line or
// scatter points is refused, saying so.
TEST_F(KeptEditsTest, AnEditThatCannotFollowItsDataBlocksNothingAfterIt) {
    ASSERT_NO_FATAL_FAILURE(open_with_voltage(battery_log(), false));
    sync.plot_field("battery_status", "current_a", -1);
    sync.poll();
    Series* volts = const_cast<LineSeries*>(line_labelled(figure, "battery_status.voltage_v"));
    auto* amps = const_cast<LineSeries*>(line_labelled(figure, "battery_status.current_a"));
    ASSERT_NE(volts, nullptr);
    ASSERT_NE(amps, nullptr);
    quorvel::UndoManager undo;
    const ReachableFigures reach = [&] { return std::vector<Figure*>{&figure}; };
    const Series* slots[] = {volts};
    const auto apply = [&](const char* formula) {
        const std::optional<PointEdit> edit = formula_choice(formula, false, slots);
        return apply_point_edit({amps}, *edit, reach, &undo);
    };
    ASSERT_EQ(apply("y + s0_y").changed, 1u);
    EXPECT_EQ(amps->y, (Floats{13.0, 13.0}));

    ASSERT_TRUE(figure.axes[0]->remove_series(0));  // the voltage line deleted
    sync.poll();
    EXPECT_EQ(amps->y, (Floats{13.0, 13.0})) << "what it last gave";
    EXPECT_NE(sync.edit_notice().find("can no longer follow its data"), std::string::npos);

    const EditApplied negated = apply("-y");
    ASSERT_EQ(negated.changed, 1u) << negated.refusal;
    EXPECT_EQ(amps->y, (Floats{-13.0, -13.0}));
    sync.poll();
    EXPECT_EQ(amps->y, (Floats{-13.0, -13.0}));
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
    EXPECT_EQ(amps->y, (Floats{13.0, 13.0}));
    ASSERT_EQ(amps->point_edits.size(), 1u);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(amps->y, (Floats{-13.0, -13.0}));
    ASSERT_EQ(apply("y * 2").changed, 1u);
    EXPECT_EQ(amps->y, (Floats{-26.0, -26.0}));
    ASSERT_EQ(amps->point_edits.size(), 3u);

    // A formula naming bars is refused with the reason, and nothing changes.
    Figure bars{{800, 600}};
    Axes& axes = bars.subplot(1, 1, 1);
    const std::vector<float> at{0.0f, 1.0f};
    const Series* bar_slots[] = {&axes.bar(at, at).label("bars")};
    std::string why;
    EXPECT_FALSE(formula_choice("y + s0_y", false, bar_slots, &why).has_value());
    EXPECT_EQ(why, "s0 (bars) holds no line or scatter points");
}

// An undo that found nothing makes its redo find nothing too, and says so: the edit never
// lands on another line showing a field of the same name (here of a log opened since).
TEST_F(KeptEditsTest, RedoReachesOnlyWhatItsUndoReached) {
    ASSERT_NO_FATAL_FAILURE(open_with_voltage(battery_log(), false));
    FormulaDialog formula;
    formula.apply(figure, "y * 1000");
    sync.poll();
    ASSERT_TRUE(figure.axes[0]->remove_series(0));  // gone for good: no undo keeps it
    sync.poll();
    ASSERT_TRUE(formula.undo.undo());
    EXPECT_EQ(formula.undo.skipped(), "\"Apply y * 1000\" skipped: its target no longer exists");

    ASSERT_TRUE(sync.open_ulog(battery_log()));
    sync.close_all_plots();
    sync.plot_field("battery_status", "voltage_v", -1);
    sync.poll();
    const LineSeries* volts = line_labelled(figure, "battery_status.voltage_v");
    ASSERT_NE(volts, nullptr);
    ASSERT_TRUE(formula.undo.redo());
    EXPECT_EQ(formula.undo.skipped(), "\"Apply y * 1000\" skipped: its undo found nothing to take it off");
    EXPECT_EQ(volts->y, (Floats{12.0, 11.5}));
    EXPECT_TRUE(volts->point_edits.empty());
}

// Undo of an edit made long ago gives back the view from before it only when the user has
// set none since: a live plot paused and zoomed after the formula keeps its zoom.
TEST_F(KeptEditsTest, AnOldEditsUndoKeepsTheViewTheUserSetSince) {
    ASSERT_TRUE(live.start_receiving());
    LiveRoll held;
    ASSERT_NO_FATAL_FAILURE(hold_live_roll(held, 0));  // y * 1000, then paused on 0.5 to 1.5 s
    for (int k = 20; k < 40; ++k) live.push("ATTITUDE", k / 10.0, {{"roll", k * 0.5}});
    sync.poll();
    ASSERT_TRUE(held.formula.undo.undo());
    EXPECT_EQ(held.plot->x_limits().min, 0.5);
    EXPECT_EQ(held.plot->x_limits().max, 1.5);
    EXPECT_FALSE(held.plot->follow);
    EXPECT_EQ(held.roll->y[7], 3.5);
}

// Undo of a formula gives back the view from before it (the formula fitted the plot to its
// points), also when a step between was undone first (a workspace load, Restore Original View):
// what that undo gave back is the formula's fitted view, which the formula's undo knows as its
// own, not a view the user set.
TEST_F(KeptEditsTest, UndoOfAFormulaGivesBackTheViewBeforeItPastAStepUndoneBetween) {
    const struct {
        const char* what;
        const char* between;  // a command, undone before the formula's undo
    } cases[] = {
        {"nothing between", nullptr},
        {"a workspace load", "file.load_workspace"},
        {"a view step", "view.home"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quorvel::test::TempDir home;
        quorvel::test::ScopedEnv env("HOME", home.path());
        quorvel::test::StandardWindow window;
        Figure& canvas = window.add_figure();
        window.ui.imgui = make_imgui_integration();
        window.open();
        Px4PlotManager fields;
        Px4CanvasSync view{reader, live.bridge, fields};
        view.canvas_figure = &canvas;
        ASSERT_TRUE(view.open_ulog(battery_log()));
        view.poll();
        LineSeries* volts = const_cast<LineSeries*>(line_labelled(canvas, "voltage (V)"));
        ASSERT_NE(volts, nullptr);
        Axes* plot = nullptr;
        for (const auto& axes : canvas.axes)
            if (holds(*axes, volts)) plot = axes.get();
        ASSERT_NE(plot, nullptr);
        const AxisLimits x = plot->x_limits();
        const AxisLimits y = plot->y_limits();
        ASSERT_TRUE(window.run("file.save_workspace"));

        const std::optional<PointEdit> doubled = formula_choice("y * 2", false, {});
        ASSERT_TRUE(doubled.has_value());
        const ReachableFigures reach = [&] { return window.registry.all_figures(); };
        ASSERT_TRUE(apply_point_edit_and_fit({volts}, *doubled, reach, &window.ui.undo_mgr, {plot}));
        view.poll();
        ASSERT_GT(plot->y_limits().max, 23.0);
        if (c.between != nullptr) {
            const std::size_t steps = window.ui.undo_mgr.undo_count();
            ASSERT_TRUE(window.run(c.between));
            ASSERT_EQ(window.ui.undo_mgr.undo_count(), steps + 1);
            view.poll();
            ASSERT_TRUE(window.run("edit.undo"));
            EXPECT_TRUE(window.ui.undo_mgr.skipped().empty()) << window.ui.undo_mgr.skipped();
            view.poll();
            EXPECT_EQ(volts->y, (Floats{24.0, 23.0}));
        }
        ASSERT_TRUE(window.run("edit.undo"));
        view.poll();
        EXPECT_EQ(volts->y, (Floats{12.0, 11.5}));
        EXPECT_EQ(plot->x_limits(), x);
        EXPECT_EQ(plot->y_limits(), y);
        EXPECT_LT(plot->y_limits().max, 23.0) << "the line lies below the view";
    }
}

// A kept FFT on the live plot, saved with the workspace and taken off with undo, comes back
// with the workspace through the Load command and takes the following plot along again: it
// shows the spectrum and says frequency; undo after the load gives back following time.
TEST_F(KeptEditsTest, AKeptFftFromAWorkspaceTakesTheFollowingLivePlotAlong) {
    quorvel::test::TempDir home;
    quorvel::test::ScopedEnv env("HOME", home.path());
    quorvel::test::StandardWindow window;
    Figure& canvas = window.add_figure();
    window.ui.imgui = make_imgui_integration();
    window.open();
    sync.canvas_figure = &canvas;

    ASSERT_TRUE(live.start_receiving());
    manager.add_live_field("ATTITUDE", "roll");
    int sent = 0;
    const auto send = [&](int count) {
        for (int end = sent + count; sent < end; ++sent)
            live.push("ATTITUDE", 40.0 + sent / 50.0, {{"roll", std::sin(sent * 0.6)}});
    };
    const auto newest = [&] { return 40.0 + (sent - 1) / 50.0; };
    send(256);
    sync.poll();
    const LineSeries* roll = line_labelled(canvas, "ATTITUDE.roll");
    ASSERT_NE(roll, nullptr);
    Axes& axes = *canvas.axes[0];
    const auto expect_spectrum = [&] {
        ASSERT_FALSE(roll->x.empty());
        EXPECT_LT(roll->x.back(), 26.0);  // at most half the 50 Hz rate
        const AxisLimits x = axes.x_limits();
        EXPECT_LE(x.min, roll->x.front());
        EXPECT_GE(x.max, roll->x.back());
        EXPECT_EQ(axes.xlabel(), "frequency (Hz)");
    };
    const auto expect_time = [&] {
        EXPECT_TRUE(axes.follows_stream());
        EXPECT_NEAR(axes.x_limits().max, newest(), 1e-6);
        ASSERT_FALSE(roll->x.empty());
        EXPECT_NEAR(roll->x.back(), newest(), 1e-6);
        EXPECT_EQ(axes.xlabel(), "time (s)");
    };

    ASSERT_TRUE(command_bar::apply_registry_transform(canvas, "FFT", &window.ui.undo_mgr));
    sync.poll();
    expect_spectrum();
    ASSERT_TRUE(window.run("file.save_workspace"));

    ASSERT_TRUE(window.run("edit.undo"));
    send(10);
    sync.poll();
    expect_time();

    ASSERT_TRUE(window.run("file.load_workspace"));
    EXPECT_EQ(window.ui.imgui->status_note, "Workspace loaded; edits put back on ATTITUDE.roll");
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        send(10);
        sync.poll();
        expect_spectrum();
    }

    ASSERT_TRUE(window.run("edit.undo"));
    send(10);
    sync.poll();
    sync.poll();
    expect_time();
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
