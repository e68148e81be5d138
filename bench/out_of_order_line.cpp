// A 1,000,000-point line whose x goes back at 1 or 100 points (values typed out of order),
// against the same line sorted, in a 1600 x 1000 figure drawn off screen by the renderer on the
// Vulkan device (the CPU device on machines without a GPU):
// - BM_OutOfOrderRedraw: a frame of a still view with the hover's nearest-point search, which
//   every frame does while the pointer is over the plot;
// - BM_OutOfOrderEditFrame: the frame after a typed value, which uploads the line again;
// - BM_OutOfOrderHover: the nearest-point search alone.
// The frame benchmarks report how far the process' resident memory rose above what it held
// before the first frame (peak_rss_growth_MB): what drawing the line costs the device.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/offscreen_figure.hpp"
#include "bench/process_memory.hpp"
#include "core/axes.hpp"
#include "core/line_series.hpp"
#include "ui/interaction/data_interaction.hpp"

namespace {

using namespace quorvel;

constexpr std::uint32_t kWidth = 1600;
constexpr std::uint32_t kHeight = 1000;
constexpr std::size_t kPoints = 1'000'000;

double proc_status_mb(const char* key) {
    return static_cast<double>(bench::proc_status_bytes(key)) / (1024.0 * 1024.0);
}

// A noisy sine over [0, 100), whose x goes back by a quarter of the range at `out_of_order`
// points spread evenly over the line.
void sample_line(std::size_t out_of_order, std::vector<double>& x, std::vector<double>& y) {
    x.resize(kPoints);
    y.resize(kPoints);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < kPoints; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
        x[i] = 100.0 * static_cast<double>(i) / static_cast<double>(kPoints);
        y[i] = std::sin(x[i] * 0.5) + 0.2 * noise;
    }
    for (std::size_t k = 1; k <= out_of_order; ++k) {
        const std::size_t i = k * kPoints / (out_of_order + 1);
        x[i] -= 25.0;
    }
}

struct Scene : bench::OffscreenFigure {
    explicit Scene(std::size_t out_of_order) : OffscreenFigure(kWidth, kHeight) {
        if (!ready) return;
        axes = &figure->subplot(1, 1, 1);
        std::vector<double> x, y;
        sample_line(out_of_order, x, y);
        line = &axes->line(x, y);
        axes->xlim(0.0, 100.0);
        axes->ylim(-1.5, 1.5);
        figure->compute_layout();
        // Cursors spread over the plot, on the line and away from it.
        std::mt19937 rng(1);
        const Rect& v = axes->viewport;
        std::uniform_real_distribution<double> cx(v.x, v.x + v.w), cy(v.y, v.y + v.h);
        for (int i = 0; i < 64; ++i) cursors.push_back({true, 0.0f, 0.0f, cx(rng), cy(rng)});
    }

    NearestPointResult hover() {
        const NearestPointResult r = interaction.find_nearest(cursors[next], *figure);
        next = (next + 1) % cursors.size();
        return r;
    }

    Axes* axes = nullptr;
    LineSeries* line = nullptr;
    DataInteraction interaction;
    std::vector<CursorReadout> cursors;
    std::size_t next = 0;
};

void frames(benchmark::State& state, bool upload_each_frame) {
    Scene scene(static_cast<std::size_t>(state.range(0)));
    if (!scene.ready) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const double before = proc_status_mb("VmRSS:");
    bench::reset_peak_rss();
    for (auto _ : state) {
        if (upload_each_frame) scene.line->dirty = true;
        if (!scene.frame()) {
            state.SkipWithError("frame skipped");
            return;
        }
        benchmark::DoNotOptimize(scene.hover());
    }
    state.counters["peak_rss_growth_MB"] = proc_status_mb("VmHWM:") - before;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void BM_OutOfOrderRedraw(benchmark::State& state) { frames(state, false); }
void BM_OutOfOrderEditFrame(benchmark::State& state) { frames(state, true); }

void BM_OutOfOrderHover(benchmark::State& state) {
    Scene scene(static_cast<std::size_t>(state.range(0)));
    if (!scene.ready) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    scene.line->mark_uploaded();  // the renderer has taken the data as they are
    for (auto _ : state) benchmark::DoNotOptimize(scene.hover());
}

// Argument: the points out of order (0: the sorted line).
BENCHMARK(BM_OutOfOrderRedraw)->Arg(0)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutOfOrderEditFrame)->Arg(0)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutOfOrderHover)->Arg(0)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
