#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "render/vk/swapchain.hpp"

struct GLFWwindow;
struct ImGuiContext;

namespace quorvel {

struct WindowUIContext;  // the per-window UI bundle of the application runtime

// Ownership of the UI bundle without needing its definition here: whoever creates the bundle
// also hands over how to destroy it.
struct WindowUIContextDeleter {
    void (*destroy)(WindowUIContext*) = nullptr;
    void operator()(WindowUIContext* ui) const {
        if (destroy != nullptr) destroy(ui);
    }
};
using WindowUIContextPtr = std::unique_ptr<WindowUIContext, WindowUIContextDeleter>;

inline constexpr std::uint64_t no_figure = std::numeric_limits<std::uint64_t>::max();

// The record of one OS window: its Vulkan half (surface, swapchain, command buffers,
// synchronisation) and the per-window state of the window manager and the runtime. The
// Vulkan objects are released only by VulkanBackend::destroy_window_context (or the backend's
// shutdown for the active window), never by the destructor.
struct WindowContext {
    std::uint32_t id = 0;
    void* native_window = nullptr;  // handed to the surface host
    GLFWwindow* glfw_window = nullptr;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    vk::SwapchainContext swapchain;

    std::vector<VkCommandBuffer> command_buffers;  // one per frame slot (one when headless)
    VkCommandBuffer current_cmd = VK_NULL_HANDLE;
    std::uint32_t current_image_index = 0;
    std::uint32_t last_presented_image = 0;
    std::vector<VkSemaphore> image_available;  // per frame slot
    std::vector<VkSemaphore> render_finished;  // per swapchain image
    std::vector<VkFence> in_flight_fences;     // per frame slot
    std::uint32_t current_frame = 0;
    // First region of this window's frames in the backend's uniform ring (one per frame slot).
    std::uint32_t uniform_region_base = 0;

    bool swapchain_dirty = false;        // should be recreated; the frame itself completed
    bool swapchain_invalidated = false;  // out of date; recreate before the next frame
    bool surface_lost = false;           // nothing can be shown again; the window is closed
    bool should_close = false;
    bool is_focused = false;
    bool is_preview = false;
    bool is_panel = false;
    std::uint64_t focus_order = 0;
    bool window_drag_active = false;
    double window_drag_origin[2] = {0.0, 0.0};
    // Where the last cursor event put the mouse, in window coordinates: the place a click or
    // a scroll that follows it lands. Asking the display server instead gives where the
    // pointer is by the time the event is handled.
    bool cursor_known = false;
    double cursor_position[2] = {0.0, 0.0};

    std::uint64_t assigned_figure = no_figure;
    std::vector<std::uint64_t> assigned_figures;
    std::uint64_t active_figure_id = no_figure;
    std::string title;

    bool resize_pending = false;
    std::uint32_t pending_width = 0;
    std::uint32_t pending_height = 0;
    std::chrono::steady_clock::time_point resize_time{};

    ImGuiContext* imgui_context = nullptr;
    WindowUIContextPtr ui_ctx;
    std::function<void()> panel_draw_callback;
};

}  // namespace quorvel
