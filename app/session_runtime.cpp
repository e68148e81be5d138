#include "app/session_runtime.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "anim/animator.hpp"
#include "app/command_queue.hpp"
#include "app/figure_registry.hpp"
#include "app/frame_scheduler.hpp"
#include "app/event_wait.hpp"
#include "app/panel_window_frame.hpp"
#include "app/window_ui_context.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/imgui_integration.hpp"
#include "ui/window/window_manager.hpp"

#include <GLFW/glfw3.h>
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

    WindowsPass pass;
    if (window_manager != nullptr)
        pass = draw_windows(*window_manager, scheduler, render, advance, frame_time, state);

    if (window_manager != nullptr) carry_out_moves(*window_manager, state);

    drew_headless_ = false;
    if (headless && render && headless_ctx != nullptr) {
        window_runtime_.update(*headless_ctx, state, scheduler, advance, frame_time, &profiler_,
                               window_manager);
        drew_headless_ = window_runtime_.render(*headless_ctx, state, &profiler_);
        headless_ctx->active_figure = state.active_figure;
        headless_ctx->active_figure_id = state.active_figure_id;
    }

    // A headless run is paced every frame: nothing else would hold an animated run to its
    // frame rate. A windowed run paces only while frames are wanted; the event wait paces
    // the rest.
    if (headless || redraw_tracker.wants_frame()) scheduler.end_frame();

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
    redraw_tracker.frame_done();
    resource_monitor_.record_frame(static_cast<double>(scheduler.dt()) * 1000.0, 0.0);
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
    // Copied: a frame may ask for windows to close, which rebuilds the manager's list.
    const std::vector<WindowContext*> windows = manager.active_windows();
    const bool several = windows.size() > 1;
    bool first = true;
    for (WindowContext* window : windows) {
        std::uint32_t width = 0, height = 0;
        if (window->should_close || !vulkan->query_window_framebuffer_size(*window, width, height))
            continue;
        WindowUIContext* ui = window->ui_ctx.get();
        if (ui == nullptr) continue;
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
        // The tab-drag preview window is drawn once moving figures between windows exists.
        if (window->is_preview) continue;
        if (window->panel_draw_callback) {
            if (render && ui->imgui != nullptr) draw_panel_window(*window, *ui, manager, several);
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
            window_runtime_.update(*ui, local, scheduler, advance, frame_time, &profiler_, &manager);
            if (ui->fig_manager != nullptr) window->assigned_figures = ui->fig_manager->ordered_ids;
            const bool drew = window_runtime_.render(*ui, local, &profiler_);
            // One window's swapchain work at a time.
            if (drew && several) vulkan->wait_idle();
            window->active_figure_id = local.active_figure_id;
            ui->active_figure = local.active_figure;
            ui->active_figure_id = local.active_figure_id;
            if (first) state = local;
        }
        first = false;
    }
    return pass;
}

namespace {

// Takes the figure out of the window: its tab, its pane (the pane closes when the figure was
// its last), its place in the window's list and, if it was shown, the window's active figure.
FigureState take_figure_out(WindowContext& window, FigureId id) {
    WindowUIContext& ui = *window.ui_ctx;
    FigureState state = ui.fig_manager->remove_figure(id);
    SplitViewManager& view = ui.dock_system.split_view;
    if (view.is_split()) {
        SplitPane* root = view.root();
        if (SplitPane* pane = root != nullptr ? root->find_by_figure(id) : nullptr) {
            if (pane->figure_ids.size() > 1) {
                pane->remove_figure(id);
            } else {
                ui.dock_system.close_split(id);
            }
        }
    }
    std::erase(window.assigned_figures, id);
    if (window.active_figure_id == id)
        window.active_figure_id = window.assigned_figures.empty() ? INVALID_FIGURE_ID
                                                                  : window.assigned_figures.front();
    return state;
}

bool has_figure_manager(const WindowContext* window) {
    return window != nullptr && window->ui_ctx && window->ui_ctx->fig_manager != nullptr;
}

}  // namespace

