// Creating, closing and switching the window's figures.
#include "ui/commands/standard/command_bodies.hpp"

namespace quorvel {

CommandBody figure_new_command(const CommandScope&) { return {}; }
CommandBody figure_close_command(const CommandScope&) { return {}; }
CommandBody figure_tab_command(const CommandScope&, std::size_t) { return {}; }
CommandBody figure_next_tab_command(const CommandScope&) { return {}; }
CommandBody figure_prev_tab_command(const CommandScope&) { return {}; }

}  // namespace quorvel
