#pragma once

#include <array>
#include <string>
#include <string_view>

#include "theme/color.hpp"
#include "theme/data_palette.hpp"

namespace quorvel::ui {

// Every colour a theme gives the interface and the plots. The member names are also the
// keys of the theme file, written in this order.
struct ThemeColors {
    Color bg_canvas;          // every figure's render pass is cleared to it
    Color bg_primary;         // outermost interface background
    Color bg_secondary;       // panels and windows
    Color bg_tertiary;        // raised controls: buttons, headers
    Color bg_elevated;
    Color bg_overlay;         // dimming behind modal windows
    Color text_primary;
    Color text_secondary;     // also 2D axis labels
    Color text_tertiary;      // disabled and hint text
    Color text_inverse;       // text on accent-coloured surfaces
    Color border_default;
    Color border_subtle;
    Color border_strong;
    Color accent;
    Color accent_hover;
    Color accent_muted;
    Color accent_subtle;
    Color success;
    Color warning;
    Color error;
    Color info;
    Color grid_major;
    Color grid_minor;
    Color grid_line;
    Color axis_line;
    Color tick_label;
    Color crosshair;
    Color selection_fill;
    Color selection_border;
    Color tooltip_bg;
    Color tooltip_border;
    Color accent_glow;
    float glow_intensity = 0.0f;  // strength of accent_glow, 0 = none
    Color focus_ring;
    Color scrollbar_thumb;
    Color scrollbar_track;
    Color section_header_bg;
    Color input_bg;
    Color hover_highlight;
    Color annotation_bg;
    Color roi_fill;
    Color roi_border;
};

// One colour member of ThemeColors with its name, for code that walks all of them.
struct ThemeColorField {
    std::string_view name;
    Color ThemeColors::*member;
};

inline constexpr std::size_t theme_color_count = 41;

// The 41 colours of ThemeColors in declaration order (glow_intensity is not a colour).
extern const std::array<ThemeColorField, theme_color_count> theme_color_fields;

// A complete theme: colours, the palette it carries and presentation settings.
struct Theme {
    std::string name;  // the key under which the manager keeps it
    ThemeColors colors;
    DataPalette data_palette;
    float opacity_panel = 0.95f;  // ImGui window background; negative keeps bg_secondary's alpha
    float opacity_tooltip = 0.98f;
    float shadow_intensity = 1.0f;
    float border_width = 1.0f;
    bool use_blur = true;
    float animation_speed = 1.0f;
    bool enable_animations = true;
    // Convert theme colours from sRGB to linear before handing them to ImGui or the GPU.
    bool linearize_colors = false;
};

}  // namespace quorvel::ui
