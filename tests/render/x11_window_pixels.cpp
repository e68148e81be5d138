/*
 * Reads back what the X server holds for a GLFW window. x11_keep_window_contents asks the
 * Composite extension to redirect the window into storage of its own, and x11_window_pixel then
 * fetches a one-pixel XImage and pulls each 8-bit channel out with the image's colour masks.
 */
#include "x11_window_pixels.hpp"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

// GLFW's X11 accessors, declared here: its native header also wants the XRandR headers.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace quorvel::test {

bool x11_keep_window_contents(GLFWwindow* window) {
    Display* display = glfwGetX11Display();
    int event_base = 0, error_base = 0;
    if (display == nullptr || !XCompositeQueryExtension(display, &event_base, &error_base))
        return false;
    XCompositeRedirectWindow(display, glfwGetX11Window(window), CompositeRedirectAutomatic);
    // Waits for the server to handle the redirect before returning, so that later presents land in
    // the redirected storage.
    XSync(display, False);
    return true;
}

std::optional<std::array<std::uint8_t, 4>> x11_window_pixel(GLFWwindow* window, int x, int y) {
    Display* display = glfwGetX11Display();
    const Window native = glfwGetX11Window(window);
    if (display == nullptr || native == 0) return std::nullopt;
    XSync(display, False);
    XImage* image = XGetImage(display, native, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    // Shifts the mask down to its lowest set bit and takes 8 bits there: a red_mask of 0xFF0000
    // gives shift 16, so pixel 0x1A2B3C yields 0x1A.
    const auto channel = [&](unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<std::uint8_t>((pixel >> shift) & 0xff);
    };
    const std::array<std::uint8_t, 4> rgba{channel(image->red_mask), channel(image->green_mask),
                                           channel(image->blue_mask), 255};
    XDestroyImage(image);
    return rgba;
}

}  // namespace quorvel::test
