#pragma once

struct GLFWwindow;

namespace quorvel {

// Makes X errors non-fatal. Xlib's own handler ends the process on the first error, and one
// request on a window that another program destroyed is enough for that. The handler put in
// place here logs each error (category "x11") and carries on; further errors about a window
// already reported missing are logged at debug level only. Call it once GLFW has opened its
// connection, before any window can vanish: it also forgets what errors on an earlier
// connection showed, whose window ids a new connection may use again. GLFW's temporary
// handlers restore this one.
void install_x_error_log();

// Whether an X error has shown the X window behind `window` to be gone. No round trip; GLFW
// then answers size and position queries on that window with undefined values.
bool x_window_reported_gone(GLFWwindow* window);

// Whether the X window behind `window` no longer exists (destroyed by another X client):
// asks the X server, one round trip. False for a null window. install_x_error_log must have
// run, or the failed request ends the process.
bool x_window_vanished(GLFWwindow* window);

}  // namespace quorvel
