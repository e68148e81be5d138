#pragma once

#include <cstdint>
#include <vector>

#include <vulkan/vulkan_core.h>

// Render targets: window swapchains with their render pass, depth and optional multisampled
// colour buffers and framebuffers, and the off-screen target whose picture ends up ready to
// be copied to host memory. Creation raises std::runtime_error with a fixed text; the
// destroy functions never raise and do not wait for the GPU.
namespace quorvel::vk {

struct SwapchainSupport {
    VkSurfaceCapabilitiesKHR capabilities{};
    std::vector<VkSurfaceFormatKHR> formats;
    std::vector<VkPresentModeKHR> present_modes;
};

// A plain value: copies share the Vulkan objects, so exactly one copy may be destroyed.
struct SwapchainContext {
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkFormat image_format = VK_FORMAT_B8G8R8A8_UNORM;
    VkExtent2D extent{0, 0};
    std::vector<VkImage> images;  // owned by the swapchain
    std::vector<VkImageView> image_views;
    VkRenderPass render_pass = VK_NULL_HANDLE;
    std::vector<VkFramebuffer> framebuffers;
    VkImage depth_image = VK_NULL_HANDLE;
    VkDeviceMemory depth_memory = VK_NULL_HANDLE;
    VkImageView depth_view = VK_NULL_HANDLE;
    VkFormat depth_format = VK_FORMAT_D32_SFLOAT;
    VkSampleCountFlagBits msaa_samples = VK_SAMPLE_COUNT_1_BIT;
    VkImage msaa_color_image = VK_NULL_HANDLE;
    VkDeviceMemory msaa_color_memory = VK_NULL_HANDLE;
    VkImageView msaa_color_view = VK_NULL_HANDLE;
};

// The headless target; the defaults are also the state after destroy_offscreen.
struct OffscreenContext {
    VkImage color_image = VK_NULL_HANDLE;
    VkDeviceMemory color_memory = VK_NULL_HANDLE;
    VkImageView color_view = VK_NULL_HANDLE;
    VkRenderPass render_pass = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    VkFormat color_format = VK_FORMAT_R8G8B8A8_UNORM;
    VkExtent2D extent{0, 0};
    VkImage depth_image = VK_NULL_HANDLE;
    VkDeviceMemory depth_memory = VK_NULL_HANDLE;
    VkImageView depth_view = VK_NULL_HANDLE;
    VkFormat depth_format = VK_FORMAT_D32_SFLOAT;
    VkSampleCountFlagBits msaa_samples = VK_SAMPLE_COUNT_1_BIT;
    VkImage msaa_color_image = VK_NULL_HANDLE;
    VkDeviceMemory msaa_color_memory = VK_NULL_HANDLE;
    VkImageView msaa_color_view = VK_NULL_HANDLE;
    // Host-visible copy target of the read-back, created and grown by the backend.
    VkBuffer readback_buffer = VK_NULL_HANDLE;
    VkDeviceMemory readback_memory = VK_NULL_HANDLE;
    VkDeviceSize readback_size = 0;
    void* readback_mapped = nullptr;
};

// Label of a present mode for log lines, e.g. "FIFO (VSync)".
const char* present_mode_label(VkPresentModeKHR mode);

SwapchainSupport query_swapchain_support(VkPhysicalDevice device, VkSurfaceKHR surface);

// B8G8R8A8_UNORM with sRGB non-linear colour space, else the first entry; UNDEFINED for an
// empty list (a surface the device cannot present to), which create_swapchain refuses.
VkSurfaceFormatKHR choose_surface_format(const std::vector<VkSurfaceFormatKHR>& formats);
// Always FIFO; logs the available modes and warns when FIFO is missing.
VkPresentModeKHR choose_present_mode(const std::vector<VkPresentModeKHR>& modes);
VkExtent2D choose_extent(const VkSurfaceCapabilitiesKHR& capabilities, std::uint32_t width,
                         std::uint32_t height);
// Minimum plus one, capped at the maximum when there is one.
std::uint32_t choose_image_count(const VkSurfaceCapabilitiesKHR& capabilities);
// D32_SFLOAT, D32_SFLOAT_S8_UINT, D24_UNORM_S8_UINT: the first usable as an optimal-tiling
// depth attachment, else D32_SFLOAT.
VkFormat find_depth_format(VkPhysicalDevice device);

VkRenderPass create_render_pass(VkDevice device, VkFormat color_format, VkFormat depth_format,
                                VkSampleCountFlagBits samples);

// With a render pass given, the context uses it and creates none.
SwapchainContext create_swapchain(VkDevice device, VkPhysicalDevice physical_device,
                                  VkSurfaceKHR surface, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t graphics_family, std::uint32_t present_family,
                                  VkSwapchainKHR old_swapchain, VkRenderPass render_pass,
                                  VkSampleCountFlagBits samples);
void destroy_swapchain(VkDevice device, SwapchainContext& context, bool keep_render_pass);

OffscreenContext create_offscreen_framebuffer(VkDevice device, VkPhysicalDevice physical_device,
                                              std::uint32_t width, std::uint32_t height,
                                              VkSampleCountFlagBits samples);
void destroy_offscreen(VkDevice device, OffscreenContext& context);

}  // namespace quorvel::vk
