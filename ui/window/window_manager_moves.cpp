// Figures travelling between windows: detaching into a new window, moving into another one,
// and the drop zone of a figure dragged over another window.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "core/logger.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/figure_transfer.hpp"
#include "ui/window/pane_drop_zone.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"
#include "ui/window/window_ui_setup.hpp"

namespace quorvel {
namespace {

constexpr const char* category = "window_manager";

// Null both when the figure has no axes and when its first slot holds a null pointer; later axes
// are never searched.
Axes* first_axes(Figure& figure) {
    return !figure.axes.empty() && figure.axes.front() ? figure.axes.front().get() : nullptr;
}

// The input handler works on `figure` (null: none) and its first axes' viewport.
void aim_input(InputHandler& input, Figure* figure, bool with_active_axes) {
    // With with_active_axes false the handler's active axes are left as they were (move_figure's
    // source clears them right after). The viewport is set only when axes exist, so a figure
    // without axes keeps the previous viewport.
    input.set_figure(figure);
    Axes* axes = figure != nullptr ? first_axes(*figure) : nullptr;
    if (with_active_axes) input.set_active_axes(axes);
    if (axes != nullptr)
        input.set_viewport(axes->viewport.x, axes->viewport.y, axes->viewport.w, axes->viewport.h);
}

}  // namespace

WindowContext* WindowManager::detach_figure(std::uint64_t figure, std::uint32_t width,
                                            std::uint32_t height, const std::string& title,
                                            std::int32_t screen_x, std::int32_t screen_y) {
    // Only the backend is required; a null registry still yields a window, just without an
    // interface.
    if (backend_ == nullptr) {
        QUORVEL_LOG_ERROR(category, "detach_figure: not initialized");
        return nullptr;
    }
    if (figure == no_figure) {
        QUORVEL_LOG_ERROR(category, "detach_figure: invalid figure id");
        return nullptr;
    }
    // Each zero side is replaced on its own: a 0 x 300 request opens at 800 x 300.
    if (width == 0) width = 800;
    if (height == 0) height = 600;
    WindowContext* window = nullptr;
    // Without a registry the bare window gets its figure fields set by hand, so it still counts as
    // showing the figure.
    if (registry_ != nullptr) {
        window = create_window_with_ui(width, height, title, figure, screen_x, screen_y);
    } else {
        window = create_window_on_screen(width, height, title, screen_x, screen_y);
        if (window != nullptr) {
            window->assigned_figure = figure;
            window->assigned_figures = {figure};
            window->active_figure_id = figure;
        }
    }
    if (window == nullptr) {
        QUORVEL_LOG_ERROR(category, "detach_figure: failed to create window for figure {}", figure);
        return nullptr;
    }
    // Where it opened: the request moved onto the screen.
    int x = screen_x, y = screen_y;
    // The request stays as the logged position only without a GLFW handle; otherwise the real
    // position is read, since opening may have moved the window into the monitor's work area.
    if (window->glfw_window != nullptr) glfwGetWindowPos(window->glfw_window, &x, &y);
    QUORVEL_LOG_INFO(category, "Detached figure {} to window {} at ({}, {})", figure, window->id,
                     x, y);
    return window;
}

bool WindowManager::move_figure(std::uint64_t figure, std::uint32_t from, std::uint32_t to) {
    WindowContext* source = find_window(from);
    WindowContext* target = find_window(to);
    if (source == nullptr || target == nullptr) {
        QUORVEL_LOG_ERROR(category, "move_figure: invalid window id (from={} to={})", from, to);
        return false;
    }
    if (source == target) return false;
    // When the figure is not in the source's list, it can still be the window's single assigned
    // figure. If it was active, the first remaining listed figure becomes active (none when the
    // list is empty), and assigned_figure then follows it. For example, an empty list leaves both
    // at no_figure.
    if (!remove_from_window_list(*source, figure)) {
        if (source->assigned_figure != figure) {
            QUORVEL_LOG_WARN(category, "move_figure: source window {} does not have figure {}",
                             from, figure);
            return false;
        }
        if (source->active_figure_id == figure)
            source->active_figure_id =
                source->assigned_figures.empty() ? no_figure : source->assigned_figures.front();
        source->assigned_figure =
            source->assigned_figures.empty() ? no_figure : source->active_figure_id;
    }
    // The target's list gains the figure even when neither window has an interface.
    add_to_window_list(*target, figure);

    // Null without a registry or for an unregistered id; the markers, input aiming and removal
    // watching below are then skipped, while the lists and tab state still move.
    Figure* moved = registry_ != nullptr ? registry_->get(figure) : nullptr;
    // The figure's data markers go along; the source forgets the figure below.
    if (moved != nullptr && source->ui_ctx && target->ui_ctx)
        move_figure_markers(*source->ui_ctx, *target->ui_ctx, *moved);
    // Stays default-constructed when the source has no figure manager, so the target then adds the
    // figure with default tab state.
    FigureState state;
    if (WindowUIContext* ui = source->ui_ctx.get(); ui != nullptr && ui->fig_manager != nullptr) {
        state = ui->fig_manager->remove_figure(figure);
        // The source's panes drop the figure, and the figure they still show becomes active.
        activate_shown_figure(*ui->fig_manager, remove_figure_from_panes(ui->dock_system, figure));
        // The source's links, markers, selection and animations must not keep the figure.
        forget_figure_in(*source, figure);
        // May be null when the source is left without figures; aim_input then clears the handler's
        // figure.
        Figure* now = registry_ != nullptr ? registry_->get(ui->fig_manager->active_id) : nullptr;
        aim_input(ui->input_handler, now, false);
        ui->input_handler.set_active_axes(nullptr);
    }
    if (WindowUIContext* ui = target->ui_ctx.get(); ui != nullptr && ui->fig_manager != nullptr) {
        SplitViewManager& view = ui->dock_system.split_view;
        // Read before add_figure, so the split panes take the figure next to the one active before
        // the move.
        const FigureId anchor = view.active_figure_index();
        ui->fig_manager->add_figure(figure, std::move(state));
        if (view.is_split()) add_to_target_panes(ui->dock_system, figure, anchor);
        if (moved != nullptr) {
            aim_input(ui->input_handler, moved, true);
            ui->removals.watch(*moved);
        }
    }
    QUORVEL_LOG_INFO(category, "Moved figure {} from window {} to window {}", figure, from, to);
    return true;
}

void WindowManager::forget_figure_in(WindowContext& window, std::uint64_t figure) {
    // Nothing to forget without a registry, a UI set-up or an interface, or once the figure is no
    // longer registered.
    if (registry_ == nullptr || ui_setup_ == nullptr || !window.ui_ctx) return;
    if (const Figure* f = registry_->get(figure)) ui_setup_->clear_figure_caches(window, *f);
}

DropZone WindowManager::compute_cross_window_drop_zone(std::uint32_t window_id, float x, float y) {
    // Reset first, so every early return leaves no zone, an empty highlight and no figure rather
    // than the previous hover's.
    cross_drop_.zone = DropZone::None;
    cross_drop_.highlight = {};
    cross_drop_.target_figure_id = no_figure;
    WindowContext* window = find_window(window_id);
    if (window == nullptr || !window->ui_ctx) return DropZone::None;
    sync_root_pane(*window->ui_ctx);
    const SplitViewManager& view = window->ui_ctx->dock_system.split_view;
    const PaneDrop drop = pane_drop_zone(view.all_panes(), x, y);
    if (drop.zone == DropZone::None) return DropZone::None;
    cross_drop_.zone = drop.zone;
    cross_drop_.highlight = drop.highlight;
    cross_drop_.target_figure_id = drop.figure;
    return drop.zone;
}

}  // namespace quorvel
