/*
 * Builds the window's built-in command set from two fixed tables of rows and a loop of nine
 * figure-tab commands. Each entry's id, label, key hint, category and icon go to the window's
 * command registry, together with a body that the row's maker builds from one shared CommandScope.
 * Registration order is the leading table, then "figure.tab_1" to "figure.tab_9", then the
 * trailing table, which makes 24 + 9 + 35 = 68 commands. Once the commands are in, a failure
 * listener is installed so that a failing command shows its label and error in the status bar, and
 * then the default shortcuts are bound again. Nothing is registered unless the four required
 * bindings are set.
 */
#include "ui/commands/standard/standard_commands.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "core/logger.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

using BodyMaker = CommandBody (*)(const CommandScope&);

// One command as a table row. The body is not stored here: `body` makes it from the scope at
// registration time, so each body captures what it needs when it is registered, not when the table
// is built.
struct CommandRow {
    const char* id;
    const char* label;
    const char* hint;
    const char* category;
    std::uint16_t icon;  // Font Awesome 6 Free Solid code point
    // A plain function, or a captureless lambda that converts to this pointer type and fixes an
    // extra argument (zoom direction, split direction or tool mode).
    BodyMaker body;
};

// Registered in this order; the nine "figure.tab_N" rows come between the two tables.
const std::array<CommandRow, 24> leading_rows{{
    {"view.reset", "Reset View", "R", "View", 0xF015, view_reset_command},
    {"view.autofit", "Auto-Fit Active Axes", "A", "View", 0, view_autofit_command},
    {"view.toggle_grid", "Toggle Grid", "G", "View", 0xF00A, view_toggle_grid_command},
    {"view.toggle_crosshair", "Toggle Crosshair", "C", "View", 0xF05B,
     view_toggle_crosshair_command},
    {"view.toggle_legend", "Toggle Legend", "L", "View", 0xF06E, view_toggle_legend_command},
    {"view.toggle_border", "Toggle Border", "B", "View", 0, view_toggle_border_command},
    {"view.fullscreen", "Toggle Fullscreen Canvas", "F", "View", 0xF065, view_fullscreen_command},
    {"view.home", "Home (Restore Original View)", "Home", "View", 0xF015, view_home_command},
    {"view.zoom_in", "Zoom In", "", "View", 0xF00E,
     [](const CommandScope& s) { return view_zoom_command(s, true); }},
    {"view.zoom_out", "Zoom Out", "", "View", 0,
     [](const CommandScope& s) { return view_zoom_command(s, false); }},
    // No chord shown: the key 3 switches to the third figure.
    {"view.toggle_3d", "Toggle 2D/3D View", "", "View", 0xF1DE, view_toggle_3d_command},
    {"app.command_palette", "Command Palette", "Ctrl+K", "App", 0xF002,
     app_command_palette_command},
    {"app.cancel", "Cancel / Close", "Escape", "App", 0, app_cancel_command},
    {"data.copy_to_clipboard", "Copy Data to Clipboard (TSV)", "Ctrl+Shift+D", "Data", 0xF0C5,
     data_copy_to_clipboard_command},
    {"file.export_png", "Export PNG", "Ctrl+S", "File", 0xF56E, file_export_png_command},
    {"file.export_svg", "Export SVG", "Ctrl+Shift+S", "File", 0xF56E, file_export_svg_command},
    {"file.save_workspace", "Save Workspace", "", "File", 0xF0C7, file_save_workspace_command},
    {"file.load_workspace", "Load Workspace", "", "File", 0xF07C, file_load_workspace_command},
    {"file.save_figure", "Save Figure", "", "File", 0xF0C7, file_save_figure_command},
    {"file.load_figure", "Load Figure", "", "File", 0xF07C, file_load_figure_command},
    {"edit.undo", "Undo", "Ctrl+Z", "Edit", 0xF0E2, edit_undo_command},
    {"edit.redo", "Redo", "Ctrl+Shift+Z", "Edit", 0xF01E, edit_redo_command},
    {"figure.new", "New Figure", "Ctrl+T", "Figure", 0xF067, figure_new_command},
    {"figure.close", "Close Figure", "Ctrl+W", "Figure", 0xF00D, figure_close_command},
}};

