#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <vector>

#include "core/axes.hpp"
#include "core/line_series.hpp"

namespace {

using quorvel::Axes;
using quorvel::AxisLimits;

// Auto-fit of one 10-million-point line series: forget the stored limits and derive both
// ranges from the data, as the first frame after a fit does.
void BM_AutoFitLine10M(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<float> x(n);
    std::vector<float> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(i) * 0.001f;
        y[i] = std::sin(static_cast<float>(i) * 1e-4f) * 100.0f;
    }
    Axes axes;
    axes.line(x, y);
    for (auto _ : state) {
        axes.xlim(0, 1);
        axes.ylim(0, 1);
        axes.auto_fit();
        const AxisLimits xl = axes.x_limits();
        const AxisLimits yl = axes.y_limits();
        benchmark::DoNotOptimize(xl);
        benchmark::DoNotOptimize(yl);
    }
    // Both arrays are read once per fit.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(2 * n * sizeof(float)));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(n));
}
BENCHMARK(BM_AutoFitLine10M)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// The floor for the fit: one vectorised pass over the same amount of data (an integer
// maximum, which the compiler may reorder freely).
void BM_ReadBothArraysOnce(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint32_t> x(n, 1u);
    std::vector<std::uint32_t> y(n, 2u);
    for (auto _ : state) {
        std::uint32_t top = 0;
        for (std::size_t i = 0; i < n; ++i) {
            top = std::max(top, x[i] ^ y[i]);
        }
        benchmark::DoNotOptimize(top);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(2 * n * sizeof(float)));
}
BENCHMARK(BM_ReadBothArraysOnce)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
