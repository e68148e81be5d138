/*
 * Picks a memory type index for an allocation. find_memory_type scans the device's type table
 * against a resource's allowed-type mask and the required property flags. require_memory_type
 * reads that table from the physical device and raises when no type fits.
 */
#include "render/vk/memory.hpp"

#include <stdexcept>

namespace quorvel::vk {

std::optional<std::uint32_t> find_memory_type(const VkPhysicalDeviceMemoryProperties& memory,
                                              std::uint32_t type_bits,
                                              VkMemoryPropertyFlags properties) {
    // The VK_MAX_MEMORY_TYPES bound keeps both the array index and the 1u << i shift in range.
    for (std::uint32_t i = 0; i < memory.memoryTypeCount && i < VK_MAX_MEMORY_TYPES; ++i) {
        const bool allowed = (type_bits & (1u << i)) != 0;
        if (allowed && (memory.memoryTypes[i].propertyFlags & properties) == properties) return i;
    }
    return std::nullopt;
}

std::uint32_t require_memory_type(VkPhysicalDevice physical_device, std::uint32_t type_bits,
                                  VkMemoryPropertyFlags properties) {
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(physical_device, &memory);
    const auto type = find_memory_type(memory, type_bits, properties);
    if (!type) throw std::runtime_error("Failed to find suitable memory type");
    return *type;
}

}  // namespace quorvel::vk
