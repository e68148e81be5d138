#pragma once

#include "ui/commands/command_callback.hpp"
#include "ui/commands/standard/standard_commands.hpp"
#include "ui/commands/standard/undoable.hpp"

namespace quorvel {

class FigureManager;
class UndoManager;

// Returns nothing, or a CommandResult for a body that can fail.
using CommandBody = CommandCallback;

// Why a body that acts on the current figure did nothing.
inline CommandResult no_current_figure() { return CommandResult::failed("No current figure"); }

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
