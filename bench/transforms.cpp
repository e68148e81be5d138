// Speed of the data transforms the menus and the formula dialog apply to a series: the FFT
// kind on a pressure-like signal, the built-in element-wise transforms and Scale, and
// formulas evaluated point by point as the custom-transform dialog does. Run from a Release
// build.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/data_transform.hpp"
#include "data/expression_eval.hpp"
#include "data/expression_parser.hpp"
#include "data/transform_registry.hpp"

namespace {

using quorvel::DataTransform;
using quorvel::TransformType;

// Times in seconds at 100 Hz and a pressure of about 101325 Pa with a small 1 Hz ripple.
struct Samples {
    std::vector<double> x;
    std::vector<double> y;
};

Samples pressure_samples(std::size_t count) {
    Samples s;
    s.x.resize(count);
    s.y.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        s.x[i] = static_cast<double>(i) * 0.01;
        s.y[i] = 101325.0 + 0.25 * std::sin(2.0 * M_PI * s.x[i]) +
                 0.001 * static_cast<double>((i * 7919) % 13);
    }
    return s;
}

void BM_Fft(benchmark::State& state) {
    const Samples s = pressure_samples(static_cast<std::size_t>(state.range(0)));
    const DataTransform fft(TransformType::FFT);
    std::vector<double> out_x;
    std::vector<double> out_y;
    for (auto _ : state) {
        fft.apply_y(s.x, s.y, out_x, out_y);
        benchmark::DoNotOptimize(out_y.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Fft)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// An FFT kept on a 100,000-point line, applied again at every refill of the line as a kept
// edit is: the same length each time, into fresh outputs that replace the points.
void BM_FftKeptOnFullLine(benchmark::State& state) {
    const Samples s = pressure_samples(100'000);
    const DataTransform fft(TransformType::FFT);
    for (auto _ : state) {
        std::vector<double> x = s.x;
        std::vector<double> y = s.y;
        std::vector<double> out_x;
        std::vector<double> out_y;
        fft.apply_y(x, y, out_x, out_y);
        x = std::move(out_x);
        y = std::move(out_y);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(BM_FftKeptOnFullLine)->Unit(benchmark::kMicrosecond);

// A built-in of the registry (by name) over a million points.
void BM_Builtin(benchmark::State& state, const char* name) {
    const Samples s = pressure_samples(1'000'000);
    DataTransform transform;
    if (!quorvel::TransformRegistry::instance().get_transform(name, transform)) {
        state.SkipWithError("no such transform");
        return;
    }
    std::vector<double> out_x;
    std::vector<double> out_y;
    for (auto _ : state) {
        transform.apply_y(s.x, s.y, out_x, out_y);
        benchmark::DoNotOptimize(out_y.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.y.size()));
}
BENCHMARK_CAPTURE(BM_Builtin, square, "square")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, sqrt, "sqrt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, sin, "sin")->Unit(benchmark::kMillisecond);

void BM_Scale(benchmark::State& state) {
    const Samples s = pressure_samples(1'000'000);
    quorvel::TransformParams params;
    params.scale = 0.1;
    const DataTransform scale(TransformType::Scale, params);
    std::vector<double> out_x;
    std::vector<double> out_y;
    for (auto _ : state) {
        scale.apply_y(s.x, s.y, out_x, out_y);
        benchmark::DoNotOptimize(out_y.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.y.size()));
}
BENCHMARK(BM_Scale)->Unit(benchmark::kMillisecond);

// Parsing once, then one evaluation per point of a million, as applying a formula does.
void BM_Formula(benchmark::State& state, const char* formula) {
    const Samples s = pressure_samples(1'000'000);
    quorvel::ExpressionParser parser;
    const std::unique_ptr<quorvel::ExprNode> root = parser.parse(formula);
    if (!root) {
        state.SkipWithError("formula does not parse");
        return;
    }
    std::vector<double> out(s.y.size());
    quorvel::ExprContext context;
    context.count = s.y.size();
    for (auto _ : state) {
        for (std::size_t k = 0; k < s.y.size(); ++k) {
            context.x = s.x[k];
            context.y = s.y[k];
            context.index = k;
            out[k] = quorvel::evaluate(*root, context);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.y.size()));
}
BENCHMARK_CAPTURE(BM_Formula, origin, "x - 1700000000000000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Formula, scale, "y * 0.1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Formula, tone, "sin(2*pi*x) * e + deg(y)")->Unit(benchmark::kMillisecond);

void BM_FormulaParse(benchmark::State& state) {
    const std::string formula = "clamp(sin(2*pi*x) * 57.29577951 + y / 1e3 - 1.5e-7, -90, 90)";
    for (auto _ : state) {
        quorvel::ExpressionParser parser;
        benchmark::DoNotOptimize(parser.parse(formula));
    }
}
BENCHMARK(BM_FormulaParse);

}  // namespace
