// Opening windows and moving figures between them.
#include "ui/commands/standard/command_bodies.hpp"

namespace quorvel {

CommandBody app_new_window_command(const CommandScope&) { return {}; }
CommandBody figure_move_to_window_command(const CommandScope&) { return {}; }

}  // namespace quorvel
