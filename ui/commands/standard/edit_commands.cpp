// Undo and redo.
#include "ui/commands/standard/command_bodies.hpp"

namespace quorvel {

CommandBody edit_undo_command(const CommandScope&) { return {}; }
CommandBody edit_redo_command(const CommandScope&) { return {}; }

}  // namespace quorvel
