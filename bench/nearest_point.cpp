// The hover search that runs every frame: the data point nearest to the cursor over a
// flight-log-sized line series (sorted x) and over an unsorted scatter series.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "ui/interaction/data_interaction.hpp"

namespace {

using namespace quorvel;

// A 1400 x 800 plot area, limits fitted to the data.
struct Scene {
    Figure figure{FigureConfig{1600, 1000}};
    Axes& axes = figure.subplot(1, 1, 1);
    std::vector<CursorReadout> cursors;

    Scene() { axes.viewport = {120.0f, 60.0f, 1400.0f, 800.0f}; }

    // Stores the fitted limits, as any pan, zoom or animated fit does. Limits that are not
    // stored are derived from the data on every query, which the plot model does for its
    // callers and which would dominate these figures (see the Derived case).
    void fix_fitted_limits() {
        axes.auto_fit();
        const AxisLimits x = axes.x_limits(), y = axes.y_limits();
        axes.xlim(x.min, x.max);
        axes.ylim(y.min, y.max);
    }

    // Cursors spread over the plot: on the data, near it, and far above or below it.
    void spread_cursors() {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> x(120.0, 1520.0), y(60.0, 860.0);
        for (int i = 0; i < 256; ++i) cursors.push_back({true, 0.0f, 0.0f, x(rng), y(rng)});
    }
};

// A 1,000,000-point line with sorted x (a 1 kHz log of 1000 s): a slow wave plus sensor noise.
LineSeries& sorted_line(Scene& s) {
    const std::size_t n = 1'000'000;
    std::vector<float> x(n), y(n);
    std::mt19937 rng(2);
    std::normal_distribution<float> noise(0.0f, 0.4f);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(i) * 0.001f;
        y[i] = 10.0f * std::sin(x[i] * 0.05f) + noise(rng);
    }
    LineSeries& line = s.axes.line(x, y);
    s.fix_fitted_limits();
    s.spread_cursors();
    return line;
}

void run(benchmark::State& state, Scene& s) {
    DataInteraction interaction;
    std::size_t k = 0;
    for (auto _ : state) {
        const NearestPointResult r = interaction.find_nearest(s.cursors[k], s.figure);
        benchmark::DoNotOptimize(r);
        k = (k + 1) % s.cursors.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The usual case: the renderer has uploaded the series, so its block index is used.
void BM_NearestSortedLine1M(benchmark::State& state) {
    Scene s;
    sorted_line(s).mark_uploaded();
    run(state, s);
}
BENCHMARK(BM_NearestSortedLine1M)->Unit(benchmark::kMicrosecond);

// The same series while it is dirty (its data changed since the last upload): a plain scan.
void BM_NearestSortedLine1MDirty(benchmark::State& state) {
    Scene s;
    sorted_line(s);
    run(state, s);
}
BENCHMARK(BM_NearestSortedLine1MDirty)->Unit(benchmark::kMicrosecond);

// With limits derived from the data on every query (an auto-fitted axes never panned since):
// the two passes of the plot model's limit queries come on top.
void BM_NearestSortedLine1MDerivedLimits(benchmark::State& state) {
    Scene s;
    sorted_line(s).mark_uploaded();
    s.axes.auto_fit();
    run(state, s);
}
BENCHMARK(BM_NearestSortedLine1MDerivedLimits)->Unit(benchmark::kMicrosecond);

// The first search after each upload: the index is rebuilt, then searched.
void BM_NearestSortedLine1MAfterUpload(benchmark::State& state) {
    Scene s;
    LineSeries& line = sorted_line(s);
    DataInteraction interaction;
    std::size_t k = 0;
    for (auto _ : state) {
        line.mark_uploaded();
        const NearestPointResult r = interaction.find_nearest(s.cursors[k], s.figure);
        benchmark::DoNotOptimize(r);
        k = (k + 1) % s.cursors.size();
    }
}
BENCHMARK(BM_NearestSortedLine1MAfterUpload)->Unit(benchmark::kMicrosecond);

// 100,000 scatter points in no order: every point is looked at.
void BM_NearestScatter100k(benchmark::State& state) {
    Scene s;
    const std::size_t n = 100'000;
    std::vector<float> x(n), y(n);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = u(rng);
        y[i] = u(rng);
    }
    s.axes.scatter(x, y).mark_uploaded();
    s.fix_fitted_limits();
    s.spread_cursors();
    run(state, s);
}
BENCHMARK(BM_NearestScatter100k)->Unit(benchmark::kMicrosecond);

}  // namespace
