// MAVLink telemetry: decoding speed on one core, and what the bridge takes in from a
// loopback sender.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "adapters/px4/px4_bridge.hpp"
#include "tests/adapters/px4/loopback.hpp"
#include "tests/adapters/px4/mavlink_messages.hpp"
#include "tests/adapters/px4/mavlink_test_frames.hpp"

namespace {

using quorvel::adapters::px4::BridgeState;
using quorvel::adapters::px4::Px4Bridge;
using quorvel::adapters::px4::TelemetryMessage;
using Clock = std::chrono::steady_clock;

// The eleven decoded messages, each as a version 1 and a version 2 frame.
std::vector<std::vector<std::uint8_t>> all_frames() {
    std::vector<std::vector<std::uint8_t>> frames;
    for (const auto& c : mavlink_test::message_cases()) {
        frames.push_back(mavlink_test::frame_v1(c.def));
        frames.push_back(mavlink_test::frame_v2(c.def));
    }
    return frames;
}

void BM_DecodeFrames(benchmark::State& state) {
    const auto frames = all_frames();
    for (auto _ : state) {
        for (const auto& frame : frames) {
            TelemetryMessage message;
            benchmark::DoNotOptimize(Px4Bridge::decode_mavlink_message(frame.data(), frame.size(), message));
            benchmark::DoNotOptimize(message);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
    state.SetLabel("items/s = frames decoded per second");
}
BENCHMARK(BM_DecodeFrames);

// Sends datagrams of one ATTITUDE frame each to a running bridge over 127.0.0.1, as fast
// as possible (rate 0) or paced to `rate` per second, and counts what the bridge took in.
void BM_BridgeLoopback(benchmark::State& state) {
    const auto rate = static_cast<double>(state.range(0));
    const auto batch = static_cast<std::uint64_t>(state.range(1));
    const auto frame = mavlink_test::frame_v2(mavlink_test::message_case("ATTITUDE").def);

    Px4Bridge bridge;
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = bridge.init("127.0.0.1", loopback::free_port()) && bridge.start();
    }
    if (!started || !loopback::wait_until([&] { return bridge.state() == BridgeState::Receiving; })) {
        state.SkipWithError(bridge.last_error().c_str());
        return;
    }
    const loopback::Sender sender;

    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const std::uint64_t before = bridge.total_messages();
        const auto begin = Clock::now();
        for (std::uint64_t i = 0; i < batch; ++i) {
            if (rate > 0) {
                const auto due = begin + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(static_cast<double>(i) / rate));
                while (Clock::now() < due) {
                }
            }
            if (sender.send(bridge.port(), frame)) ++sent;
        }
        // Wait for the bridge to drain: done when all arrived or 100 ms pass without progress.
        std::uint64_t last = bridge.total_messages();
        auto last_progress = Clock::now();
        while (last - before < batch && Clock::now() - last_progress < std::chrono::milliseconds(100)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const std::uint64_t now_total = bridge.total_messages();
            if (now_total != last) {
                last = now_total;
                last_progress = Clock::now();
            }
        }
        const double elapsed = std::chrono::duration<double>(last_progress - begin).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        received += last - before;
    }
    bridge.shutdown();
    state.counters["sent"] = static_cast<double>(sent);
    state.counters["received"] = static_cast<double>(received);
    state.counters["lost"] = static_cast<double>(sent - received);
    state.counters["lost_pct"] = sent ? 100.0 * static_cast<double>(sent - received) / static_cast<double>(sent) : 0.0;
    state.counters["dgrams_in_per_s"] = seconds > 0 ? static_cast<double>(received) / seconds : 0.0;
}
BENCHMARK(BM_BridgeLoopback)
    ->ArgNames({"rate", "batch"})
    ->Args({0, 200000})        // flood
    ->Args({100000, 100000})   // 100k datagrams a second for one second
    ->Args({20000, 20000})     // 20k a second, well above any autopilot's telemetry
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
