/*
 * Holds, as compile-time data with no functions, the 68 built-in commands in the form the existing
 * comment below describes. Each row is an ExpectedCommand with its id, label, hint, category and
 * icon. The table is an inline constexpr std::array, so every test file that includes this header
 * shares one definition, and the array size is fixed at the row count. A row added or removed
 * without the size changed does not compile when there are too many rows; when there are too few,
 * the trailing elements are value-initialised.
 */
#pragma once

#include <array>
#include <cstdint>

namespace quorvel::test {

// One row of the table, an aggregate filled in member order. Its text members point at string
// literals, which have static storage, so the whole table can be constexpr and the pointers never
// dangle.
struct ExpectedCommand {
    // A dotted id such as "view.reset". The part before the dot does not always match the
    // category: "tool.pan" sits in "Tools", and "figure.move_to_window" sits in "App".
    const char* id;
    const char* label;
    // The key text exactly as written in the row, such as "Ctrl+Shift+D" or "Home". It is an empty
    // string in rows that give none, such as "view.zoom_in". A backslash key is written escaped,
    // so "Ctrl+\\" holds a single backslash.
    const char* hint;
    // The grouping text. Several id prefixes can map to the same category, and one prefix can map
    // to two: "figure." rows sit in "Figure" or "App".
    const char* category;
    // A 16-bit value. Many rows hold 0, and some values repeat across rows, as 0xF015 does for
    // both "view.reset" and "view.home".
    std::uint16_t icon;
};

// The built-in commands as the palette, menus and control servers must see them.
inline constexpr std::array<ExpectedCommand, 68> expected_commands{{
    {"view.reset", "Reset View", "R", "View", 0xF015},
    {"view.autofit", "Auto-Fit Active Axes", "A", "View", 0},
    {"view.toggle_grid", "Toggle Grid", "G", "View", 0xF00A},
    {"view.toggle_crosshair", "Toggle Crosshair", "C", "View", 0xF05B},
    {"view.toggle_legend", "Toggle Legend", "L", "View", 0xF06E},
    {"view.toggle_border", "Toggle Border", "B", "View", 0},
    {"view.fullscreen", "Toggle Fullscreen Canvas", "F", "View", 0xF065},
    {"view.home", "Home (Restore Original View)", "Home", "View", 0xF015},
    {"view.zoom_in", "Zoom In", "", "View", 0xF00E},
    {"view.zoom_out", "Zoom Out", "", "View", 0},
    {"view.toggle_3d", "Toggle 2D/3D View", "", "View", 0xF1DE},
    {"app.command_palette", "Command Palette", "Ctrl+K", "App", 0xF002},
    {"app.cancel", "Cancel / Close", "Escape", "App", 0},
    {"data.copy_to_clipboard", "Copy Data to Clipboard (TSV)", "Ctrl+Shift+D", "Data", 0xF0C5},
    {"file.export_png", "Export PNG", "Ctrl+S", "File", 0xF56E},
    {"file.export_svg", "Export SVG", "Ctrl+Shift+S", "File", 0xF56E},
    {"file.save_workspace", "Save Workspace", "", "File", 0xF0C7},
    {"file.load_workspace", "Load Workspace", "", "File", 0xF07C},
    {"file.save_figure", "Save Figure", "", "File", 0xF0C7},
    {"file.load_figure", "Load Figure", "", "File", 0xF07C},
    {"edit.undo", "Undo", "Ctrl+Z", "Edit", 0xF0E2},
    {"edit.redo", "Redo", "Ctrl+Shift+Z", "Edit", 0xF01E},
    {"figure.new", "New Figure", "Ctrl+T", "Figure", 0xF067},
    {"figure.close", "Close Figure", "Ctrl+W", "Figure", 0xF00D},
    {"figure.tab_1", "Switch to Figure 1", "1", "Figure", 0},
    {"figure.tab_2", "Switch to Figure 2", "2", "Figure", 0},
    {"figure.tab_3", "Switch to Figure 3", "3", "Figure", 0},
    {"figure.tab_4", "Switch to Figure 4", "4", "Figure", 0},
    {"figure.tab_5", "Switch to Figure 5", "5", "Figure", 0},
    {"figure.tab_6", "Switch to Figure 6", "6", "Figure", 0},
    {"figure.tab_7", "Switch to Figure 7", "7", "Figure", 0},
    {"figure.tab_8", "Switch to Figure 8", "8", "Figure", 0},
    {"figure.tab_9", "Switch to Figure 9", "9", "Figure", 0},
    {"figure.next_tab", "Next Figure Tab", "Ctrl+Tab", "Figure", 0},
    {"figure.prev_tab", "Previous Figure Tab", "Ctrl+Shift+Tab", "Figure", 0},
    {"series.cycle_selection", "Cycle Series Selection", "Tab", "Series", 0},
    {"series.copy", "Copy Series", "Ctrl+C", "Series", 0xF0C5},
    {"series.cut", "Cut Series", "Ctrl+X", "Series", 0xF303},
    {"series.paste", "Paste Series", "Ctrl+V", "Series", 0xF24D},
    {"series.delete", "Delete Series", "Delete", "Series", 0xF1F8},
    {"series.deselect", "Deselect Series", "", "Series", 0},
    {"anim.toggle_play", "Toggle Play/Pause", "Space", "Animation", 0xF04B},
    {"anim.step_back", "Step Frame Back", "[", "Animation", 0xF048},
    {"anim.step_forward", "Step Frame Forward", "]", "Animation", 0xF051},
    {"anim.stop", "Stop Playback", "", "Animation", 0},
    {"anim.go_to_start", "Go to Start", "", "Animation", 0},
    {"anim.go_to_end", "Go to End", "", "Animation", 0},
    {"panel.toggle_timeline", "Toggle Timeline Panel", "T", "Panel", 0xF04B},
    {"panel.toggle_curve_editor", "Toggle Curve Editor", "", "Panel", 0},
    {"theme.night", "Switch to Night Theme", "", "Theme", 0xF186},
    {"theme.dark", "Switch to Dark Theme", "", "Theme", 0xF186},
    {"theme.light", "Switch to Light Theme", "", "Theme", 0xF185},
    {"theme.toggle", "Toggle Dark/Light Theme", "", "Theme", 0xF042},
    {"panel.toggle_inspector", "Toggle Inspector Panel", "", "Panel", 0},
    {"panel.toggle_nav_rail", "Toggle Navigation Rail", "", "Panel", 0xF0C9},
    {"panel.toggle_data_editor", "Toggle Data Editor", "", "Panel", 0xF303},
    {"view.split_right", "Split Right", "Ctrl+\\", "View", 0},
    {"view.split_down", "Split Down", "Ctrl+Shift+\\", "View", 0},
    {"view.close_split", "Close Split Pane", "", "View", 0},
    {"view.reset_splits", "Reset All Splits", "", "View", 0},
    {"tool.pan", "Pan Tool", "", "Tools", 0xF256},
    {"tool.box_zoom", "Box Zoom Tool", "", "Tools", 0xF00E},
    {"tool.select", "Select Tool", "", "Tools", 0xF05B},
    {"tool.measure", "Measure Tool", "", "Tools", 0xF546},
    {"tool.annotate", "Annotate Tool", "", "Tools", 0xF075},
    {"tool.roi", "ROI Tool", "", "Tools", 0xF5CB},
    {"app.new_window", "New Window", "Ctrl+Shift+N", "App", 0xF067},
    {"figure.move_to_window", "Move Figure to Window", "Ctrl+Shift+M", "App", 0xF067},
}};

}  // namespace quorvel::test
