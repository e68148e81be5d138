#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/animator.hpp"
#include "app/command_queue.hpp"
#include "app/frame_scheduler.hpp"
#include "app/frame_state.hpp"
#include "app/session_runtime.hpp"
#include "app/window_ui_context.hpp"
#include "automation/automation_server.hpp"
#include "automation/mcp_server.hpp"
#include "render/video_exporter.hpp"

namespace quorvel {

// Everything a running App holds between init_runtime and shutdown_runtime. Members are
// destroyed in reverse order: the capture first, then the automation server (stopped before
// by shutdown_runtime), the video exporter, the headless context (after the token that lets
// axes reach its interpolator has expired), the frame driver and last the command queue.
//
// The main-window adapter and the window manager join here with their parts, between the
// active-figure slots and the video exporter; the MCP server after the automation server.
struct alignas(64) AppRuntime {
    AppRuntime(Backend& backend, Renderer& renderer, FigureRegistry& registry, float fps)
        : scheduler(fps, FrameScheduler::Mode::Paced),
          session(backend, renderer, registry) {}

    CommandQueue command_queue;
    FrameScheduler scheduler;
    Animator animator;
    SessionRuntime session;
    FrameState frame_state;
    std::uint64_t frame_counter = 0;
    WindowUIContext* active_ctx = nullptr;
    std::unique_ptr<WindowUIContext> headless_ctx;
    // Held while the headless context's interpolator exists (see add_demo_tracks).
    std::shared_ptr<KeyframeInterpolator*> interpolator_alive;
    Figure* active_figure = nullptr;
    FigureId active_figure_id = INVALID_FIGURE_ID;
    std::unique_ptr<VideoExporter> video_exporter;
    std::vector<std::uint8_t> video_frame;
    // Null when it could not start.
    std::unique_ptr<AutomationServer> automation;
    // Serves MCP clients through the automation server: destroyed (and stopped) before it.
    // Null when it could not start.
    std::unique_ptr<McpServer> mcp;
    // What the off-screen target holds: the last frame drawn of this figure at this size.
    FigureId offscreen_figure = INVALID_FIGURE_ID;
    std::uint32_t offscreen_width = 0;
    std::uint32_t offscreen_height = 0;
    std::vector<std::uint8_t> capture_pixels;
    std::string capture_path;
    std::uint32_t capture_width = 0;
    std::uint32_t capture_height = 0;
    bool capture_pending = false;
};

}  // namespace quorvel
