// The PX4 viewer's per-frame plotting work: refreshing live fields from full channels and
// syncing the canvas figure, and the auto-plot of a real flight log.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/telemetry_message.hpp"
#include "adapters/px4/ulog_reader.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "tests/adapters/px4/loopback.hpp"
#include "tests/adapters/px4/mavlink_test_frames.hpp"

namespace {

using namespace quorvel::adapters::px4;

// A receiving bridge whose ATTITUDE channel holds a full ring of 1000 messages of six
// fields at 100 Hz.
class FullChannel {
public:
    FullChannel() {
        bridge.init("127.0.0.1", loopback::free_port());
        bridge.start();
        loopback::Sender().send(bridge.port(), mavlink_test::frame_v1(200, {1, 2, 3}, 0));
        ready = loopback::wait_until([&] { return bridge.state() == BridgeState::Receiving; });
        for (int i = 0; i < 1000; ++i) {
            TelemetryMessage message;
            message.name = "ATTITUDE";
            message.timestamp = 1'000'000 + static_cast<std::uint64_t>(i) * 10'000;
            for (const char* name : {"roll", "pitch", "yaw", "rollspeed", "pitchspeed", "yawspeed"}) {
                message.fields.push_back({name, i * 0.001});
            }
            bridge.get_channel("ATTITUDE")->push(std::move(message));
        }
    }
    ~FullChannel() { bridge.shutdown(); }

    Px4Bridge bridge;
    bool ready = false;
};

// The viewer's plotting on a channel's bridge, without a window.
struct LiveView {
    explicit LiveView(const Px4Bridge& bridge) : sync(reader, bridge, manager) {
        manager.bridge = &bridge;
        sync.canvas_figure = &figure;
    }

    ULogReader reader;
    Px4PlotManager manager;
    quorvel::Figure figure{{1400, 800}};
    Px4CanvasSync sync;
};

// One frame of live plotting: the poll of N fields of one channel and the manual sync.
void BM_LiveFrame(benchmark::State& state) {
    FullChannel channel;
    if (!channel.ready) {
        state.SkipWithError("bridge not receiving");
        return;
    }
    LiveView view(channel.bridge);
    Px4PlotManager& manager = view.manager;
    Px4CanvasSync& sync = view.sync;
    const char* names[] = {"roll", "pitch", "yaw", "rollspeed", "pitchspeed", "yawspeed"};
    for (int i = 0; i < state.range(0); ++i) manager.add_live_field("ATTITUDE", names[i % 6]);
    for (auto _ : state) {
        sync.poll();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 1000);
}
BENCHMARK(BM_LiveFrame)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

// One frame of a paused live plot whose line holds 100,000 points with a kept FFT on it:
// a message comes in and the viewer polls. A paused plot keeps what it showed, so the frame
// need not work the spectrum out again while its view stays still.
void BM_PausedLiveFftFrame(benchmark::State& state) {
    FullChannel channel;
    if (!channel.ready) {
        state.SkipWithError("bridge not receiving");
        return;
    }
    LiveView view(channel.bridge);
    Px4PlotManager& manager = view.manager;
    Px4CanvasSync& sync = view.sync;
    quorvel::Figure& figure = view.figure;
    // A message the bridge decodes fixes the live clock's origin, as a real link does.
    loopback::Sender().send(channel.bridge.port(), mavlink_test::frame_v1(30, std::vector<std::uint8_t>(28, 0), 39));
    if (!loopback::wait_until([&] { return channel.bridge.first_message_time().has_value(); })) {
        state.SkipWithError("no decoded message");
        return;
    }
    std::uint64_t stamp = *channel.bridge.first_message_time();
    manager.add_live_field("ATTITUDE", "roll");
    sync.poll();
    quorvel::command_bar::apply_registry_transform(figure, "FFT");
    sync.poll();
    quorvel::Axes& axes = *figure.axes[0];
    axes.xlim(0.0, 10.0);  // the pause pill: the view held where it is
    const auto push = [&](int count) {
        for (int i = 0; i < count; ++i) {
            TelemetryMessage message;
            message.name = "ATTITUDE";
            message.timestamp = (stamp += 10'000);
            message.fields.push_back({"roll", static_cast<double>(stamp % 997) * 1e-3});
            channel.bridge.get_channel("ATTITUDE")->push(std::move(message));
        }
    };
    // The held field grows past what the channel keeps, a ring at a time; a plot that does
    // not hold it while paused would never get there.
    const std::size_t rounds = 2 * Px4PlotManager::kMaxHeldLiveSamples / 900 + 2;
    for (std::size_t round = 0;
         round < rounds && manager.fields()[0].times().size() < Px4PlotManager::kMaxHeldLiveSamples;
         ++round) {
        push(900);
        sync.poll();
    }
    if (manager.fields()[0].times().size() < Px4PlotManager::kMaxHeldLiveSamples) {
        state.SkipWithError("the paused plot does not hold its field");
        return;
    }
    for (auto _ : state) {
        push(1);
        sync.poll();
    }
    state.counters["held_points"] = static_cast<double>(manager.fields()[0].times().size());
}
BENCHMARK(BM_PausedLiveFftFrame)->Unit(benchmark::kMicrosecond);

// Auto Plot of a real log: the eight presets looked up, extracted and drawn into a figure.
void BM_AutoPlotRealLog(benchmark::State& state) {
    const std::string path =
        std::string(QUORVEL_TESTDATA_DIR) + "/ulog/sample_logging_tagged_and_default_params.ulg";
    ULogReader reader;
    if (!std::filesystem::exists(path) || !reader.open(path)) {
        state.SkipWithError("real log not present");
        return;
    }
    Px4Bridge bridge;
    Px4PlotManager manager;
    quorvel::Figure figure({1400, 800});
    Px4CanvasSync sync(reader, bridge, manager);
    sync.canvas_figure = &figure;
    for (auto _ : state) {
        sync.auto_plot_ulog();
        benchmark::DoNotOptimize(figure.axes.size());
    }
}
BENCHMARK(BM_AutoPlotRealLog)->Unit(benchmark::kMillisecond);

}  // namespace
