// Figure files of a large flight plot: saving and loading four line series of a million
// points each (32 MB of samples), written to and read from the temporary directory.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "io/figure_serializer.hpp"
#include "io/workspace.hpp"

namespace {

// Four series of a million points, each point an x and a y float of four bytes, give the 32 MB
// that SetBytesProcessed counts as 8 bytes per point.
constexpr std::size_t kPoints = 1'000'000;
constexpr int kSeries = 4;

std::string bench_path() {
    return (std::filesystem::temp_directory_path() /
            ("quorvel-bench-figure-" + std::to_string(::getpid()) + ".quorvel"))
        .string();
}

// Every series gets the same x and y arrays, y repeating every 977 points.
void fill(quorvel::Figure& figure) {
    std::vector<float> x(kPoints), y(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        x[i] = static_cast<float>(i) * 0.01f;
        y[i] = static_cast<float>(i % 977) * 0.5f;
    }
    // Subplots are stacked kSeries rows by one column, indexed from 1.
    for (int s = 0; s < kSeries; ++s) figure.subplot(kSeries, 1, s + 1).line(x, y);
}

void BM_FigureFileSave(benchmark::State& state) {
    quorvel::Figure figure(quorvel::FigureConfig{1600, 1000});
    fill(figure);
    const std::string path = bench_path();
    for (auto _ : state) {
        // Every iteration overwrites the same path; a failure marks the run as skipped but the
        // loop goes on.
        if (!quorvel::FigureSerializer::save(path, figure)) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * kSeries * kPoints * 8);
    std::filesystem::remove(path);
}
BENCHMARK(BM_FigureFileSave)->Unit(benchmark::kMillisecond);

void BM_FigureFileLoad(benchmark::State& state) {
    quorvel::Figure source(quorvel::FigureConfig{1600, 1000});
    fill(source);
    const std::string path = bench_path();
    // Saved once, untimed and unchecked, so a failed save shows up as "load failed" below.
    quorvel::FigureSerializer::save(path, source);
    quorvel::Figure target(quorvel::FigureConfig{1, 1});
    for (auto _ : state) {
        // Every iteration loads into the same target figure.
        if (!quorvel::FigureSerializer::load(path, target)) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * kSeries * kPoints * 8);
    std::filesystem::remove(path);
}
BENCHMARK(BM_FigureFileLoad)->Unit(benchmark::kMillisecond);

// The workspace text of 50 figures with 8 series each, written and read back.
void BM_WorkspaceJsonRoundTrip(benchmark::State& state) {
    // Only default-constructed axes and series are added, so the round trip measures the text of
    // the structure and carries no sample data.
    quorvel::WorkspaceData data;
    for (int f = 0; f < 50; ++f) {
        auto& figure = data.figures.emplace_back();
        figure.axes.resize(4);
        figure.series.resize(8);
    }
    for (auto _ : state) {
        const std::string text = quorvel::Workspace::serialize_json(data);
        quorvel::WorkspaceData read;
        benchmark::DoNotOptimize(quorvel::Workspace::deserialize_json(text, read));
    }
}
BENCHMARK(BM_WorkspaceJsonRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
