#pragma once

#include <functional>

#include <vulkan/vulkan_core.h>

namespace quorvel::vk {

// Records `record` into a one-time primary command buffer from `pool`, submits it to `queue`
// without semaphores or fence, waits until the queue is idle and frees the command buffer.
// Meant for occasional synchronous work such as uploads and read-backs.
void submit_one_time(VkDevice device, VkCommandPool pool, VkQueue queue,
                     const std::function<void(VkCommandBuffer)>& record);

}  // namespace quorvel::vk
