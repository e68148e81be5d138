#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

struct GLFWwindow;

namespace quorvel {

// One square (or smaller) RGBA image of the window icon, 4 bytes a pixel, not premultiplied.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The icon sizes handed to the window system, in this order.
inline constexpr int window_icon_sizes[3] = {16, 32, 48};

// The icon PNG drawn at build time and embedded in the program.
std::span<const std::uint8_t> embedded_window_icon();

// Where a copy of the icon is looked for when the embedded one cannot be decoded: only the
// program's own folders (beside the executable, its "../share/quorvel/icons") and the
// installed icon theme, never the current working directory.
std::vector<std::filesystem::path> window_icon_fallback_paths();

// Area average of a width x height RGBA image down to size x size; a block whose bounds
// collapse stays transparent black.
IconImage scale_icon(const std::uint8_t* rgba, int width, int height, int size);

// Decodes `png` (else the first fallback file that decodes) and builds the three icon
// images; a slot at least as large as the source keeps the source as it is. Empty when
// nothing decodes.
std::vector<IconImage> build_window_icon(std::span<const std::uint8_t> png,
                                         const std::vector<std::filesystem::path>& fallbacks);

// Gives `window` the program icon (decoded and scaled anew each time). When no icon can be
// decoded, one warning line goes to standard error and the window keeps the default icon.
// Null does nothing.
void set_window_icon(GLFWwindow* window);
// The same from the given image and fallback files; false when nothing decoded.
bool set_window_icon(GLFWwindow* window, std::span<const std::uint8_t> png,
                     const std::vector<std::filesystem::path>& fallbacks);

}  // namespace quorvel
