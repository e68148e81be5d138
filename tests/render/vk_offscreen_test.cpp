/*
 * Tests offscreen render targets on a headless device through the OffscreenTest fixture. The
 * fixture creates a target with create_target, renders it with a clear colour, a depth clear value
 * and a command callback, and returns the pixels as Rgba. The cases check an exact clear and a
 * multisampled target resolved before readback. They also check that destroy_offscreen resets
 * every field to its default and that the depth format chosen supports depth attachments.
 */
#include <gtest/gtest.h>

#include "offscreen_render.hpp"
#include "render/vk/swapchain.hpp"

namespace quorvel::vk {
namespace {

using test::Rgba;

class VkOffscreenTest : public test::OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        create_headless_device();
    }
};

TEST_F(VkOffscreenTest, ClearedTargetReadsBackExactly) {
    create_target(5, 3);
    EXPECT_EQ(target.color_format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(target.extent.width, 5u);
    EXPECT_EQ(target.extent.height, 3u);
    EXPECT_EQ(target.msaa_samples, VK_SAMPLE_COUNT_1_BIT);
    // A single-sample target has no MSAA image, and no readback buffer exists yet.
    EXPECT_EQ(target.msaa_color_image, VK_NULL_HANDLE);
    EXPECT_EQ(target.readback_buffer, VK_NULL_HANDLE);

    // A UNORM target stores the clear colour as it is: 0.2 * 255 = 51 and so on.
    const auto image = render({0.2f, 0.4f, 0.6f, 1.0f}, 1.0f, [](VkCommandBuffer) {});
    // 5*3 = 15 pixels, each compared exactly.
    ASSERT_EQ(image.size(), 15u);
    for (const Rgba& p : image) EXPECT_EQ(p, (Rgba{51, 102, 153, 255}));
}

TEST_F(VkOffscreenTest, MultisampledTargetResolvesIntoTheReadImage) {
    // Four samples add a separate MSAA colour image and view; rendering must resolve it into the
    // single-sample image that is read back.
    create_target(4, 4, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_NE(target.msaa_color_image, VK_NULL_HANDLE);
    EXPECT_NE(target.msaa_color_view, VK_NULL_HANDLE);
    const auto image = render({1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, [](VkCommandBuffer) {});
    for (const Rgba& p : image) EXPECT_EQ(p, (Rgba{255, 0, 0, 255}));
}

TEST_F(VkOffscreenTest, DestroyResetsTheContextToItsDefaults) {
    create_target(8, 8, VK_SAMPLE_COUNT_4_BIT);
    destroy_offscreen(device, target);
    // The defaults after destroy are RGBA8 UNORM colour, D32 float depth and one sample, with zero
    // extent and null handles.
    EXPECT_EQ(target.color_format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(target.extent.width, 0u);
    EXPECT_EQ(target.extent.height, 0u);
    EXPECT_EQ(target.depth_format, VK_FORMAT_D32_SFLOAT);
    EXPECT_EQ(target.msaa_samples, VK_SAMPLE_COUNT_1_BIT);
    EXPECT_EQ(target.color_image, VK_NULL_HANDLE);
    EXPECT_EQ(target.framebuffer, VK_NULL_HANDLE);
    EXPECT_EQ(target.readback_buffer, VK_NULL_HANDLE);
    destroy_offscreen(device, target);  // a second call finds nothing
}

TEST_F(VkOffscreenTest, DepthFormatIsAUsableDepthAttachment) {
    const VkFormat format = find_depth_format(physical_device);
    VkFormatProperties properties{};
    vkGetPhysicalDeviceFormatProperties(physical_device, format, &properties);
    // Optimal tiling must support use as a depth attachment, which is what the offscreen depth
    // image needs.
    EXPECT_TRUE(properties.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT);
    EXPECT_EQ(format, VK_FORMAT_D32_SFLOAT) << "the CPU device supports the first candidate";
}

}  // namespace
}  // namespace quorvel::vk
