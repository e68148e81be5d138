#pragma once

#include <cstdint>
#include <functional>

#include <vulkan/vulkan_core.h>

namespace quorvel::vk {

// Records `record` into a one-time primary command buffer from `pool`, submits it to `queue`
// without semaphores or fence, waits until the queue is idle and frees the command buffer.
// Meant for occasional synchronous work such as uploads and read-backs. Returns the first
// failure of allocating, recording, submitting or waiting (VK_SUCCESS when the work is done):
// on failure the work did not happen, or may not have.
[[nodiscard]] VkResult submit_one_time(VkDevice device, VkCommandPool pool, VkQueue queue,
                                       const std::function<void(VkCommandBuffer)>& record);

// One image memory barrier on colour mip level `level`, layer 0.
void image_barrier(VkCommandBuffer cmd, VkImage image, std::uint32_t level, VkImageLayout from,
                   VkImageLayout to, VkAccessFlags src_access, VkAccessFlags dst_access,
                   VkPipelineStageFlags src_stage, VkPipelineStageFlags dst_stage);

}  // namespace quorvel::vk
