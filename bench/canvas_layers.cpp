// The canvas's translucent layers on the CPU Vulkan device: off-screen 1600 x 1000 frames of
// four plots with the interface's canvas, inspector and status bar, each waited for, with the
// tint and the vignette drawn merged and as two full layers in turn, frame by frame, so that
// both see the same machine load. "merged_ms" and "layered_ms" are the mean frame times of
// each; the iteration time is one frame of each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/imgui/canvas_layers.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"

namespace {

using namespace quorvel;

constexpr std::uint32_t W = 1600, H = 1000;

void BM_CanvasLayers(benchmark::State& state) {
    Logger::instance().set_level(LogLevel::Warn);
    VulkanBackend backend;
    if (!backend.init(true) || !backend.create_offscreen_framebuffer(W, H)) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    {
        ImGuiIntegration ui;
        Renderer renderer(backend);
        if (!ui.init_headless(backend, W, H) || !renderer.init()) {
            state.SkipWithError("no interface");
            return;
        }
        ui.layout_manager().set_inspector_visible(true);
        ui.inspector_open = true;
        ui.inspector_fade = 1.0f;

        Figure figure(FigureConfig{W, H});
        std::vector<float> x(2000), a(2000), b(2000);
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = static_cast<float>(i) * 0.01f;
            a[i] = std::sin(x[i] * 3.0f) * 0.8f;
            b[i] = std::cos(x[i] * 7.0f) * 0.5f;
        }
        for (int k = 1; k <= 4; ++k) {
            Axes& axes = figure.subplot(2, 2, k);
            axes.line(x, a);
            axes.line(x, b);
        }
        ImGuiIntegration::HeadlessFrameInput input;
        input.display_width = W;
        input.display_height = H;
        input.delta_time = 0.1f;
        auto frame = [&] {
            ui.new_frame_headless(input);
            const Rect canvas = ui.layout_manager().canvas_rect();
            figure.width = W;
            figure.height = H;
            figure.margin_left = canvas.x + 70;
            figure.margin_top = canvas.y + 40;
            figure.margin_right = static_cast<float>(W) - (canvas.x + canvas.w) + 24;
            figure.margin_bottom = static_cast<float>(H) - (canvas.y + canvas.h) + 60;
            figure.compute_layout();
            if (!backend.begin_frame()) return;
            renderer.begin_render_pass();
            renderer.render_figure_content(figure);
            renderer.render_text(W, H);
            ui.draw_canvas(figure);
            ui.draw_plot_overlays(figure);
            ui.draw_inspector(figure);
            ui.draw_status_bar();
            ui.render(backend);
            renderer.end_render_pass();
            backend.end_frame();
        };
        auto timed_frame = [&](bool merged) {
            ui.canvas_layers().merged = merged;
            const auto begin = std::chrono::steady_clock::now();
            frame();
            backend.wait_idle();  // rasterised before the next frame starts
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        };
        for (int i = 0; i < 6; ++i) timed_frame(i % 2 == 0);  // settle the layout and the device's shaders
        double merged_ms = 0, layered_ms = 0;
        for (auto _ : state) {
            merged_ms += timed_frame(true);
            layered_ms += timed_frame(false);
        }
        const auto n = static_cast<double>(state.iterations());
        state.counters["merged_ms"] = merged_ms / n;
        state.counters["layered_ms"] = layered_ms / n;
        backend.wait_idle();
    }
    backend.shutdown();
}
BENCHMARK(BM_CanvasLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
