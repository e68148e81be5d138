#pragma once

#include <array>
#include <cstdint>
#include <optional>

struct GLFWwindow;

namespace quorvel::test {

// Makes the X server keep the window's contents in a pixmap of its own, so that what is
// presented to it can be read back whatever other windows (other tests sharing the
// server) cover it. False when the server lacks the Composite extension.
bool x11_keep_window_contents(GLFWwindow* window);

// The RGB of one pixel of a window as the X server holds it (alpha 255): what a present
// actually put there, read back from the server, not from the swapchain image.
std::optional<std::array<std::uint8_t, 4>> x11_window_pixel(GLFWwindow* window, int x, int y);

}  // namespace quorvel::test
