// Theme switches.
#include "ui/commands/standard/command_bodies.hpp"

namespace quorvel {

CommandBody theme_night_command(const CommandScope&) { return {}; }
CommandBody theme_dark_command(const CommandScope&) { return {}; }
CommandBody theme_light_command(const CommandScope&) { return {}; }
CommandBody theme_toggle_command(const CommandScope&) { return {}; }

}  // namespace quorvel
