#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace quorvel {

class Backend;
class TextRenderer;

// The plot font (Inter Regular), embedded at build time from the installed font package.
std::span<const std::uint8_t> embedded_plot_font();

// Where a copy of the plot font is looked for when the embedded one cannot be used: only
// the program's own folders (beside the executable, its "fonts" folder, and the shared data
// folder of an installed tree), never the current directory. Absolute paths, in order.
std::vector<std::filesystem::path> plot_font_fallback_paths();

// Initialises `text` from the embedded font, else from the first fallback file that works.
// Logs the outcome in category "renderer"; false leaves plot text off.
bool init_plot_text(TextRenderer& text, Backend& backend);

}  // namespace quorvel
