// Switching between the built-in themes.
#include <string>

#include "theme/theme_manager.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// `target` empty: the toggle, light from dark and dark from anything else.
CommandBody switch_theme(const CommandScope& scope, std::string target, std::string description) {
    // Only the undo manager's address is captured; the body looks up the theme manager singleton
    // each time it runs.
    UndoManager* undo = &scope.ui().undo_mgr;
    return [undo, target, description] {
        ui::ThemeManager& themes = ui::ThemeManager::instance();
        // Read before set_theme so that the record's undo can return to it.
        std::string previous = themes.current_theme_name();
        std::string chosen = target;
        // For example, from "night" the toggle picks "dark", not "light".
        if (chosen.empty()) chosen = previous == "dark" ? "light" : "dark";
        themes.set_theme(chosen);
        // The same pair of calls that the record's undo and redo run.
        themes.apply_to_imgui();
        // Recorded after the switch has been applied. Choosing the theme already in use still
        // pushes a record.
        push_theme_change(*undo, description, std::move(previous), std::move(chosen));
    };
}

}  // namespace

CommandBody theme_night_command(const CommandScope& scope) {
    return switch_theme(scope, "night", "Switch to night theme");
}

CommandBody theme_dark_command(const CommandScope& scope) {
    return switch_theme(scope, "dark", "Switch to dark theme");
}

CommandBody theme_light_command(const CommandScope& scope) {
    return switch_theme(scope, "light", "Switch to light theme");
}

CommandBody theme_toggle_command(const CommandScope& scope) {
    return switch_theme(scope, "", "Toggle theme");
}

}  // namespace quorvel
