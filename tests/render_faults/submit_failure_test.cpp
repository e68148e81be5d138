// Failures of one-time GPU work reach the caller. Vulkan's command allocation and queue
// submission are replaced in this program by versions that fail on request and otherwise
// call the real ones.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "render/vk/commands.hpp"
#include "render/vulkan_backend.hpp"

namespace {

// How many upcoming calls to fail. An interposed call that finds its counter above zero decrements
// it and returns an error instead of forwarding. TearDown puts both counters back to zero.
std::atomic<int> failing_allocations{0};
std::atomic<int> failing_submits{0};

template <typename Function>
Function real(const char* name) {
    // RTLD_NEXT finds the definition that comes after this program in lookup order, which is the
    // loader's real entry point, so the overrides can forward to it.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkAllocateCommandBuffers(
    VkDevice device, const VkCommandBufferAllocateInfo* info, VkCommandBuffer* buffers) {
    if (failing_allocations > 0) {
        --failing_allocations;
        return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    }
    // Static, so the lookup happens once, on the first call that is not made to fail.
    static const auto next = real<PFN_vkAllocateCommandBuffers>("vkAllocateCommandBuffers");
    return next(device, info, buffers);
}

extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkQueueSubmit(VkQueue queue, std::uint32_t count,
                                                        const VkSubmitInfo* submits,
                                                        VkFence fence) {
    if (failing_submits > 0) {
        --failing_submits;
        return VK_ERROR_DEVICE_LOST;
    }
    static const auto next = real<PFN_vkQueueSubmit>("vkQueueSubmit");
    return next(queue, count, submits, fence);
}

// As in the other rendering tests: drivers stay loaded until exit, so that LeakSanitizer
// sees their frames.
extern "C" int dlclose(void*) { return 0; }

namespace quorvel {
namespace {

class SubmitFailureTest : public ::testing::Test {
protected:
    // Clears the 4x4 offscreen framebuffer to blue in one frame, which gives later read-backs
    // known pixels.
    void SetUp() override {
        ASSERT_TRUE(backend.init(true));
        ASSERT_TRUE(backend.create_offscreen_framebuffer(4, 4));
        ASSERT_TRUE(backend.begin_frame());
        backend.begin_render_pass(Color{0, 0, 1, 1});
        backend.end_render_pass();
        backend.end_frame();
    }
    void TearDown() override {
        failing_allocations = 0;
        failing_submits = 0;
    }

    VulkanBackend backend;
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(4 * 4 * 4);
};

TEST_F(SubmitFailureTest, OneTimeSubmitReturnsTheFirstFailure) {
    bool recorded = false;
    const auto record = [&](VkCommandBuffer) { recorded = true; };
    // The allocation fails before anything is recorded, so the callback must not run.
    failing_allocations = 1;
    EXPECT_EQ(vk::submit_one_time(backend.device(), backend.command_pool(),
                                  backend.graphics_queue(), record),
              VK_ERROR_OUT_OF_DEVICE_MEMORY);
    EXPECT_FALSE(recorded);
    // This time recording happens and then the submit fails. The third call, with no failure
    // pending, shows the pool and queue still work.
    failing_submits = 1;
    EXPECT_EQ(vk::submit_one_time(backend.device(), backend.command_pool(),
                                  backend.graphics_queue(), record),
              VK_ERROR_DEVICE_LOST);
    EXPECT_EQ(vk::submit_one_time(backend.device(), backend.command_pool(),
                                  backend.graphics_queue(), record),
              VK_SUCCESS);
}

TEST_F(SubmitFailureTest, FailedReadBackReportsFailure) {
    // Tries each failure point in turn. The counter coming back to zero shows the read-back
    // reached that call rather than failing somewhere else.
    for (std::atomic<int>* failure : {&failing_allocations, &failing_submits}) {
        *failure = 1;
        EXPECT_FALSE(backend.readback_framebuffer(pixels.data(), 4, 4));
        EXPECT_EQ(failure->load(), 0) << "the failure was not reached";
    }
    ASSERT_TRUE(backend.readback_framebuffer(pixels.data(), 4, 4));
    // Byte 2 of the first pixel is the blue channel of SetUp's clear colour.
    EXPECT_EQ(pixels[2], 255);  // blue
}

TEST_F(SubmitFailureTest, FailedTextureUploadGivesNoTexture) {
    const std::vector<std::uint8_t> rgba(8 * 8 * 4, 200);
    // Only the upload's submit fails. An id of 0 means no texture, and the next call, with nothing
    // pending, gets a real one.
    failing_submits = 1;
    EXPECT_EQ(backend.create_texture(8, 8, rgba.data()).id, 0u);
    EXPECT_NE(backend.create_texture(8, 8, rgba.data()).id, 0u);
}

}  // namespace
}  // namespace quorvel
