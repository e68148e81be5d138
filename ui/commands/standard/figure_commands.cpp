// New, close and tab switching of the window's figures.
#include <cstddef>

#include "app/session_runtime.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/window/figure_manager.hpp"

namespace quorvel {

CommandBody figure_new_command(const CommandScope& scope) {
    FigureManager* figures = scope.figures;
    return [figures] {
        if (figures != nullptr) figures->queue_create();
    };
}

CommandBody figure_close_command(const CommandScope& scope) {
    FigureManager* figures = scope.figures;
    SessionRuntime* session = scope.bindings.session_runtime;
    return [figures, session] {
        if (figures == nullptr) return;
        if (figures->count() >= 2) {
            figures->queue_close(figures->active_id);
        } else if (session != nullptr) {
            // The last figure of the first window: closing it ends the run after this tick.
            session->running = false;
        }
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
