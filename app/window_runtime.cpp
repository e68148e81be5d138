#include "app/window_runtime.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "anim/easing.hpp"
#include "app/frame_scheduler.hpp"
#include "app/frame_state.hpp"
#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "render/backend.hpp"
#include "render/plot_text.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/standard/view_reset.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/figure_transfer.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

constexpr float reset_view_duration = 0.25f;

bool holds_any_series(const Figure& figure) {
    for (const auto& axes : figure.axes)
        if (axes && !axes->series().empty()) return true;
    for (const auto& axes : figure.all_axes)
        if (axes && !axes->series().empty()) return true;
    return false;
}

// The command bar's home button, as one "Reset view" step: each plot glides to the limits it
// had at the start (its fit when none were kept), a live plot takes the live view.
void reset_to_home(WindowUIContext& ctx, FigureRegistry& registry, Figure& figure) {
    ResetMotion motion;
    motion.target = [&ctx](Axes& axes) -> std::array<AxisLimits, 2> {
        if (const auto home = ctx.home_limits.find(&axes); home != ctx.home_limits.end())
            return {home->second.first, home->second.second};
        return fitted_limits(axes);
    };
    motion.glide = [&ctx](Axes& axes, AxisLimits x, AxisLimits y) {
        ctx.anim_controller.animate_axis_limits(axes, x, y, reset_view_duration, &ease::ease_out);
    };
    motion.stop = [&ctx](Axes& axes) { ctx.anim_controller.cancel_for_axes(&axes); };
    ViewChange change = reset_figure_views(figure, FigureRef::of(&registry, &figure), motion);
    push_view_change(ctx.undo_mgr, "Reset view", std::move(change.before), std::move(change.after));
}

// A callback with nothing to animate and no loop is dropped after its first call.
void drop_idle_callback(Figure& figure) {
    if (!holds_any_series(figure) && !figure.anim_loop) figure.on_frame = nullptr;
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
    if (figure.on_frame) drop_idle_callback(figure);
}

// A figure shown beside the active one in a split pane: its own clock, no timeline.
void call_free_running(Figure& figure, FrameScheduler& scheduler, float frame_time) {
    Frame frame;
    frame.number = scheduler.frame_number();
    frame.dt = frame_time;
    figure.anim_time += frame_time;
    frame.elapsed_sec = figure.anim_time;
    figure.on_frame(frame);
    if (figure.on_frame) drop_idle_callback(figure);
}

Axes* first_axes(Figure* figure) {
    if (figure == nullptr || figure->axes.empty()) return nullptr;
    return figure->axes.front().get();
}

// The i-th cell to the i-th axes of both lists.
void assign_cells(Figure& figure, const std::vector<Rect>& cells) {
    for (std::size_t i = 0; i < figure.axes.size() && i < cells.size(); ++i)
        if (figure.axes[i]) figure.axes[i]->viewport = cells[i];
    for (std::size_t i = 0; i < figure.all_axes.size() && i < cells.size(); ++i)
        if (figure.all_axes[i]) figure.all_axes[i]->viewport = cells[i];
}

// The readout, the crosshair and the data tip of this frame: read before the interface
// draws them, after the frame's zoom, pan and view animations, so they name what is under
// the pointer now and not what was there when the last frame was built.
// A window over the plot where the pointer rests (a dialog opened from the keyboard or the
// socket) hides the plot's hover: no motion comes to say the plot is no longer under it.
void read_pointer(WindowUIContext& ctx, ImGuiIntegration& imgui, Figure* figure) {
    ctx.input_handler.refresh_cursor();
    CursorReadout cursor = ctx.input_handler.cursor();
    if (cursor.valid && imgui.wants_capture_mouse_at(static_cast<float>(cursor.screen_x),
                                                     static_cast<float>(cursor.screen_y)))
        cursor.valid = false;
    imgui.cursor_valid = cursor.valid;
    imgui.cursor_data_x = cursor.data_x;
    imgui.cursor_data_y = cursor.data_y;
    imgui.cursor_pixel_x = cursor.pixel_x;
    imgui.cursor_pixel_y = cursor.pixel_y;
    if (figure != nullptr && ctx.data_interaction != nullptr) ctx.data_interaction->update(cursor, *figure);
}

