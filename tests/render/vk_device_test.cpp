/*
 * Tests the Vulkan instance and device helpers. They cover the validation layer list and whether
 * instance creation asks the platform SurfaceHost for extensions. They also check the headless
 * device the VulkanTest fixture creates on a CPU driver, together with its queue families, score
 * and required device extensions. The last case destroys a null debug messenger.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/vk/instance.hpp"
#include "vulkan_test_context.hpp"

namespace quorvel::vk {
namespace {

using test::VulkanTest;

// Compares contents with strcmp, since equal names may sit at different addresses.
bool contains(const std::vector<const char*>& names, const char* wanted) {
    for (const char* name : names)
        if (std::strcmp(name, wanted) == 0) return true;
    return false;
}

TEST(VkDevice, ValidationLayerListNamesTheKhronosLayer) {
    ASSERT_EQ(validation_layers.size(), 1u);
    EXPECT_STREQ(validation_layers[0], "VK_LAYER_KHRONOS_validation");
    // Needs the Khronos validation layer installed on the machine running the tests.
    EXPECT_TRUE(check_validation_layer_support());
}

// A surface host that records whether the instance asked it for anything.
class RecordingHost final : public platform::SurfaceHost {
public:
    // Mutable because every override is const yet must count.
    mutable int calls = 0;
    const char* name() const override { return "recording"; }
    void append_instance_extensions(std::vector<const char*>& extensions) const override {
        ++calls;
        extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
    }
    // The surface calls report failure or do nothing; no test here creates a surface.
    bool create_surface(VkInstance, void*, VkSurfaceKHR&) const override { return false; }
    bool framebuffer_size(void*, platform::SurfaceSize&) const override { return false; }
    void on_surface_created(void*, VkSurfaceKHR) const override {}
    void on_surface_destroying(void*, VkSurfaceKHR) const override {}
    void destroy_surface(VkInstance, VkSurfaceKHR) const override {}
};

class VkDeviceTest : public VulkanTest {};

TEST_F(VkDeviceTest, HeadlessInstanceNeverAsksTheHost) {
    RecordingHost host;
    // With the headless flag, instance creation must not request any extensions from the host.
    create_instance(true, &host);
    EXPECT_NE(instance, VK_NULL_HANDLE);
    EXPECT_EQ(host.calls, 0);
}

TEST_F(VkDeviceTest, WindowedInstanceAsksTheHostOnce) {
    RecordingHost host;
    // The host adds VK_KHR_surface itself; listing it twice would be an invalid create call.
    create_instance(false, &host);
    EXPECT_EQ(host.calls, 1);
}

TEST_F(VkDeviceTest, HeadlessDeviceOnTheCpuDriver) {
    create_headless_device();
    ASSERT_NE(device, VK_NULL_HANDLE);
    ASSERT_TRUE(families.graphics_family.has_value());
    EXPECT_FALSE(families.present_family.has_value()) << "no surface, no present family";
    ASSERT_TRUE(families.transfer_family.has_value());

    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physical_device, &properties);
    // A non-negative score means the device is accepted with the families found and no surface.
    EXPECT_GE(score_physical_device(properties.deviceType, properties.limits.maxImageDimension2D,
                                    families, false),
              0);

    // Headless start-up requests no swapchain extension; the budget extension only when offered.
    const auto headless = get_required_device_extensions(physical_device, false);
    EXPECT_FALSE(contains(headless, VK_KHR_SWAPCHAIN_EXTENSION_NAME));
    const auto windowed = get_required_device_extensions(physical_device, true);
    ASSERT_FALSE(windowed.empty());
    EXPECT_STREQ(windowed[0], VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    // The windowed list is the headless list with the swapchain extension added in front.
    EXPECT_EQ(windowed.size(), headless.size() + 1);
}

TEST_F(VkDeviceTest, DestroyingANullMessengerDoesNothing) {
    create_instance(true);
    destroy_debug_messenger(instance, VK_NULL_HANDLE);  // nothing to destroy
}

}  // namespace
}  // namespace quorvel::vk
