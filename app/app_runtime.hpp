#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/animator.hpp"
#include "app/app.hpp"
#include "app/command_queue.hpp"
#include "app/frame_scheduler.hpp"
#include "app/frame_state.hpp"
#include "app/glfw_adapter.hpp"
#include "app/session_runtime.hpp"
#include "automation/automation_server.hpp"
#include "automation/mcp_server.hpp"
#include "render/video_exporter.hpp"
#include "ui/dialogs/imgui_file_chooser.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_builder.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {

class ImGuiIntegration;

// Everything a running App holds between init_runtime and shutdown_runtime. Members are
// destroyed in reverse order: the capture first, then the automation server (stopped before
// by shutdown_runtime), the video exporter, the headless context (after the token that lets
// axes reach its interpolator has expired), the frame driver and last the command queue.
//
// The window manager goes before the interface builder and the main-window adapter, which
// terminates GLFW last of the windowed parts.
struct alignas(64) AppRuntime {
    AppRuntime(Backend& backend, Renderer& renderer, FigureRegistry& registry, float fps,
               FrameClock& clock)
        : scheduler(fps, FrameScheduler::Mode::Paced, clock),
          session(backend, renderer, registry, clock) {}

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
    // Windowed runs: GLFW and the main window until the window manager adopts it; the
    // builder of every window's interface and the program's file dialog, which the windows
    // use until they are gone; the window manager with every OS window.
    std::unique_ptr<GlfwAdapter> main_window;
    std::unique_ptr<WindowUiBuilder> ui_setup;
    std::unique_ptr<ui::ImGuiFileChooser> file_chooser;
    std::unique_ptr<WindowManager> window_manager;
    std::uint32_t main_window_id = 0;  // closing it ends the run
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
    std::uint32_t capture_waits = 0;  // steps the armed capture has waited for its frame
    // The interface of the window the capture reads, told when the file cannot be written;
    // it may be gone by then.
    ImGuiIntegration* capture_note = nullptr;
    std::weak_ptr<void> capture_note_alive;
    // The latest finished captures and SVG files, for those who wait for one.
    ExportWrites png_writes;
    ExportWrites svg_writes;
};

}  // namespace quorvel