void SessionRuntime::carry_out_moves(WindowManager& manager, FrameState&) {
    // Figures detached into new windows are carried out once windows can be made for them
    // between frames; until then such a request changes nothing.
    pending_detaches_.clear();

    const std::vector<PendingMove> moves = std::move(pending_moves_);
    pending_moves_.clear();
    for (const PendingMove& move : moves) {
        std::fprintf(stderr, "[move] Processing: fig=%lu \u2192 target_wid=%u drop_zone=%d\n",
                     static_cast<unsigned long>(move.figure_id), move.target_window_id, move.drop_zone);
        WindowContext* target = nullptr;
        WindowContext* source = nullptr;
        for (WindowContext* window : manager.active_windows()) {
            if (window->id == move.target_window_id) target = window;
            if (std::find(window->assigned_figures.begin(), window->assigned_figures.end(),
                          move.figure_id) != window->assigned_figures.end())
                source = window;
        }
        if (source == nullptr || target == nullptr || source == target) {
            std::fprintf(stderr, "[move]   SKIP: src=%p dst=%p same=%d\n", static_cast<void*>(source),
                         static_cast<void*>(target), source == target && source != nullptr ? 1 : 0);
            continue;
        }
        if (!has_figure_manager(source) || !has_figure_manager(target)) continue;

        FigureState moved = take_figure_out(*source, move.figure_id);
        if (source->assigned_figures.empty()) {
            if (source->glfw_window != nullptr) glfwHideWindow(source->glfw_window);
            manager.request_close(source->id);
        }

        WindowUIContext& dst = *target->ui_ctx;
        SplitViewManager& view = dst.dock_system.split_view;
        const FigureId noted_active = view.active_figure_index();
        dst.fig_manager->add_figure(move.figure_id, std::move(moved));
        dst.fig_manager->queue_switch(move.figure_id);
        target->assigned_figures.push_back(move.figure_id);
        target->active_figure_id = move.figure_id;

        const FigureId anchor = move.target_figure_id != INVALID_FIGURE_ID ? move.target_figure_id : noted_active;
        bool done = false;
        if (move.drop_zone >= 1 && move.drop_zone <= 4 && anchor != INVALID_FIGURE_ID) {
            const bool right_or_left = move.drop_zone == 1 || move.drop_zone == 2;
            SplitPane* made = right_or_left ? dst.dock_system.split_figure_right(anchor, move.figure_id, 0.5f)
                                            : dst.dock_system.split_figure_down(anchor, move.figure_id, 0.5f);
            if (made != nullptr) {
                // Left and top: the moved figure takes the first half.
                if ((move.drop_zone == 1 || move.drop_zone == 3) && made->parent != nullptr &&
                    made->parent->first)
                    made->parent->first->swap_contents(*made);
                view.set_active_figure_index(move.figure_id);
                done = true;
            }
        }
        if (!done && view.is_split()) {
            SplitPane* root = view.root();
            SplitPane* pane = root != nullptr ? root->find_by_figure(anchor) : nullptr;
            if (pane == nullptr) {
                const auto panes = view.all_panes();
                if (!panes.empty()) pane = panes.front();
            }
            if (pane != nullptr && pane->is_leaf()) pane->add_figure(move.figure_id);
            view.set_active_figure_index(move.figure_id);
        }
        std::fprintf(stderr, "[move]   DONE: fig=%lu moved %u\u2192%u (src_figs=%zu dst_figs=%zu split=%d)\n",
                     static_cast<unsigned long>(move.figure_id), source->id, target->id,
                     source->assigned_figures.size(), target->assigned_figures.size(),
                     view.is_split() ? 1 : 0);
    }
}

void SessionRuntime::draw_panel_window(WindowContext& window, WindowUIContext& ui,
                                       WindowManager& manager, bool several) {
    auto* vulkan = dynamic_cast<VulkanBackend*>(&backend_);
    ImGuiIntegration& imgui = *ui.imgui;
    imgui.new_frame();
    if (!imgui.is_initialized()) return;
    draw_panel_window_frame(window, manager);
    if (vulkan == nullptr || !backend_.begin_frame()) {
        ImGui::EndFrame();
        return;
    }
    renderer_.begin_render_pass(Color{0.0f, 0.0f, 0.0f, 1.0f});
    imgui.render(*vulkan);
    renderer_.end_render_pass();
    backend_.end_frame();
    if (several) vulkan->wait_idle();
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
