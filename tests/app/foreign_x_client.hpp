// Another X client that destroys one of the program's windows, as `xdotool windowclose` does,
// or sends one of them input.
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

// Sends the window a release of the left button, as the X server sends the one that ends a
// drag, and waits until the server has passed it on. False when no connection could be made.
inline bool send_left_release(GLFWwindow* window) {
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) return false;
    const Window target = glfwGetX11Window(window);
    XEvent event{};
    event.xbutton.type = ButtonRelease;
    event.xbutton.display = other;
    event.xbutton.window = target;
    event.xbutton.root = DefaultRootWindow(other);
    event.xbutton.subwindow = 0;
    event.xbutton.time = CurrentTime;
    event.xbutton.x = event.xbutton.y = 10;
    event.xbutton.state = Button1Mask;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    const bool sent = XSendEvent(other, target, False, ButtonReleaseMask, &event) != 0;
    XSync(other, False);
    XCloseDisplay(other);
    return sent;
}

}  // namespace quorvel::testing
