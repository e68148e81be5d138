#include "adapters/px4/px4_canvas_sync.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>

#include "adapters/px4/px4_plot_manager.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/stat_series.hpp"
#include "mavlink_messages.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using Floats = std::vector<double>;
using Names = std::vector<std::string>;

const LineSeries& line_at(const Axes& axes, std::size_t index) {
    const auto* line = dynamic_cast<const LineSeries*>(axes.series().at(index).get());
    if (line == nullptr) throw std::runtime_error("not a line series");
    return *line;
}

Names series_labels(const Axes& axes) {
    Names out;
    for (const auto& series : axes.series()) out.push_back(series->label_text);
    return out;
}

class CanvasSyncTest : public ::testing::Test {
protected:
    CanvasSyncTest() { sync.canvas_figure = &figure; }

    std::string write(const FloatLog& log, const std::string& name = "log.ulg") {
        return folder.write(name, log.writer().bytes());
    }

    // Battery and local position (preset topics) beside a topic no preset names.
    std::string preset_log() {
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
            .sample(3, 2.0, {0.25f});
        return write(log, "presets.ulg");
    }

    std::string battery_only_log() { return write(testing::battery_only_log(), "battery.ulg"); }

    std::string no_preset_log() {
        FloatLog log;
        log.format("estimator_status", "float level;float other")
            .subscribe(1, 0, "estimator_status")
            .sample(1, 0.0, {1.0f, 2.0f})
            .sample(1, 1.0, {3.0f, 4.0f});
        return write(log, "plain.ulg");
    }

    void expect_empty_manual_view(const char* title) {
        ASSERT_EQ(figure.axes.size(), 1u);
        EXPECT_EQ(figure.grid_rows, 1);
        const Axes& axes = *figure.axes[0];
        EXPECT_EQ(axes.title(), title);
        EXPECT_EQ(axes.xlabel(), "time (s)");
        EXPECT_EQ(axes.ylabel(), "value");
        EXPECT_TRUE(axes.series().empty());
        EXPECT_FALSE(figure.legend_visible);
    }

    TempFolder folder;
    ULogReader reader;
    Px4Bridge bridge;
    Px4PlotManager manager;
    Figure figure{{1400, 800}};
    Px4CanvasSync sync{reader, bridge, manager};
};

TEST_F(CanvasSyncTest, FirstPollDrawsTheEmptyView) {
    sync.poll();
    expect_empty_manual_view("PX4");
    EXPECT_EQ(sync.synced_revision, 0);
    EXPECT_TRUE(figure.axes[0]->grid_visible);
    EXPECT_TRUE(figure.axes[0]->border_visible);
}

TEST_F(CanvasSyncTest, BatteryOnlyLogGivesOneSubplotInPaletteColours) {
    ASSERT_TRUE(sync.open_ulog(battery_only_log())) << sync.status_message;
    EXPECT_TRUE(sync.auto_plot_mode);
    ASSERT_EQ(figure.axes.size(), 1u);
    const Axes& axes = *figure.axes[0];
    EXPECT_EQ(axes.title(), "Battery");
    EXPECT_EQ(axes.xlabel(), "time (s)");
    EXPECT_EQ(axes.ylabel(), "V / A");
    EXPECT_TRUE(figure.legend_visible);
    ASSERT_EQ(series_labels(axes), (Names{"voltage (V)", "current (A)"}));
    EXPECT_EQ(line_at(axes, 0).color, default_series_color(0));
    EXPECT_EQ(line_at(axes, 1).color, default_series_color(1));
    EXPECT_EQ(line_at(axes, 1).x, (Floats{0.5f, 1.5f}));
    EXPECT_EQ(line_at(axes, 1).y, (Floats{1.0f, 1.5f}));
    // Fitted to the data.
    EXPECT_FALSE(axes.stored_xlim.has_value());
    EXPECT_LE(axes.x_limits().min, 0.5);
    EXPECT_GE(axes.x_limits().max, 1.5);
}

