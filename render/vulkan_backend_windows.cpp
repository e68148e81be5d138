// VulkanBackend: operations on window contexts given explicitly (the window manager's OS
// windows beyond the first).
#include <stdexcept>
#include <string>

#include "core/logger.hpp"
#include "render/surface_host.hpp"
#include "render/vulkan_backend.hpp"

namespace quorvel {

bool VulkanBackend::init_window_context(WindowContext& wc, std::uint32_t width,
                                        std::uint32_t height) {
    // The three preconditions are checked before anything is created, so each of these failures
    // leaves nothing to release.
    if (wc.native_window == nullptr) {
        QUORVEL_LOG_ERROR("vulkan", "init_window_context: no native window set");
        return false;
    }
    if (surface_host_ == nullptr) {
        QUORVEL_LOG_ERROR("vulkan", "init_window_context: no surface host configured");
        return false;
    }
    if (device_ == VK_NULL_HANDLE) {
        QUORVEL_LOG_ERROR("vulkan", "init_window_context: backend not initialized");
        return false;
    }
    // The surface is made outside the try, so any later failure can release it in the catch below.
    if (!surface_host_->create_surface(instance_, wc.native_window, wc.surface)) {
        QUORVEL_LOG_ERROR("vulkan", "init_window_context: surface creation failed for host {}",
                          surface_host_->name());
        return false;
    }
    try {
        surface_host_->on_surface_created(wc.native_window, wc.surface);
        wc.swapchain = build_swapchain(wc, width, height);
        create_command_buffers_for(wc);
        create_sync_objects_for(wc);
    } catch (const std::exception& e) {
        QUORVEL_LOG_ERROR("vulkan", "init_window_context failed: {}", e.what());
        // Release whatever was built, the surface last.
        destroy_sync_objects(wc);
        free_command_buffers(wc);
        vk::destroy_swapchain(device_, wc.swapchain, false);
        destroy_surface_for(wc);
        return false;
    }
    QUORVEL_LOG_INFO("vulkan", "Window context {} initialized: {}x{}", wc.id,
                     wc.swapchain.extent.width, wc.swapchain.extent.height);
    return true;
}

bool VulkanBackend::recreate_swapchain_for(WindowContext& wc, std::uint32_t width,
                                           std::uint32_t height) {
    WindowContext* previous = active_window_;
    // recreate_swapchain works on the active window, so the active window is pointed at this
    // context for the call and restored afterwards.
    active_window_ = &wc;
    const bool ok = recreate_swapchain(width, height);
    active_window_ = previous;
    return ok;
}

void VulkanBackend::wait_window_fences(WindowContext& wc) {
    if (device_ == VK_NULL_HANDLE || wc.in_flight_fences.empty()) return;
    // Waits for all fences of every frame slot, but for no more than 100,000,000 ns, which is 100
    // ms. The VkResult is not checked, so a timeout returns the same way as success.
    vkWaitForFences(device_, static_cast<std::uint32_t>(wc.in_flight_fences.size()),
                    wc.in_flight_fences.data(), VK_TRUE, 100'000'000);
}

void VulkanBackend::destroy_window_context(WindowContext& wc) {
    // With no device, only the surface can be released, and the active pointer is cleared.
    if (device_ == VK_NULL_HANDLE) {
        destroy_surface_for(wc);
        if (active_window_ == &wc) active_window_ = nullptr;
        return;
    }
    finish_pipeline_builds();  // they may be built against this window's render pass
    settle_present();          // its swapchain may still be presenting
    // The device is idle before the ImGui objects, command buffers and sync objects are destroyed,
    // so no submitted work still uses them.
    vkDeviceWaitIdle(device_);
    destroy_window_imgui(wc);
    destroy_sync_objects(wc);
    free_command_buffers(wc);
    vk::destroy_swapchain(device_, wc.swapchain, false);
    destroy_surface_for(wc);
    // The capture target belongs to this window, so both capture pointers are cleared together.
    if (capture_window_ == &wc) {
        capture_window_ = nullptr;
        capture_target_ = nullptr;
    }
    // The record is about to go: shutdown and the next frame must not reach it.
    if (active_window_ == &wc) active_window_ = nullptr;
    QUORVEL_LOG_INFO("vulkan", "Window context {} destroyed", wc.id);
}

void VulkanBackend::destroy_surface_for(WindowContext& wc) {
    // The surface may still be presenting, so presentation is settled first.
    settle_present();
    if (wc.surface != VK_NULL_HANDLE && instance_ != VK_NULL_HANDLE) {
        if (surface_host_ != nullptr) {
            // The host is told before its surface is destroyed. With no host, Vulkan destroys the
            // surface directly.
            surface_host_->on_surface_destroying(wc.native_window, wc.surface);
            surface_host_->destroy_surface(instance_, wc.surface);
        } else {
            vkDestroySurfaceKHR(instance_, wc.surface, nullptr);
        }
    }
    // Cleared in every case, so a second call does nothing beyond settling presentation.
    wc.surface = VK_NULL_HANDLE;
}

bool VulkanBackend::query_window_framebuffer_size(const WindowContext& wc, std::uint32_t& width,
                                                  std::uint32_t& height) const {
    // Tries three sources in order: the host's non-zero framebuffer size, then the swapchain
    // extent, then the pending resize.
    width = height = 0;
    if (wc.native_window != nullptr && surface_host_ != nullptr) {
        platform::SurfaceSize size;
        if (surface_host_->framebuffer_size(wc.native_window, size) && size.width != 0 &&
            size.height != 0) {
            width = size.width;
            height = size.height;
            return true;
        }
    }
    if (wc.swapchain.extent.width != 0 && wc.swapchain.extent.height != 0) {
        width = wc.swapchain.extent.width;
        height = wc.swapchain.extent.height;
        return true;
    }
    // A half-known pending size is still written out: pending 800x0 gives width 800, height 0, and
    // a return of false.
    width = wc.pending_width;
    height = wc.pending_height;
    return width != 0 && height != 0;
}

}  // namespace quorvel
