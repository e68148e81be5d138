// Undo and redo.
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {

CommandBody edit_undo_command(const CommandScope& scope) {
    UndoManager* undo = &scope.ui().undo_mgr;
    return [undo] {
        // A step whose target went says so instead of passing for done.
        if (undo->undo() && !undo->skipped().empty()) return CommandResult::failed(undo->skipped());
        return CommandResult{};
    };
}

CommandBody edit_redo_command(const CommandScope& scope) {
    UndoManager* undo = &scope.ui().undo_mgr;
    return [undo] {
        if (undo->redo() && !undo->skipped().empty()) return CommandResult::failed(undo->skipped());
        return CommandResult{};
    };
}

}  // namespace quorvel
