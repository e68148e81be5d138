/*
 * Carries out the figure detaches and moves queued during a frame, once every window has been
 * drawn. carry_out_window_requests takes both lists, handles every detach before any move, and
 * fetches the open windows afresh before each request, so each one sees windows made or closed by
 * the one before it. A request's source window is one whose assigned_figures lists the figure; the
 * figure's tab state, markers and pane place then go to the other window. Window effects go
 * through the WindowRequestQueries callbacks, which make_window_request_queries binds to a
 * WindowManager, and each callback is checked for emptiness before it is called.
 */
#include "app/window_requests.hpp"

#include <algorithm>
#include <cstdio>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/figure_transfer.hpp"
#include "ui/window/tab_bar.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"
#include "ui/window/window_ui_setup.hpp"

namespace quorvel {
namespace {

// A linear scan of the window's figure list for the id.
bool lists(const WindowContext& window, FigureId figure) {
    return std::find(window.assigned_figures.begin(), window.assigned_figures.end(), figure) !=
           window.assigned_figures.end();
}

// Null when there is no window or no UI context, otherwise whatever figure manager the context
// holds, which may itself be null.
FigureManager* figure_manager_of(WindowContext* window) {
    return window != nullptr && window->ui_ctx ? window->ui_ctx->fig_manager : nullptr;
}

// The figure leaves the source window: tab state out, pane, figure list; a window left
// without figures is closed.
FigureState take_out(const WindowRequestQueries& windows, WindowContext& source, FigureId figure) {
    // Needs a UI context with a figure manager; both callers check figure_manager_of before
    // calling.
    WindowUIContext& ui = *source.ui_ctx;
    FigureState state = ui.fig_manager->remove_figure(figure);
    activate_shown_figure(*ui.fig_manager, remove_figure_from_panes(ui.dock_system, figure));
    // figure_left runs while the window still lists the figure, before the list removal below.
    if (windows.figure_left) windows.figure_left(source, figure);
    remove_from_window_list(source, figure);
    if (source.assigned_figures.empty() && windows.close_emptied_window)
        windows.close_emptied_window(source);
    return state;
}

void carry_out_detach(const WindowRequestQueries& windows, FigureRegistry& registry,
                      const std::vector<WindowContext*>& open, const PendingDetach& request,
                      FrameState& state) {
    // The first open window listing the figure is the source; when none does, the request is
    // dropped without effect.
    const auto it = std::find_if(open.begin(), open.end(), [&](const WindowContext* w) {
        return lists(*w, request.figure_id);
    });
    if (it == open.end()) return;
    WindowContext& source = **it;
    // The window first: a figure for which none can be made stays where it is, never in none.
    WindowContext* made = windows.detach_figure ? windows.detach_figure(request) : nullptr;
    if (made == nullptr) {
        QUORVEL_LOG_WARN("window_manager", "Figure {} stays in window {}: no window could be made for it",
                         request.figure_id, source.id);
        return;
    }
    FigureState moved_state;
    // Noted before anything is taken out: it decides below whether a tab state was carried and
    // must be handed over.
    const bool had_ui = figure_manager_of(&source) != nullptr;
    // Markers move before take_out, whose figure_left callback clears the figure's caches in the
    // source; this needs a registered figure and both UI contexts.
    if (const Figure* figure = registry.get(request.figure_id);
        figure != nullptr && source.ui_ctx && made->ui_ctx)
        move_figure_markers(*source.ui_ctx, *made->ui_ctx, *figure);
    if (had_ui) {
        moved_state = take_out(windows, source, request.figure_id);
    } else {
        // Without a UI only the figure list changes and figure_left is not called, but an emptied
        // window is still closed.
        remove_from_window_list(source, request.figure_id);
        if (source.assigned_figures.empty() && windows.close_emptied_window)
            windows.close_emptied_window(source);
    }

    // The carried state replaces whatever the new window's manager holds for the figure, and the
    // first tab takes the figure's title.
    if (FigureManager* fm = figure_manager_of(made); fm != nullptr && had_ui) {
        fm->state(request.figure_id) = std::move(moved_state);
        if (made->ui_ctx->tab_bar && made->ui_ctx->tab_bar->tab_count() > 0)
            made->ui_ctx->tab_bar->set_tab_title(0, fm->get_title(request.figure_id));
    }
    // The caller's frame state now names the source window's active figure; the registry lookup
    // gives null for an id it does not hold.
    state.active_figure_id = source.active_figure_id;
    state.active_figure = registry.get(source.active_figure_id);
}

void carry_out_move(const WindowRequestQueries& windows, FigureRegistry& registry,
                    const std::vector<WindowContext*>& open, const PendingMove& request) {
    std::fprintf(stderr, "[move] Processing: fig=%llu \u2192 target_wid=%u drop_zone=%d\n",
                 static_cast<unsigned long long>(request.figure_id), request.target_window_id,
                 request.drop_zone);
    WindowContext* source = nullptr;
    WindowContext* target = nullptr;
    // The target is found by window id; if several windows list the figure, the last one in order
    // is the source.
    for (WindowContext* w : open) {
        if (w->id == request.target_window_id) target = w;
        if (lists(*w, request.figure_id)) source = w;
    }
    // No window named: the one that shows the target figure by now (a window opened by a
    // detach carried out just before).
    if (request.target_window_id == 0 && request.target_figure_id != INVALID_FIGURE_ID) {
        for (WindowContext* w : open)
            if (lists(*w, request.target_figure_id)) target = w;
    }
    // Nothing moves when either window is missing or the figure is already in the target.
    if (source == nullptr || target == nullptr || source == target) {
        std::fprintf(stderr, "[move]   SKIP: src=%p dst=%p same=%d\n", static_cast<void*>(source),
                     static_cast<void*>(target), source != nullptr && source == target ? 1 : 0);
        return;
    }
    FigureManager* target_fm = figure_manager_of(target);
    // Both windows need a figure manager and the figure must still be registered.
    if (figure_manager_of(source) == nullptr || target_fm == nullptr) return;
    const Figure* figure = registry.get(request.figure_id);
    if (figure == nullptr) return;

    move_figure_markers(*source->ui_ctx, *target->ui_ctx, *figure);
    FigureState moved_state = take_out(windows, *source, request.figure_id);

    WindowUIContext& ui = *target->ui_ctx;
    DockSystem& dock = ui.dock_system;
    // The panes as the target's last frame laid them out, so that a split finds the anchor.
    sync_root_pane(ui);
    // Taken before the figure is added, as the anchor to use when the request names no target
    // figure.
    const FigureId noted_active = dock.split_view.active_figure_index();
    target_fm->add_figure(request.figure_id, std::move(moved_state));
    target_fm->queue_switch(request.figure_id);
    add_to_window_list(*target, request.figure_id);
    if (windows.figure_joined) windows.figure_joined(*target, request.figure_id);

    // With target_figure_id 7 the split is made beside figure 7; with INVALID_FIGURE_ID it is made
    // beside the target's noted active figure.
    const FigureId anchor =
        request.target_figure_id != INVALID_FIGURE_ID ? request.target_figure_id : noted_active;
    // When no split is made for the drop zone, the figure goes into the target's panes at the
    // anchor instead.
    if (!split_for_drop(dock, request.figure_id, anchor, request.drop_zone))
        add_to_target_panes(dock, request.figure_id, anchor);
    std::fprintf(stderr, "[move]   DONE: fig=%llu moved %u\u2192%u (src_figs=%zu dst_figs=%zu split=%d)\n",
                 static_cast<unsigned long long>(request.figure_id), source->id, target->id,
                 source->assigned_figures.size(), target->assigned_figures.size(),
                 dock.split_view.is_split() ? 1 : 0);
}

}  // namespace

WindowRequestQueries make_window_request_queries(WindowManager& manager) {
    // The callbacks hold this raw pointer, so the queries must not be used after the manager is
    // gone.
    WindowManager* wm = &manager;
    WindowRequestQueries q;
    q.open_windows = [wm] { return wm->active_windows(); };
    q.detach_figure = [wm](const PendingDetach& r) {
        return wm->detach_figure(r.figure_id, r.width, r.height, r.title, r.screen_x, r.screen_y);
    };
    q.close_emptied_window = [wm](WindowContext& window) {
        // The main window outlives its figures: it shows its welcome screen instead.
        if (window.id == wm->main_window_id()) return;
        // Hidden at once; the close itself is requested, and should_close keeps a second emptying
        // from requesting it again.
        if (window.glfw_window != nullptr) glfwHideWindow(window.glfw_window);
        if (!window.should_close) {
            window.should_close = true;
            wm->request_close(window.id);
        }
    };
    q.figure_left = [wm](WindowContext& window, FigureId figure) {
        // Without a registry, a registered figure or a UI context there is nothing to clear.
        Figure* f = wm->registry() != nullptr ? wm->registry()->get(figure) : nullptr;
        if (f == nullptr || !window.ui_ctx) return;
        if (WindowUiSetup* setup = wm->ui_setup()) setup->clear_figure_caches(window, *f);
    };
    q.figure_joined = [wm](WindowContext& window, FigureId figure) {
        Figure* f = wm->registry() != nullptr ? wm->registry()->get(figure) : nullptr;
        if (f == nullptr || !window.ui_ctx) return;
        window.ui_ctx->removals.watch(*f);
    };
    return q;
}

void carry_out_window_requests(const WindowRequestQueries& windows, FigureRegistry& registry,
                               std::vector<PendingDetach>& detaches,
                               std::vector<PendingMove>& moves, FrameState& state) {
    // Empty queues leave both lists and the frame state untouched.
    if (detaches.empty() && moves.empty()) return;
    // Taken out first: a request carried out may queue another for the next tick.
    const std::vector<PendingDetach> detach_list = std::move(detaches);
    const std::vector<PendingMove> move_list = std::move(moves);
    // Clearing after the move makes both lists empty whatever a moved-from vector holds.
    detaches.clear();
    moves.clear();
    // Ids are noted even when their detach made no window, so with two requests for figure 5 only
    // the first is tried this tick.
    std::vector<FigureId> detached;
    for (const PendingDetach& request : detach_list) {
        // One drop can be reported twice (the release reaching two windows); a figure that
        // has just got a window of its own keeps it.
        if (std::find(detached.begin(), detached.end(), request.figure_id) != detached.end())
            continue;
        detached.push_back(request.figure_id);
        const std::vector<WindowContext*> open = windows.open_windows ? windows.open_windows()
                                                                      : std::vector<WindowContext*>{};
        carry_out_detach(windows, registry, open, request, state);
    }
    // Moves run after every detach, so a move with target window 0 can find the window a detach
    // has just made by its target figure.
    for (const PendingMove& request : move_list) {
        const std::vector<WindowContext*> open = windows.open_windows ? windows.open_windows()
                                                                      : std::vector<WindowContext*>{};
        carry_out_move(windows, registry, open, request);
    }
}

}  // namespace quorvel
