// A 1,000,000-point line whose x goes back (values typed out of order at 1 or 100 points, a
// log with time jumps at 10,000 places, a formula on x that goes back at every 8th or every
// 2nd sample), against the same line sorted, in a 1600 x 1000 figure drawn off screen by the
// renderer on the Vulkan device (the CPU device on machines without a GPU):
// - BM_OutOfOrderRedraw: a frame of a still view with the hover's nearest-point search, which
//   every frame does while the pointer is over the plot;
// - BM_OutOfOrderEditFrame: the frame after a typed value, which uploads the line again;
// - BM_OutOfOrderPanFrame: a frame of a pan, the view a little to the side of the last one's;
// - BM_OutOfOrderHover: the nearest-point search alone;
// - BM_SelectedLineRedraw: the still frame with the line selected (its highlight drawn);
// - BM_SelectLineInBox: the Select tool's box test over the line, a box that misses it.
// The frame benchmarks report how far the process' resident memory rose above what it held
// before the first frame (peak_rss_growth_MB): what drawing the line costs the device.
//
// Argument: 0 the sorted line; m > 0 the line with m points spread evenly set back by a
// quarter of the range; -k the line with every k-th sample set back so.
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

// A noisy sine over [0, 100), whose x goes back by a quarter of the range at the points the
// argument names (see above).
void sample_line(std::int64_t shape, std::vector<double>& x, std::vector<double>& y) {
    x.resize(kPoints);
    y.resize(kPoints);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < kPoints; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
        x[i] = 100.0 * static_cast<double>(i) / static_cast<double>(kPoints);
        y[i] = std::sin(x[i] * 0.5) + 0.2 * noise;
    }
    if (shape < 0) {
        const auto every = static_cast<std::size_t>(-shape);
        for (std::size_t i = every - 1; i < kPoints; i += every) x[i] -= 25.0;
        return;
    }
    const auto out_of_order = static_cast<std::size_t>(shape);
    for (std::size_t k = 1; k <= out_of_order; ++k) {
        const std::size_t i = k * kPoints / (out_of_order + 1);
        x[i] -= 25.0;
    }
}

const char* shape_label(std::int64_t shape) {
    switch (shape) {
    case 0: return "sorted";
    case 1: return "1 point back";
    case 100: return "100 points back";
    case 10'000: return "10,000 places back";
    case -8: return "every 8th sample back";
    case -2: return "every 2nd sample back";
    default: return "";
    }
}

struct Scene : bench::OffscreenFigure {
    explicit Scene(std::int64_t shape) : OffscreenFigure(kWidth, kHeight) {
        if (!ready) return;
        axes = &figure->subplot(1, 1, 1);
        std::vector<double> x, y;
        sample_line(shape, x, y);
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

enum class Change { None, Upload, Pan };

void frames(benchmark::State& state, Change change, bool selected = false) {
    Scene scene(state.range(0));
    state.SetLabel(shape_label(state.range(0)));
    if (!scene.ready) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    if (selected) scene.renderer->set_selected_series({scene.line});
    const double before = proc_status_mb("VmRSS:");
    bench::reset_peak_rss();
    // The first frame uploads the line: the timed ones are those that follow.
    if (!scene.frame()) {
        state.SkipWithError("frame skipped");
        return;
    }
    bool right = true;
    for (auto _ : state) {
        if (change == Change::Upload) scene.line->dirty = true;
        if (change == Change::Pan) {
            // A pixel's worth to one side and back, as a drag moves the view.
            const double step = right ? 0.0625 : 0.0;
            scene.axes->xlim(step, 100.0 + step);
            right = !right;
        }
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

void BM_OutOfOrderRedraw(benchmark::State& state) { frames(state, Change::None); }
void BM_OutOfOrderEditFrame(benchmark::State& state) { frames(state, Change::Upload); }
void BM_OutOfOrderPanFrame(benchmark::State& state) { frames(state, Change::Pan); }
void BM_SelectedLineRedraw(benchmark::State& state) { frames(state, Change::None, true); }

void BM_OutOfOrderHover(benchmark::State& state) {
    Scene scene(state.range(0));
    state.SetLabel(shape_label(state.range(0)));
    if (!scene.ready) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    scene.line->mark_uploaded();  // the renderer has taken the data as they are
    for (auto _ : state) benchmark::DoNotOptimize(scene.hover());
}

// A box over the plot's lower left corner, below the line: every sample is tested.
void BM_SelectLineInBox(benchmark::State& state) {
    Scene scene(state.range(0));
    state.SetLabel(shape_label(state.range(0)));
    if (!scene.ready) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    scene.line->mark_uploaded();
    const Rect& v = scene.axes->viewport;
    const BoxZoomRect box{true, v.x + 10.0, v.y + v.h - 40.0, v.x + 200.0, v.y + v.h - 10.0};
    std::size_t taken = 0;
    scene.interaction.on_rect_selected = [&](const auto& list) { taken = list.size(); };
    for (auto _ : state) {
        scene.interaction.select_series_in_rect(box, *scene.figure);
        benchmark::DoNotOptimize(taken);
    }
    if (taken != 0) state.SkipWithError("the box took the line");
}

void shapes(benchmark::internal::Benchmark* b) {
    for (const std::int64_t shape : {0, 1, 100, 10'000, -8, -2}) b->Arg(shape);
}

BENCHMARK(BM_OutOfOrderRedraw)->Apply(shapes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutOfOrderEditFrame)->Apply(shapes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutOfOrderPanFrame)->Apply(shapes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SelectedLineRedraw)->Apply(shapes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutOfOrderHover)->Apply(shapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectLineInBox)->Apply(shapes)->Unit(benchmark::kMicrosecond);

}  // namespace
