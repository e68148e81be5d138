// Whether an X server can be reached: the window tests skip without one (run them under Xvfb).
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace quorvel {

inline bool display_available() {
    if (glfwInit() != GLFW_TRUE) return false;
    glfwTerminate();
    return true;
}

}  // namespace quorvel
