// Timeline, curve editor, inspector, navigation rail and data editor panels.
#include <string>

#include "ui/commands/standard/command_bodies.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// Flips one layout flag of the window and records it as `shown` / `hidden`.
CommandBody toggle_layout(const CommandScope& scope, bool nav_rail, const char* shown,
                          const char* hidden) {
    // The body keeps a pointer to the window's context, so that context must outlive the body.
    WindowUIContext* ui = &scope.ui();
    return [ui, nav_rail, shown, hidden] {
        // Without imgui nothing changes and no undo record is pushed.
        if (!ui->imgui) return;
        LayoutManager& layout = ui->imgui->layout_manager();
        const bool was = nav_rail ? layout.is_nav_rail_expanded() : layout.is_inspector_visible();
        // Only the toggled flag is set in before and after. The other LayoutFlags fields keep
        // their defaults.
        LayoutFlags before;
        LayoutFlags after;
        if (nav_rail) {
            before.nav_rail_expanded = was;
            after.nav_rail_expanded = !was;
        } else {
            before.inspector_visible = was;
            after.inspector_visible = !was;
        }
        apply_layout_flags(*ui, after);
        // The label follows the state before the flip: a visible inspector is recorded as the
        // hidden label.
        push_layout_change(ui->undo_mgr, *ui, was ? hidden : shown, before, after);
    };
}

}  // namespace

CommandBody panel_toggle_timeline_command(const CommandScope& scope) {
    WindowUIContext* ui = &scope.ui();
    return [ui] {
        // The timeline and the curve editor flip without an undo record, unlike the layout
        // toggles.
        if (ui->imgui) ui->imgui->show_timeline = !ui->imgui->show_timeline;
    };
}

CommandBody panel_toggle_curve_editor_command(const CommandScope& scope) {
    WindowUIContext* ui = &scope.ui();
    return [ui] {
        if (ui->imgui) ui->imgui->show_curve_editor = !ui->imgui->show_curve_editor;
    };
}

CommandBody panel_toggle_inspector_command(const CommandScope& scope) {
    return toggle_layout(scope, false, "Show inspector", "Hide inspector");
}

CommandBody panel_toggle_nav_rail_command(const CommandScope& scope) {
    return toggle_layout(scope, true, "Expand nav rail", "Collapse nav rail");
}

// The data editor is drawn inside the inspector: showing it shows the inspector.
CommandBody panel_toggle_data_editor_command(const CommandScope& scope) {
    // Flips the same inspector flag as the inspector toggle. Only the undo label differs.
    return toggle_layout(scope, false, "Show data editor", "Hide data editor");
}

}  // namespace quorvel
