// quorvel-px4 as a pilot runs it: the real small flight log with every preset plotted, in a
// window (run under an X server, e.g. xvfb-run). Measures the time from start to the first
// drawn frame and the frames per second while the view is panned by a mouse drag.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include "adapters/px4/px4_program.hpp"
#include "core/figure.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/window/window_ui_context.hpp"

namespace {

using quorvel::adapters::px4::Px4AppConfig;
using quorvel::adapters::px4::Px4Program;

const std::string kLog = std::string(QUORVEL_TESTDATA_DIR) + "/ulog/sample_log_small.ulg";

Px4AppConfig config_for_log() {
    Px4AppConfig config;
    config.ulog_path = kLog;
    return config;
}

bool have_log(benchmark::State& state) {
    if (std::filesystem::exists(kLog)) return true;
    state.SkipWithError("the real flight logs are missing");
    return false;
}

// Start (App, Vulkan, shell, the log opened and auto-plotted, the window) to the end of the
// first frame drawn into the window and presented.
void BM_StartToFirstFrame(benchmark::State& state) {
    if (!have_log(state)) return;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        Px4Program program(config_for_log());
        if (!program.start()) {
            state.SkipWithError("no window (run under an X server)");
            return;
        }
        program.step();
        // The frame is on screen once its present has returned (presents run on a thread
        // of their own).
        if (quorvel::VulkanBackend* backend = program.app.backend()) backend->wait_idle();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        program.stop();
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame each while the left button drags across the first subplot, back and forth:
// every frame moves the view and draws all presets again.
void BM_PanFrames(benchmark::State& state) {
    if (!have_log(state)) return;
    Px4Program program(config_for_log());
    if (!program.start()) {
        state.SkipWithError("no window (run under an X server)");
        return;
    }
    for (int i = 0; i < 10; ++i) program.step();  // settle the layout
    quorvel::WindowUIContext* ctx = program.app.ui_context();
    if (ctx == nullptr) {
        state.SkipWithError("no window interface");
        return;
    }
    // A point in the first subplot: right of the panel column, below the bars.
    const double x0 = program.figure.width * 0.3 + 400.0;
    const double y0 = 140.0;
    quorvel::InputHandler& input = ctx->input_handler;
    input.on_mouse_move(x0, y0);
    input.on_mouse_button(0, 1, 0, x0, y0);
    std::int64_t frame = 0;
    for (auto _ : state) {
        const double offset = 200.0 * std::sin(static_cast<double>(frame++) * 0.05);
        input.on_mouse_move(x0 + offset, y0);
        program.step();
    }
    input.on_mouse_button(0, 0, 0, x0, y0);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
    program.stop();
}
BENCHMARK(BM_PanFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