// Registered after the figure tabs. Each table's declared size must equal its number of rows:
// std::array value-initializes any elements left without an initializer, which would leave a row
// with a null `body` that register_rows then calls.
const std::array<CommandRow, 35> trailing_rows{{
    {"figure.next_tab", "Next Figure Tab", "Ctrl+Tab", "Figure", 0, figure_next_tab_command},
    {"figure.prev_tab", "Previous Figure Tab", "Ctrl+Shift+Tab", "Figure", 0,
     figure_prev_tab_command},
    {"series.cycle_selection", "Cycle Series Selection", "Tab", "Series", 0,
     series_cycle_selection_command},
    {"series.copy", "Copy Series", "Ctrl+C", "Series", 0xF0C5, series_copy_command},
    {"series.cut", "Cut Series", "Ctrl+X", "Series", 0xF303, series_cut_command},
    {"series.paste", "Paste Series", "Ctrl+V", "Series", 0xF24D, series_paste_command},
    {"series.delete", "Delete Series", "Delete", "Series", 0xF1F8, series_delete_command},
    // No chord shown: Escape is Cancel / Close.
    {"series.deselect", "Deselect Series", "", "Series", 0, series_deselect_command},
    {"anim.toggle_play", "Toggle Play/Pause", "Space", "Animation", 0xF04B,
     anim_toggle_play_command},
    {"anim.step_back", "Step Frame Back", "[", "Animation", 0xF048, anim_step_back_command},
    {"anim.step_forward", "Step Frame Forward", "]", "Animation", 0xF051,
     anim_step_forward_command},
    {"anim.stop", "Stop Playback", "", "Animation", 0, anim_stop_command},
    {"anim.go_to_start", "Go to Start", "", "Animation", 0, anim_go_to_start_command},
    {"anim.go_to_end", "Go to End", "", "Animation", 0, anim_go_to_end_command},
    {"panel.toggle_timeline", "Toggle Timeline Panel", "T", "Panel", 0xF04B,
     panel_toggle_timeline_command},
    {"panel.toggle_curve_editor", "Toggle Curve Editor", "", "Panel", 0,
     panel_toggle_curve_editor_command},
    {"theme.night", "Switch to Night Theme", "", "Theme", 0xF186, theme_night_command},
    {"theme.dark", "Switch to Dark Theme", "", "Theme", 0xF186, theme_dark_command},
    {"theme.light", "Switch to Light Theme", "", "Theme", 0xF185, theme_light_command},
    {"theme.toggle", "Toggle Dark/Light Theme", "", "Theme", 0xF042, theme_toggle_command},
    {"panel.toggle_inspector", "Toggle Inspector Panel", "", "Panel", 0,
     panel_toggle_inspector_command},
    {"panel.toggle_nav_rail", "Toggle Navigation Rail", "", "Panel", 0xF0C9,
     panel_toggle_nav_rail_command},
    {"panel.toggle_data_editor", "Toggle Data Editor", "", "Panel", 0xF303,
     panel_toggle_data_editor_command},
    {"view.split_right", "Split Right", "Ctrl+\\", "View", 0,
     [](const CommandScope& s) { return view_split_command(s, SplitDirection::Horizontal); }},
    {"view.split_down", "Split Down", "Ctrl+Shift+\\", "View", 0,
     [](const CommandScope& s) { return view_split_command(s, SplitDirection::Vertical); }},
    {"view.close_split", "Close Split Pane", "", "View", 0, view_close_split_command},
    {"view.reset_splits", "Reset All Splits", "", "View", 0, view_reset_splits_command},
    {"tool.pan", "Pan Tool", "", "Tools", 0xF256,
     [](const CommandScope& s) { return tool_command(s, ToolMode::Pan); }},
    {"tool.box_zoom", "Box Zoom Tool", "", "Tools", 0xF00E,
     [](const CommandScope& s) { return tool_command(s, ToolMode::BoxZoom); }},
    {"tool.select", "Select Tool", "", "Tools", 0xF05B,
     [](const CommandScope& s) { return tool_command(s, ToolMode::Select); }},
    {"tool.measure", "Measure Tool", "", "Tools", 0xF546,
     [](const CommandScope& s) { return tool_command(s, ToolMode::Measure); }},
    {"tool.annotate", "Annotate Tool", "", "Tools", 0xF075,
     [](const CommandScope& s) { return tool_command(s, ToolMode::Annotate); }},
    {"tool.roi", "ROI Tool", "", "Tools", 0xF5CB,
     [](const CommandScope& s) { return tool_command(s, ToolMode::ROI); }},
    {"app.new_window", "New Window", "Ctrl+Shift+N", "App", 0xF067, app_new_window_command},
    {"figure.move_to_window", "Move Figure to Window", "Ctrl+Shift+M", "App", 0xF067,
     figure_move_to_window_command},
}};

