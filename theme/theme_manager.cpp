/*
 * Keeps named themes and data palettes in hash maps and points at the current theme, whose map
 * node stays put, so the pointer survives later inserts. set_theme and register_theme move that
 * pointer and restyle ImGui. transition_to and transition_palette take snapshots of the presented
 * colours and of the target, and update(dt) advances them along an ease-in-out curve until they
 * end by calling set_theme or set_data_palette. While a blend runs, colors() and
 * current_data_palette() return the blend instead of the theme's own values. current() and
 * get_data_palette fall back to static default objects when nothing matches.
 */
#include "theme/theme_manager.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "core/logger.hpp"
#include "theme/builtin_palettes.hpp"
#include "theme/builtin_themes.hpp"

namespace quorvel::ui {
namespace {

// Fallbacks handed out while nothing matches; they live until the process ends.
const Theme& fallback_theme() {
    // Function-local statics are built on first use and live to the end of the process, so
    // references to them never dangle.
    static const Theme theme;
    return theme;
}

const DataPalette& empty_palette() {
    static const DataPalette palette;
    return palette;
}

// Quadratic ease-in-out: 0 at t = 0, 0.5 at 0.5, 1 at 1.
float ease_in_out(float t) {
    // Two parabolas meet at t = 0.5; e.g. 0.25 gives 2 × 0.0625 = 0.125 and 0.75 gives (4 - 1.5) ×
    // 0.75 - 1 = 0.875, symmetric about the midpoint.
    return t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f;
}

// True once `elapsed` reaches `duration`; a duration of 0 or less (or NaN) is over at
// once, so the fraction elapsed / duration is only taken while it is below 1.
bool finished(float elapsed, float duration) {
    // !(duration > 0) is true for 0, for negatives and for NaN alike.
    return elapsed >= duration || !(duration > 0.0f);
}

// The colours that get_color answers for; the rest are reached through colors().
constexpr std::array<std::string_view, 19> named_colors{
    "bg_canvas",   "bg_primary",   "bg_secondary", "bg_tertiary", "text_primary",
    "text_secondary", "border_default", "border_subtle", "accent",  "accent_hover",
    "success",     "warning",      "error",        "info",        "grid_major",
    "grid_minor",  "grid_line",    "focus_ring",   "accent_glow",
};

}  // namespace

ThemeManager& ThemeManager::instance() {
    static ThemeManager manager;
    // The built-ins are loaded once, while the map is still empty.
    if (manager.themes.empty()) {
        // The first built-in registered becomes current through register_theme; set_theme then
        // switches to night, and an unknown name would leave that first one current.
        manager.initialize_default_themes();
        manager.initialize_data_palettes();
        manager.set_theme("night");
    }
    return manager;
}

void ThemeManager::initialize_default_themes() {
    for (Theme& theme : builtin_themes()) {
        // The name is copied first: register_theme takes the theme by value, and moving it into
        // the parameter can empty theme.name before it is read.
        const std::string name = theme.name;
        register_theme(name, std::move(theme));
    }
}

void ThemeManager::initialize_data_palettes() {
    for (DataPalette& palette : builtin_data_palettes()) {
        const std::string name = palette.name;
        register_data_palette(name, std::move(palette));
    }
}

// --- Themes ---------------------------------------------------------------------------

void ThemeManager::set_theme(const std::string& name) {
    const auto it = themes.find(name);
    if (it == themes.end()) return;
    QUORVEL_LOG_TRACE("theme", "Theme changed to '{}'", name);
    // Stores the map key and a pointer into the map node; insert_or_assign reuses the node for a
    // known key, so both stay valid when the theme is replaced.
    current_theme_name_ = it->first;
    current_theme = &it->second;
    apply_to_imgui();
}

void ThemeManager::register_theme(const std::string& name, Theme theme) {
    const std::string key = name;  // `name` may refer into the theme being replaced
    theme.name = key;
    // For a known key the existing node is reused, so a current_theme pointing at it now sees the
    // new contents; e.g. re-registering the current theme restyles ImGui without moving the
    // pointer.
    const auto it = themes.insert_or_assign(key, std::move(theme)).first;
    if (current_theme == nullptr) {
        set_theme(key);
    } else if (current_theme == &it->second) {
        apply_to_imgui();  // the current theme changed in place: the style follows it
    }
}

const Theme& ThemeManager::current() const {
    return current_theme != nullptr ? *current_theme : fallback_theme();
}

const ThemeColors& ThemeManager::colors() const {
    // A member is returned either way, so the reference outlives the call.
    return transition_active ? blended_colors : current().colors;
}

const std::string& ThemeManager::current_theme_name() const { return current_theme_name_; }

void ThemeManager::transition_to(const std::string& name, float duration) {
    const auto it = themes.find(name);
    // The current theme stays as it is until the transition ends; only the presented colours move.
    if (it == themes.end() || current_theme == nullptr) return;
    transition_elapsed = 0.0f;
    transition_duration = duration;
    // A transition started during another continues from the blend shown right now.
    transition_from = transition_active ? blended_colors : current_theme->colors;
    transition_to_colors = it->second.colors;
    transition_target = it->first;
    // Presents the start colours at once, so colors() does not jump before the first update.
    blended_colors = transition_from;
    transition_active = true;
}

bool ThemeManager::is_transitioning() const { return transition_active; }

void ThemeManager::update(float dt) {
    if (transition_active) step_theme_transition(dt);
    if (palette_transition_active) step_palette_transition(dt);
}

void ThemeManager::step_theme_transition(float dt) {
    transition_elapsed += dt;
    // Checked before dividing, so a zero, negative or NaN duration ends on the first update
    // without a division by zero.
    if (finished(transition_elapsed, transition_duration)) {
        transition_active = false;
        set_theme(transition_target);  // restyles ImGui with the target's own colours
        return;
    }
    // The fraction lies in [0, 1) here; e.g. 0.3 s of 1.2 s is 0.25, eased to 0.125.
    const float eased = ease_in_out(transition_elapsed / transition_duration);
    blended_colors = interpolate_colors(transition_from, transition_to_colors, eased);
    apply_to_imgui();
}

ThemeColors ThemeManager::interpolate_colors(const ThemeColors& a, const ThemeColors& b,
                                             float t) const {
    ThemeColors out;
    for (const ThemeColorField& field : theme_color_fields) {
        // Member pointers walk every colour listed in theme_color_fields; members of ThemeColors
        // outside that list, other than glow_intensity, keep the defaults of a new ThemeColors.
        out.*field.member = lerp(a.*field.member, b.*field.member, t);
    }
    // fma gives a + (b - a) × t with one rounding; e.g. going from 0.2 to 1.0 at t = 0.5 gives
    // 0.6.
    out.glow_intensity = std::fma(b.glow_intensity - a.glow_intensity, t, a.glow_intensity);
    return out;
}

Color ThemeManager::get_color(const std::string& name) const {
    if (current_theme == nullptr) return {};
    // Two linear scans: the name must be in named_colors and must also match a theme_color_fields
    // entry, or a default Color comes back.
    if (std::find(named_colors.begin(), named_colors.end(), name) == named_colors.end()) {
        return {};
    }
    for (const ThemeColorField& field : theme_color_fields) {
        // Reads the stored theme, so during a transition this can differ from colors().
        if (field.name == name) return current_theme->colors.*field.member;
    }
    return {};
}

Color ThemeManager::lerp_color(const std::string& name, const Color& target, float t) const {
    return lerp(get_color(name), target, t);
}

void ThemeManager::apply_to_renderer(Renderer& /*renderer*/) {}

// --- Data palettes --------------------------------------------------------------------

void ThemeManager::set_data_palette(const std::string& name) {
    const auto it = data_palettes.find(name);
    if (it == data_palettes.end()) return;
    // The palette is copied into the theme, so later re-registration does not reach it; with no
    // current theme, only the transition stops.
    if (current_theme != nullptr) current_theme->data_palette = it->second;
    palette_transition_active = false;
}

void ThemeManager::register_data_palette(const std::string& name, DataPalette palette) {
    const std::string key = name;  // `name` may refer into the palette being replaced
    palette.name = key;
    data_palettes[key] = std::move(palette);
    // Nothing already copied into a theme changes; only the sorted name list is rebuilt on the
    // next request.
    palette_names_stale = true;
}

const DataPalette& ThemeManager::current_data_palette() const {
    if (palette_transition_active) return blended_palette;
    return current_theme != nullptr ? current_theme->data_palette : empty_palette();
}

const DataPalette& ThemeManager::get_data_palette(const std::string& name) const {
    const auto it = data_palettes.find(name);
    return it != data_palettes.end() ? it->second : empty_palette();
}

const std::vector<std::string>& ThemeManager::available_data_palettes() const {
    // Rebuilt lazily into the same vector and sorted, because the map order is unspecified; a held
    // reference sees the new contents.
    if (palette_names_stale) {
        palette_names.clear();
        for (const auto& entry : data_palettes) palette_names.push_back(entry.first);
        std::sort(palette_names.begin(), palette_names.end());
        palette_names_stale = false;
    }
    return palette_names;
}

void ThemeManager::transition_palette(const std::string& name, float duration) {
    const auto it = data_palettes.find(name);
    if (it == data_palettes.end()) return;
    if (!(duration > 0.0f)) {
        set_data_palette(name);
        return;
    }
    std::vector<Color> presented;
    // Starts from the blend on screen, else from the theme's palette, else from no colours at all,
    // in which case every target colour fades in.
    if (palette_transition_active) {
        presented = blended_palette.colors;
    } else if (current_theme != nullptr) {
        presented = current_theme->data_palette.colors;
    }
    palette_from = std::move(presented);
    palette_to = it->second.colors;
    palette_target = it->first;
    palette_elapsed = 0.0f;
    palette_duration = duration;
    palette_transition_active = true;

    // The target's other fields come along, so from the start the blend reports the target's name
    // with the old colours.
    blended_palette = it->second;
    blended_palette.colors = palette_from;
}

bool ThemeManager::is_palette_transitioning() const { return palette_transition_active; }

void ThemeManager::step_palette_transition(float dt) {
    palette_elapsed += dt;
    if (finished(palette_elapsed, palette_duration)) {
        palette_transition_active = false;
        set_data_palette(palette_target);
        return;
    }
    const float eased = ease_in_out(palette_elapsed / palette_duration);
    const std::size_t n_from = palette_from.size();
    const std::size_t n_to = palette_to.size();
    std::vector<Color>& out = blended_palette.colors;
    // Example: going from 5 colours to 8 at eased 0.5 gives indexes 0-4 halfway between, and 5-7
    // the target's rgb at alpha 0.5; going from 8 to 5 keeps indexes 5-7 as they were until
    // set_data_palette replaces the list.
    out.resize(std::max(n_from, n_to));
    for (std::size_t i = 0; i < std::min(n_from, n_to); ++i) {
        out[i] = lerp(palette_from[i], palette_to[i], eased);
    }
    // Colours the new palette adds fade in; colours it drops stay until the end.
    for (std::size_t i = n_from; i < n_to; ++i) {
        // Alpha rises with the easing toward 1, not toward the target's own alpha, which only
        // appears when the transition ends.
        out[i] = {palette_to[i].r, palette_to[i].g, palette_to[i].b, eased};
    }
    for (std::size_t i = n_to; i < n_from; ++i) out[i] = palette_from[i];
}

}  // namespace quorvel::ui