TEST_F(CanvasSyncTest, PresetGroupsStackInOneColumn) {
    ASSERT_TRUE(sync.open_ulog(preset_log()));
    ASSERT_EQ(figure.axes.size(), 3u);
    EXPECT_EQ(figure.grid_rows, 3);
    EXPECT_EQ(figure.grid_cols, 1);
    const Names titles{"Altitude (m)", "Velocity (m/s)", "Battery"};
    const Names units{"m", "m/s", "V / A"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(figure.axes[i]->title(), titles[i]);
        EXPECT_EQ(figure.axes[i]->ylabel(), units[i]);
    }
    EXPECT_EQ(series_labels(*figure.axes[0]), Names{"altitude (NED z)"});
    EXPECT_EQ(figure.axes[1]->series().size(), 3u);
}

TEST_F(CanvasSyncTest, LogWithoutPresetsShowsTheEmptyFieldsView) {
    ASSERT_TRUE(sync.open_ulog(no_preset_log()));
    EXPECT_FALSE(sync.auto_plot_mode);
    EXPECT_TRUE(sync.auto_plot_groups.empty());
    expect_empty_manual_view("PX4 ULog Fields");
    sync.auto_plot_ulog();  // again: the same
    EXPECT_FALSE(sync.auto_plot_mode);
    expect_empty_manual_view("PX4 ULog Fields");
}

TEST_F(CanvasSyncTest, ManualFieldsAndTheirYLabel) {
    ASSERT_TRUE(sync.open_ulog(no_preset_log()));
    sync.plot_field("estimator_status", "level", -1);
    ASSERT_EQ(figure.axes.size(), 1u);
    const Axes& axes = *figure.axes[0];
    EXPECT_EQ(axes.ylabel(), "estimator_status.level");
    EXPECT_TRUE(figure.legend_visible);
    EXPECT_EQ(line_at(axes, 0).y, (Floats{1.0f, 3.0f}));
    EXPECT_EQ(line_at(axes, 0).label_text, "estimator_status.level");

    const LineSeries* first = &line_at(axes, 0);
    sync.plot_field("estimator_status", "other", -1);
    EXPECT_EQ(axes.ylabel(), "value");
    ASSERT_EQ(series_labels(axes), (Names{"estimator_status.level", "estimator_status.other"}));
    EXPECT_EQ(line_at(axes, 1).color, default_series_color(1));
    EXPECT_EQ(&line_at(axes, 0), first);  // a new field is drawn beside the lines there

    // Same count: updated in place.
    const LineSeries* kept = &line_at(axes, 0);
    manager.load_ulog(reader);
    sync.poll();
    EXPECT_EQ(&line_at(axes, 0), kept);
    EXPECT_EQ(sync.synced_revision, static_cast<std::int64_t>(manager.revision()));
}

// The figure is the user's too: series pasted into the canvas stay through every poll, new
// data and new fields, in either mode; a line of the sync's that the user deletes leaves
// what is plotted and does not come back. Close All Plots starts the figure afresh.
TEST_F(CanvasSyncTest, SeriesTheUserPastesOrDeletesStayThatWay) {
    struct Mode {
        const char* name;
        std::function<std::string()> log;
        bool plot_two_fields;
    };
    const std::vector<Mode> modes = {
        {"auto-plot", [this] { return battery_only_log(); }, false},
        {"manual", [this] { return no_preset_log(); }, true},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        ASSERT_TRUE(sync.open_ulog(mode.log()));
        if (mode.plot_two_fields) {
            sync.plot_field("estimator_status", "level", -1);
            sync.plot_field("estimator_status", "other", -1);
        }
        sync.poll();
        Axes& axes = *figure.axes[0];
        const Names drawn = series_labels(axes);
        ASSERT_EQ(drawn.size(), 2u);

        // A paste: a box plot (not a line) and a line.
        axes.box_plot().label("pasted box");
        axes.line(Floats{0.0f, 1.0f}, Floats{5.0f, 6.0f}).label("pasted line");
        sync.poll();
        manager.load_ulog(reader);  // new data for every field
        sync.poll();
        EXPECT_EQ(series_labels(axes), (Names{drawn[0], drawn[1], "pasted box", "pasted line"}));
        EXPECT_EQ(line_at(axes, 3).y, (Floats{5.0f, 6.0f}));

        // A delete of the first line the sync drew.
        ASSERT_TRUE(axes.remove_series(0));
        for (int i = 0; i < 3; ++i) sync.poll();
        manager.load_ulog(reader);
        sync.poll();
        EXPECT_EQ(series_labels(axes), (Names{drawn[1], "pasted box", "pasted line"}));
        if (mode.plot_two_fields) {
            ASSERT_EQ(manager.fields().size(), 1u);
            EXPECT_EQ(manager.fields()[0].label, drawn[1]);
            EXPECT_EQ(axes.ylabel(), drawn[1]);  // one field left: its label
        } else {
            ASSERT_EQ(sync.auto_plot_groups[0].series.size(), 1u);
            EXPECT_EQ(sync.auto_plot_groups[0].series[0].label, drawn[1]);
        }

        // A field added now is drawn after everything else; the rest stays.
        sync.plot_field("battery_status", "voltage_v", -1);
        sync.poll();
        EXPECT_EQ(series_labels(axes).size(), mode.plot_two_fields ? 4u : 3u);
        EXPECT_EQ(series_labels(*figure.axes.back()).back(), "battery_status.voltage_v");

        // Close All Plots starts afresh.
        sync.close_all_plots();
        expect_empty_manual_view("PX4 ULog Fields");
    }
}

