#include "app/session_runtime.hpp"

#include <algorithm>
#include <exception>

#include "anim/animator.hpp"
#include "app/aux_window_frames.hpp"
#include "app/bare_window_frame.hpp"
#include "app/command_queue.hpp"
#include "app/event_wait.hpp"
#include "app/frame_scheduler.hpp"
#include "app/window_requests.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "core/logger.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/interface_animations.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace quorvel {

SessionRuntime::SessionRuntime(Backend& backend, Renderer& renderer, FigureRegistry& registry,
                               FrameClock& clock)
    : backend_(backend),
      renderer_(renderer),
      registry_(registry),
      window_runtime_(backend, renderer, registry, clock),
      resource_monitor_(clock),
      clock_(&clock) {}

FrameState SessionRuntime::tick(FrameScheduler& scheduler, Animator& animator,
                                CommandQueue& commands, bool headless,
                                WindowUIContext* headless_ctx, WindowManager* window_manager,
                                FrameState& state) {
    try {
        scheduler.begin_frame();
    } catch (const std::exception& e) {
        QUORVEL_LOG_CRITICAL("main_loop", "Frame scheduler failed: {}", e.what());
        running = false;
        return state;
    }

    if (const std::size_t ran = commands.drain(); ran > 0) {
        redraw_tracker.request_redraw("commands");
        QUORVEL_LOG_TRACE("main_loop", "Processed {} commands", ran);
    }

    animator.evaluate(scheduler.elapsed());

    const bool event_driven = scheduler.mode() == FrameScheduler::Mode::EventDriven;
    const bool armed = event_driven && deadline_.has_value();
    bool due = false;
    if (armed) {
        accumulated_frame_time_ += std::max(scheduler.dt(), 0.0f);
        due = clock_->now() >= *deadline_;
    }
    const bool advance = due || !deadline_.has_value() || !event_driven;

    const bool render = headless || redraw_tracker.wants_frame() || due;

    float frame_time = scheduler.dt();
    if (armed) {
        frame_time = due ? accumulated_frame_time_ : 0.0f;
        if (due) accumulated_frame_time_ = 0.0f;
    }

    drawn_.clear();
    WindowsPass pass;
    if (window_manager != nullptr)
        pass = draw_windows(*window_manager, scheduler, render, advance, frame_time, state);

    drew_headless_ = false;
    if (headless && render && headless_ctx != nullptr) {
        window_runtime_.update(*headless_ctx, state, scheduler, advance, frame_time, &profiler_,
                               window_manager);
        drew_headless_ = window_runtime_.render(*headless_ctx, state, &profiler_);
        if (drew_headless_) drawn_.push_back(headless_ctx);
        headless_ctx->active_figure = state.active_figure;
        headless_ctx->active_figure_id = state.active_figure_id;
    }

    // The frame is drawn: what is asked from here on (window moves, input read while
    // waiting below) is for the frames to come, so none of it is counted against this one.
    const bool wanted_frame = redraw_tracker.wants_frame();
    redraw_tracker.frame_done();

    // Windows are made, moved and closed only here, between frames.
    if (window_manager != nullptr) {
        window_manager->process_deferred_preview();
        if (!pending_detaches_.empty() || !pending_moves_.empty()) {
            carry_out_window_requests(make_window_request_queries(*window_manager), registry_,
                                      pending_detaches_, pending_moves_, state);
            // A new window, or one that changed figures, must not wait for input to be drawn.
            redraw_tracker.request_redraw("window_move");
        }
    }

    // A headless run is paced every frame: nothing else would hold an animated run to its
    // frame rate. A windowed run paces only while frames are wanted; the event wait paces
    // the rest.
    if (headless || wanted_frame || redraw_tracker.wants_frame()) scheduler.end_frame();

    if (!event_driven) {
        deadline_.reset();
        accumulated_frame_time_ = 0.0f;
    } else if (render) {
        // An animated figure keeps a deadline one of its frames ahead; the event wait wakes
        // for it, so it is drawn at its own rate and not faster.
        if (pass.animated) {
            if (advance) {
                const float rate = pass.animated_fps > 0.0f ? pass.animated_fps : scheduler.target_fps();
                if (rate > 0.0f) {
                    deadline_ = clock_->now() + std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / rate));
                } else {
                    deadline_.reset();
                    accumulated_frame_time_ = 0.0f;
                }
            }
        } else {
            deadline_.reset();
            accumulated_frame_time_ = 0.0f;
        }
    }

    if (window_manager != nullptr) {
        wait_for_events(*window_manager, scheduler.mode());
        window_manager->process_pending_closes();
        if (!window_manager->any_window_open()) {
            QUORVEL_LOG_INFO("main_loop", "All windows closed, exiting loop");
            running = false;
        }
    }

    // Read from the figure itself: a callback with nothing to animate is dropped after
    // its first call, and the run then ends like a static one.
    if (headless && state.active_figure != nullptr && !state.active_figure->on_frame) {
        QUORVEL_LOG_INFO("main_loop", "Headless single frame mode, exiting loop");
        running = false;
    }

    state.active_figure =
        state.active_figure_id != INVALID_FIGURE_ID ? registry_.get(state.active_figure_id) : nullptr;
    // No GPU time is measured for the frame, so none is reported.
    resource_monitor_.record_frame(static_cast<double>(scheduler.dt()) * 1000.0);
    return state;
}

