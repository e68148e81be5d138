#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <vulkan/vulkan_core.h>

namespace quorvel::platform {
class SurfaceHost;
}

// Bringing Vulkan up: validation layers, instance, debug messenger, queue families, the
// choice of physical device and the logical device. Every failure raises
// std::runtime_error with a fixed text.
namespace quorvel::vk {

struct QueueFamilyIndices {
    std::optional<std::uint32_t> graphics_family;
    std::optional<std::uint32_t> present_family;   // only looked for with a surface
    std::optional<std::uint32_t> transfer_family;  // transfer without graphics, else graphics
};

// "VK_LAYER_KHRONOS_validation"; the instance and the device take their layers from it.
extern const std::vector<const char*> validation_layers;

bool check_validation_layer_support();

VkInstance create_instance(bool enable_validation, bool headless,
                           const platform::SurfaceHost* host);

// Null when the instance offers no debug-utils entry point or creation fails.
VkDebugUtilsMessengerEXT create_debug_messenger(VkInstance instance);
void destroy_debug_messenger(VkInstance instance, VkDebugUtilsMessengerEXT messenger);

// The messenger's callback: warnings and errors go to standard error.
VKAPI_ATTR VkBool32 VKAPI_CALL debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT types,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data,
                                              void* user_data);

// Warnings and errors reported through debug_callback since the process started; tests
// compare it before and after their work.
std::uint64_t validation_message_count();

// The scan of find_queue_families over known family records. `present_support` holds one
// entry per family when a surface is examined and is empty otherwise. With several
// candidates for a role the highest index wins.
QueueFamilyIndices select_queue_families(std::span<const VkQueueFamilyProperties> families,
                                         std::span<const VkBool32> present_support);

QueueFamilyIndices find_queue_families(VkPhysicalDevice device, VkSurfaceKHR surface);

// -1 for a device without graphics (or without presentation when `needs_present`), else
// 1000 for a discrete GPU, 100 for an integrated one, plus max_image_dimension_2d / 1024.
std::int64_t score_physical_device(VkPhysicalDeviceType type,
                                   std::uint32_t max_image_dimension_2d,
                                   const QueueFamilyIndices& families, bool needs_present);

// Index of the strictly highest non-negative score; ties keep the earlier device.
std::optional<std::size_t> choose_best_device(std::span<const std::int64_t> scores);

VkPhysicalDevice pick_physical_device(VkInstance instance, VkSurfaceKHR surface);

std::vector<const char*> get_required_device_extensions(VkPhysicalDevice device,
                                                        bool with_swapchain);

VkDevice create_logical_device(VkPhysicalDevice device, const QueueFamilyIndices& families,
                               bool enable_validation);

}  // namespace quorvel::vk
