// Frames per second of a figure of 1, 4 and 16 line series of 100 000 points each, drawn off
// screen by the renderer on the Vulkan device (the CPU device on machines without a GPU), and
// the time of writing one PNG file of such a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/offscreen_figure.hpp"
#include "core/axes.hpp"
#include "core/line_series.hpp"
#include "render/image_exporter.hpp"

// Debian's stb library exports its in-memory PNG writer without declaring it.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                                int x, int y, int n, int* out_len);

namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr std::size_t kPoints = 100'000;

// A headless backend, a renderer and one figure with `series` lines in one axes.
struct Scene : quorvel::bench::OffscreenFigure {
    explicit Scene(int series) : OffscreenFigure(kWidth, kHeight) {
        if (!ready) return;
        quorvel::Axes& axes = figure->subplot(1, 1, 1);
        std::vector<float> x(kPoints), y(kPoints);
        for (int s = 0; s < series; ++s) {
            for (std::size_t i = 0; i < kPoints; ++i) {
                x[i] = static_cast<float>(i) * 0.001f;
                y[i] = std::sin(x[i] * (1.0f + 0.1f * static_cast<float>(s))) +
                       0.1f * static_cast<float>(s);
            }
            axes.line(x, y);
        }
        figure->compute_layout();
    }
};

void BM_RenderLineSeries(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.ready) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    scene.frame();  // the first frame uploads the series
    for (auto _ : state) {
        if (!scene.frame()) {
            state.SkipWithError("frame skipped");
            return;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
    state.counters["points"] = static_cast<double>(state.range(0) * kPoints);
}
BENCHMARK(BM_RenderLineSeries)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WritePng(benchmark::State& state) {
    Scene scene(4);
    if (!scene.ready || !scene.frame()) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4);
    if (!scene.backend.readback_framebuffer(pixels.data(), kWidth, kHeight)) {
        state.SkipWithError("read-back failed");
        return;
    }
    const auto path = std::filesystem::temp_directory_path() / "quorvel_bench_renderer.png";
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            quorvel::ImageExporter::write_png(path.string(), pixels.data(), kWidth, kHeight));
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same picture encoded in memory by the exporter, and by Debian's stb library with its
// own deflate (what the exporter did before it used zlib), for comparison in one run.
void encode_png(benchmark::State& state, bool own_deflate) {
    Scene scene(4);
    if (!scene.ready || !scene.frame()) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4);
    if (!scene.backend.readback_framebuffer(pixels.data(), kWidth, kHeight)) {
        state.SkipWithError("read-back failed");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (own_deflate) {
            int length = 0;
            unsigned char* png = stbi_write_png_to_mem(pixels.data(), 4 * kWidth, kWidth,
                                                       kHeight, 4, &length);
            bytes = static_cast<std::size_t>(length);
            std::free(png);
        } else {
            bytes = quorvel::ImageExporter::write_png_to_memory(pixels.data(), kWidth, kHeight)
                        .size();
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
void BM_EncodePng(benchmark::State& state) { encode_png(state, false); }
void BM_EncodePngStbDeflate(benchmark::State& state) { encode_png(state, true); }
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodePngStbDeflate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
