// Undo and redo.
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// A step whose target went says so, in the status bar as in the command's result, instead of
// passing for done.
CommandResult step_result(WindowUIContext& ui) {
    const std::string skipped = ui.undo_mgr.skipped();
    if (skipped.empty()) return CommandResult{};
    if (ui.imgui) ui.imgui->show_status_note(skipped, true);
    return CommandResult::failed(skipped);
}

}  // namespace

CommandBody edit_undo_command(const CommandScope& scope) {
    WindowUIContext* ui = &scope.ui();
    return [ui] { return ui->undo_mgr.undo() ? step_result(*ui) : CommandResult{}; };
}

CommandBody edit_redo_command(const CommandScope& scope) {
    WindowUIContext* ui = &scope.ui();
    return [ui] { return ui->undo_mgr.redo() ? step_result(*ui) : CommandResult{}; };
}

}  // namespace quorvel
