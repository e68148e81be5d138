// The series selection and the series clipboard.
#include "ui/commands/standard/command_bodies.hpp"

namespace quorvel {

CommandBody series_cycle_selection_command(const CommandScope&) { return {}; }
CommandBody series_copy_command(const CommandScope&) { return {}; }
CommandBody series_cut_command(const CommandScope&) { return {}; }
CommandBody series_paste_command(const CommandScope&) { return {}; }
CommandBody series_delete_command(const CommandScope&) { return {}; }
CommandBody series_deselect_command(const CommandScope&) { return {}; }

}  // namespace quorvel
