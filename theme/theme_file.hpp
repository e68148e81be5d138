#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "theme/theme.hpp"

namespace quorvel::ui {

// The version of theme file this code writes; later versions are refused.
inline constexpr int theme_file_version = 1;

// The text of a theme file for the theme: JSON with two-space indentation and "\n" line
// ends, laid out the same way every time. linearize_colors and the palette's description
// and safe_for are not stored.
std::string format_theme_file(const Theme& theme);

struct ThemeFileReadResult {
    std::optional<Theme> theme;  // empty when the text was refused
    std::string error;           // why it was refused
    std::vector<std::string> notes;  // values that could not be read and kept their defaults
};

// Reads the text of a theme file. The reader scans for each key rather than parsing
// JSON, so it tolerates files written by hand: what it cannot find keeps the default of
// a new Theme (colours opaque black). It refuses text that is empty, nested deeper than
// max_json_depth, cut short (the outer object never closes), of a later version, or
// without a name. The palette is not read.
ThemeFileReadResult parse_theme_file(std::string_view text);

}  // namespace quorvel::ui
