// Another X client that destroys one of the program's windows, as `xdotool windowclose` does.
// Include it after every other header: Xlib's macros (None, Status, ...) clash with ours.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

// GLFW's X11 accessor, declared here: its native header also wants the XRandR headers.
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace quorvel::testing {

// Destroys the X window behind `window` through a connection of its own and waits until the
// server has done it. False when no connection could be made.
inline bool destroy_from_another_client(GLFWwindow* window) {
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) return false;
    XDestroyWindow(other, glfwGetX11Window(window));
    XSync(other, False);
    XCloseDisplay(other);
    return true;
}

}  // namespace quorvel::testing
