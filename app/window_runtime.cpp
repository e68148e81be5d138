#include "app/window_runtime.hpp"

#include <cmath>

#include "app/frame_scheduler.hpp"
#include "app/frame_state.hpp"
#include "app/window_ui_context.hpp"
#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "render/backend.hpp"
#include "render/renderer.hpp"

namespace quorvel {
namespace {

bool holds_any_series(const Figure& figure) {
    for (const auto& axes : figure.axes)
        if (axes && !axes->series().empty()) return true;
    for (const auto& axes : figure.all_axes)
        if (axes && !axes->series().empty()) return true;
    return false;
}

// Runs the active figure's frame callback with its time kept in step with the timeline:
// a paused timeline holds the figure at the playhead, a playing one follows the figure.
void call_with_timeline(Figure& figure, TimelineEditor& timeline, FrameScheduler& scheduler,
                        float frame_time) {
    Frame frame;
    frame.number = scheduler.frame_number();
    frame.dt = frame_time;
    switch (timeline.playback_state()) {
    case PlaybackState::Paused:
        figure.anim_time = timeline.playhead();
        frame.elapsed_sec = figure.anim_time;
        frame.dt = 0.0f;
        figure.on_frame(frame);
        break;
    case PlaybackState::Playing: {
        const float playhead = timeline.playhead();
        if (playhead < figure.anim_time - 0.001f) {
            timeline.set_playhead(figure.anim_time);
        } else if (playhead > figure.anim_time + 0.001f) {
            figure.anim_time = playhead;  // scrubbed ahead
        }
        figure.anim_time += frame.dt;
        frame.elapsed_sec = figure.anim_time;
        figure.on_frame(frame);
        if (figure.anim_time > timeline.duration()) timeline.set_duration(figure.anim_time + 30.0f);
        timeline.set_playhead(figure.anim_time);
        break;
    }
    default:
        figure.anim_time = 0.0f;
        frame.elapsed_sec = 0.0f;
        frame.dt = 0.0f;
        figure.on_frame(frame);
        break;
    }
    // A callback with nothing to animate and no loop is dropped after its first call.
    if (!holds_any_series(figure) && !figure.anim_loop) figure.on_frame = nullptr;
}

}  // namespace

void WindowRuntime::update(WindowUIContext& ctx, FrameState& state, FrameScheduler& scheduler,
                           bool advance, float frame_time, FrameProfiler*, WindowManager*) {
    if (ctx.timeline_editor.playback_state() != PlaybackState::Playing)
        ctx.timeline_editor.advance(scheduler.dt());

    Figure* figure = sync_active_figure(ctx, state, scheduler);

    if (figure != nullptr && ctx.mode_transition.is_active()) {
        ctx.mode_transition.update(scheduler.dt());
        for (const auto& axes : figure->all_axes) {
            auto* axes3d = dynamic_cast<Axes3D*>(axes.get());
            if (axes3d == nullptr) continue;
            if (axes3d->camera) *axes3d->camera = ctx.mode_transition.interpolated_camera();
            break;
        }
    }

    if (advance && figure != nullptr && figure->on_frame)
        call_with_timeline(*figure, ctx.timeline_editor, scheduler, frame_time);

    if (ctx.fig_manager != nullptr) {
        ctx.fig_manager->process_pending();
        figure = sync_active_figure(ctx, state, scheduler);
    }

    if (figure != nullptr) figure->compute_layout();
}

Figure* WindowRuntime::sync_active_figure(WindowUIContext& ctx, FrameState& state,
                                          FrameScheduler& scheduler) {
    const FigureId id = ctx.fig_manager != nullptr ? ctx.fig_manager->active_id
                                                   : state.active_figure_id;
    // The registry is the authority: a figure closed since the last tick is gone here.
    Figure* figure = id != INVALID_FIGURE_ID ? registry_.get(id) : nullptr;
    if (id == state.active_figure_id && figure == state.active_figure) return figure;
    state.active_figure_id = id;
    state.active_figure = figure;
    state.has_animation = figure != nullptr && static_cast<bool>(figure->on_frame);
    if (figure != nullptr) scheduler.set_target_fps(figure->anim_fps);
    return figure;
}

bool WindowRuntime::render(WindowUIContext&, FrameState& state, FrameProfiler* profiler) {
    if (!backend_.begin_frame(profiler)) return false;
    renderer_.flush_pending_deletions();
    renderer_.begin_render_pass();
    const auto width = backend_.swapchain_width();
    const auto height = backend_.swapchain_height();
    if (Figure* figure = state.active_figure) {
        figure->width = width;
        figure->height = height;
        renderer_.render_figure_content(*figure);
    }
    renderer_.render_text(static_cast<float>(width), static_cast<float>(height));
    renderer_.end_render_pass();
    backend_.end_frame(profiler);
    return true;
}

}  // namespace quorvel
