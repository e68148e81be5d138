/*
 * Builds the table that pairs each colour member of ThemeColors with its name, so code that
 * handles every theme colour, such as the theme file reader and writer, walks one list instead of
 * naming the members.
 */
#include "theme/theme.hpp"

namespace quorvel::ui {

// Walking the fields covers every float only while the struct holds nothing else.
static_assert(sizeof(ThemeColors) == theme_color_count * sizeof(Color) + sizeof(float));

// Stringizing the member makes the name exactly as it is declared, so a theme file key always
// matches the member it is read into.
#define QUORVEL_THEME_COLOR(member) ThemeColorField{#member, &ThemeColors::member}

// Entries follow declaration order and leave out glow_intensity, which is a float. Listing more
// than 41 entries fails to compile, and listing fewer would leave trailing entries with an empty
// name and a null member pointer. Adding a colour to ThemeColors therefore means adding an entry
// here and raising theme_color_count.
const std::array<ThemeColorField, theme_color_count> theme_color_fields{
    QUORVEL_THEME_COLOR(bg_canvas),        QUORVEL_THEME_COLOR(bg_primary),
    QUORVEL_THEME_COLOR(bg_secondary),     QUORVEL_THEME_COLOR(bg_tertiary),
    QUORVEL_THEME_COLOR(bg_elevated),      QUORVEL_THEME_COLOR(bg_overlay),
    QUORVEL_THEME_COLOR(text_primary),     QUORVEL_THEME_COLOR(text_secondary),
    QUORVEL_THEME_COLOR(text_tertiary),    QUORVEL_THEME_COLOR(text_inverse),
    QUORVEL_THEME_COLOR(border_default),   QUORVEL_THEME_COLOR(border_subtle),
    QUORVEL_THEME_COLOR(border_strong),    QUORVEL_THEME_COLOR(accent),
    QUORVEL_THEME_COLOR(accent_hover),     QUORVEL_THEME_COLOR(accent_muted),
    QUORVEL_THEME_COLOR(accent_subtle),    QUORVEL_THEME_COLOR(success),
    QUORVEL_THEME_COLOR(warning),          QUORVEL_THEME_COLOR(error),
    QUORVEL_THEME_COLOR(info),             QUORVEL_THEME_COLOR(grid_major),
    QUORVEL_THEME_COLOR(grid_minor),       QUORVEL_THEME_COLOR(grid_line),
    QUORVEL_THEME_COLOR(axis_line),        QUORVEL_THEME_COLOR(tick_label),
    QUORVEL_THEME_COLOR(crosshair),        QUORVEL_THEME_COLOR(selection_fill),
    QUORVEL_THEME_COLOR(selection_border), QUORVEL_THEME_COLOR(tooltip_bg),
    QUORVEL_THEME_COLOR(tooltip_border),   QUORVEL_THEME_COLOR(accent_glow),
    QUORVEL_THEME_COLOR(focus_ring),       QUORVEL_THEME_COLOR(scrollbar_thumb),
    QUORVEL_THEME_COLOR(scrollbar_track),  QUORVEL_THEME_COLOR(section_header_bg),
    QUORVEL_THEME_COLOR(input_bg),         QUORVEL_THEME_COLOR(hover_highlight),
    QUORVEL_THEME_COLOR(annotation_bg),    QUORVEL_THEME_COLOR(roi_fill),
    QUORVEL_THEME_COLOR(roi_border),
};

#undef QUORVEL_THEME_COLOR

}  // namespace quorvel::ui
