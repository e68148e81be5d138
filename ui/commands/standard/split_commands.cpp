// Split panes of the window's canvas.
#include <algorithm>

#include "ui/commands/standard/command_bodies.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

constexpr float split_ratio = 0.5f;

SplitPane* split(DockSystem& dock, SplitDirection direction, FigureId anchor, FigureId moved) {
    return direction == SplitDirection::Horizontal
               ? dock.split_figure_right(anchor, moved, split_ratio)
               : dock.split_figure_down(anchor, moved, split_ratio);
}

constexpr const char* one_tab = "Cannot split: the pane needs a second tab to move to the new pane";
constexpr const char* no_room = "Cannot split: the window holds as many panes as it can";

// An existing split: the active pane gives the figure after its shown one to a new pane.
// Returns why it could not, or null.
const char* split_active_pane(DockSystem& dock, SplitDirection direction) {
    SplitPane* pane = dock.split_view.active_pane();
    if (pane == nullptr || pane->figure_ids.size() < 2) return one_tab;
    const FigureId moved = pane->figure_ids[(pane->active_local + 1) % pane->figure_ids.size()];
    // Taken out of the old pane only once the new one exists.
    SplitPane* made = split(dock, direction, pane->active_figure, moved);
    if (made == nullptr) return no_room;
    if (made->parent != nullptr && made->parent->first) made->parent->first->remove_figure(moved);
    return nullptr;
}

// The first split: the window's next tab moves to the new pane; the first pane keeps every
// other figure of the window and still shows the active one.
const char* split_window(DockSystem& dock, FigureManager& figures, SplitDirection direction) {
    if (figures.count() < 2) return one_tab;
    const FigureId active = figures.active_id;
    const auto other = std::find_if(figures.ordered_ids.begin(), figures.ordered_ids.end(),
                                    [&](FigureId id) { return id != active; });
    if (other == figures.ordered_ids.end()) return one_tab;
    const FigureId moved = *other;
    if (split(dock, direction, active, moved) == nullptr) return no_room;
    SplitPane* root = dock.split_view.root();
    SplitPane* first = root != nullptr ? root->first.get() : nullptr;
    if (first != nullptr && first->is_leaf()) {
        if (first->has_figure(moved)) first->remove_figure(moved);
        for (const FigureId id : figures.ordered_ids)
            if (id != moved && !first->has_figure(id)) first->add_figure(id);
        const auto at = std::find(first->figure_ids.begin(), first->figure_ids.end(), active);
        if (at != first->figure_ids.end())
            first->set_active_local_index(static_cast<std::size_t>(at - first->figure_ids.begin()));
    }
    dock.split_view.set_active_figure_index(active);
    return nullptr;
}

}  // namespace

// A split that cannot be made says why, in the status bar and to whoever ran the command.
CommandBody view_split_command(const CommandScope& scope, SplitDirection direction) {
    WindowUIContext* ui = &scope.ui();
    FigureManager* figures = scope.figures;
    return [ui, figures, direction]() -> CommandResult {
        DockSystem& dock = ui->dock_system;
        const char* refused = nullptr;
        if (dock.split_view.is_split()) {
            refused = split_active_pane(dock, direction);
        } else if (figures != nullptr) {
            refused = split_window(dock, *figures, direction);
        }
        if (refused == nullptr) return {};
        if (ui->imgui) ui->imgui->show_status_note(refused, false);
        return CommandResult::failed(refused);
    };
}

// A pane that cannot be closed says so too, instead of passing for closed.
CommandBody view_close_split_command(const CommandScope& scope) {
    WindowUIContext* ui = &scope.ui();
    return [ui]() -> CommandResult {
        DockSystem& dock = ui->dock_system;
        const char* refused = nullptr;
        if (!dock.split_view.is_split()) {
            refused = "Nothing closed: the canvas has no split pane";
        } else if (!dock.close_split(dock.split_view.active_figure_index())) {
            refused = "Nothing closed: the active pane is not one of the split panes";
        }
        if (refused == nullptr) return {};
        if (ui->imgui) ui->imgui->show_status_note(refused, false);
        return CommandResult::failed(refused);
    };
}

CommandBody view_reset_splits_command(const CommandScope& scope) {
    WindowUIContext* ui = &scope.ui();
    return [ui]() -> CommandResult {
        if (ui->dock_system.split_view.is_split()) {
            ui->dock_system.reset_splits();
            return {};
        }
        const char* refused = "Nothing to reset: the canvas has no split pane";
        if (ui->imgui) ui->imgui->show_status_note(refused, false);
        return CommandResult::failed(refused);
    };
}

}  // namespace quorvel
