#pragma once

struct ImFont;

namespace quorvel::ui {
struct ThemeColors;
}

// The themed buttons of the timeline and curve-editor panels. Inside an ImGui frame; every
// pushed style is popped before returning.
namespace quorvel {

// A square button of edge `size` showing `label` (a glyph) in `font`: accent-filled when
// primary, tinted when active, else transparent until hovered. Whether it was clicked.
bool panel_icon_button(const char* label, bool active, bool primary, ImFont* font,
                       const ui::ThemeColors& colors, float size);

// A rounded, auto-sized button that shows `flag` as on or off; a click inverts it.
// Whether it was clicked.
bool panel_toggle_button(const ui::ThemeColors& colors, const char* label, bool& flag);

}  // namespace quorvel
