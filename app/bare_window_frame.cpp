#include "app/bare_window_frame.hpp"

#include <chrono>
#include <cstdint>

#include "app/frame_clock.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "core/logger.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"

namespace quorvel {
namespace {

// Same settling time as a window with an interface: a window dragged to a new size is not
// given a new swapchain on every event.
constexpr std::chrono::milliseconds resize_settle{50};

// The window's drawable size now; its last asked-for size while the system reports none.
bool window_size(const VulkanBackend& backend, const WindowContext& window, std::uint32_t& width,
                 std::uint32_t& height) {
    if (!backend.query_window_framebuffer_size(window, width, height) || width == 0 || height == 0) {
        width = window.pending_width;
        height = window.pending_height;
    }
    return width != 0 && height != 0;
}

bool remake_swapchain(VulkanBackend& backend, WindowContext& window) {
    std::uint32_t width = 0, height = 0;
    if (!window_size(backend, window, width, height)) return false;
    QUORVEL_LOG_DEBUG("resize", "Window {} swapchain out of date, recreating: {}x{}", window.id,
                      width, height);
    const bool made = backend.recreate_swapchain(width, height);
    window.swapchain_invalidated = false;
    window.swapchain_dirty = false;
    return made;
}

}  // namespace

bool draw_bare_window(VulkanBackend& backend, Renderer& renderer, FigureRegistry& registry,
                      WindowContext& window, FrameClock& clock) {
    if (window.should_close) return false;
    Figure* figure = registry.get(window.assigned_figure);
    if (figure == nullptr) return false;
    backend.set_active_window(&window);

    if (window.resize_pending && window.pending_width != 0 && window.pending_height != 0 &&
        clock.now() - window.resize_time >= resize_settle) {
        if (backend.recreate_swapchain_for_with_imgui(window, window.pending_width,
                                                      window.pending_height)) {
            figure->width = window.pending_width;
            figure->height = window.pending_height;
        }
        window.resize_pending = false;
        window.swapchain_dirty = false;
    }

    if (!backend.begin_frame()) {
        if (!remake_swapchain(backend, window) || !backend.begin_frame()) return false;
    }
    const std::uint32_t width = backend.swapchain_width();
    const std::uint32_t height = backend.swapchain_height();
    // The figure fills the window: it is laid out at the size it is drawn at.
    figure->width = width;
    figure->height = height;
    figure->compute_layout();
    renderer.begin_render_pass();
    renderer.render_figure_content(*figure);
    renderer.render_text(static_cast<float>(width), static_cast<float>(height));
    renderer.end_render_pass();
    backend.end_frame();
    if (window.swapchain_invalidated) remake_swapchain(backend, window);
    return true;
}

}  // namespace quorvel
