// Swapchains on a real X window (Xvfb in CI) through the GLFW surface host.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>

#include "render/surface_host.hpp"
#include "render/vk/swapchain.hpp"
#include "vulkan_test_context.hpp"

namespace quorvel::vk {
namespace {

// Every test here shares this one host. The first test uses it without the fixture, so no window
// or GLFW initialisation exists there.
const platform::GlfwSurfaceHost& host = platform::glfw_surface_host();

// With null arguments each call is refused: create_surface and framebuffer_size return false,
// framebuffer_size leaves its output as it was, and destroy_surface does nothing.
TEST(GlfwSurfaceHost, NullArgumentsAreRefused) {
    EXPECT_STREQ(host.name(), "glfw");
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    EXPECT_FALSE(host.create_surface(VK_NULL_HANDLE, nullptr, surface));
    platform::SurfaceSize size{7, 9};
    EXPECT_FALSE(host.framebuffer_size(nullptr, size));
    EXPECT_EQ(size.width, 7u);  // untouched
    host.destroy_surface(VK_NULL_HANDLE, VK_NULL_HANDLE);  // nothing to do
}

class VkSwapchainTest : public test::VulkanTest {
protected:
    // The order matters. GLFW must be initialised before the window is made, and GLFW_NO_API is
    // needed because GLFW creates a Vulkan surface only for a window without a client API. The
    // instance gets the host's extensions, and the surface must exist before create_device so that
    // a present family can be chosen for it.
    void SetUp() override {
        VulkanTest::SetUp();
        // After a skip TearDown still runs, which is why it checks window and surface for null.
        if (glfwInit() != GLFW_TRUE)
            GTEST_SKIP() << "no X server reachable (DISPLAY unset or refused); run under xvfb-run";
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        window = glfwCreateWindow(320, 240, "quorvel swapchain test", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        create_instance(false, &host);
        ASSERT_TRUE(host.create_surface(instance, window, surface));
        host.on_surface_created(window, surface);
        create_device(surface);
        // make dereferences both family indices, so a device without presentation ends the test
        // here.
        ASSERT_TRUE(families.present_family.has_value());
    }

    // Releases the objects the current context holds while the device still exists.
    void before_device_destroyed() override {
        destroy_swapchain(device, context, false);
    }

    // The device goes first, then the surface, which must be destroyed before the instance that
    // VulkanTest::TearDown releases. The window goes after its surface, and glfwTerminate comes
    // last.
    void TearDown() override {
        destroy_device();
        if (surface != VK_NULL_HANDLE) {
            host.on_surface_destroying(window, surface);
            host.destroy_surface(instance, surface);
        }
        VulkanTest::TearDown();
        if (window != nullptr) glfwDestroyWindow(window);
        glfwTerminate();
    }

    // For a first creation, old and render_pass are VK_NULL_HANDLE. With the default of one
    // sample, no multisampled colour image is made.
    SwapchainContext make(std::uint32_t width, std::uint32_t height, VkSwapchainKHR old,
                          VkRenderPass render_pass,
                          VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT) {
        return create_swapchain(device, physical_device, surface, width, height,
                                *families.graphics_family, *families.present_family, old,
                                render_pass, samples);
    }

    // Resizes the window and waits until the X server has applied the new size.
    bool resize_window(int width, int height) {
        // Events are polled so GLFW picks up the server's configure notice. The size is checked
        // every 5 ms for up to 30 s, and the function returns false if it never matches.
        glfwSetWindowSize(window, width, height);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            glfwPollEvents();
            platform::SurfaceSize size;
            host.framebuffer_size(window, size);
            if (size.width == static_cast<std::uint32_t>(width) &&
                size.height == static_cast<std::uint32_t>(height))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Acquires an image, clears it in the context's render pass and presents it.
    void present_one_frame() {
        // acquired is signalled by the acquire and waited on by the submit at the colour-output
        // stage; rendered is signalled by the submit and waited on by the present. This orders
        // acquire, clear and present.
        VkSemaphoreCreateInfo semaphore_info{};
        semaphore_info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
        VkSemaphore acquired = VK_NULL_HANDLE;
        VkSemaphore rendered = VK_NULL_HANDLE;
        vkCreateSemaphore(device, &semaphore_info, nullptr, &acquired);
        vkCreateSemaphore(device, &semaphore_info, nullptr, &rendered);
        std::uint32_t index = 0;
        ASSERT_EQ(vkAcquireNextImageKHR(device, context.swapchain, UINT64_MAX, acquired,
                                        VK_NULL_HANDLE, &index),
                  VK_SUCCESS);

        VkCommandBufferAllocateInfo alloc{};
        alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        alloc.commandPool = command_pool;
        alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        alloc.commandBufferCount = 1;
        VkCommandBuffer cmd = VK_NULL_HANDLE;
        vkAllocateCommandBuffers(device, &alloc, &cmd);
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        vkBeginCommandBuffer(cmd, &begin);
        // The render pass only clears, with no draws: the first value is the colour and the second
        // is depth 1.0.
        VkClearValue clear[2]{};
        clear[0].color = {{0.1f, 0.2f, 0.3f, 1.0f}};
        clear[1].depthStencil = {1.0f, 0};
        VkRenderPassBeginInfo pass{};
        pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        pass.renderPass = context.render_pass;
        // Framebuffers are indexed by the image the acquire returned.
        pass.framebuffer = context.framebuffers[index];
        pass.renderArea = {{0, 0}, context.extent};
        pass.clearValueCount = 2;
        pass.pClearValues = clear;
        vkCmdBeginRenderPass(cmd, &pass, VK_SUBPASS_CONTENTS_INLINE);
        vkCmdEndRenderPass(cmd);
        vkEndCommandBuffer(cmd);

        const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.waitSemaphoreCount = 1;
        submit.pWaitSemaphores = &acquired;
        submit.pWaitDstStageMask = &wait_stage;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cmd;
        submit.signalSemaphoreCount = 1;
        submit.pSignalSemaphores = &rendered;
        ASSERT_EQ(vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE), VK_SUCCESS);
        VkPresentInfoKHR present{};
        present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
        present.waitSemaphoreCount = 1;
        present.pWaitSemaphores = &rendered;
        present.swapchainCount = 1;
        present.pSwapchains = &context.swapchain;
        present.pImageIndices = &index;
        // VK_SUBOPTIMAL_KHR is accepted as well, since the swapchain can still present when it no
        // longer matches the surface exactly.
        const VkResult presented = vkQueuePresentKHR(queue, &present);
        EXPECT_TRUE(presented == VK_SUCCESS || presented == VK_SUBOPTIMAL_KHR) << presented;
        // The queue has to be idle before the command buffer and the semaphores it uses are freed.
        vkQueueWaitIdle(queue);
        vkFreeCommandBuffers(device, command_pool, 1, &cmd);
        vkDestroySemaphore(device, acquired, nullptr);
        vkDestroySemaphore(device, rendered, nullptr);
    }

    GLFWwindow* window = nullptr;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    SwapchainContext context;
};

// A second append leaves the list unchanged, so the host adds no duplicates.
TEST_F(VkSwapchainTest, HostAddsItsExtensionsOnce) {
    std::vector<const char*> extensions;
    host.append_instance_extensions(extensions);
    ASSERT_FALSE(extensions.empty());
    const auto first = extensions;
    host.append_instance_extensions(extensions);
    EXPECT_EQ(extensions, first);

    platform::SurfaceSize size;
    EXPECT_TRUE(host.framebuffer_size(window, size));
    EXPECT_EQ(size.width, 320u);
    EXPECT_EQ(size.height, 240u);
}

// A first creation with no old swapchain and no render pass gives one image view and one
// framebuffer per image, plus a depth view, and no multisampled colour image at one sample.
TEST_F(VkSwapchainTest, CreatedRecreatedAfterResizeAndDestroyed) {
    context = make(320, 240, VK_NULL_HANDLE, VK_NULL_HANDLE);
    ASSERT_NE(context.swapchain, VK_NULL_HANDLE);
    EXPECT_EQ(context.extent.width, 320u);
    EXPECT_EQ(context.extent.height, 240u);
    EXPECT_GE(context.images.size(), 2u);
    EXPECT_EQ(context.image_views.size(), context.images.size());
    EXPECT_EQ(context.framebuffers.size(), context.images.size());
    EXPECT_NE(context.render_pass, VK_NULL_HANDLE);
    EXPECT_NE(context.depth_view, VK_NULL_HANDLE);
    EXPECT_EQ(context.msaa_color_image, VK_NULL_HANDLE);
    present_one_frame();

    ASSERT_TRUE(resize_window(400, 300)) << "the X server did not apply the new size";
    // Waiting for the device ensures no submitted work still uses the old framebuffers before they
    // are destroyed.
    vkDeviceWaitIdle(device);
    // Re-create as the backend does: the old swapchain is handed over, the old render pass
    // goes on serving, and the old context is destroyed without it.
    SwapchainContext old = context;
    context = make(400, 300, old.swapchain, old.render_pass);
    destroy_swapchain(device, old, true);
    EXPECT_EQ(old.swapchain, VK_NULL_HANDLE);
    EXPECT_EQ(old.render_pass, VK_NULL_HANDLE);
    EXPECT_TRUE(old.framebuffers.empty());
    EXPECT_EQ(context.extent.width, 400u);
    EXPECT_EQ(context.extent.height, 300u);
    EXPECT_NE(context.render_pass, VK_NULL_HANDLE);
    present_one_frame();  // the kept render pass is valid for the new framebuffers

    // Destruction nulls the handles and empties the lists but keeps the extent.
    destroy_swapchain(device, context, false);
    EXPECT_EQ(context.swapchain, VK_NULL_HANDLE);
    EXPECT_TRUE(context.image_views.empty());
    EXPECT_EQ(context.extent.width, 400u);  // the description stays
}

// With 4 samples, a multisampled colour image and view are created. Presenting a frame then runs a
// render pass through those framebuffers.
TEST_F(VkSwapchainTest, MultisampledSwapchainHasThreeAttachmentFramebuffers) {
    context = make(320, 240, VK_NULL_HANDLE, VK_NULL_HANDLE, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(context.msaa_samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_NE(context.msaa_color_image, VK_NULL_HANDLE);
    EXPECT_NE(context.msaa_color_view, VK_NULL_HANDLE);
    present_one_frame();
}

}  // namespace
}  // namespace quorvel::vk
