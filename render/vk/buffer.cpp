/*
 * Wraps Vulkan buffers in owning objects and gives two ways to fill them. GpuBuffer::create makes
 * a buffer, picks a memory type with require_memory_type, allocates and binds dedicated memory,
 * and maps host-visible memory until destroy(). Moves hand the handles over and leave nulls
 * behind, so the source's destructor releases nothing. staging_upload fills a buffer the host
 * cannot map: it copies into a temporary host-coherent buffer, then has the GPU copy from it
 * through submit_one_time. RingBuffer carves one host-visible buffer into equal slots and writes
 * into the current one.
 */
#include "render/vk/buffer.hpp"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "render/vk/commands.hpp"
#include "render/vk/memory.hpp"

namespace quorvel::vk {

// The handles are swapped for nulls in `other`, so its destroy() frees nothing. `device` and
// `size` are copied and stay in `other`.
GpuBuffer::GpuBuffer(GpuBuffer&& other) noexcept
    : device(other.device),
      buffer(std::exchange(other.buffer, VK_NULL_HANDLE)),
      memory(std::exchange(other.memory, VK_NULL_HANDLE)),
      size(other.size),
      mapped(std::exchange(other.mapped, nullptr)) {}

GpuBuffer& GpuBuffer::operator=(GpuBuffer&& other) noexcept {
    // Without this check, destroy() would release the very handles that are about to be taken
    // over.
    if (this == &other) return *this;
    destroy();
    device = other.device;
    buffer = std::exchange(other.buffer, VK_NULL_HANDLE);
    memory = std::exchange(other.memory, VK_NULL_HANDLE);
    size = other.size;
    mapped = std::exchange(other.mapped, nullptr);
    return *this;
}

GpuBuffer::~GpuBuffer() { destroy(); }

GpuBuffer GpuBuffer::create(VkDevice device, VkPhysicalDevice physical_device, VkDeviceSize size,
                            VkBufferUsageFlags usage, VkMemoryPropertyFlags properties) {
    // Vulkan has no empty buffers: a zero size is invalid and the driver may crash on it.
    if (size == 0) throw std::runtime_error("Failed to create buffer");
    // `result` is a local object, so a throw below runs its destructor and frees whatever was
    // already created. `device` is set first because destroy() returns at once on a null device.
    GpuBuffer result;
    result.device = device;
    result.size = size;

    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(device, &info, nullptr, &result.buffer) != VK_SUCCESS) {
        // Nulled so that the destructor, run during the throw, does not destroy a handle that was
        // never made.
        result.buffer = VK_NULL_HANDLE;
        throw std::runtime_error("Failed to create buffer");
    }

    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device, result.buffer, &requirements);
    // `result` releases the buffer if this raises.
    const std::uint32_t type =
        require_memory_type(physical_device, requirements.memoryTypeBits, properties);

    VkMemoryAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The driver's requirement can exceed the requested size for alignment; `size` keeps the
    // requested value.
    alloc.allocationSize = requirements.size;
    alloc.memoryTypeIndex = type;
    if (vkAllocateMemory(device, &alloc, nullptr, &result.memory) != VK_SUCCESS) {
        result.memory = VK_NULL_HANDLE;
        throw std::runtime_error("Failed to allocate buffer memory");
    }
    vkBindBufferMemory(device, result.buffer, result.memory, 0);

    // Only host-visible memory is mapped, so upload() and read() raise for device-local buffers.
    if (properties & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT)
        vkMapMemory(device, result.memory, 0, size, 0, &result.mapped);
    return result;
}

void GpuBuffer::upload(const void* data, VkDeviceSize bytes, VkDeviceSize offset) {
    if (mapped == nullptr) throw std::runtime_error("Cannot upload to non-mapped buffer");
    std::memcpy(static_cast<char*>(mapped) + offset, data, bytes);
}

void GpuBuffer::read(void* data, VkDeviceSize bytes, VkDeviceSize offset) const {
    if (mapped == nullptr) throw std::runtime_error("Cannot read from non-mapped buffer");
    std::memcpy(data, static_cast<const char*>(mapped) + offset, bytes);
}

void GpuBuffer::destroy() {
    // A default-constructed buffer has a null device, so destroy() does nothing.
    if (device == VK_NULL_HANDLE) return;
    // Memory is unmapped before it is freed.
    if (mapped != nullptr) {
        vkUnmapMemory(device, memory);
        mapped = nullptr;
    }
    if (buffer != VK_NULL_HANDLE) {
        vkDestroyBuffer(device, buffer, nullptr);
        buffer = VK_NULL_HANDLE;
    }
    if (memory != VK_NULL_HANDLE) {
        vkFreeMemory(device, memory, nullptr);
        memory = VK_NULL_HANDLE;
    }
}

bool staging_upload(VkDevice device, VkPhysicalDevice physical_device, VkCommandPool pool,
                    VkQueue queue, VkBuffer destination, const void* data, VkDeviceSize bytes,
                    VkDeviceSize offset) {
    // A zero `bytes` or a failed allocation raises here rather than returning false.
    GpuBuffer staging = GpuBuffer::create(
        device, physical_device, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    staging.upload(data, bytes, 0);

    // submit_one_time waits for the queue to go idle, so the GPU has finished reading `staging`
    // before it is freed when this function returns.
    return submit_one_time(device, pool, queue, [&](VkCommandBuffer cmd) {
               // Copies from offset 0 of the staging buffer to `offset` in the destination.
               const VkBufferCopy region{0, offset, bytes};
               vkCmdCopyBuffer(cmd, staging.buffer, destination, 1, &region);
           }) == VK_SUCCESS;
}

void RingBuffer::init(VkDevice device, VkPhysicalDevice physical_device, VkDeviceSize slot_bytes,
                      std::uint32_t slots, VkBufferUsageFlags usage) {
    slot_size = slot_bytes;
    slot_count = slots;
    current_slot = 0;
    // One allocation holds every slot; for example, 256-byte slots × 3 give 768 bytes. A zero slot
    // size or slot count raises, because the total is then 0.
    buffer = GpuBuffer::create(
        device, physical_device, slot_bytes * slots, usage,
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
}

void RingBuffer::advance_frame() {
    // Wraps around: with 3 slots the order is 0, 1, 2, 0. With a count of 0 (never initialised) it
    // only counts up.
    current_slot = slot_count == 0 ? current_slot + 1 : (current_slot + 1) % slot_count;
}

void RingBuffer::write(const void* data, VkDeviceSize bytes, VkDeviceSize offset) {
    // For example, slot 2 of 256-byte slots starts at byte 512, and `offset` is added to that.
    buffer.upload(data, bytes, slot_size * current_slot + offset);
}

void RingBuffer::destroy() { buffer.destroy(); }

}  // namespace quorvel::vk
