// The command palette and the cancel key.
#include "ui/chrome/command_palette.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {

// Both bodies keep a pointer to the window's palette taken when they are built.
CommandBody app_command_palette_command(const CommandScope& scope) {
    CommandPalette* palette = &scope.ui().cmd_palette;
    return [palette] { palette->toggle(); };
}

// With the palette closed, this body has no effect.
CommandBody app_cancel_command(const CommandScope& scope) {
    CommandPalette* palette = &scope.ui().cmd_palette;
    return [palette] {
        if (palette->is_open()) palette->close();
    };
}

}  // namespace quorvel
