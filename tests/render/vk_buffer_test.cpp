/*
 * Tests GpuBuffer and RingBuffer on a headless Vulkan device created by the VulkanTest fixture.
 * GpuBuffer is checked as the owner of a VkBuffer and its memory. Host-visible memory stays
 * mapped, so upload and read copy bytes directly, while device-local memory is unmapped and filled
 * with staging_upload. Failed creation throws runtime_error, and moves hand the handles over.
 * RingBuffer is checked as one buffer split into equal slots: advance_frame cycles through them,
 * and write addresses the current one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "render/vk/buffer.hpp"
#include "vulkan_test_context.hpp"

namespace quorvel::vk {
namespace {

// Host-visible and coherent, so mapped writes reach the device without explicit flushes.
constexpr VkMemoryPropertyFlags host_memory =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

class VkBufferTest : public test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        // Every test needs a device; creating it here provides device, physical_device,
        // command_pool and queue to each one.
        create_headless_device();
    }

    // Copies a device buffer back through a host-visible one.
    std::vector<std::uint8_t> read_back(VkBuffer source, VkDeviceSize size) {
        // The host cannot read device-local memory directly, so the copy goes through a temporary
        // host-visible transfer-destination buffer. submit_and_wait returns once the copy has
        // finished, so the read that follows sees its result. The source needs TRANSFER_SRC usage
        // and at least size bytes.
        GpuBuffer target = host_buffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
        submit_and_wait([&](VkCommandBuffer cmd) {
            const VkBufferCopy region{0, 0, size};
            vkCmdCopyBuffer(cmd, source, target.buffer, 1, &region);
        });
        std::vector<std::uint8_t> bytes(size);
        target.read(bytes.data(), size);
        return bytes;
    }
};

TEST_F(VkBufferTest, HostVisibleBufferIsMappedForItsLife) {
    GpuBuffer buffer = GpuBuffer::create(device, physical_device, 100,
                                         VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, host_memory);
    EXPECT_EQ(buffer.device, device);
    EXPECT_NE(buffer.buffer, VK_NULL_HANDLE);
    EXPECT_NE(buffer.memory, VK_NULL_HANDLE);
    EXPECT_EQ(buffer.size, 100u);  // the requested size, not the allocation size
    ASSERT_NE(buffer.mapped, nullptr);

    std::array<std::uint8_t, 100> data{};
    std::iota(data.begin(), data.end(), std::uint8_t{1});
    // The two uploads at offsets 0 and 60 together cover all 100 bytes. data holds 1..100, so the
    // byte at offset 90 reads back as 91.
    buffer.upload(data.data(), 60, 0);
    buffer.upload(data.data() + 60, 40, 60);
    std::array<std::uint8_t, 100> back{};
    buffer.read(back.data(), 100, 0);
    EXPECT_EQ(back, data);
    std::uint8_t tail[10];
    buffer.read(tail, 10, 90);
    EXPECT_EQ(tail[0], 91);
}

TEST_F(VkBufferTest, DeviceLocalBufferIsUnmappedAndFilledByStaging) {
    GpuBuffer buffer = GpuBuffer::create(
        device, physical_device, 64,
        VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // Device-local memory is never mapped, and both upload and read throw here rather than
    // touching memory.
    EXPECT_EQ(buffer.mapped, nullptr);
    const std::uint8_t byte = 7;
    try {
        buffer.upload(&byte, 1, 0);
        FAIL() << "upload to an unmapped buffer must raise";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot upload to non-mapped buffer");
    }
    std::uint8_t out = 0;
    try {
        buffer.read(&out, 1, 0);
        FAIL() << "read from an unmapped buffer must raise";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot read from non-mapped buffer");
    }

    std::vector<std::uint8_t> data(32);
    std::iota(data.begin(), data.end(), std::uint8_t{100});
    EXPECT_TRUE(
        staging_upload(device, physical_device, command_pool, queue, buffer.buffer, data.data(), 32, 16));
    const auto bytes = read_back(buffer.buffer, 64);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 16, bytes.begin() + 48), data);
}

TEST_F(VkBufferTest, MovesTransferOwnership) {
    GpuBuffer source = GpuBuffer::create(device, physical_device, 32,
                                         VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, host_memory);
    const VkBuffer handle = source.buffer;

    // Move construction takes the buffer, memory and mapping and leaves those handles null in the
    // source.
    GpuBuffer moved(std::move(source));
    EXPECT_EQ(moved.buffer, handle);
    EXPECT_NE(moved.mapped, nullptr);
    EXPECT_EQ(source.buffer, VK_NULL_HANDLE);
    EXPECT_EQ(source.memory, VK_NULL_HANDLE);
    EXPECT_EQ(source.mapped, nullptr);
    EXPECT_EQ(source.device, device);  // device and size stay with the source
    EXPECT_EQ(source.size, 32u);
    source.destroy();  // releases nothing; the validation layer would report a double free

    // Growing: a larger buffer move-assigned over a live one releases the old one first
    // (a leak would be reported by the layer when the device goes).
    moved = GpuBuffer::create(device, physical_device, 4096, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                              host_memory);
    EXPECT_EQ(moved.size, 4096u);
    std::vector<std::uint8_t> big(4096, 0xAB);
    // Filling all 4096 bytes shows that the mapping now covers the new, larger buffer.
    moved.upload(big.data(), big.size(), 0);

    GpuBuffer& same = moved;
    moved = std::move(same);  // self-assignment keeps the buffer
    EXPECT_NE(moved.buffer, VK_NULL_HANDLE);

    moved.destroy();
    moved.destroy();  // a second destroy finds nothing
    EXPECT_EQ(moved.buffer, VK_NULL_HANDLE);
    // destroy releases the handles but leaves size unchanged, as the moved-from source did.
    EXPECT_EQ(moved.size, 4096u);
}

TEST_F(VkBufferTest, DefaultBufferIsEmpty) {
    GpuBuffer empty;
    EXPECT_EQ(empty.device, VK_NULL_HANDLE);
    EXPECT_EQ(empty.buffer, VK_NULL_HANDLE);
    EXPECT_EQ(empty.memory, VK_NULL_HANDLE);
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.mapped, nullptr);
    // destroy on a buffer that never held anything must be harmless.
    empty.destroy();
}

TEST_F(VkBufferTest, ImpossibleBuffersRaiseAndLeaveNothing) {
    struct Case {
        const char* name;
        VkDeviceSize size;
        VkMemoryPropertyFlags properties;
        const char* raised;
    };
    const Case cases[] = {
        // No memory type of any device is both lazily allocated and host visible.
        {"no fitting memory type", 16, VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT | host_memory,
         "Failed to find suitable memory type"},
        // Vulkan forbids empty buffers; the driver crashed binding the null allocation.
        {"zero size", 0, host_memory, "Failed to create buffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The result is discarded; reaching the next line means create did not throw.
            GpuBuffer::create(device, physical_device, c.size, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                              c.properties);
            ADD_FAILURE() << "expected a raise";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.raised);
        }
    }
}

TEST_F(VkBufferTest, RingBufferWritesTheCurrentSlot) {
    RingBuffer ring;
    // Three slots of 16 bytes make one 48-byte buffer.
    ring.init(device, physical_device, 16, 3, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
    EXPECT_EQ(ring.buffer.size, 48u);
    EXPECT_EQ(ring.current_slot, 0u);
    // Slots wrap modulo 3: 0, 1, 2, 0, 1.
    for (int i = 0; i < 4; ++i) ring.advance_frame();
    EXPECT_EQ(ring.current_slot, 1u);  // 3 slots advanced four times

    const std::uint32_t value = 0xC0FFEE;
    // The offset is relative to the current slot. Slot 1 starts at byte 16, so the value lands at
    // byte 20.
    ring.write(&value, sizeof value, 4);
    std::uint32_t back = 0;
    ring.buffer.read(&back, sizeof back, 16 + 4);
    EXPECT_EQ(back, value);

    // Re-initialising releases the previous buffer.
    ring.init(device, physical_device, 8, 2, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
    EXPECT_EQ(ring.buffer.size, 16u);
    ring.destroy();
    // After destroy there is no buffer to write into, so write throws.
    EXPECT_THROW(ring.write(&value, sizeof value), std::runtime_error);

    RingBuffer empty;
    empty.advance_frame();
    empty.advance_frame();
    EXPECT_EQ(empty.current_slot, 2u);  // no slots: counts up without wrapping
}

}  // namespace
}  // namespace quorvel::vk