// A field double-clicked while the presets are shown gets a row of its own under them at
// once (the presets' axes stay as they are), and the row goes with its last field.
TEST_F(CanvasSyncTest, FieldPlottedInAutoModeIsDrawnBelowThePresets) {
    ASSERT_TRUE(sync.open_ulog(battery_only_log()));
    const Axes* battery = figure.axes[0].get();
    const LineSeries* voltage = &line_at(*battery, 0);
    figure.scroll_y = 0.0f;
    sync.plot_field("battery_status", "current_a", -1);
    EXPECT_EQ(manager.fields().size(), 1u);
    ASSERT_EQ(figure.axes.size(), 2u);
    EXPECT_EQ(figure.grid_rows, 2);
    EXPECT_EQ(figure.axes[0].get(), battery);
    EXPECT_EQ(&line_at(*battery, 0), voltage);
    EXPECT_EQ(battery->title(), "Battery");
    const Axes& fields = *figure.axes[1];
    EXPECT_EQ(fields.title(), "PX4 ULog Fields");
    EXPECT_EQ(fields.xlabel(), "time (s)");
    EXPECT_EQ(fields.ylabel(), "battery_status.current_a");
    ASSERT_EQ(series_labels(fields), (Names{"battery_status.current_a"}));
    EXPECT_EQ(line_at(fields, 0).y, (Floats{1.0f, 1.5f}));
    // Scrolled down to the new row: past the end, which the layout brings back.
    EXPECT_GT(figure.scroll_y, figure.content_height);
    EXPECT_TRUE(std::isfinite(figure.scroll_y));
    sync.poll();
    EXPECT_EQ(figure.axes.size(), 2u);

    sync.plot_field("battery_status", "voltage_v", -1);
    EXPECT_EQ(figure.axes[1]->ylabel(), "value");
    EXPECT_EQ(series_labels(*figure.axes[1]).size(), 2u);

    // Deleting both lines of the row drops the fields and the row.
    ASSERT_TRUE(figure.axes[1]->remove_series(1));
    ASSERT_TRUE(figure.axes[1]->remove_series(0));
    sync.poll();
    EXPECT_TRUE(manager.fields().empty());
    ASSERT_EQ(figure.axes.size(), 1u);
    EXPECT_EQ(figure.axes[0].get(), battery);
    EXPECT_EQ(figure.grid_rows, 1);

    sync.plot_field("battery_status", "voltage_v", -1);
    sync.close_all_plots();
    EXPECT_FALSE(sync.auto_plot_mode);
    EXPECT_TRUE(manager.fields().empty());
    expect_empty_manual_view("PX4 ULog Fields");
    EXPECT_EQ(manager.reader(), &reader);  // topics still come from the file
    EXPECT_FALSE(manager.available_topics().empty());
}

