#pragma once

#include <cstdint>
#include <string>

struct GLFWwindow;

namespace quorvel {

// Owns the initialised GLFW library and the first OS window of a windowed run. Without a
// window every query answers its neutral value (0, false, null). Main thread only.
class GlfwAdapter {
public:
    GlfwAdapter() = default;
    // Destroys the window, if any, then terminates GLFW (also when init never ran or failed).
    ~GlfwAdapter();
    GlfwAdapter(const GlfwAdapter&) = delete;
    GlfwAdapter& operator=(const GlfwAdapter&) = delete;

    // Initialises GLFW and opens the window with the program icon; on failure the reason is
    // written to standard error and no window is left.
    bool init(std::uint32_t width, std::uint32_t height, const std::string& title);

    void* native_window() const { return window_; }
    // Hands the window to the window manager, which adopts it as its first window and
    // destroys it when that window closes; the adapter then has no window but keeps GLFW.
    // (Keeping the handle would destroy the window a second time at shutdown.)
    void* release_window();
    void poll_events();
    void wait_events();
    // True when there is no window.
    bool should_close() const;
    void framebuffer_size(std::uint32_t& width, std::uint32_t& height) const;
    void mouse_position(double& x, double& y) const;
    void window_pos(int& x, int& y) const;
    void window_size(int& width, int& height) const;
    void hide_window();
    void show_window();
    bool is_mouse_button_pressed(int button) const;

    void destroy_window();
    void terminate();
    // destroy_window, then terminate.
    void shutdown();

private:
    GLFWwindow* window_ = nullptr;
};

}  // namespace quorvel