SessionRuntime::WindowsPass SessionRuntime::draw_windows(WindowManager& manager,
                                                         FrameScheduler& scheduler, bool render,
                                                         bool advance, float frame_time,
                                                         FrameState& state) {
    WindowsPass pass;
    auto* vulkan = dynamic_cast<VulkanBackend*>(&backend_);
    if (vulkan == nullptr) return pass;
    vulkan->advance_deferred_deletion();
    // The windows' shared interface animations advance once in this frame, not once per window.
    if (render) ui::begin_interface_frame();
    // Copied: a frame may ask for windows to close, which rebuilds the manager's list.
    const std::vector<WindowContext*> windows = manager.active_windows();
    const bool several = windows.size() > 1;
    bool first = true;
    for (WindowContext* window : windows) {
        std::uint32_t width = 0, height = 0;
        if (window->should_close || !vulkan->query_window_framebuffer_size(*window, width, height))
            continue;
        WindowUIContext* ui = window->ui_ctx.get();
        if (ui == nullptr) {
            // A figure window whose interface could not be made still shows its figure.
            if (window->resize_pending) redraw_tracker.request_redraw("resize");
            if (render && draw_bare_window(*vulkan, renderer_, registry_, *window, *clock_) && several)
                vulkan->wait_idle();
            continue;
        }
        vulkan->set_active_window(window);
        if (window->imgui_context != nullptr) ImGui::SetCurrentContext(window->imgui_context);

        if (window->resize_pending) {
            redraw_tracker.request_redraw("resize");
            ui->needs_resize = true;
            ui->new_width = window->pending_width;
            ui->new_height = window->pending_height;
            ui->resize_requested_at = window->resize_time;
            window->resize_pending = false;
        }
        if (window->is_preview || window->panel_draw_callback) {
            if (render) draw_aux_window(*vulkan, manager, registry_, *window, several);
            // Keys typed right after a click go once its frame has acted on it.
            WindowManager::route_held_keys(*window);
            continue;
        }

        FrameState local;
        local.active_figure_id = window->active_figure_id;
        local.active_figure =
            local.active_figure_id != INVALID_FIGURE_ID ? registry_.get(local.active_figure_id) : nullptr;
        const auto note_animated = [&](const Figure& figure) {
            pass.animated = true;
            pass.animated_fps = std::max(pass.animated_fps, figure.anim_fps);
            if (scheduler.mode() == FrameScheduler::Mode::Paced)
                redraw_tracker.request_redraw("animation");
        };
        if (local.active_figure != nullptr && local.active_figure->on_frame) {
            local.has_animation = true;
            note_animated(*local.active_figure);
        }
        if (ui->input_handler.drag_state() != 0) redraw_tracker.request_redraw("drag");
        if (ui->input_handler.has_active_animations()) redraw_tracker.request_redraw("input_anim");
        if (ui->dock_system.split_view.is_split()) {
            for (const PaneInfo& pane : ui->dock_system.get_pane_infos()) {
                const Figure* figure = registry_.get(pane.figure_id);
                if (figure == nullptr || !figure->on_frame) continue;
                local.has_animation = true;
                note_animated(*figure);
            }
        }
        if (render) {
            if (window_runtime_.update(*ui, local, scheduler, advance, frame_time, &profiler_, &manager))
                redraw_tracker.request_redraw("interface");
            if (ui->fig_manager != nullptr) window->assigned_figures = ui->fig_manager->ordered_ids;
            const bool drew = window_runtime_.render(*ui, local, &profiler_);
            if (drew) drawn_.push_back(ui);
            // One window's swapchain work at a time.
            if (drew && several) vulkan->wait_idle();
            window->active_figure_id = local.active_figure_id;
            ui->active_figure = local.active_figure;
            ui->active_figure_id = local.active_figure_id;
            // A figure that became the shown one in this frame animates from now on, not
            // from the next input that happens to wake the loop.
            if (!local.has_animation && local.active_figure != nullptr && local.active_figure->on_frame) {
                local.has_animation = true;
                note_animated(*local.active_figure);
            }
            if (first) state = local;
            // Keys typed right after a click go once its frames have acted on it (a cell it
            // opened takes them), between frames as keys always come, with the window's
            // figure as the frame left it.
            WindowManager::route_held_keys(*window);
        }
        first = false;
    }
    return pass;
}

bool SessionRuntime::drew_frame_of(const WindowUIContext* ui) const {
    return ui != nullptr && std::find(drawn_.begin(), drawn_.end(), ui) != drawn_.end();
}

void SessionRuntime::wait_for_events(WindowManager& manager, FrameScheduler::Mode mode) {
    if (ImGuiContext* context = ImGui::GetCurrentContext()) {
        const ImGuiContext& g = *context;
        if (g.ActiveId != 0 || g.IO.WantTextInput) redraw_tracker.request_redraw("imgui_active");
        if (g.IO.InputQueueCharacters.Size > 0) redraw_tracker.request_redraw("keyboard");
    }
    const EventWait wait = event_wait_for(redraw_tracker.wants_frame(), mode, deadline_, clock_->now());
    if (wait.poll) {
        manager.poll_events();
    } else {
        manager.wait_events_timeout(wait.timeout_s);
    }
}

}  // namespace quorvel