// Lays the figure out in `area`, scrolled by its own offset, which is kept inside what its
// rows need beyond the area before the cells are placed.
void lay_out_in(Figure& figure, const Rect& area, const Margins& margins) {
    float content = 0.0f;
    std::vector<Rect> cells =
        compute_subplot_layout(area.w, area.h, figure.grid_rows, figure.grid_cols, margins, area.x,
                               area.y, figure.min_row_height, &content);
    figure.content_height = content;
    figure.scroll_y = std::clamp(figure.scroll_y, 0.0f, std::max(content - area.h, 0.0f));
    for (Rect& cell : cells) cell.y -= figure.scroll_y;
    assign_cells(figure, cells);
}

}  // namespace

bool WindowRuntime::update(WindowUIContext& ctx, FrameState& state, FrameScheduler& scheduler,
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
    ctx.input_handler.update(scheduler.dt());


    if (advance && figure != nullptr && figure->on_frame)
        call_with_timeline(*figure, ctx.timeline_editor, scheduler, frame_time);
    if (advance && ctx.dock_system.split_view.is_split()) {
        for (const PaneInfo& pane : ctx.dock_system.get_pane_infos()) {
            Figure* other = registry_.get(pane.figure_id);
            if (other == nullptr || other == figure || !other->on_frame) continue;
            call_free_running(*other, scheduler, frame_time);
        }
    }
    // After the frame callbacks, which may have made axes (every PX4 plot is made there),
    // and before the interface, which may take hold of them.
    watch_removals(ctx, figure);

    ImGuiIntegration* imgui = ctx.imgui.get();
    state.imgui_frame_started = false;
    if (imgui != nullptr) {
        imgui->new_frame();
        state.imgui_frame_started = imgui->is_initialized();
    }

    apply_settled_resize(ctx, figure);
    // The interface draws legends and overlays over the plots where this frame renders them:
    // whatever laid the figures out otherwise since the last frame (an export request lays a
    // figure out at its own size, a wheel scrolls the page) is put right before it builds.
    if (state.imgui_frame_started) lay_out(ctx, figure, false);

    if (Axes* axes = first_axes(figure))
        ctx.input_handler.set_viewport(axes->viewport.x, axes->viewport.y, axes->viewport.w,
                                       axes->viewport.h);

    if (imgui != nullptr) {
        if (state.imgui_frame_started) {
            read_pointer(ctx, *imgui, figure);
            if (figure != nullptr) {
                imgui->build_ui(*figure);
            } else {
                imgui->build_empty_ui();
            }
            imgui->layout_manager().set_tab_bar_visible(false);
        }
        if (state.imgui_frame_started) apply_interface_requests(ctx, figure);
        imgui->layout_manager().set_tab_bar_visible(false);
        // Removed between frames, never while the frame's passes hold them.
        imgui->carry_out_series_removals();
        // Taken out first: an action may queue another, which waits for the next frame.
        std::vector<ImGuiIntegration::DrawCallback> actions = std::move(imgui->between_frames);
        imgui->between_frames.clear();
        for (const auto& action : actions)
            if (action) action();
    }

    const FigureId split_active = ctx.dock_system.split_view.active_figure_index();
    if (ctx.fig_manager != nullptr) ctx.fig_manager->process_pending();
    Figure* const shown_by_interface = figure;
    figure = sync_active_figure(ctx, state, scheduler);
    const bool panes_changed = sync_panes(ctx, split_active);
    // A figure that left its pane hands the active figure on.
    if (panes_changed) figure = sync_active_figure(ctx, state, scheduler);
    const float page_height = lay_out(ctx, figure, true);
    // The wheel scrolls the page within what the layout allows, not the whole canvas.
    if (figure != nullptr && imgui != nullptr) ctx.input_handler.set_canvas_height(page_height);
    // The interface of this frame was built for the figures and panes as they were before,
    // or has input left that a frame of its own will show.
    return imgui != nullptr &&
           (panes_changed || figure != shown_by_interface || imgui->has_pending_input());
}