// A command that could not do what it was asked says why in the status bar, in the colour of
// failures, whoever ran it: the menus, the palette and the keys look at no result. A body
// that said it already keeps its own words, in that colour too ("Nothing to undo").
void say_failure(WindowUIContext& ui, const std::string& label, const std::string& error) {
    ImGuiIntegration* imgui = ui.imgui.get();
    // Without an interface there is no status bar, so the failure is dropped.
    if (imgui == nullptr) return;
    // Only an exact string match counts. A note that differs from the error in any character is
    // replaced by the prefixed message below.
    if (imgui->status_note == error) {
        imgui->status_note_error = true;
        return;
    }
    // For example, label "Export PNG" with error "no figure" shows "Export PNG: no figure",
    // flagged as an error.
    imgui->show_status_note(label + ": " + error, true);
}

// `rows` is taken as auto so that both array sizes are accepted. Each row's body maker runs
// exactly once, here, with the same scope.
void register_rows(CommandRegistry& registry, const CommandScope& scope,
                   const auto& rows) {
    for (const CommandRow& row : rows)
        registry.register_command(row.id, row.label, row.body(scope), row.hint, row.category,
                                  row.icon);
}

}  // namespace

void register_standard_commands(const CommandBindings& bindings) {
    // Only the first four pointers are checked; `session_runtime` and `window_manager` pass to the
    // body makers as they are, null or not.
    if (bindings.ui == nullptr || bindings.registry == nullptr ||
        bindings.active_figure == nullptr || bindings.active_figure_id == nullptr)
        return;
    WindowUIContext& ui = *bindings.ui;
    // The shown body makers take pointers out of this scope (the undo manager, the input handler)
    // rather than keeping the scope itself, which ends with this call.
    const CommandScope scope{bindings, ui.fig_manager};
    // Commands go into the window's own command registry. `bindings.registry` is the figure
    // registry, a separate object.
    CommandRegistry& registry = ui.cmd_registry;

    register_rows(registry, scope, leading_rows);
    // For n = 3 this gives id "figure.tab_3", label "Switch to Figure 3" and hint "3", and the
    // body gets the zero-based index 2.
    for (std::size_t n = 1; n <= 9; ++n) {
        const std::string digit = std::to_string(n);
        registry.register_command("figure.tab_" + digit, "Switch to Figure " + digit,
                                  figure_tab_command(scope, n - 1), digit, "Figure", 0);
    }
    register_rows(registry, scope, trailing_rows);
    // The listener keeps a reference to the window's UI context, so that context must outlive the
    // command registry, as the bindings require of every pointee.
    registry.set_failure_listener([&ui](const std::string& label, const std::string& error) {
        say_failure(ui, label, error);
    });

    // Runs after every command is registered, and binds the defaults again on each call.
    ui.shortcut_mgr.register_defaults();
    // Both totals count everything the registry and the shortcut manager hold, not only what this
    // call added.
    QUORVEL_LOG_INFO("app", "Registered {} commands, {} shortcuts", registry.count(),
                     ui.shortcut_mgr.count());
}

}  // namespace quorvel
