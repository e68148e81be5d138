/*
 * Gives tests a colour-and-depth off-screen framebuffer they can draw into and read back as RGBA8
 * pixels. create_target must run once the device exists and before render or pixel, because both
 * read the target's extent. A second call frees the old target first, so it can resize. render
 * records the render pass and a copy into a host buffer in one submission, waits for it, then
 * copies the bytes into a vector. The target is freed in before_device_destroyed, while the device
 * that owns it still exists.
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/vk/swapchain.hpp"
#include "vulkan_test_context.hpp"

namespace quorvel::test {

using Rgba = std::array<std::uint8_t, 4>;

// Helpers for tests that render into the off-screen target and read its pixels back.
class OffscreenTest : public VulkanTest {
protected:
    // Runs ahead of device teardown, so the framebuffer, images and render pass are freed while
    // their device is still alive.
    void before_device_destroyed() override { vk::destroy_offscreen(device, target); }

    void create_target(std::uint32_t width, std::uint32_t height,
                       VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT) {
        // Drops the previous target first, so a second call replaces it instead of leaving its
        // objects behind.
        vk::destroy_offscreen(device, target);
        target = vk::create_offscreen_framebuffer(device, physical_device, width, height, samples);
    }

    // Runs the render pass (clearing to `clear` and depth to `clear_depth`), lets `record`
    // draw inside it, and returns the finished picture as RGBA8 rows.
    template <typename Record>
    std::vector<Rgba> render(const float (&clear)[4], float clear_depth, Record&& record) {
        // Four bytes per pixel. The width is widened to VkDeviceSize before multiplying, so a
        // large extent cannot overflow 32 bits. An 8x8 target needs 256 bytes.
        const VkDeviceSize bytes = VkDeviceSize{target.extent.width} * target.extent.height * 4;
        vk::GpuBuffer pixels = host_buffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
        submit_and_wait([&](VkCommandBuffer cmd) {
            VkClearValue values[2]{};
            for (int i = 0; i < 4; ++i) values[0].color.float32[i] = clear[i];
            values[1].depthStencil = {clear_depth, 0};
            VkRenderPassBeginInfo begin{};
            begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
            begin.renderPass = target.render_pass;
            begin.framebuffer = target.framebuffer;
            begin.renderArea = {{0, 0}, target.extent};
            begin.clearValueCount = 2;
            begin.pClearValues = values;
            vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
            // The callback records between begin and end, so its draws land in this pass; it must
            // not end the pass itself.
            record(cmd);
            vkCmdEndRenderPass(cmd);

            // The render pass left the picture in TRANSFER_SRC_OPTIMAL; make its writes
            // visible to the copy.
            VkMemoryBarrier barrier{};
            barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
            barrier.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
            barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
            vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                 VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &barrier, 0, nullptr, 0,
                                 nullptr);
            // Zeroed fields mean buffer offset 0, tightly packed rows and image offset 0, so the
            // buffer holds width*height pixels row by row from the top-left corner.
            VkBufferImageCopy region{};
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = {target.extent.width, target.extent.height, 1};
            vkCmdCopyImageToBuffer(cmd, target.color_image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                   pixels.buffer, 1, &region);
        });
        // submit_and_wait has returned, so the copy is complete; one Rgba per pixel.
        std::vector<Rgba> out(bytes / 4);
        pixels.read(out.data(), bytes);
        return out;
    }

    // Row-major index: in an 8-wide target, pixel (3, 2) is element 2*8+3 = 19. Nothing checks
    // bounds, so x and y must lie inside the current target.
    Rgba pixel(const std::vector<Rgba>& image, std::uint32_t x, std::uint32_t y) const {
        return image[y * target.extent.width + x];
    }

    vk::OffscreenContext target;
};

}  // namespace quorvel::test