Figure* WindowRuntime::sync_active_figure(WindowUIContext& ctx, FrameState& state,
                                          FrameScheduler& scheduler) {
    const FigureId id = ctx.fig_manager != nullptr ? ctx.fig_manager->active_id
                                                   : state.active_figure_id;
    // The registry is the authority: a figure closed since the last tick is gone here.
    Figure* figure = id != INVALID_FIGURE_ID ? registry_.get(id) : nullptr;
    // A handler whose figure left the window (moved on, detached) takes the active one again.
    const bool handler_aimed = figure == nullptr || ctx.input_handler.figure() != nullptr;
    if (id == state.active_figure_id && figure == state.active_figure && handler_aimed) return figure;
    state.active_figure_id = id;
    state.active_figure = figure;
    state.has_animation = figure != nullptr && static_cast<bool>(figure->on_frame);
    if (figure != nullptr) {
        scheduler.set_target_fps(figure->anim_fps);
        ctx.input_handler.set_figure(figure);
        if (Axes* axes = first_axes(figure)) {
            ctx.input_handler.set_active_axes(axes);
            ctx.input_handler.set_viewport(axes->viewport.x, axes->viewport.y, axes->viewport.w,
                                           axes->viewport.h);
        }
    }
    return figure;
}

void WindowRuntime::watch_removals(WindowUIContext& ctx, Figure* active) {
    ctx.removals.prune();
    // Every figure the window holds or shows, and every axes they have now: axes made by a
    // frame callback or a menu are picked up here, before anything can hold them.
    const auto watch = [&](Figure& figure) {
        ctx.removals.watch(figure);
        renderer_.watch_removals(figure);
    };
    if (active != nullptr) watch(*active);
    if (ctx.fig_manager != nullptr)
        for (const FigureId id : ctx.fig_manager->ordered_ids)
            if (Figure* f = registry_.get(id)) watch(*f);
    for (const PaneInfo& pane : ctx.dock_system.get_pane_infos())
        if (Figure* f = registry_.get(pane.figure_id)) watch(*f);
}

void WindowRuntime::apply_settled_resize(WindowUIContext& ctx, Figure* figure) {
    if (!ctx.needs_resize) return;
    const double since =
        std::chrono::duration<double>(clock_->now() - ctx.resize_requested_at).count();
    if (since < resize_settle_s) return;
    QUORVEL_LOG_DEBUG("resize", "Recreating swapchain: {}x{}", ctx.new_width, ctx.new_height);
    ctx.needs_resize = false;
    auto* vulkan = dynamic_cast<VulkanBackend*>(&backend_);
    if (vulkan != nullptr && vulkan->active_window() != nullptr)
        vulkan->active_window()->swapchain_dirty = false;
    backend_.recreate_swapchain(ctx.new_width, ctx.new_height);
    if (figure != nullptr) {
        figure->width = backend_.swapchain_width();
        figure->height = backend_.swapchain_height();
    }
    if (ctx.imgui != nullptr && vulkan != nullptr) ctx.imgui->on_swapchain_recreated(*vulkan);
}

