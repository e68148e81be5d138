// Undo and redo.
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {

CommandBody edit_undo_command(const CommandScope& scope) {
    UndoManager* undo = &scope.ui().undo_mgr;
    return [undo] { undo->undo(); };
}

CommandBody edit_redo_command(const CommandScope& scope) {
    UndoManager* undo = &scope.ui().undo_mgr;
    return [undo] { undo->redo(); };
}

}  // namespace quorvel
