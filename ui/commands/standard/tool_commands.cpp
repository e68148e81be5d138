// The six mouse tools.
#include "app/window_ui_context.hpp"
#include "ui/commands/standard/command_bodies.hpp"

namespace quorvel {

CommandBody tool_command(const CommandScope& scope, ToolMode mode) {
    InputHandler* input = &scope.ui().input_handler;
    return [input, mode] { input->set_tool_mode(mode); };
}

}  // namespace quorvel