void WindowRuntime::apply_interface_requests(WindowUIContext& ctx, Figure* figure) {
    ImGuiIntegration& imgui = *ctx.imgui;
    if (figure != nullptr) {
        if (imgui.reset_view_requested) {
            reset_to_home(ctx, registry_, *figure);
            imgui.reset_view_requested = false;
        }
        if (imgui.sliding_window_requested) {
            for (const auto& axes : figure->axes)
                if (axes) axes->resume_follow();  // play: y fitted again, whatever zoom paused it
            imgui.sliding_window_requested = false;
        }
    }

    Axes* axes = first_axes(figure);
    if (axes == nullptr) {
        imgui.zoom_level = 1.0f;
        return;
    }
    // The x extent of the data, rescanned only when the axes or their series changed.
    const auto& series = axes->series();
    bool dirty = false;
    for (const auto& s : series) dirty = dirty || (s && s->dirty);
    // A paused live plot keeps its view while its series go on taking newer samples beyond
    // it: it is measured against the data it held when it stopped following, so that a still
    // view reads a still zoom. Once it follows again its data are measured anew.
    const bool paused_stream = axes->stream_paused();
    dirty = paused_stream ? false : dirty || ctx.data_extent_held;
    ctx.data_extent_held = paused_stream;
    const AxisLimits view = axes->x_limits();
    if (!ctx.data_extent_valid || ctx.data_extent_axes != axes ||
        ctx.data_extent_series_count != series.size() || dirty) {
        double lo = view.max, hi = view.min;
        const auto fold = [&](const std::vector<double>& xs) {
            for (const double v : xs)
                if (std::isfinite(v)) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
        };
        for (const auto& s : series) {
            if (const auto* line = dynamic_cast<const LineSeries*>(s.get())) fold(line->x);
            if (const auto* scatter = dynamic_cast<const ScatterSeries*>(s.get())) fold(scatter->x);
        }
        ctx.data_x_min = lo;
        ctx.data_x_max = hi;
        ctx.data_extent_series_count = series.size();
        ctx.data_extent_axes = axes;
        ctx.data_extent_valid = true;
    }
    const double view_span = view.max - view.min;
    const double data_span = static_cast<double>(ctx.data_x_max) - ctx.data_x_min;
    // Plots without data to measure against (a new figure, after Close All Plots) are at
    // their home zoom, not at the last figure's.
    imgui.zoom_level =
        view_span > 0.0 && data_span > 0.0 ? static_cast<float>(data_span / view_span) : 1.0f;
}

// A figure that left the window (closed, or moved on) leaves its pane; a pane left without
// figures closes, so no pane shows a tab of a figure that is gone. When the active figure
// left, the one shown in its place becomes active.
bool WindowRuntime::drop_closed_figures(FigureManager& fm, DockSystem& dock) {
    SplitViewManager& view = dock.split_view;
    const auto held = [&](FigureId id) { return fm.id_to_pos(id) != FigureManager::npos; };
    bool dropped = false;
    bool changed = true;
    while (changed && view.is_split()) {
        changed = false;
        for (const SplitPane* pane : view.all_panes()) {
            if (!pane->is_leaf()) continue;
            const auto gone = std::find_if_not(pane->figure_ids.begin(), pane->figure_ids.end(), held);
            if (gone == pane->figure_ids.end()) continue;
            const FigureId id = *gone;
            // Pane pointers die with a tree change: look again from the top.
            activate_shown_figure(fm, remove_figure_from_panes(dock, id));
            changed = view.pane_for_figure(id) == nullptr;
            dropped = dropped || changed;
            break;
        }
    }
    return dropped;
}

