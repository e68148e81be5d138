// Frames per second of a one-million-point 2D line series drawn off screen by the Vulkan
// backend with the line pipeline: solid, and dashed (whose vertices measure the distance
// along the polyline).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/frame_ubo.hpp"
#include "render/vulkan_backend.hpp"

namespace {

using namespace quorvel;

constexpr std::uint32_t width = 1280;
constexpr std::uint32_t height = 720;
constexpr std::uint32_t point_count = 1'000'000;

void line_series(benchmark::State& state, bool dashed) {
    VulkanBackend backend;
    if (!backend.init(true) || !backend.create_offscreen_framebuffer(width, height)) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    // A sine wave across the target in pixel coordinates.
    std::vector<float> points(2 * std::size_t{point_count});
    for (std::uint32_t i = 0; i < point_count; ++i) {
        const double t = double(i) / point_count;
        points[2 * i] = float(t * width);
        points[2 * i + 1] = float(height * (0.5 + 0.4 * std::sin(t * 200.0)));
    }
    const BufferHandle data =
        backend.create_buffer(BufferUsage::Storage, points.size() * sizeof(float));
    backend.upload_buffer(data, points.data(), points.size() * sizeof(float));
    const BufferHandle ubo = backend.create_buffer(BufferUsage::Uniform, sizeof(FrameUBO));
    const FrameUBO frame = frame_ubo_screen(float(width), float(height));
    const PipelineHandle line = backend.create_pipeline(PipelineType::Line);

    SeriesPushConstants pc;
    pc.color = {0.2f, 0.4f, 0.9f, 1.0f};
    pc.line_width = 2.0f;
    if (dashed) {  // the Dashed style of a 2-pixel line: 8w on, 4w off
        pc.line_style = 2;
        pc.dash_pattern[0] = 16.0f;
        pc.dash_pattern[1] = 8.0f;
        pc.dash_total = 24.0f;
        pc.dash_count = 2;
    }
    const auto render_frame = [&] {
        if (!backend.begin_frame()) return;
        backend.begin_render_pass(Color{1, 1, 1, 1});
        backend.bind_pipeline(line);
        backend.set_viewport(0, 0, float(width), float(height));
        backend.set_scissor(0, 0, width, height);
        backend.set_line_width(1.0f);
        backend.upload_buffer(ubo, &frame, sizeof frame);
        backend.bind_buffer(ubo, 0);
        backend.bind_buffer(data, 0);
        backend.push_constants(pc);
        backend.draw(6 * (point_count - 1), 0);
        backend.end_render_pass();
        backend.end_frame();
    };
    render_frame();
    for (auto _ : state) {
        render_frame();
    }
    backend.wait_idle();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    backend.shutdown();
}

void BM_LineMillionPointsSolid(benchmark::State& state) { line_series(state, false); }
void BM_LineMillionPointsDashed(benchmark::State& state) { line_series(state, true); }

BENCHMARK(BM_LineMillionPointsSolid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LineMillionPointsDashed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