TEST_F(CanvasSyncTest, AutoPlotTwiceGivesTheSameGroupsAndDropsHandPickedFields) {
    ASSERT_TRUE(sync.open_ulog(preset_log()));
    const auto first = sync.auto_plot_groups;
    sync.plot_field("estimator_status", "level", -1);
    sync.auto_plot_ulog();
    EXPECT_TRUE(manager.fields().empty());
    ASSERT_EQ(sync.auto_plot_groups.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(sync.auto_plot_groups[i].title, first[i].title);
        ASSERT_EQ(sync.auto_plot_groups[i].series.size(), first[i].series.size());
        EXPECT_EQ(sync.auto_plot_groups[i].series[0].values(), first[i].series[0].values());
    }
    EXPECT_EQ(figure.axes.size(), 3u);
}

TEST_F(CanvasSyncTest, FailedOpenKeepsThePreviousPlotsAndSaysWhy) {
    ASSERT_TRUE(sync.open_ulog(battery_only_log()));
    const std::string first = reader.metadata().path;
    EXPECT_FALSE(sync.open_ulog(folder.file("missing.ulg")));
    EXPECT_EQ(sync.status_message, "ULogReader: cannot open file: " + folder.file("missing.ulg") +
                                       ": No such file or directory");
    EXPECT_TRUE(reader.is_open());
    EXPECT_EQ(reader.metadata().path, first);
    EXPECT_TRUE(sync.auto_plot_mode);
    ASSERT_EQ(figure.axes.size(), 1u);
    EXPECT_EQ(figure.axes[0]->title(), "Battery");
    EXPECT_EQ(figure.axes[0]->series().size(), 2u);

    EXPECT_FALSE(sync.open_ulog(""));
    EXPECT_EQ(sync.status_message, "No ULog file was selected.");

    ASSERT_TRUE(sync.open_ulog(no_preset_log()));
    EXPECT_TRUE(sync.status_message.empty());
    expect_empty_manual_view("PX4 ULog Fields");
}

// A quit asked for during a long open reaches the reader, and one during the auto-plot
// stops it: nothing new is plotted either way.
TEST_F(CanvasSyncTest, CancelledOpenAndAutoPlotPlotNothing) {
    const std::string path = preset_log();
    bool quit = false;
    int asked = 0;
    sync.cancelled = [&] {
        ++asked;
        return quit;
    };
    ASSERT_TRUE(sync.open_ulog(path));
    EXPECT_GT(asked, 0);
    ASSERT_EQ(figure.axes.size(), 3u);

    quit = true;
    EXPECT_FALSE(sync.open_ulog(path));
    EXPECT_EQ(sync.status_message, "ULogReader: opening cancelled: " + path);

    sync.cancelled = {};
    ASSERT_TRUE(sync.open_ulog(path));
    sync.close_all_plots();
    sync.cancelled = [] { return true; };
    sync.auto_plot_ulog();
    EXPECT_TRUE(sync.auto_plot_groups.empty());
    EXPECT_FALSE(sync.auto_plot_mode);
    expect_empty_manual_view("PX4 ULog Fields");
}

TEST_F(CanvasSyncTest, FailedOpenInManualModeKeepsTheLogAndItsFields) {
    ASSERT_TRUE(sync.open_ulog(no_preset_log()));
    sync.plot_field("estimator_status", "level", -1);
    EXPECT_FALSE(sync.open_ulog(folder.file("missing.ulg")));
    EXPECT_TRUE(reader.is_open());
    EXPECT_EQ(manager.reader(), &reader);
    ASSERT_EQ(manager.fields().size(), 1u);
    sync.poll();
    ASSERT_EQ(figure.axes.size(), 1u);
    EXPECT_EQ(figure.axes[0]->title(), "PX4 ULog Fields");
    EXPECT_EQ(figure.axes[0]->series().size(), 1u);
    EXPECT_EQ(figure.axes[0]->ylabel(), "estimator_status.level");
}

