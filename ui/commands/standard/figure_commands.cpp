// New, close and tab switching of the window's figures.
#include <cstddef>
#include <string>

#include "ui/commands/standard/command_bodies.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

CommandResult no_other_figure() { return CommandResult::failed("No other figure to switch to"); }

}  // namespace

CommandBody figure_new_command(const CommandScope& scope) {
    FigureManager* figures = scope.figures;
    return [figures] {
        if (figures != nullptr) figures->queue_create();
    };
}

// Closing a figure never ends the run: the last one of the main window leaves its welcome
// screen, the last one of another window closes that window. A window that keeps its last
// figure refuses at once, with the note its tabs and the Q key give.
CommandBody figure_close_command(const CommandScope& scope) {
    FigureManager* figures = scope.figures;
    WindowUIContext* ui = &scope.ui();
    return [figures, ui]() -> CommandResult {
        if (figures == nullptr || figures->count() == 0)
            return CommandResult::failed("Nothing to close: no figure");
        const std::string kept = figures->close_refusal(figures->active_id);
        if (!kept.empty()) {
            if (ui->imgui) ui->imgui->show_status_note(kept, false);
            return CommandResult::failed(kept);
        }
        figures->queue_close(figures->active_id);
        return {};
    };
}

CommandBody figure_tab_command(const CommandScope& scope, std::size_t position) {
    FigureManager* figures = scope.figures;
    return [figures, position]() -> CommandResult {
        const std::size_t count = figures != nullptr ? figures->count() : 0;
        if (position >= count)
            return CommandResult::failed("No figure tab " + std::to_string(position + 1) +
                                         ": the window has " + std::to_string(count));
        figures->queue_switch(figures->pos_to_id(position));
        return {};
    };
}

CommandBody figure_next_tab_command(const CommandScope& scope) {
    FigureManager* figures = scope.figures;
    return [figures]() -> CommandResult {
        if (figures == nullptr || figures->count() < 2) return no_other_figure();
        figures->switch_to_next();
        return {};
    };
}

CommandBody figure_prev_tab_command(const CommandScope& scope) {
    FigureManager* figures = scope.figures;
    return [figures]() -> CommandResult {
        if (figures == nullptr || figures->count() < 2) return no_other_figure();
        figures->switch_to_previous();
        return {};
    };
}

}  // namespace quorvel
