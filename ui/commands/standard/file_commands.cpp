// Image export, workspace and figure files.
#include "ui/commands/standard/command_bodies.hpp"

namespace quorvel {

CommandBody file_export_png_command(const CommandScope&) { return {}; }
CommandBody file_export_svg_command(const CommandScope&) { return {}; }
CommandBody file_save_workspace_command(const CommandScope&) { return {}; }
CommandBody file_load_workspace_command(const CommandScope&) { return {}; }
CommandBody file_save_figure_command(const CommandScope&) { return {}; }
CommandBody file_load_figure_command(const CommandScope&) { return {}; }

}  // namespace quorvel