TEST_F(CanvasSyncTest, AxesOfAnotherLayoutAreReplaced) {
    figure.subplot(2, 2, 4);
    sync.poll();
    ASSERT_EQ(figure.axes.size(), 1u);
    EXPECT_EQ(figure.grid_rows, 1);
    EXPECT_EQ(figure.grid_cols, 1);

    std::vector<const Series*> removed;
    figure.axes[0]->line().label("stale");
    figure.axes[0]->on_series_removed = [&](const Series* s) { removed.push_back(s); };
    sync.rebuild_figure_axes(3);
    EXPECT_TRUE(figure.axes.empty());
    EXPECT_EQ(figure.grid_rows, 3);
    EXPECT_EQ(sync.synced_revision, -1);
    EXPECT_EQ(removed.size(), 1u);  // told before the axes went
}

TEST_F(CanvasSyncTest, NothingHappensWithoutAFigure) {
    sync.canvas_figure = nullptr;
    ASSERT_TRUE(sync.open_ulog(battery_only_log()));
    EXPECT_TRUE(sync.auto_plot_mode);
    sync.poll();
    sync.close_all_plots();
    EXPECT_TRUE(figure.axes.empty());
    EXPECT_EQ(sync.synced_revision, -1);
}

// Auto Plot, Close All Plots and a failed open keep the bridge: live fields added
// afterwards refresh without reconnecting (a failed open keeps the field it had).
TEST_F(CanvasSyncTest, LiveFieldsKeepRefreshingAfterEveryClear) {
    LiveBridge live;
    ASSERT_TRUE(live.start_receiving());
    Px4CanvasSync live_sync(reader, live.bridge, manager);
    live_sync.canvas_figure = &figure;
    manager.bridge = &live.bridge;
    live.push("ATTITUDE", 0.0, {{"roll", 0.5}});
    live.push("ATTITUDE", 1.0, {{"roll", 0.75}});

    const std::string path = battery_only_log();
    const std::function<void()> clears[] = {
        [&] { ASSERT_TRUE(live_sync.open_ulog(path)); },
        [&] { live_sync.close_all_plots(); },
        [&] { EXPECT_FALSE(live_sync.open_ulog(folder.file("missing.ulg"))); },
    };
    for (const auto& clear : clears) {
        clear();
        if (manager.fields().empty()) manager.add_live_field("ATTITUDE", "roll");
        live_sync.poll();
        ASSERT_EQ(manager.fields().size(), 1u);
        EXPECT_EQ(manager.fields()[0].values(), (Floats{0.5f, 0.75f}));
    }
    // After the failed open the figure shows the live field under the live title.
    live_sync.close_all_plots();
    manager.add_live_field("ATTITUDE", "roll");
    live_sync.poll();
    ASSERT_EQ(figure.axes.size(), 1u);
    EXPECT_EQ(figure.axes[0]->title(), "PX4 Live Telemetry");
    EXPECT_EQ(line_at(*figure.axes[0], 0).x, (Floats{0.0f, 1.0f}));
    EXPECT_EQ(figure.axes[0]->ylabel(), "ATTITUDE.roll");
}

// At 50 Hz the ring holds 20 s; long past that the time axis of a live plot still moves on
// with the stream over the last `live_window_s`, its labels with it, and y still fits the
// values in view.
TEST_F(CanvasSyncTest, LiveTimeAxisMovesOnPastTheRing) {
    LiveBridge live;
    ASSERT_TRUE(live.start_receiving());
    Px4CanvasSync live_sync(reader, live.bridge, manager);
    live_sync.canvas_figure = &figure;
    manager.bridge = &live.bridge;
    manager.add_live_field("ATTITUDE", "roll");
    int sent = 0;
    double last_tick = -1e9;
    for (const double newest : {15.0, 40.0, 65.0, 90.0}) {
        SCOPED_TRACE(::testing::Message() << "after " << newest << " s");
        for (; sent / 50.0 <= newest + 1e-9; ++sent) {
            live.push("ATTITUDE", sent / 50.0, {{"roll", sent / 50.0 < newest - 5.0 ? 0.0 : 1.0}});
        }
        live_sync.poll();
        ASSERT_EQ(figure.axes.size(), 1u);
        const Axes& axes = *figure.axes[0];
        const AxisLimits x = axes.x_limits();
        EXPECT_NEAR(x.max, newest, 1e-3);
        EXPECT_NEAR(x.min, newest - manager.live_window_s, 1e-3);
        const TickResult ticks = axes.compute_x_ticks();
        ASSERT_FALSE(ticks.positions.empty());
        EXPECT_GT(ticks.positions.back(), last_tick);  // the labels move too
        last_tick = ticks.positions.back();
        const AxisLimits y = axes.y_limits();
        EXPECT_LT(y.min, 0.0);
        EXPECT_GT(y.max, 1.0);
    }
}

