#pragma once

#include <cstdint>

#include <vulkan/vulkan_core.h>

namespace quorvel::vk {

// A VkBuffer with its own dedicated memory allocation, host-visible buffers mapped for their
// whole life. Move-only; the destructor releases what the buffer still owns.
class GpuBuffer {
public:
    VkDevice device = VK_NULL_HANDLE;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;  // bytes requested, not the allocation size
    void* mapped = nullptr;

    GpuBuffer() = default;
    GpuBuffer(const GpuBuffer&) = delete;
    GpuBuffer& operator=(const GpuBuffer&) = delete;
    GpuBuffer(GpuBuffer&& other) noexcept;
    GpuBuffer& operator=(GpuBuffer&& other) noexcept;
    ~GpuBuffer();

    // Raises "Failed to create buffer" (also for a size of 0), "Failed to find suitable memory
    // type" or "Failed to allocate buffer memory"; nothing is left behind on a raise.
    static GpuBuffer create(VkDevice device, VkPhysicalDevice physical_device, VkDeviceSize size,
                            VkBufferUsageFlags usage, VkMemoryPropertyFlags properties);

    // Plain copies through the mapping, without bounds checks.
    void upload(const void* data, VkDeviceSize bytes, VkDeviceSize offset = 0);
    void read(void* data, VkDeviceSize bytes, VkDeviceSize offset = 0) const;

    // Releases the Vulkan objects; `device` and `size` stay. Safe to repeat.
    void destroy();
};

// Copies into a buffer the host cannot map, through a temporary host-visible buffer and a
// one-time command buffer; returns once the queue is idle. False when the copy failed.
[[nodiscard]] bool staging_upload(VkDevice device, VkPhysicalDevice physical_device, VkCommandPool pool,
                    VkQueue queue, VkBuffer destination, const void* data, VkDeviceSize bytes,
                    VkDeviceSize offset);

// One host-visible buffer divided into equal per-frame slots.
class RingBuffer {
public:
    GpuBuffer buffer;
    VkDeviceSize slot_size = 0;
    std::uint32_t slot_count = 0;
    std::uint32_t current_slot = 0;

    void init(VkDevice device, VkPhysicalDevice physical_device, VkDeviceSize slot_size,
              std::uint32_t slot_count, VkBufferUsageFlags usage);
    void advance_frame();
    void write(const void* data, VkDeviceSize bytes, VkDeviceSize offset = 0);
    void destroy();
};

}  // namespace quorvel::vk
