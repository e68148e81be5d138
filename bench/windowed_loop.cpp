// The windowed frame loop with the whole interface drawn, on a figure the size of a flight
// log: 4 plots x 2 lines x 100,000 points. Needs an X server (run under xvfb-run); without
// one the benchmarks report an error and measure nothing.
//
// BM_WindowedLoop: App::step with a redraw asked for every step, so every step draws; the
// frames per second of the whole loop.
// BM_WindowedPan: the same loop with the four axes' x limits moved every frame, as a pan
// does: each frame shows a different 100 s window of the data.
// BM_WindowedLoopSparse: the still loop with two points a line: what the window, its
// interface and the four axes cost without the dense lines.
// BM_WindowedFramePhases: one frame taken apart as the window runtime does it, with the share
// of each phase: interface build (ImGui frame, panels, layout), plot passes (figure content
// and plot text recorded), ImGui draw (interface recorded), present (image acquire and
// waiting for the frame slot, submit and present; on the CPU device the rasterising is
// done there).
#include <benchmark/benchmark.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "app/app.hpp"
#include "app/frame_scheduler.hpp"
#include "app/frame_state.hpp"
#include "app/session_runtime.hpp"
#include "app/window_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

#include <imgui.h>

namespace {

using namespace quorvel;
using Clock = std::chrono::steady_clock;

constexpr std::size_t dense_points = 100'000;

bool display_available() {
    if (glfwInit() != GLFW_TRUE) return false;
    glfwTerminate();
    return true;
}

// The figure of the loop: 4 plots x 2 lines of `points` samples, 1000 s / `points` apart.
std::unique_ptr<App> make_app(std::size_t points) {
    AppHooks hooks;
    hooks.setup_logging = [] {};
    auto app = std::make_unique<App>(AppConfig{}, hooks);
    Logger::instance().set_level(LogLevel::Warn);
    Figure& figure = app->figure(FigureConfig{1600, 1000});
    std::vector<float> x(points), a(points), b(points);
    for (std::size_t i = 0; i < points; ++i) {
        // 1000 s at 100 Hz for the dense lines.
        const float t = static_cast<float>(i) * (1000.0f / static_cast<float>(points));
        x[i] = t;
        a[i] = std::sin(t * 0.7f) + 0.1f * std::sin(t * 13.0f);
        b[i] = std::cos(t * 0.3f) + 0.05f * std::sin(t * 29.0f);
    }
    for (int plot = 1; plot <= 4; ++plot) {
        Axes& axes = figure.subplot(2, 2, plot);
        axes.line(x, a).label("a");
        axes.line(x, b).label("b");
    }
    app->init_runtime();
    return app;
}

// Frames of the windowed loop, each redrawn after `before_frame(figure, frame)`; the "fps"
// counter gives their rate.
template <typename BeforeFrame>
void run_windowed_frames(benchmark::State& state, std::size_t points,
                         BeforeFrame&& before_frame) {
    if (!display_available()) {
        state.SkipWithError("no X server (run under xvfb-run)");
        return;
    }
    auto app = make_app(points);
    if (app->window_manager() == nullptr) {
        state.SkipWithError("the main window could not be opened");
        return;
    }
    Figure& figure = *app->registry().get(app->registry().all_ids().front());
    for (int i = 0; i < 5; ++i) app->step();  // first uploads
    std::int64_t frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        before_frame(figure, frames);
        app->session()->redraw_tracker.request_redraw("bench");
        app->step();
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["fps"] = frames / seconds;
    app->shutdown_runtime();
}

void BM_WindowedLoop(benchmark::State& state) {
    run_windowed_frames(state, dense_points, [](Figure&, std::int64_t) {});
}
BENCHMARK(BM_WindowedLoop)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_WindowedLoopSparse(benchmark::State& state) {
    run_windowed_frames(state, 2, [](Figure&, std::int64_t) {});
}
BENCHMARK(BM_WindowedLoopSparse)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_WindowedPan(benchmark::State& state) {
    run_windowed_frames(state, dense_points, [](Figure& figure, std::int64_t frame) {
        // 100 s of the 1000 s, sliding back and forth across the data.
        const double left = 450.0 + 400.0 * std::sin(static_cast<double>(frame) * 0.02);
        for (const auto& axes : figure.axes)
            if (axes) axes->xlim(left, left + 100.0);
    });
}
BENCHMARK(BM_WindowedPan)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_WindowedFramePhases(benchmark::State& state) {
    if (!display_available()) {
        state.SkipWithError("no X server (run under xvfb-run)");
        return;
    }
    auto app = make_app(dense_points);
    if (app->window_manager() == nullptr) {
        state.SkipWithError("the main window could not be opened");
        return;
    }
    for (int i = 0; i < 5; ++i) app->step();
    WindowContext* window = app->window_manager()->active_windows().front();
    WindowUIContext& ui = *window->ui_ctx;
    VulkanBackend& backend = *app->backend();
    Renderer& renderer = *app->renderer();
    WindowRuntime runtime(backend, renderer, app->registry());
    FrameScheduler scheduler(60.0f, FrameScheduler::Mode::EventDriven);
    FrameState frame;
    backend.set_active_window(window);
    ImGui::SetCurrentContext(window->imgui_context);

    double build = 0, plot = 0, imgui_draw = 0, present = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scheduler.begin_frame();
        runtime.update(ui, frame, scheduler, true, 1.0f / 60, nullptr, app->window_manager());
        const auto t1 = Clock::now();
        if (!backend.begin_frame()) {
            ImGui::EndFrame();
            continue;
        }
        const auto t2 = Clock::now();
        renderer.flush_pending_deletions();
        renderer.begin_render_pass();
        const float w = static_cast<float>(backend.swapchain_width());
        const float h = static_cast<float>(backend.swapchain_height());
        if (frame.active_figure != nullptr) renderer.render_figure_content(*frame.active_figure);
        renderer.render_text(w, h);
        const auto t3 = Clock::now();
        ui.imgui->render(backend);
        const auto t4 = Clock::now();
        renderer.end_render_pass();
        backend.end_frame();
        const auto t5 = Clock::now();
        const auto s = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
        build += s(t0, t1);
        present += s(t1, t2) + s(t4, t5);
        plot += s(t2, t3);
        imgui_draw += s(t3, t4);
        ++frames;
        glfwPollEvents();
    }
    const double total = build + plot + imgui_draw + present;
    if (total > 0 && frames > 0) {
        state.counters["fps"] = frames / total;
        state.counters["build_%"] = 100 * build / total;
        state.counters["plot_%"] = 100 * plot / total;
        state.counters["imgui_%"] = 100 * imgui_draw / total;
        state.counters["present_%"] = 100 * present / total;
    }
    app->shutdown_runtime();
}
BENCHMARK(BM_WindowedFramePhases)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace
