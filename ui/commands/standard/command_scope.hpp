#pragma once

#include <functional>

#include "ui/commands/standard/standard_commands.hpp"
#include "ui/commands/standard/undoable.hpp"

namespace quorvel {

class FigureManager;
class UndoManager;

using CommandBody = std::function<void()>;

// What a command body is built from: the bindings and the window's figure manager, read
// once at registration.
struct CommandScope {
    CommandBindings bindings;
    FigureManager* figures = nullptr;

    WindowUIContext& ui() const { return *bindings.ui; }
    UndoManager& undo() const;
    // The figure of the current-figure slot while it is still registered; else null.
    Figure* current_figure() const;
    // The same figure as undo records refer to it.
    FigureRef current_figure_ref() const;
};

}  // namespace quorvel
