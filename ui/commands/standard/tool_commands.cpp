// The six mouse tools.
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {

CommandBody tool_command(const CommandScope& scope, ToolMode mode) {
    InputHandler* input = &scope.ui().input_handler;
    // Each run sets the same fixed mode, and no undo record is pushed.
    return [input, mode] { input->set_tool_mode(mode); };
}

}  // namespace quorvel
