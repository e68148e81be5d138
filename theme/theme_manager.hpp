#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "theme/color.hpp"
#include "theme/data_palette.hpp"
#include "theme/theme.hpp"

namespace quorvel::ui {

class Renderer;

// The process-wide holder of themes and data palettes: which theme is current, the
// animated blends between themes and between palettes, the ImGui style derived from the
// current theme, and theme files. Main thread only; it takes no lock.
//
// Every drawing part reads instance().colors() when it draws, so a switch or a
// transition step shows on the next frame without any notification.
class ThemeManager {
public:
    // The process-wide manager, filled on first use with the four built-in themes and
    // eight palettes, "night" current.
    static ThemeManager& instance();

    // An empty manager: no theme, no palette, nothing current. Only instance() fills
    // itself with the built-in themes.
    ThemeManager() = default;
    ThemeManager(const ThemeManager&) = delete;
    ThemeManager& operator=(const ThemeManager&) = delete;

    // --- Themes ---------------------------------------------------------------------

    // Makes a registered theme current and restyles ImGui; an unknown name changes
    // nothing. A running transition keeps presenting its blend and ends on its own target.
    void set_theme(const std::string& name);
    // Stores the theme under `name` (its name becomes `name`), replacing one of that name
    // in place (and restyling ImGui when that is the current theme). Makes it current only
    // when no theme is current.
    void register_theme(const std::string& name, Theme theme);

    // The current theme, or a default Theme while none is current.
    const Theme& current() const;
    // The presented colours: the blend during a transition, else the current theme's.
    // The reference stays valid for the life of the manager.
    const ThemeColors& colors() const;
    const std::string& current_theme_name() const;

    // Blends the presented colours into the named theme's over `duration` seconds of
    // update() calls. Ignored for an unknown name or while no theme is current.
    void transition_to(const std::string& name, float duration);
    bool is_transitioning() const;
    // Advances a running theme transition, then a running palette transition.
    void update(float dt);

    // a + (b - a) * t for every float of the set; t is not limited.
    ThemeColors interpolate_colors(const ThemeColors& a, const ThemeColors& b, float t) const;
    // One colour of the current theme (never of a blend) by name, for a fixed set of 19
    // names; any other name, or no current theme, gives opaque black.
    Color get_color(const std::string& name) const;
    Color lerp_color(const std::string& name, const Color& target, float t) const;

    // Writes the presented theme into the style of the current ImGui context; does
    // nothing without a current theme or ImGui context.
    void apply_to_imgui();
    // Does nothing: the renderer reads colors() itself whenever it draws.
    void apply_to_renderer(Renderer& renderer);

    // --- Data palettes ----------------------------------------------------------------

    // Copies the registered palette into the current theme and stops a palette transition.
    void set_data_palette(const std::string& name);
    void register_data_palette(const std::string& name, DataPalette palette);
    // The blend during a palette transition, else the current theme's palette.
    const DataPalette& current_data_palette() const;
    // The registered palette, or an empty palette for an unknown name.
    const DataPalette& get_data_palette(const std::string& name) const;
    // Registered palette names, sorted ascending.
    const std::vector<std::string>& available_data_palettes() const;
    // Blends the presented palette into the named one; a duration <= 0 switches at once.
    void transition_palette(const std::string& name, float duration);
    bool is_palette_transitioning() const;

    // --- Theme files ------------------------------------------------------------------

    // Writes the current theme (not a running blend) as a theme file; false when no theme
    // is current or the file cannot be written.
    bool export_theme(const std::string& path) const;
    // Reads a theme file and registers its theme under the name it holds; false when the
    // file is missing, unreadable, truncated, of a later version or has no name.
    bool import_theme(const std::string& path);
    // Writes the current theme to the default theme file, creating its folder. False when
    // the home folder is unknown; a folder that cannot be created raises
    // std::filesystem::filesystem_error.
    bool save_current_as_default();
    // Reads the default theme file, when there is one, and makes its theme current.
    // Never throws: a file that cannot be used leaves the current theme and is logged.
    void load_default();

private:
    void initialize_default_themes();
    void initialize_data_palettes();
    void step_theme_transition(float dt);
    void step_palette_transition(float dt);
    const std::string& resolve_default_theme_path();
    // Registers the theme of a theme file and returns its name; logs why it cannot.
    std::optional<std::string> import_theme_file(const std::string& path);

    std::unordered_map<std::string, Theme> themes;  // node-based: current_theme stays valid
    std::string current_theme_name_ = "night";
    Theme* current_theme = nullptr;

    std::unordered_map<std::string, DataPalette> data_palettes;
    mutable std::vector<std::string> palette_names;
    mutable bool palette_names_stale = true;

    bool transition_active = false;
    float transition_elapsed = 0.0f;
    float transition_duration = 0.0f;
    ThemeColors transition_from;
    ThemeColors transition_to_colors;
    std::string transition_target;
    ThemeColors blended_colors;  // presented while transition_active

    bool palette_transition_active = false;
    float palette_elapsed = 0.0f;
    float palette_duration = 0.0f;
    std::vector<Color> palette_from;
    std::vector<Color> palette_to;
    std::string palette_target;
    DataPalette blended_palette;  // presented while palette_transition_active

    std::string default_theme_path;
};

}  // namespace quorvel::ui
