#include "app/session_runtime.hpp"

#include <algorithm>
#include <exception>

#include "anim/animator.hpp"
#include "app/command_queue.hpp"
#include "app/figure_registry.hpp"
#include "app/frame_scheduler.hpp"
#include "app/window_requests.hpp"
#include "app/window_ui_context.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {

SessionRuntime::SessionRuntime(Backend& backend, Renderer& renderer, FigureRegistry& registry,
                               FrameClock& clock)
    : backend_(backend),
      renderer_(renderer),
      registry_(registry),
      window_runtime_(backend, renderer, registry),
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

    // Steps for OS windows (drawing each window, then the queued detaches and moves) are
    // wired with the window manager.
    (void)window_manager;

    drew_headless_ = false;
    if (headless && render && headless_ctx != nullptr) {
        window_runtime_.update(*headless_ctx, state, scheduler, advance, frame_time, &profiler_,
                               window_manager);
        drew_headless_ = window_runtime_.render(*headless_ctx, state, &profiler_);
        headless_ctx->active_figure = state.active_figure;
        headless_ctx->active_figure_id = state.active_figure_id;
    }

    // Windows are made, moved and closed only here, between frames.
    if (window_manager != nullptr) {
        window_manager->process_deferred_preview();
        if (!pending_detaches_.empty() || !pending_moves_.empty())
            carry_out_window_requests(make_window_request_queries(*window_manager), registry_,
                                      pending_detaches_, pending_moves_, state);
    }

    // A headless run is paced every frame: nothing else would hold an animated run to its
    // frame rate. A windowed run paces only while frames are wanted; the event wait paces
    // the rest.
    if (headless || redraw_tracker.wants_frame()) scheduler.end_frame();

    if (!event_driven) {
        deadline_.reset();
        accumulated_frame_time_ = 0.0f;
    } else if (render) {
        // Animated figures are seen by the window steps; none yet, so no deadline.
        deadline_.reset();
        accumulated_frame_time_ = 0.0f;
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

}  // namespace quorvel
