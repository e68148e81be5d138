/*
 * Records and runs GPU work synchronously. submit_one_time allocates a primary command buffer from
 * `pool`, begins it for one-time use, and lets the caller's `record` fill it. It then ends it,
 * submits it without a fence, waits for the queue to go idle and frees it. image_barrier records a
 * layout transition with access and stage masks for one mip level of a colour image.
 */
#include "render/vk/commands.hpp"

namespace quorvel::vk {

VkResult submit_one_time(VkDevice device, VkCommandPool pool, VkQueue queue,
                         const std::function<void(VkCommandBuffer)>& record) {
    VkCommandBufferAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    alloc.commandPool = pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    if (const VkResult allocated = vkAllocateCommandBuffers(device, &alloc, &cmd);
        allocated != VK_SUCCESS) {
        // Nothing was allocated, so nothing needs freeing.
        return allocated;
    }

    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VkResult result = vkBeginCommandBuffer(cmd, &begin);
    // Each step runs only if the previous one succeeded, so the first failing VkResult is the one
    // returned. `record` is never called when begin fails.
    if (result == VK_SUCCESS) {
        record(cmd);
        result = vkEndCommandBuffer(cmd);
    }
    if (result == VK_SUCCESS) {
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cmd;
        result = vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE);
    }
    // Blocks until all work on the queue is done, not only this submission.
    if (result == VK_SUCCESS) result = vkQueueWaitIdle(queue);
    // Reached on every path after a successful allocation, including failures.
    vkFreeCommandBuffers(device, pool, 1, &cmd);
    return result;
}

void image_barrier(VkCommandBuffer cmd, VkImage image, std::uint32_t level, VkImageLayout from,
                   VkImageLayout to, VkAccessFlags src_access, VkAccessFlags dst_access,
                   VkPipelineStageFlags src_stage, VkPipelineStageFlags dst_stage) {
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcAccessMask = src_access;
    barrier.dstAccessMask = dst_access;
    // IGNORED on both sides means the queue-family ownership does not change.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    // Covers the colour aspect of mip level `level` only, and array layer 0 only.
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, level, 1, 0, 1};
    vkCmdPipelineBarrier(cmd, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

}  // namespace quorvel::vk
