// New, close and tab switching of the window's figures.
#include <cstddef>

#include "ui/commands/standard/command_bodies.hpp"
#include "ui/window/figure_manager.hpp"

namespace quorvel {

CommandBody figure_new_command(const CommandScope& scope) {
    FigureManager* figures = scope.figures;
    return [figures] {
        if (figures != nullptr) figures->queue_create();
    };
}

// Closing a figure never ends the run: the last one of the main window leaves its welcome
// screen, the last one of another window closes that window.
CommandBody figure_close_command(const CommandScope& scope) {
    FigureManager* figures = scope.figures;
    return [figures] {
        if (figures != nullptr && figures->count() >= 1) figures->queue_close(figures->active_id);
    };
}

CommandBody figure_tab_command(const CommandScope& scope, std::size_t position) {
    FigureManager* figures = scope.figures;
    return [figures, position] {
        if (figures != nullptr && position < figures->count())
            figures->queue_switch(figures->pos_to_id(position));
    };
}

CommandBody figure_next_tab_command(const CommandScope& scope) {
    FigureManager* figures = scope.figures;
    return [figures] {
        if (figures != nullptr) figures->switch_to_next();
    };
}

CommandBody figure_prev_tab_command(const CommandScope& scope) {
    FigureManager* figures = scope.figures;
    return [figures] {
        if (figures != nullptr) figures->switch_to_previous();
    };
}

}  // namespace quorvel
