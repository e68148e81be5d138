// A 1280 x 720 figure of one line series of 1 and 10 million points, drawn off screen by the
// renderer on the Vulkan device (the CPU device on machines without a GPU), as an
// application draws it: re-draws of a still view, re-draws while panning, the same with the
// pixel-column reduction off, a dashed line (which keeps every point), and one whole run
// from device creation to the PNG file.
//
// bench/compare_matplotlib runs the last case as a process beside matplotlib's Agg backend.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "bench/offscreen_figure.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/image_exporter.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"

namespace {

using namespace quorvel;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;

// A noisy sine over [0, 100): what a dense sensor channel looks like.
void sample_line(std::size_t n, std::vector<float>& x, std::vector<float>& y) {
    x.resize(n);
    y.resize(n);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        x[i] = static_cast<float>(100.0 * static_cast<double>(i) / static_cast<double>(n));
        y[i] = std::sin(x[i] * 0.5f) + 0.2f * noise;
    }
}

// Device, renderer and a figure of one line series.
struct Scene : bench::OffscreenFigure {
    // `fixed_limits`: the view the data fills, set once, as after a zoom or a pan; without
    // it the axes fit the data anew each frame (a scan of every point per limits query).
    Scene(std::size_t points, LineStyle style, bool fixed_limits = true)
        : OffscreenFigure(kWidth, kHeight) {
        if (!ready) return;
        axes = &figure->subplot(1, 1, 1);
        std::vector<float> x, y;
        sample_line(points, x, y);
        LineSeries& line = axes->line(x, y);
        line.style.line_style = style;
        if (fixed_limits) {
            axes->xlim(0.0, 100.0);
            axes->ylim(-1.2, 1.2);
        }
        figure->compute_layout();
    }

    Axes* axes = nullptr;
};

enum class Motion { Still, Panning, AutoFit };

void redraw(benchmark::State& state, LineStyle style, bool reduction, Motion motion) {
    Scene scene(static_cast<std::size_t>(state.range(0)), style, motion != Motion::AutoFit);
    if (!scene.ready) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    scene.renderer->set_line_reduction(reduction);
    scene.frame();  // uploads the series
    double offset = 0.0;
    for (auto _ : state) {
        if (motion == Motion::Panning) {  // a tenth of the data in view, moving each frame
            offset = offset >= 80.0 ? 0.0 : offset + 0.37;
            scene.axes->xlim(offset, offset + 10.0);
        }
        if (!scene.frame()) {
            state.SkipWithError("frame skipped");
            return;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void BM_RedrawSolid(benchmark::State& state) { redraw(state, LineStyle::Solid, true, Motion::Still); }
void BM_RedrawSolidPanning(benchmark::State& state) {
    redraw(state, LineStyle::Solid, true, Motion::Panning);
}
void BM_RedrawSolidAutoFit(benchmark::State& state) {
    redraw(state, LineStyle::Solid, true, Motion::AutoFit);
}
void BM_RedrawSolidUnreduced(benchmark::State& state) {
    redraw(state, LineStyle::Solid, false, Motion::Still);
}
void BM_RedrawDashed(benchmark::State& state) {
    redraw(state, LineStyle::Dashed, true, Motion::Still);
}

// The same figure without data points: the floor under every re-draw above (clearing,
// grid, text, the device's frame).
BENCHMARK(BM_RedrawSolid)->Name("BM_RedrawNoData")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawSolid)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawSolidPanning)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawSolidAutoFit)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawSolidUnreduced)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RedrawDashed)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Device, pipelines, data, first frame, read-back and PNG file: what a process that plots
// one series to a file does after it has started (data generation not counted).
void BM_FirstFrameToPng(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    const auto path = std::filesystem::temp_directory_path() / "quorvel_bench_line.png";
    std::vector<float> x, y;
    sample_line(points, x, y);
    std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4);
    for (auto _ : state) {
        VulkanBackend backend;
        if (!backend.init(true) || !backend.create_offscreen_framebuffer(kWidth, kHeight)) {
            state.SkipWithError("no Vulkan device");
            return;
        }
        {
            Renderer renderer(backend);
            renderer.init();
            Figure figure(FigureConfig{kWidth, kHeight});
            figure.subplot(1, 1, 1).line(x, y);
            figure.compute_layout();
            if (!backend.begin_frame()) {
                state.SkipWithError("frame skipped");
                return;
            }
            renderer.render_figure(figure);
            backend.end_frame();
            if (!backend.readback_framebuffer(pixels.data(), kWidth, kHeight) ||
                !ImageExporter::write_png(path.string(), pixels.data(), kWidth, kHeight)) {
                state.SkipWithError("read-back or PNG failed");
                return;
            }
        }
        backend.shutdown();
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
BENCHMARK(BM_FirstFrameToPng)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
