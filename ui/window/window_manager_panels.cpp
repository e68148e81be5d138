// Panel windows: an undecorated OS window whose content is one panel's drawing.
#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>

#include "core/logger.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {

WindowContext* WindowManager::create_panel_window(std::uint32_t width, std::uint32_t height,
                                                  const std::string& title,
                                                  std::function<void()> draw,
                                                  std::int32_t screen_x, std::int32_t screen_y) {
    if (backend_ == nullptr || backend_->headless()) return nullptr;
    // The panel draws its own title bar and close button.
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    WindowContext* window = create_window_on_screen(width, height, title, screen_x, screen_y);
    glfwWindowHint(GLFW_DECORATED, GLFW_TRUE);
    if (window == nullptr) return nullptr;
    window->title = title;
    window->is_panel = true;
    window->panel_draw_callback = std::move(draw);
    install_routing_callbacks(window->glfw_window);
    if (!attach_imgui_only_ui(*window)) {
        // A window without its interface would stay blank and could not be closed from inside.
        QUORVEL_LOG_ERROR("window_manager", "create_panel_window: ImGui init failed for window {}",
                          window->id);
        destroy_window(window->id);
        return nullptr;
    }
    QUORVEL_LOG_INFO("window_manager", "Created panel window {}: {}x{} \"{}\"", window->id, width,
                     height, title);
    return window;
}

}  // namespace quorvel
