/*
 * Wraps GLFW setup and the queries for the first window of a windowed run. init starts GLFW,
 * checks Vulkan support, installs the X error log and the window hints, then creates the window.
 * Every failure path terminates GLFW again before returning false. After init, the window can be
 * queried, hidden, shown, handed off with release_window or destroyed. The destructor runs
 * shutdown, which terminates GLFW whether or not a window remains.
 */
#include "app/glfw_adapter.hpp"

#include <cstdio>

#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>

#include "render/x_error_log.hpp"
#include "ui/window/window_hints.hpp"
#include "ui/window/window_icon.hpp"

namespace quorvel {

GlfwAdapter::~GlfwAdapter() { shutdown(); }

bool GlfwAdapter::init(std::uint32_t width, std::uint32_t height, const std::string& title) {
    if (glfwInit() != GLFW_TRUE) {
        std::fputs("[quorvel] Failed to initialize GLFW\n", stderr);
        return false;
    }
    if (glfwVulkanSupported() != GLFW_TRUE) {
        std::fputs("[quorvel] GLFW: Vulkan not supported\n", stderr);
        glfwTerminate();
        return false;
    }
    install_x_error_log();
    // GLFW applies hints to the next window it creates, so they must be set before
    // glfwCreateWindow.
    apply_window_hints();
    window_ = glfwCreateWindow(static_cast<int>(width), static_cast<int>(height), title.c_str(),
                               nullptr, nullptr);
    if (window_ == nullptr) {
        std::fputs("[quorvel] Failed to create GLFW window\n", stderr);
        glfwTerminate();
        return false;
    }
    set_window_icon(window_);
    return true;
}

void GlfwAdapter::poll_events() { glfwPollEvents(); }

void GlfwAdapter::wait_events() { glfwWaitEvents(); }

bool GlfwAdapter::should_close() const {
    return window_ == nullptr || glfwWindowShouldClose(window_) == GLFW_TRUE;
}

void GlfwAdapter::framebuffer_size(std::uint32_t& width, std::uint32_t& height) const {
    // The outputs are zeroed first so that a missing window reports 0 by 0; negative sizes are
    // also clamped to 0.
    width = height = 0;
    if (window_ == nullptr) return;
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    width = w > 0 ? static_cast<std::uint32_t>(w) : 0;
    height = h > 0 ? static_cast<std::uint32_t>(h) : 0;
}

void GlfwAdapter::mouse_position(double& x, double& y) const {
    x = y = 0.0;
    // Without a window the cursor position stays at 0, 0.
    if (window_ != nullptr) glfwGetCursorPos(window_, &x, &y);
}

void GlfwAdapter::window_pos(int& x, int& y) const {
    x = y = 0;
    if (window_ != nullptr) glfwGetWindowPos(window_, &x, &y);
}

void GlfwAdapter::window_size(int& width, int& height) const {
    width = height = 0;
    if (window_ != nullptr) glfwGetWindowSize(window_, &width, &height);
}

void GlfwAdapter::hide_window() {
    if (window_ != nullptr) glfwHideWindow(window_);
}

void GlfwAdapter::show_window() {
    if (window_ != nullptr) glfwShowWindow(window_);
}

bool GlfwAdapter::is_mouse_button_pressed(int button) const {
    return window_ != nullptr && glfwGetMouseButton(window_, button) == GLFW_PRESS;
}

void* GlfwAdapter::release_window() {
    GLFWwindow* window = window_;
    // Clearing the member means destroy_window and shutdown leave the handed-off window alone.
    window_ = nullptr;
    return window;
}

void GlfwAdapter::destroy_window() {
    // Once the window is gone, further calls return without touching GLFW.
    if (window_ == nullptr) return;
    glfwDestroyWindow(window_);
    window_ = nullptr;
}

void GlfwAdapter::terminate() { glfwTerminate(); }

void GlfwAdapter::shutdown() {
    destroy_window();
    glfwTerminate();
}

}  // namespace quorvel
