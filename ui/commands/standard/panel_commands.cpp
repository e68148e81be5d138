// Showing and hiding the window's panels.
#include "ui/commands/standard/command_bodies.hpp"

namespace quorvel {

CommandBody panel_toggle_timeline_command(const CommandScope&) { return {}; }
CommandBody panel_toggle_curve_editor_command(const CommandScope&) { return {}; }
CommandBody panel_toggle_inspector_command(const CommandScope&) { return {}; }
CommandBody panel_toggle_nav_rail_command(const CommandScope&) { return {}; }
CommandBody panel_toggle_data_editor_command(const CommandScope&) { return {}; }

}  // namespace quorvel
