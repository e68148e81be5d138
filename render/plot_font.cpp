/*
 * Sets up plot text, first from the font bytes embedded in the program and then from font files at
 * fixed places relative to the executable, logging which one worked.
 */
#include "render/plot_font.hpp"

#include <system_error>

#include "core/logger.hpp"
#include "render/text_renderer.hpp"

namespace quorvel {

std::vector<std::filesystem::path> plot_font_fallback_paths() {
    std::error_code error;
    // Reading /proc/self/exe makes this Linux-only: if the link can't be read or isn't absolute,
    // there are no fallback paths.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !exe.is_absolute()) return {};
    const std::filesystem::path dir = exe.parent_path();
    std::vector<std::filesystem::path> paths;
    // Six paths in all, .otf before .ttf in each folder: for /opt/q/bin/app, the last is
    // /opt/q/share/quorvel/fonts/Inter-Regular.ttf.
    for (const auto& folder : {dir, dir / "fonts", dir.parent_path() / "share/quorvel/fonts"}) {
        for (const char* name : {"Inter-Regular.otf", "Inter-Regular.ttf"})
            paths.push_back((folder / name).lexically_normal());
    }
    return paths;
}

bool init_plot_text(TextRenderer& text, Backend& backend) {
    const std::span<const std::uint8_t> font = embedded_plot_font();
    if (text.init(backend, font.data(), font.size())) {
        QUORVEL_LOG_INFO("renderer", "TextRenderer initialized from embedded font data");
        return true;
    }
    QUORVEL_LOG_WARN("renderer", "TextRenderer init from embedded data failed — trying disk");
    // The first file that initialises wins, and false is returned only when every path fails.
    for (const std::filesystem::path& path : plot_font_fallback_paths()) {
        if (text.init_from_file(backend, path.string())) {
            QUORVEL_LOG_INFO("renderer", "TextRenderer initialized from {}", path.string());
            return true;
        }
    }
    QUORVEL_LOG_WARN("renderer", "TextRenderer init failed — plot text will not be rendered");
    return false;
}

}  // namespace quorvel
