/*
 * Builds the four built-in themes from one table. Each row names a ThemeColors member through a
 * pointer-to-member and gives that colour for every theme, in the order of the theme names.
 * builtin_themes walks the table once per theme to assign each member, then copies the few
 * per-theme settings, and every other Theme field keeps its default. Adding a theme means raising
 * builtin_theme_count and giving the names, every row and the settings one more entry. Adding a
 * colour to ThemeColors means adding a row.
 */
#include "theme/builtin_themes.hpp"

#include <array>
#include <cstddef>

namespace quorvel::ui {
namespace {

// This count sizes the names, each row's value array and settings. With std::array, a row that has
// too many colours fails to compile, while a row with too few value-initializes its trailing
// entries without warning.
constexpr std::size_t builtin_theme_count = 4;
// Index i here, in each row's value and in settings refers to the same theme. For example, index 1
// is night throughout.
constexpr std::array<const char*, builtin_theme_count> builtin_theme_names{
    "dark", "night", "light", "high_contrast"};

// One colour of ThemeColors in each built-in theme, in the order of the names above.
struct ColorRow {
    // This is the ThemeColors member the row fills. builtin_themes applies it with .* to each
    // theme's colors.
    Color ThemeColors::*member;
    // This holds one colour per theme, in builtin_theme_names order. It mixes rgba8 hex values
    // with Color literals given as four floats.
    std::array<Color, builtin_theme_count> value;
};

// Row order does not matter, because each row writes through its own member pointer.
// scrollbar_track is all zero in every theme, and accent_glow is all zero in every theme except
// night.
const ColorRow color_rows[] = {
    {&ThemeColors::bg_canvas,
     {{rgba8(0x272727FF), rgba8(0x132032FF), rgba8(0xFFFFFFFF), rgba8(0x000000FF)}}},
    {&ThemeColors::bg_primary,
     {{rgba8(0x212121FF), rgba8(0x07090DFF), rgba8(0xE8EEF6FF), rgba8(0x000000FF)}}},
    {&ThemeColors::bg_secondary,
     {{rgba8(0x2E2E2EFF), rgba8(0x141A22FF), rgba8(0xDCE5F0FF), rgba8(0x1C1C1CFF)}}},
    {&ThemeColors::bg_tertiary,
     {{rgba8(0x363636FF), rgba8(0x1D2530FF), rgba8(0xCDD8E8FF), rgba8(0x2D2D2DFF)}}},
    {&ThemeColors::bg_elevated,
     {{rgba8(0x424242FF), rgba8(0x243041FF), rgba8(0xFFFFFFFF), rgba8(0x3D3D3DFF)}}},
    {&ThemeColors::bg_overlay,
     {{Color{0.0f, 0.0f, 0.0f, 0.5f}, Color{0.0f, 0.02f, 0.04f, 0.6f},
       Color{0.0f, 0.0f, 0.0f, 0.3f}, rgba8(0x000000CC)}}},
    {&ThemeColors::text_primary,
     {{rgba8(0xDCDCDCFF), rgba8(0xE8ECF4FF), rgba8(0x1A1A1AFF), rgba8(0xFFFFFFFF)}}},
    {&ThemeColors::text_secondary,
     {{rgba8(0x909090FF), rgba8(0x9AA6B7FF), rgba8(0x505050FF), rgba8(0xE0E0E0FF)}}},
    {&ThemeColors::text_tertiary,
     {{rgba8(0x5A5A5AFF), rgba8(0x677487FF), rgba8(0x808080FF), rgba8(0xB0B0B0FF)}}},
    {&ThemeColors::text_inverse,
     {{rgba8(0x181818FF), rgba8(0x080B10FF), rgba8(0xFFFFFFFF), rgba8(0x000000FF)}}},
    {&ThemeColors::border_default,
     {{Color{0.3f, 0.3f, 0.3f, 0.65f}, Color{0.3f, 0.35f, 0.42f, 0.68f},
       Color{0.7f, 0.76f, 0.84f, 0.55f}, rgba8(0xFFFFFFFF)}}},
    {&ThemeColors::border_subtle,
     {{Color{0.24f, 0.24f, 0.24f, 0.45f}, Color{0.21f, 0.25f, 0.31f, 0.52f},
       Color{0.78f, 0.83f, 0.9f, 0.4f}, rgba8(0xCCCCCCFF)}}},
    {&ThemeColors::border_strong,
     {{Color{0.48f, 0.48f, 0.48f, 0.8f}, Color{0.46f, 0.52f, 0.62f, 0.88f},
       Color{0.52f, 0.6f, 0.72f, 0.75f}, rgba8(0xFFFFFFFF)}}},
    {&ThemeColors::accent,
     {{rgba8(0xE0E0E0FF), rgba8(0x7C8FD6FF), rgba8(0x0969DAFF), rgba8(0xFFD700FF)}}},
    {&ThemeColors::accent_hover,
     {{rgba8(0xFFFFFFFF), rgba8(0x9EAFEEFF), rgba8(0x0860CAFF), rgba8(0xFFED4EFF)}}},
    {&ThemeColors::accent_muted,
     {{Color{0.88f, 0.88f, 0.88f, 0.2f}, Color{0.49f, 0.56f, 0.84f, 0.3f},
       Color{0.04f, 0.41f, 0.85f, 0.15f}, rgba8(0xFFD7004D)}}},
    {&ThemeColors::accent_subtle,
     {{Color{0.88f, 0.88f, 0.88f, 0.08f}, Color{0.49f, 0.56f, 0.84f, 0.12f},
       Color{0.04f, 0.41f, 0.85f, 0.06f}, rgba8(0xFFD7001A)}}},
    {&ThemeColors::success,
     {{rgba8(0x3FB950FF), rgba8(0x3FB950FF), rgba8(0x1A7F37FF), rgba8(0x00FF00FF)}}},
    {&ThemeColors::warning,
     {{rgba8(0xD29922FF), rgba8(0xD29922FF), rgba8(0x9A6700FF), rgba8(0xFFFF00FF)}}},
    {&ThemeColors::error,
     {{rgba8(0xF85149FF), rgba8(0xF85149FF), rgba8(0xCF222EFF), rgba8(0xFF0000FF)}}},
    {&ThemeColors::info,
     {{rgba8(0xA0A0A0FF), rgba8(0x4D94E8FF), rgba8(0x0969DAFF), rgba8(0xFFD700FF)}}},
    {&ThemeColors::grid_major,
     {{Color{1.0f, 1.0f, 1.0f, 0.18f}, Color{0.82f, 0.86f, 0.93f, 0.25f},
       Color{0.0f, 0.0f, 0.0f, 0.28f}, rgba8(0x666666FF)}}},
    {&ThemeColors::grid_minor,
     {{Color{1.0f, 1.0f, 1.0f, 0.08f}, Color{0.82f, 0.86f, 0.93f, 0.07f},
       Color{0.0f, 0.0f, 0.0f, 0.14f}, rgba8(0x444444FF)}}},
    {&ThemeColors::grid_line,
     {{Color{1.0f, 1.0f, 1.0f, 0.18f}, Color{0.82f, 0.86f, 0.93f, 0.25f},
       Color{0.0f, 0.0f, 0.0f, 0.28f}, rgba8(0x666666FF)}}},
    {&ThemeColors::axis_line,
     {{Color{0.55f, 0.55f, 0.55f, 0.5f}, Color{0.62f, 0.68f, 0.76f, 0.42f},
       Color{0.15f, 0.15f, 0.15f, 0.8f}, rgba8(0xFFFFFFFF)}}},
    {&ThemeColors::tick_label,
     {{rgba8(0xA0A8B0FF), rgba8(0x7E8B9BFF), rgba8(0x303030FF), rgba8(0xFFFFFFFF)}}},
    {&ThemeColors::crosshair,
     {{Color{0.88f, 0.88f, 0.88f, 0.7f}, Color{0.48f, 0.69f, 0.96f, 0.6f},
       Color{0.04f, 0.41f, 0.85f, 0.7f}, rgba8(0xFFD700CC)}}},
    {&ThemeColors::selection_fill,
     {{Color{0.88f, 0.88f, 0.88f, 0.15f}, Color{0.47f, 0.67f, 0.96f, 0.13f},
       Color{0.04f, 0.41f, 0.85f, 0.12f}, rgba8(0xFFD7004D)}}},
    {&ThemeColors::selection_border,
     {{rgba8(0xE0E0E0FF), rgba8(0x76A2E5FF), rgba8(0x0969DAFF), rgba8(0xFFD700FF)}}},
    {&ThemeColors::tooltip_bg,
     {{Color{0.22f, 0.22f, 0.22f, 0.94f}, Color{0.11f, 0.14f, 0.2f, 0.97f},
       rgba8(0xFFFFFFFF), rgba8(0x1C1C1CFF)}}},
    {&ThemeColors::tooltip_border,
     {{Color{0.34f, 0.34f, 0.34f, 0.4f}, Color{0.3f, 0.38f, 0.48f, 0.45f},
       rgba8(0xB8C8DAFF), rgba8(0xFFFFFFFF)}}},
    {&ThemeColors::accent_glow,
     {{rgba8(0x00000000), Color{0.51f, 0.6f, 0.92f, 0.28f}, rgba8(0x00000000), rgba8(0x00000000)}}},
    {&ThemeColors::focus_ring,
     {{rgba8(0xE0E0E0FF), rgba8(0x90A3E9FF), rgba8(0x0969DAFF), rgba8(0xFFD700FF)}}},
    {&ThemeColors::scrollbar_thumb,
     {{rgba8(0xFFFFFF33), Color{0.64f, 0.72f, 0.84f, 0.28f},
       Color{0.0f, 0.0f, 0.0f, 0.22f}, Color{1.0f, 1.0f, 1.0f, 0.5f}}}},
    {&ThemeColors::scrollbar_track,
     {{rgba8(0x00000000), rgba8(0x00000000), rgba8(0x00000000), rgba8(0x00000000)}}},
    {&ThemeColors::section_header_bg,
     {{Color{1.0f, 1.0f, 1.0f, 0.04f}, Color{0.68f, 0.78f, 1.0f, 0.05f},
       Color{0.0f, 0.0f, 0.0f, 0.04f}, Color{1.0f, 1.0f, 1.0f, 0.08f}}}},
    {&ThemeColors::input_bg,
     {{rgba8(0x363636FF), rgba8(0x1E2733FF), rgba8(0xEAF0F8FF), rgba8(0x2D2D2DFF)}}},
    {&ThemeColors::hover_highlight,
     {{Color{0.88f, 0.88f, 0.88f, 0.15f}, Color{0.49f, 0.56f, 0.84f, 0.18f},
       Color{0.04f, 0.41f, 0.85f, 0.12f}, Color{1.0f, 0.84f, 0.0f, 0.3f}}}},
    {&ThemeColors::annotation_bg,
     {{Color{0.22f, 0.22f, 0.22f, 0.88f}, Color{0.1f, 0.13f, 0.18f, 0.92f},
       Color{1.0f, 1.0f, 1.0f, 0.92f}, Color{0.11f, 0.11f, 0.11f, 0.9f}}}},
    {&ThemeColors::roi_fill,
     {{Color{0.88f, 0.88f, 0.88f, 0.1f}, Color{0.47f, 0.67f, 0.96f, 0.12f},
       Color{0.04f, 0.41f, 0.85f, 0.08f}, Color{1.0f, 0.84f, 0.0f, 0.15f}}}},
    {&ThemeColors::roi_border,
     {{Color{0.88f, 0.88f, 0.88f, 0.4f}, Color{0.47f, 0.67f, 0.96f, 0.4f},
       Color{0.04f, 0.41f, 0.85f, 0.4f}, Color{1.0f, 0.84f, 0.0f, 0.6f}}}},
};

// The settings that differ from a default Theme; the rest keep their defaults.
struct Settings {
    // This is copied into theme.colors.glow_intensity, whereas the other two fields are copied
    // into Theme itself.
    float glow_intensity;
    float shadow_intensity;
    bool use_blur;
};

// These are indexed like builtin_theme_names. high_contrast shares night's shadow intensity and
// blur but has zero glow.
constexpr std::array<Settings, builtin_theme_count> settings{{
    {0.0f, 0.0f, false},  // dark
    {0.35f, 1.0f, true},  // night: the only theme with a visible glow
    {0.0f, 0.0f, false},  // light
    {0.0f, 1.0f, true},   // high_contrast
}};

}  // namespace

// Returns fresh copies on each call. The vector starts with default-constructed Themes, so only
// the fields set in the loop differ from a default Theme.
std::vector<Theme> builtin_themes() {
    // The build fails when ThemeColors gains or loses a colour without a matching change to the
    // table. The check covers only the count, so each member must appear in exactly one row, or
    // some member keeps its default.
    static_assert(std::size(color_rows) == theme_color_count);
    std::vector<Theme> themes(builtin_theme_count);
    for (std::size_t i = 0; i < builtin_theme_count; ++i) {
        Theme& theme = themes[i];
        theme.name = builtin_theme_names[i];
        // For theme i, each row writes its value[i] into the member it points to. For example, at
        // i = 1 (night) the bg_canvas row sets bg_canvas to rgba8(0x132032FF).
        for (const ColorRow& row : color_rows) theme.colors.*row.member = row.value[i];
        theme.colors.glow_intensity = settings[i].glow_intensity;
        // Shadow intensity and blur live on Theme rather than on its colors, unlike glow_intensity
        // above.
        theme.shadow_intensity = settings[i].shadow_intensity;
        theme.use_blur = settings[i].use_blur;
    }
    return themes;
}

}  // namespace quorvel::ui