bool WindowRuntime::sync_panes(WindowUIContext& ctx, FigureId noted_split_active) {
    if (ctx.fig_manager == nullptr) return false;
    FigureManager& fm = *ctx.fig_manager;
    SplitViewManager& view = ctx.dock_system.split_view;
    const bool dropped = drop_closed_figures(fm, ctx.dock_system);
    if (view.is_split()) {
        const FigureId active = fm.active_id;
        if (active == INVALID_FIGURE_ID) return dropped;
        const auto panes = view.all_panes();
        // A figure made active behind another tab of its pane (Ctrl+Tab, a digit key) is
        // brought to the front, so the keys act on the figure the user sees.
        for (SplitPane* pane : panes) {
            if (!pane->is_leaf() || !pane->has_figure(active)) continue;
            if (pane->active_figure == active && view.active_figure_index() == active)
                return dropped;
            const auto& ids = pane->figure_ids;
            pane->set_active_local_index(
                static_cast<std::size_t>(std::find(ids.begin(), ids.end(), active) - ids.begin()));
            view.set_active_figure_index(active);
            return true;
        }
        SplitPane* target = nullptr;
        for (SplitPane* pane : panes)
            if (pane->is_leaf() && pane->has_figure(noted_split_active)) target = pane;
        if (target == nullptr)
            for (SplitPane* pane : panes)
                if (pane->is_leaf()) {
                    target = pane;
                    break;
                }
        if (target == nullptr) return dropped;
        target->add_figure(active);
        const auto& ids = target->figure_ids;
        target->set_active_local_index(
            static_cast<std::size_t>(std::find(ids.begin(), ids.end(), active) - ids.begin()));
        view.set_active_figure_index(active);
        return true;
    }
    SplitPane* root = view.root();
    if (root == nullptr || !root->is_leaf()) return dropped;
    const std::vector<FigureId>& wanted = fm.ordered_ids;
    bool same = root->figure_ids.size() == wanted.size();
    for (std::size_t i = 0; same && i < wanted.size(); ++i) same = root->has_figure(wanted[i]);
    if (!same) {
        for (const FigureId id : std::vector<FigureId>(root->figure_ids)) root->remove_figure(id);
        for (const FigureId id : wanted) root->add_figure(id);
    }
    FigureId show = fm.active_id;
    // A tab torn off its strip is on its way out: the window shows another of its figures.
    if (ctx.imgui != nullptr) {
        const auto& drag = ctx.imgui->pane_tab_drag;
        if (drag.active && drag.torn_off && drag.figure == show) {
            for (const FigureId id : wanted)
                if (id != show) {
                    show = id;
                    break;
                }
        }
    }
    if (show == INVALID_FIGURE_ID) return dropped || !same;
    const std::size_t shown_before = root->active_local;
    view.set_active_figure_index(show);
    const auto& ids = root->figure_ids;
    if (const auto it = std::find(ids.begin(), ids.end(), show); it != ids.end())
        root->set_active_local_index(static_cast<std::size_t>(it - ids.begin()));
    return dropped || !same || root->active_local != shown_before;
}

Rect WindowRuntime::single_pane_area(WindowUIContext& ctx) {
    // The pane's tab header takes the top of the canvas: the rows scroll in what is left.
    const SplitPane* root = ctx.dock_system.split_view.root();
    return root != nullptr && root->is_leaf() ? root->content_bounds()
                                              : ctx.imgui->layout_manager().canvas_rect();
}

void WindowRuntime::fit_text_room(Figure& figure) const {
    figure.text_room =
        settle_text_room(figure.text_room, plot_text_room(renderer_.text_renderer(), figure));
}

float WindowRuntime::lay_out(WindowUIContext& ctx, Figure* figure, bool fit_text) {
    if (ctx.imgui == nullptr) {
        if (figure != nullptr) {
            if (fit_text) fit_text_room(*figure);
            figure->compute_layout();
        }
        return 0.0f;
    }
    const Rect canvas = ctx.imgui->layout_manager().canvas_rect();
    ctx.dock_system.update_layout(canvas);
    SplitViewManager& view = ctx.dock_system.split_view;
    if (view.is_split()) {
        float page_height = canvas.h;
        for (const PaneInfo& pane : ctx.dock_system.get_pane_infos()) {
            Figure* f = registry_.get(pane.figure_id);
            if (f == nullptr) continue;
            const Rect& r = pane.bounds;
            if (fit_text) fit_text_room(*f);
            const Margins wanted = f->layout_margins();
            const Margins margins{std::min(wanted.left, 0.3f * r.w),
                                  std::min(wanted.right, 0.2f * r.w),
                                  std::min(wanted.bottom, 0.3f * r.h),
                                  std::min(wanted.top, 0.2f * r.h)};
            lay_out_in(*f, r, margins);
            if (f == figure) page_height = r.h;
        }
        return page_height;
    }
    if (figure == nullptr) return canvas.h;
    const Rect area = single_pane_area(ctx);
    if (fit_text) fit_text_room(*figure);
    lay_out_in(*figure, area, figure->layout_margins());
    return area.h;
}

}  // namespace quorvel
