// The command palette and cancel commands.
#include "ui/commands/standard/command_bodies.hpp"

namespace quorvel {

CommandBody app_command_palette_command(const CommandScope&) { return {}; }
CommandBody app_cancel_command(const CommandScope&) { return {}; }

}  // namespace quorvel
