#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "render/surface_host.hpp"
#include "render/vk/buffer.hpp"
#include "render/vk/commands.hpp"
#include "render/vk/instance.hpp"

namespace quorvel::test {

// A Vulkan instance, device and queue brought up through the vk helpers with the Khronos
// validation layer on. Any warning or error the layer reports between SetUp and TearDown
// (leaked objects included, reported when the device goes) fails the test.
class VulkanTest : public ::testing::Test {
protected:
    void SetUp() override {
        messages_before_ = vk::validation_message_count();
        ASSERT_TRUE(vk::check_validation_layer_support())
            << "the Khronos validation layer (vulkan-validationlayers) is not installed";
    }

    void TearDown() override {
        destroy_device();
        if (instance != VK_NULL_HANDLE) {
            vk::destroy_debug_messenger(instance, messenger);
            vkDestroyInstance(instance, nullptr);
        }
        EXPECT_EQ(vk::validation_message_count(), messages_before_)
            << "the validation layer reported problems (see standard error)";
    }

    // Instance with validation and its messenger; `host` adds the window-system extensions.
    void create_instance(bool headless, const platform::SurfaceHost* host = nullptr) {
        instance = vk::create_instance(true, headless, host);
        messenger = vk::create_debug_messenger(instance);
        ASSERT_NE(messenger, VK_NULL_HANDLE);
    }

    // Device, graphics queue and command pool; presentation is examined with a surface.
    void create_device(VkSurfaceKHR surface = VK_NULL_HANDLE) {
        physical_device = vk::pick_physical_device(instance, surface);
        families = vk::find_queue_families(physical_device, surface);
        device = vk::create_logical_device(physical_device, families, true);
        vkGetDeviceQueue(device, *families.graphics_family, 0, &queue);
        VkCommandPoolCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
        info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        info.queueFamilyIndex = *families.graphics_family;
        ASSERT_EQ(vkCreateCommandPool(device, &info, nullptr, &command_pool), VK_SUCCESS);
    }

    void create_headless_device() {
        create_instance(true);
        create_device();
    }

    void destroy_device() {
        if (device == VK_NULL_HANDLE) return;
        vkDeviceWaitIdle(device);
        before_device_destroyed();
        if (command_pool != VK_NULL_HANDLE) vkDestroyCommandPool(device, command_pool, nullptr);
        vkDestroyDevice(device, nullptr);
        device = VK_NULL_HANDLE;
    }

    // Tests release their own Vulkan objects here.
    virtual void before_device_destroyed() {}

    // Records commands into a one-time command buffer, submits it and waits for the queue.
    void submit_and_wait(const std::function<void(VkCommandBuffer)>& record) {
        EXPECT_EQ(vk::submit_one_time(device, command_pool, queue, record), VK_SUCCESS);
    }

    // A host-visible buffer that can receive copies.
    vk::GpuBuffer host_buffer(VkDeviceSize size, VkBufferUsageFlags usage) {
        return vk::GpuBuffer::create(
            device, physical_device, size, usage,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    }

    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkPhysicalDevice physical_device = VK_NULL_HANDLE;
    vk::QueueFamilyIndices families;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    VkCommandPool command_pool = VK_NULL_HANDLE;

private:
    std::uint64_t messages_before_ = 0;
};

}  // namespace quorvel::test
