// What the user did to the viewer's plots stays while data flow in: a formula or transform
// applied to a log or live field, a paused live plot, and log fields kept apart from the
// live plot's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "harness/imgui_harness.hpp"
#include "harness/item_driver.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/dialogs/custom_transform_dialog.hpp"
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

    void apply(Figure& figure, const char* formula) {
        dialog.open(&figure);
        frame();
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

// An edit that counts the copies made of it (each copy of an edit copies its function).
struct CopyCountedDoubling {
    explicit CopyCountedDoubling(std::shared_ptr<int> count) : copies(std::move(count)) {}
    CopyCountedDoubling(const CopyCountedDoubling& other) : copies(other.copies) { ++*copies; }
    CopyCountedDoubling(CopyCountedDoubling&&) noexcept = default;
    void operator()(Floats&, Floats& y) const {
        for (double& value : y) value *= 2.0;
    }
    std::shared_ptr<int> copies;
};

// The edits on a preset line or a hand-picked field's line are noted for its entry when
// they change, not copied again every frame while nothing does.
TEST_F(KeptEditsTest, KeptEditsAreNotCopiedAgainWhilePollsChangeNothing) {
    const std::string path = battery_log();
    for (const bool presets : {true, false}) {
        SCOPED_TRACE(presets ? "preset line" : "hand-picked field");
        const std::string label = voltage_label(presets);
        ASSERT_NO_FATAL_FAILURE(open_with_voltage(path, presets));
        const LineSeries* volts = line_labelled(figure, label);
        ASSERT_NE(volts, nullptr) << label;

        const auto copies = std::make_shared<int>(0);
        const PointEdit doubling = make_point_edit("double", CopyCountedDoubling(copies));
        ASSERT_EQ(apply_point_edit({const_cast<LineSeries*>(volts)}, doubling, nullptr), 1u);
        sync.poll();  // noted for the line's entry
        const int noted = *copies;
        for (int i = 0; i < 10; ++i) sync.poll();
        EXPECT_EQ(*copies, noted);

        // Noted it is, for a line drawn for the entry afresh.
        const std::vector<PointEdit>* kept = nullptr;
        for (const AutoPlotGroup& group : sync.auto_plot_groups)
            for (const AutoPlotSeries& entry : group.series)
                if (entry.label == label) kept = &entry.point_edits;
        for (const PlotField& field : manager.fields())
            if (field.label == label) kept = &field.point_edits;
        ASSERT_NE(kept, nullptr);
        ASSERT_EQ(kept->size(), 1u);
        EXPECT_EQ(kept->front().id, doubling.id);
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
    ASSERT_GE(lat->x.size(), shown_x.size());
    EXPECT_EQ(Floats(lat->x.begin(), lat->x.begin() + 401), shown_x);
    EXPECT_EQ(Floats(lat->y.begin(), lat->y.begin() + 401), shown_lat);
    EXPECT_EQ(lat->x.size(), 1601u);  // nothing lost: the newer points lie right of the view
    EXPECT_EQ(axes.y_limits().min, shown_y.min);
    EXPECT_EQ(axes.y_limits().max, shown_y.max);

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
    const Floats& values = manager.fields()[0].values;
    ASSERT_EQ(values.size(), cap);
    EXPECT_EQ(values.front(), static_cast<double>(total - cap));
    EXPECT_EQ(values.back(), static_cast<double>(total - 1));
    EXPECT_TRUE(std::adjacent_find(values.begin(), values.end(),
                                   [](double a, double b) { return b != a + 1.0; }) == values.end());
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
