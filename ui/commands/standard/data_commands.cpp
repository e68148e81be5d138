// Copying the data of series to the clipboard.
#include "ui/commands/standard/command_bodies.hpp"

namespace quorvel {

CommandBody data_copy_to_clipboard_command(const CommandScope&) { return {}; }

}  // namespace quorvel
