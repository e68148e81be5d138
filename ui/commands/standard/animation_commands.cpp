// Timeline transport.
#include "ui/commands/standard/command_bodies.hpp"

namespace quorvel {

CommandBody anim_toggle_play_command(const CommandScope&) { return {}; }
CommandBody anim_step_back_command(const CommandScope&) { return {}; }
CommandBody anim_step_forward_command(const CommandScope&) { return {}; }
CommandBody anim_stop_command(const CommandScope&) { return {}; }
CommandBody anim_go_to_start_command(const CommandScope&) { return {}; }
CommandBody anim_go_to_end_command(const CommandScope&) { return {}; }

}  // namespace quorvel
