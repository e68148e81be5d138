// Undo and redo.
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// A step whose target went says so, in the status bar as in the command's result, instead of
// passing for done; one that said what it did shows that as a passing note.
CommandResult step_result(WindowUIContext& ui) {
    const std::string skipped = ui.undo_mgr.skipped();
    if (skipped.empty()) {
        if (const std::string done = ui.undo_mgr.done(); !done.empty() && ui.imgui)
            ui.imgui->show_status_note(done, false);
        return CommandResult{};
    }
    if (ui.imgui) ui.imgui->show_status_note(skipped, true);
    return CommandResult::failed(skipped);
}

// An empty stack is said too: Ctrl+Z that does nothing does not pass for an undo.
CommandResult nothing_to(WindowUIContext& ui, const char* what) {
    const std::string text = std::string("Nothing to ") + what;
    if (ui.imgui) ui.imgui->show_status_note(text, false);
    return CommandResult::failed(text);
}

}  // namespace

CommandBody edit_undo_command(const CommandScope& scope) {
    WindowUIContext* ui = &scope.ui();
    return [ui] { return ui->undo_mgr.undo() ? step_result(*ui) : nothing_to(*ui, "undo"); };
}

CommandBody edit_redo_command(const CommandScope& scope) {
    WindowUIContext* ui = &scope.ui();
    return [ui] { return ui->undo_mgr.redo() ? step_result(*ui) : nothing_to(*ui, "redo"); };
}

}  // namespace quorvel
