#include "ui/commands/standard/command_scope.hpp"

#include "core/figure_registry.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {

UndoManager& CommandScope::undo() const { return bindings.ui->undo_mgr; }

Figure* CommandScope::current_figure() const {
    Figure* figure = *bindings.active_figure;
    // The slot is refreshed once a tick; a figure closed since then is not reached.
    if (figure == nullptr || bindings.registry->find_id(figure) == 0) return nullptr;
    return figure;
}

FigureRef CommandScope::current_figure_ref() const {
    return FigureRef::of(bindings.registry, current_figure());
}

}  // namespace quorvel