// A channel that stops keeps its last points in its ring, but the fields row shows the last
// `live_window_s` up to the newest message of any channel: the stopped channel's points
// slide out of view and stretch neither axis, whether or not a channel still sending is
// plotted. A view the user froze (the pause button) stays where it is.
TEST_F(CanvasSyncTest, LiveRowEndsAtTheNewestMessageOfAnyChannel) {
    LiveBridge live;
    ASSERT_TRUE(live.start_receiving());
    for (int second = 0; second <= 6; ++second) live.push("HEARTBEAT", second, {{"type", -50.0}});
    const auto send_attitude = [&](int from, int to) {  // 10 Hz, roll = time
        for (int i = from; i <= to; ++i) live.push("ATTITUDE", i / 10.0, {{"roll", i / 10.0}});
    };
    send_attitude(0, 1320);  // a minute and more after the heartbeat stopped

    const std::vector<Names> plotted = {{"HEARTBEAT.type", "ATTITUDE.roll"}, {"HEARTBEAT.type"}};
    for (const Names& fields : plotted) {
        SCOPED_TRACE(fields.size() == 1 ? "the stopped channel alone" : "beside a live one");
        Figure view{{1400, 800}};
        Px4PlotManager viewer;
        viewer.bridge = &live.bridge;
        Px4CanvasSync live_sync(reader, live.bridge, viewer);
        live_sync.canvas_figure = &view;
        for (const std::string& label : fields) {
            const auto dot = label.find('.');
            viewer.add_live_field(label.substr(0, dot), label.substr(dot + 1));
        }
        live_sync.poll();
        ASSERT_EQ(view.axes.size(), 1u);
        const Axes& axes = *view.axes[0];
        EXPECT_TRUE(line_at(axes, 0).x.empty()) << "the heartbeat's points are out of the window";
        const AxisLimits x = axes.x_limits();
        EXPECT_NEAR(x.min, 102.0, 1e-6);
        EXPECT_NEAR(x.max, 132.0, 1e-6);
        if (fields.size() == 2) {
            const AxisLimits y = axes.y_limits();
            EXPECT_GT(y.min, 95.0);  // the roll in view, not the heartbeat's -50 or older roll
            EXPECT_LT(y.max, 140.0);
        }
    }

    // The window moves on with the newest message; a frozen view does not.
    Px4CanvasSync live_sync(reader, live.bridge, manager);
    live_sync.canvas_figure = &figure;
    manager.bridge = &live.bridge;
    manager.add_live_field("ATTITUDE", "roll");
    live_sync.poll();
    send_attitude(1321, 1500);
    live_sync.poll();
    Axes& axes = *figure.axes[0];
    EXPECT_NEAR(axes.x_limits().min, 120.0, 1e-6);
    EXPECT_NEAR(axes.x_limits().max, 150.0, 1e-6);
    axes.xlim(125.0, 135.0);  // what pausing the live view does
    send_attitude(1501, 1600);
    live_sync.poll();
    EXPECT_EQ(line_at(axes, 0).x.back(), 150.0f);  // it keeps what it showed
    EXPECT_EQ(manager.fields()[0].times().back(), 160.0f);  // and holds what came since
    EXPECT_NEAR(axes.x_limits().min, 125.0, 1e-6);
    EXPECT_NEAR(axes.x_limits().max, 135.0, 1e-6);
}

