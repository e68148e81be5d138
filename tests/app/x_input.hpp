// Keys and the pointer as the X server delivers them to a window, made from a connection of
// the test's own: the window reads them while it waits for input after a frame, as it reads
// a user's. Include it after every other header: Xlib's macros (None, Status, ...) clash
// with ours.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

// GLFW's X11 accessor, declared here: its native header also wants the XRandR headers.
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace quorvel::testing {

class XInput {
public:
    explicit XInput(GLFWwindow* window)
        : display_(XOpenDisplay(nullptr)), window_(glfwGetX11Window(window)) {}
    ~XInput() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool connected() const { return display_ != nullptr; }

    // A key going down or up with the modifiers `state` (ShiftMask, ControlMask, ...) held,
    // as X reports them: the state before the event.
    void key(KeySym symbol, bool press, unsigned state) {
        XKeyEvent event{};
        event.type = press ? KeyPress : KeyRelease;
        event.display = display_;
        event.window = window_;
        event.root = DefaultRootWindow(display_);
        event.time = CurrentTime;
        event.same_screen = True;
        event.state = state;
        event.keycode = XKeysymToKeycode(display_, symbol);
        XEvent sent{};
        sent.xkey = event;
        XSendEvent(display_, window_, True, press ? KeyPressMask : KeyReleaseMask, &sent);
        XSync(display_, False);
    }
    // A key pressed and let go with `state` held.
    void tap(KeySym symbol, unsigned state) {
        key(symbol, true, state);
        key(symbol, false, state);
    }

    // The pointer itself moved to window point (x, y): the server sends the motion, and the
    // window's interface finds the pointer there when it asks.
    void move(int x, int y) {
        XWarpPointer(display_, 0, window_, 0, 0, 0, 0, x, y);
        XSync(display_, False);
    }
    // The left button going down or up at window point (x, y), where the pointer is.
    void button(int x, int y, bool press, unsigned state = 0) {
        XButtonEvent event{};
        event.type = press ? ButtonPress : ButtonRelease;
        event.display = display_;
        event.window = window_;
        event.root = DefaultRootWindow(display_);
        event.time = CurrentTime;
        event.x = x;
        event.y = y;
        event.state = state;
        event.button = Button1;
        event.same_screen = True;
        XEvent sent{};
        sent.xbutton = event;
        XSendEvent(display_, window_, True, press ? ButtonPressMask : ButtonReleaseMask, &sent);
        XSync(display_, False);
    }

    // The window manager's close (WM_DELETE_WINDOW), as a title bar's close button sends it.
    void close() {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window_;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window_, False, NoEventMask, &event);
        XSync(display_, False);
    }

private:
    Display* display_;
    Window window_;
};

}  // namespace quorvel::testing
