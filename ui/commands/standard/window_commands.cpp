// A new window with a copy of the figure, and moving the figure to another window.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/figure_transfer.hpp"
#include "ui/window/tab_bar.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

constexpr std::uint32_t fallback_width = 800;
constexpr std::uint32_t fallback_height = 600;

FigureId current_id(const CommandScope& scope) {
    return scope.bindings.active_figure_id != nullptr ? *scope.bindings.active_figure_id
                                                      : INVALID_FIGURE_ID;
}

void window_size_of(const FigureRegistry& registry, FigureId id, std::uint32_t& width,
                    std::uint32_t& height) {
    width = fallback_width;
    height = fallback_height;
    if (const Figure* figure = registry.get(id)) {
        width = figure->width;
        height = figure->height;
    }
}

// The window these commands belong to. A command run through automation belongs to the
// window whose registry it ran in, whichever window has the focus.
WindowContext* own_window(WindowManager& windows, const WindowUIContext& ui) {
    for (const auto& window : windows.windows())
        if (window->ui_ctx.get() == &ui) return window.get();
    return nullptr;
}

// Preview and panel windows carry an interface layer but no figures.
bool takes_figures(const WindowContext* window) {
    return window != nullptr && window->ui_ctx && window->ui_ctx->fig_manager != nullptr &&
           !window->is_preview && !window->is_panel && !window->should_close;
}

}  // namespace

CommandBody app_new_window_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        WindowManager* windows = scope.bindings.window_manager;
        if (windows == nullptr || scope.figures == nullptr) return {};
        FigureManager& figures = *scope.figures;
        const FigureId source = current_id(scope);
        const FigureId copy = figures.duplicate_figure(source);
        if (copy == INVALID_FIGURE_ID) return no_current_figure();
        const std::string title = figures.get_title(copy);
        // The copy belongs to the new window alone: a figure listed by two windows would be
        // destroyed with either while the other still draws it.
        figures.remove_figure(copy);
        if (figures.id_to_pos(source) != FigureManager::npos) figures.switch_to(source);
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        window_size_of(*scope.bindings.registry, copy, width, height);
        if (windows->create_window_with_ui(width, height, title, copy, 0, 0) == nullptr) {
            QUORVEL_LOG_WARN("window_manager", "New window failed; figure {} dropped", copy);
            windows->destroy_figure(copy);
            return CommandResult::failed("New window failed");
        }
        return {};
    };
}

CommandBody figure_move_to_window_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        WindowManager* windows = scope.bindings.window_manager;
        if (windows == nullptr || windows->windows().empty() || scope.figures == nullptr) return {};
        WindowContext* source = own_window(*windows, scope.ui());
        if (source == nullptr) return {};
        const FigureId id = current_id(scope);
        FigureManager& figures = *scope.figures;
        // Only a figure of this window moves (the slot can lag a tick behind a close).
        if (id == INVALID_FIGURE_ID || figures.id_to_pos(id) == FigureManager::npos)
            return no_current_figure();
        if (figures.count() < 2) {
            // A detached window's only figure goes back to the main window, and the emptied
            // window closes; the main window keeps its last figure.
            WindowContext* main = windows->find_window(windows->main_window_id());
            if (source != main && takes_figures(main) &&
                windows->move_figure(id, source->id, main->id)) {
                main->ui_ctx->fig_manager->queue_switch(id);
                source->should_close = true;
                windows->request_close(source->id);
                return {};
            }
            const std::string why = figures.get_title(id) +
                                    " stays: it is the only figure of this window";
            QUORVEL_LOG_WARN("window_manager", "{}", why);
            if (scope.ui().imgui) scope.ui().imgui->show_status_note(why, false);
            return CommandResult::failed(why);
        }
        for (const auto& window : windows->windows()) {
            if (window.get() == source || !takes_figures(window.get())) continue;
            if (windows->move_figure(id, source->id, window->id)) return {};
            const std::string why = figures.get_title(id) + " could not be moved to window " +
                                    std::to_string(window->id);
            if (scope.ui().imgui) scope.ui().imgui->show_status_note(why, true);
            return CommandResult::failed(why);
        }

        std::uint32_t width = 0;
        std::uint32_t height = 0;
        window_size_of(*scope.bindings.registry, id, width, height);
        const std::string title = figures.get_title(id);
        // The figure leaves this window's tabs, panes and list, and whatever the window kept
        // of it (selection, hover, the input handler's aim); its data markers go with it.
        const Figure* moved = scope.bindings.registry->get(id);
        std::vector<DataMarker> markers;
        if (moved != nullptr) markers = take_figure_markers(scope.ui(), *moved);
        FigureState state = figures.remove_figure(id);
        activate_shown_figure(figures, remove_figure_from_panes(scope.ui().dock_system, id));
        remove_from_window_list(*source, id);
        windows->clear_figure_caches(moved);
        WindowContext* target = windows->create_window_with_ui(width, height, title, id, 0, 0);
        if (target == nullptr) {
            // No new window: the figure stays where it was rather than being shown nowhere.
            QUORVEL_LOG_WARN("window_manager", "Cannot open a window for figure {}", id);
            figures.add_figure(id, std::move(state));
            add_to_window_list(*source, id);
            give_figure_markers(scope.ui(), std::move(markers));
            return CommandResult::failed("Cannot open a window for figure " + std::to_string(id));
        }
        if (!target->ui_ctx) return {};
        give_figure_markers(*target->ui_ctx, std::move(markers));
        if (target->ui_ctx->fig_manager == nullptr) return {};
        FigureManager& moved_to = *target->ui_ctx->fig_manager;
        moved_to.state(id) = std::move(state);
        if (target->ui_ctx->tab_bar) target->ui_ctx->tab_bar->set_tab_title(0, moved_to.get_title(id));
        return {};
    };
}

}  // namespace quorvel