// A new connection counts from its own first message; the points the channels still hold
// from the last one are not put on that clock (they would lie before 0 and stretch the
// axis). Until the new connection has a message, the last one's plot stays as it was.
TEST_F(CanvasSyncTest, ReconnectLeavesThePreviousConnectionsPointsBehind) {
    LiveBridge live;
    ASSERT_TRUE(live.start_receiving());
    Px4CanvasSync live_sync(reader, live.bridge, manager);
    live_sync.canvas_figure = &figure;
    manager.bridge = &live.bridge;
    manager.add_live_field("ATTITUDE", "roll");
    loopback::Sender sender;
    const auto attitude = mavlink_test::frame_v1(mavlink_test::message_case("ATTITUDE").def);
    const auto send_attitude = [&] {
        const std::uint64_t before = live.bridge.total_messages();
        return sender.send(live.bridge.port(), attitude) &&
               loopback::wait_until([&] { return live.bridge.total_messages() > before; },
                                    std::chrono::milliseconds(10000));
    };
    ASSERT_TRUE(send_attitude());
    ASSERT_TRUE(send_attitude());
    live_sync.poll();
    const auto first_times = line_at(*figure.axes[0], 0).x;
    ASSERT_EQ(first_times.size(), 2u);

    const std::optional<std::uint64_t> first_origin = live.bridge.first_message_time();
    live.bridge.shutdown();
    bool reconnected = false;
    for (int attempt = 0; attempt < 5 && !reconnected; ++attempt) {
        reconnected = live.bridge.init("127.0.0.1", loopback::free_port()) && live.bridge.start();
    }
    ASSERT_TRUE(reconnected) << live.bridge.last_error();
    ASSERT_TRUE(loopback::wait_until([&] { return live.bridge.state() == BridgeState::Receiving; }));
    live_sync.poll();
    EXPECT_EQ(line_at(*figure.axes[0], 0).x, first_times);

    ASSERT_TRUE(send_attitude());
    ASSERT_NE(live.bridge.first_message_time(), first_origin);
    live_sync.poll();
    const Axes& axes = *figure.axes[0];
    EXPECT_EQ(line_at(axes, 0).x, Floats{0.0f});
    EXPECT_EQ(line_at(axes, 0).y, Floats{0.5f});
    EXPECT_NEAR(axes.x_limits().min, -30.0, 1e-6);
    EXPECT_NEAR(axes.x_limits().max, 0.0, 1e-6);
}

// A line the user hides (its legend entry, the inspector) stays hidden through later adds,
// new data and a rebuild of the axes, for log and live fields alike, in either mode; shown
// again, it stays shown.
TEST_F(CanvasSyncTest, HiddenFieldStaysHiddenUntilTheUserShowsIt) {
    LiveBridge live;
    ASSERT_TRUE(live.start_receiving());
    live.push("ATTITUDE", 0.0, {{"roll", 0.5}, {"pitch", 0.25}});
    Px4CanvasSync viewer(reader, live.bridge, manager);
    viewer.canvas_figure = &figure;
    manager.bridge = &live.bridge;
    int pushed = 0;
    struct Mode {
        const char* name;
        std::function<void()> start;
        std::function<void(bool first)> plot;
        std::function<void()> new_data;
    };
    const std::vector<Mode> modes = {
        {"log field", [&] { ASSERT_TRUE(viewer.open_ulog(no_preset_log())); },
         [&](bool first) { viewer.plot_field("estimator_status", first ? "level" : "other", -1); },
         [&] { manager.load_ulog(reader); }},
        {"log field under the presets", [&] { ASSERT_TRUE(viewer.open_ulog(battery_only_log())); },
         [&](bool first) { viewer.plot_field("battery_status", first ? "current_a" : "voltage_v", -1); },
         [&] { manager.load_ulog(reader); }},
        {"live field", [&] { viewer.close_all_plots(); },
         [&](bool first) { manager.add_live_field("ATTITUDE", first ? "roll" : "pitch"); },
         [&] { live.push("ATTITUDE", ++pushed, {{"roll", 1.0}, {"pitch", 2.0}}); }},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        mode.start();
        const auto visible = [&] {
            std::vector<bool> out;
            for (const auto& series : figure.axes.back()->series()) out.push_back(series->visible);
            return out;
        };
        const auto refresh = [&] {
            viewer.poll();
            mode.new_data();
            viewer.poll();
        };
        mode.plot(true);
        refresh();
        ASSERT_EQ(visible(), (std::vector<bool>{true}));
        figure.axes.back()->series()[0]->visible = false;  // what a click on its legend entry does

        refresh();
        mode.plot(false);
        refresh();
        EXPECT_EQ(visible(), (std::vector<bool>{false, true})) << "after an add and new data";

        figure.subplot(2, 2, 4);  // a layout the sync does not keep: the column is rebuilt
        refresh();
        ASSERT_EQ(figure.grid_cols, 1);
        EXPECT_EQ(visible(), (std::vector<bool>{false, true})) << "after a rebuild of the axes";

        figure.axes.back()->series()[0]->visible = true;
        refresh();
        EXPECT_EQ(visible(), (std::vector<bool>{true, true})) << "shown again";
    }
}

