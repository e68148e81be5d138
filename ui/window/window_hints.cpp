#include "ui/window/window_hints.hpp"

#include <GLFW/glfw3.h>

namespace quorvel {

void apply_window_hints() {
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    // GLFW 3.3 has no Wayland application id; the X11 names serve the same purpose.
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "quorvel");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "quorvel");
}

}  // namespace quorvel
