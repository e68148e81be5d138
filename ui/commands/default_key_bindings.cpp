// The key map the application ships with. There is no file or setting for bindings:
// this table is the whole key map. Several keys have a plain and a modified meaning that
// must stay apart (S selects the select tool, Ctrl+S exports a PNG).

#include <string>
#include <string_view>

#include "ui/commands/key_codes.hpp"
#include "ui/commands/shortcut_manager.hpp"

namespace quorvel {
namespace {

struct DefaultBinding {
    int key;
    unsigned mods;
    std::string_view command_id;
};

constexpr unsigned ctrl = mod::ctrl;
constexpr unsigned ctrl_shift = mod::ctrl | mod::shift;

// In binding order; the digit keys 1-9 are bound after this part (see register_defaults).
constexpr DefaultBinding leading_bindings[] = {
    {'R', 0, "view.reset"},
    {'A', 0, "view.autofit"},
    {'G', 0, "view.toggle_grid"},
    {'C', 0, "view.toggle_crosshair"},
    {'F', 0, "view.fullscreen"},
    {key::home, 0, "view.home"},
    {'K', ctrl, "app.command_palette"},
    {'S', ctrl, "file.export_png"},
    {'S', ctrl_shift, "file.export_svg"},
    {'T', ctrl, "figure.new"},
    {'W', ctrl, "figure.close"},
    {'Q', 0, "figure.close"},
    {'Z', ctrl, "edit.undo"},
    {'Z', ctrl_shift, "edit.redo"},
    {key::slash, ctrl, "view.split_right"},
    {key::slash, ctrl_shift, "view.split_down"},
    {key::backslash, ctrl, "view.split_right"},
    {key::backslash, ctrl_shift, "view.split_down"},
    {key::space, 0, "anim.toggle_play"},
    {key::left_bracket, 0, "anim.step_back"},
    {key::right_bracket, 0, "anim.step_forward"},
    {'T', 0, "panel.toggle_timeline"},
    {'T', mod::shift, "panel.toggle_curve_editor"},
};

constexpr DefaultBinding trailing_bindings[] = {
    {key::tab, 0, "series.cycle_selection"},
    {key::tab, ctrl, "figure.next_tab"},
    {key::tab, ctrl_shift, "figure.prev_tab"},
    {'N', ctrl_shift, "app.new_window"},
    {'M', ctrl_shift, "figure.move_to_window"},
    {'C', ctrl, "series.copy"},
    {'X', ctrl, "series.cut"},
    {'V', ctrl, "series.paste"},
    {key::del, 0, "series.delete"},
    {'D', ctrl_shift, "data.copy_to_clipboard"},
    {'P', 0, "tool.pan"},
    {'S', 0, "tool.select"},
    {'Z', 0, "tool.box_zoom"},
    {'M', 0, "tool.measure"},
    {'L', 0, "view.toggle_legend"},
    {'B', 0, "view.toggle_border"},
    {key::escape, 0, "app.cancel"},
};

}  // namespace

void ShortcutManager::register_defaults() {
    const auto bind_all = [this](const auto& table) {
        for (const auto& b : table) {
            bind({b.key, static_cast<std::uint8_t>(b.mods)}, std::string(b.command_id));
        }
    };
    bind_all(leading_bindings);
    // The digits 1-9 switch to the figure tab of that number.
    for (char digit = '1'; digit <= '9'; ++digit) {
        bind({digit, 0}, std::string("figure.tab_") + digit);
    }
    bind_all(trailing_bindings);
}

}  // namespace quorvel