// Grid and legend are set when the sync makes the axes; after that they are the user's (the
// G and L keys), through polls, new data and new fields, until the column is built afresh.
TEST_F(CanvasSyncTest, GridAndLegendTheUserTurnedOffStayOff) {
    struct Mode {
        const char* name;
        std::function<std::string()> log;
        std::function<void()> rebuild;
    };
    const std::vector<Mode> modes = {
        {"auto-plot", [this] { return preset_log(); }, [this] { sync.auto_plot_ulog(); }},
        {"manual", [this] { return no_preset_log(); },
         [this] {
             sync.close_all_plots();
             sync.plot_field("estimator_status", "level", -1);
         }},
    };
    const auto user_turns_off = [this] {
        for (const auto& axes : figure.axes) axes->grid(false);
        figure.legend_visible = false;
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        ASSERT_TRUE(sync.open_ulog(mode.log()));
        if (!sync.auto_plot_mode) sync.plot_field("estimator_status", "level", -1);
        ASSERT_TRUE(figure.legend_visible);
        user_turns_off();
        const std::size_t rows = figure.axes.size();

        sync.poll();
        manager.load_ulog(reader);  // new data: the revision moves
        sync.poll();
        sync.plot_field("estimator_status", "other", -1);
        sync.poll();
        EXPECT_FALSE(figure.legend_visible);
        for (std::size_t i = 0; i < rows; ++i) EXPECT_FALSE(figure.axes[i]->grid_visible) << i;
        // A row the sync adds (the fields under the presets) starts with its grid on.
        for (std::size_t i = rows; i < figure.axes.size(); ++i) {
            EXPECT_TRUE(figure.axes[i]->grid_visible) << i;
        }

        mode.rebuild();
        EXPECT_TRUE(figure.legend_visible);
        for (const auto& axes : figure.axes) EXPECT_TRUE(axes->grid_visible);
    }
}

// The empty fields view has no legend; it comes with the first field and goes with the last.
TEST_F(CanvasSyncTest, ManualLegendFollowsTheFirstAndLastField) {
    ASSERT_TRUE(sync.open_ulog(no_preset_log()));
    EXPECT_FALSE(figure.legend_visible);
    sync.plot_field("estimator_status", "level", -1);
    EXPECT_TRUE(figure.legend_visible);
    ASSERT_TRUE(figure.axes[0]->remove_series(0));
    sync.poll();
    EXPECT_TRUE(manager.fields().empty());
    EXPECT_FALSE(figure.legend_visible);
    sync.plot_field("estimator_status", "other", -1);
    EXPECT_TRUE(figure.legend_visible);
}

// In auto-plot mode the groups are re-set when the plotted fields change (a field added),
// and left alone otherwise, also while live data flow (the revision rises every poll then).
TEST_F(CanvasSyncTest, AutoModeResetsGroupDataOnlyWhenTheRevisionMoved) {
    ASSERT_TRUE(sync.open_ulog(battery_only_log()));
    auto& voltage = dynamic_cast<LineSeries&>(*figure.axes[0]->series()[0]);
    voltage.y[0] = 99.0f;  // a stray edit the next sync overwrites only if it re-sets
    sync.poll();
    EXPECT_EQ(voltage.y[0], 99.0f);
    manager.add_live_field("ATTITUDE", "roll");  // moves the revision
    sync.poll();
    EXPECT_EQ(voltage.y[0], 12.0f);
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
