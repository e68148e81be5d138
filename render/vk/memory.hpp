#pragma once

#include <cstdint>
#include <optional>

#include <vulkan/vulkan_core.h>

namespace quorvel::vk {

// The first memory type, in index order, allowed by `type_bits` whose flags hold every bit
// of `properties`.
std::optional<std::uint32_t> find_memory_type(const VkPhysicalDeviceMemoryProperties& memory,
                                              std::uint32_t type_bits,
                                              VkMemoryPropertyFlags properties);

// Same, read from the device; raises "Failed to find suitable memory type" when none fits.
std::uint32_t require_memory_type(VkPhysicalDevice physical_device, std::uint32_t type_bits,
                                  VkMemoryPropertyFlags properties);

}  // namespace quorvel::vk
