#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "backend_test_support.hpp"

namespace quorvel {
namespace {

using test::Rgba;

class HeadlessBackendTest : public test::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        ASSERT_TRUE(backend.init(true));
    }

    // One submitted frame with nothing recorded.
    void empty_frame() {
        ASSERT_TRUE(backend.begin_frame());
        backend.end_frame();
    }

    std::vector<Rgba> read(std::uint32_t width, std::uint32_t height) {
        std::vector<Rgba> pixels(std::size_t{width} * height);
        EXPECT_TRUE(backend.readback_framebuffer(pixels[0].data(), width, height));
        return pixels;
    }
};

TEST(VulkanBackendLifecycle, InitFailsCleanlyWithoutAVulkanDriver) {
    // A separate process, so that the loader sees only a driver list that does not exist.
    EXPECT_EXIT(
        {
            setenv("VK_DRIVER_FILES", "/nonexistent/quorvel_no_driver.json", 1);
            setenv("VK_ICD_FILENAMES", "/nonexistent/quorvel_no_driver.json", 1);
            VulkanBackend backend;
            const bool ok = backend.init(true);
            backend.shutdown();  // safe after a failed init
            const BufferHandle buffer = backend.create_buffer(BufferUsage::Vertex, 16);
            std::exit(!ok && buffer.id == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "\\[Quorvel\\] Backend init failed: ");
}

TEST(VulkanBackendLifecycle, ShutdownWithoutInitAndTwice) {
    VulkanBackend backend;
    backend.shutdown();
    backend.shutdown();
    EXPECT_EQ(backend.current_flight_frame(), 0u);
    VulkanBackend::GpuMemoryStats stats;
    stats.heap_count = 9;
    EXPECT_FALSE(backend.query_gpu_memory_stats(stats));
    EXPECT_EQ(stats.heap_count, 0u);
    EXPECT_EQ(stats.total_budget, 0u);
}

TEST_F(HeadlessBackendTest, HandlesAreNumberedPerKindFromOne) {
    EXPECT_EQ(backend.create_buffer(BufferUsage::Vertex, 64).id, 1u);
    EXPECT_EQ(backend.create_pipeline(PipelineType::Reserved).id, 1u);
    EXPECT_EQ(backend.create_texture(2, 2, nullptr).id, 1u);
    EXPECT_EQ(backend.create_buffer(BufferUsage::Storage, 64).id, 2u);
    // A failed creation yields handle 0 but still takes its number.
    EXPECT_EQ(backend.create_buffer(static_cast<BufferUsage>(99), 64).id, 0u);
    EXPECT_EQ(backend.create_buffer(BufferUsage::Index, 64).id, 4u);
    EXPECT_EQ(backend.create_texture(0, 4, nullptr).id, 0u);
    EXPECT_EQ(backend.create_texture(1, 1, nullptr).id, 3u);
    EXPECT_EQ(backend.create_pipeline(PipelineType::Grid).id, 2u);

    // Destroyed numbers are not reused.
    backend.destroy_buffer(BufferHandle{1});
    EXPECT_EQ(backend.create_buffer(BufferUsage::Vertex, 8).id, 5u);
    // Unknown handles are ignored.
    backend.destroy_buffer(BufferHandle{77});
    backend.destroy_texture(TextureHandle{77});
    backend.upload_buffer(BufferHandle{77}, "x", 1, 0);
}

TEST_F(HeadlessBackendTest, BufferSizesAreKeptWithin) {
    // An empty buffer cannot exist: handle 0 (binding it skips the draw) instead of a crash.
    EXPECT_EQ(backend.create_buffer(BufferUsage::Vertex, 0).id, 0u);
    EXPECT_EQ(backend.create_buffer(BufferUsage::Storage, 0).id, 0u);
    EXPECT_NE(backend.create_buffer(BufferUsage::Uniform, 0).id, 0u);  // size ignored

    // Uploads that do not fit are refused whole, also when offset + size wraps around.
    const BufferHandle buffer = backend.create_buffer(BufferUsage::Vertex, 16);
    const std::uint8_t ones[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::uint8_t twos[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    backend.upload_buffer(buffer, ones, 16, 0);
    backend.upload_buffer(buffer, twos, 8, 12);
    backend.upload_buffer(buffer, twos, 1, 16);
    backend.upload_buffer(buffer, twos, 8, std::numeric_limits<std::size_t>::max() - 3);
    backend.upload_buffer(buffer, twos, 4, 12);  // the last four bytes fit exactly
    const vk::GpuBuffer* stored = backend.gpu_buffer(buffer);
    ASSERT_NE(stored, nullptr);
    std::uint8_t read[16] = {};
    stored->read(read, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(read[i], i < 12 ? 1 : 2) << "byte " << i;
}

TEST_F(HeadlessBackendTest, DescriptorSetsByBufferKind) {
    const BufferHandle storage = backend.create_buffer(BufferUsage::Storage, 64);
    const BufferHandle uniform = backend.create_buffer(BufferUsage::Uniform, 240);
    const BufferHandle vertex = backend.create_buffer(BufferUsage::Vertex, 64);
    EXPECT_NE(backend.descriptor_set(storage), VK_NULL_HANDLE);
    EXPECT_NE(backend.descriptor_set(uniform), VK_NULL_HANDLE);
    EXPECT_EQ(backend.descriptor_set(vertex), VK_NULL_HANDLE);
}

TEST_F(HeadlessBackendTest, UniformRingGrowsInsteadOfWrappingWithinAFrame) {
    const std::uint64_t slot = backend.uniform_slot_size();
    EXPECT_GE(slot, 240u);
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(backend.physical_device(), &properties);
    EXPECT_EQ(slot % std::max<VkDeviceSize>(properties.limits.minUniformBufferOffsetAlignment, 1),
              0u);

    const BufferHandle ubo = backend.create_buffer(BufferUsage::Uniform, 12345);  // size ignored
    ASSERT_NE(ubo.id, 0u);
    // Three times the first ring's slots in one frame: every block keeps a slot of its own.
    const std::uint32_t blocks = 3 * VulkanBackend::uniform_slots_per_frame;
    for (std::uint32_t i = 0; i < blocks; ++i) {
        FrameUBO block;
        block.time = static_cast<float>(i);
        backend.upload_buffer(ubo, &block, sizeof block, 999);  // the offset is not used
        ASSERT_EQ(backend.uniform_dynamic_offset(), i * slot) << "block " << i;
    }
    EXPECT_EQ(backend.pending_release_count(), 2u) << "the rings outgrown stay until released";
    // The blocks written since the last growth are all intact in the current ring.
    const vk::GpuBuffer* ring = backend.gpu_buffer(ubo);
    ASSERT_NE(ring, nullptr);
    EXPECT_GE(ring->size, blocks * slot);
    for (std::uint32_t i = 2 * VulkanBackend::uniform_slots_per_frame; i < blocks; ++i) {
        FrameUBO stored;
        ring->read(&stored, sizeof stored, i * slot);
        EXPECT_EQ(stored.time, static_cast<float>(i)) << "block " << i;
    }

    // A new frame starts at its first slot again, in the grown ring.
    ASSERT_TRUE(backend.create_offscreen_framebuffer(4, 4));
    ASSERT_TRUE(backend.begin_frame());
    FrameUBO block;
    backend.upload_buffer(ubo, &block, sizeof block);
    EXPECT_EQ(backend.uniform_dynamic_offset(), 0u);
    EXPECT_EQ(backend.gpu_buffer(ubo), ring);
    backend.end_frame();
}

// Each draw of a frame reads its own frame block: a hundred cells, each moved into place
// by its own model matrix, all appear.
TEST_F(HeadlessBackendTest, EveryDrawOfAFrameKeepsItsOwnFrameBlock) {
    constexpr std::uint32_t cells = 10, cell_pixels = 8, size = cells * cell_pixels;
    ASSERT_TRUE(backend.create_offscreen_framebuffer(size, size));
    const PipelineHandle fill = backend.create_pipeline(PipelineType::GridFill);
    const BufferHandle ubo = uniform_buffer();
    const BufferHandle unit_square = vertices({0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1});

    ASSERT_TRUE(backend.begin_frame());
    backend.begin_render_pass(Color{0, 0, 0, 1});
    backend.bind_pipeline(fill);
    backend.set_viewport(0, 0, size, size);
    backend.set_scissor(0, 0, size, size);
    SeriesPushConstants pc;
    pc.color = Color{1, 0, 0, 1};
    backend.push_constants(pc);
    const float step = 2.0f / cells;
    for (std::uint32_t row = 0; row < cells; ++row) {
        for (std::uint32_t column = 0; column < cells; ++column) {
            FrameUBO block;
            set_identity(block.projection);
            set_identity(block.view);
            set_identity(block.model);
            // A quarter of the cell, centred in it.
            block.model[0] = block.model[5] = step / 2;
            block.model[12] = -1.0f + step * (static_cast<float>(column) + 0.25f);
            block.model[13] = -1.0f + step * (static_cast<float>(row) + 0.25f);
            backend.upload_buffer(ubo, &block, sizeof block);
            backend.bind_buffer(ubo, 0);
            backend.bind_buffer(unit_square, 0);
            backend.draw(6, 0);
        }
    }
    backend.end_render_pass();
    backend.end_frame();

    const auto pixels = read(size, size);
    for (std::uint32_t row = 0; row < cells; ++row) {
        for (std::uint32_t column = 0; column < cells; ++column) {
            const std::uint32_t x = column * cell_pixels, y = row * cell_pixels;
            EXPECT_EQ(pixels[(y + 4) * size + x + 4], (Rgba{255, 0, 0, 255}))
                << "cell " << column << "," << row << " is missing";
            EXPECT_EQ(pixels[(y + 1) * size + x + 1], (Rgba{0, 0, 0, 255}))
                << "cell " << column << "," << row << " is drawn elsewhere";
        }
    }
}

TEST_F(HeadlessBackendTest, DeferredReleaseByFrameStamp) {
    ASSERT_TRUE(backend.create_offscreen_framebuffer(4, 4));
    EXPECT_EQ(backend.deferral_frames(), 2u);  // headless: never raised
    struct Case {
        std::uint64_t destroyed_at;  // frame counter when destroyed
        std::uint64_t released_at;   // first counter at which a flush releases it
    };
    // Stamp 0 goes at the first flush; stamp s otherwise once the counter reaches s + 2.
    const Case cases[] = {{0, 0}, {1, 3}, {5, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("destroyed at " + std::to_string(c.destroyed_at));
        while (backend.frame_counter() < c.destroyed_at) empty_frame();
        const BufferHandle buffer = backend.create_buffer(BufferUsage::Storage, 16);
        const TextureHandle texture = backend.create_texture(2, 2, nullptr);
        backend.destroy_buffer(buffer);
        backend.destroy_texture(texture);
        EXPECT_EQ(backend.pending_release_count(), 2u);
        while (true) {
            backend.advance_deferred_deletion();
            if (backend.frame_counter() >= c.released_at) break;
            EXPECT_EQ(backend.pending_release_count(), 2u)
                << "released early at counter " << backend.frame_counter();
            empty_frame();  // a headless end_frame itself releases nothing
            EXPECT_EQ(backend.pending_release_count(), 2u);
        }
        EXPECT_EQ(backend.pending_release_count(), 0u);
        EXPECT_EQ(backend.frame_counter(), c.released_at);
    }
}

TEST_F(HeadlessBackendTest, TextureMipChains) {
    struct Case {
        std::uint32_t width, height, levels;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{256, 64, 9}, Case{5, 3, 3}, Case{2, 1024, 11}}) {
        std::vector<std::uint8_t> pixels(std::size_t{c.width} * c.height * 4, 200);
        const TextureHandle texture = backend.create_texture(c.width, c.height, pixels.data());
        ASSERT_NE(texture.id, 0u);
        EXPECT_EQ(backend.texture_mip_levels(texture), c.levels) << c.width << "x" << c.height;
        EXPECT_NE(backend.descriptor_set(texture), VK_NULL_HANDLE);
        VkSampler sampler = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
        EXPECT_TRUE(backend.texture_vulkan_handles(texture, &sampler, &view));
        EXPECT_NE(sampler, VK_NULL_HANDLE);
        EXPECT_NE(view, VK_NULL_HANDLE);
    }
    // No pixels: the image exists without contents or layout transition.
    const TextureHandle empty = backend.create_texture(16, 16, nullptr);
    EXPECT_EQ(backend.texture_mip_levels(empty), 5u);
    EXPECT_FALSE(backend.texture_vulkan_handles(TextureHandle{999}, nullptr, nullptr));
}

TEST_F(HeadlessBackendTest, DescriptorPoolsGrowInsteadOfRunningDry) {
    EXPECT_EQ(backend.descriptor_pool_count(), 1u);
    std::vector<BufferHandle> series;
    for (int i = 0; i < 300; ++i) series.push_back(backend.create_buffer(BufferUsage::Storage, 16));
    for (const BufferHandle& b : series) ASSERT_NE(backend.descriptor_set(b), VK_NULL_HANDLE);
    EXPECT_EQ(backend.descriptor_pool_count(), 2u);
    // Freed sets make room again: no third pool for the next 300.
    for (const BufferHandle& b : series) backend.destroy_buffer(b);
    backend.flush_pending_buffer_frees(true);
    for (int i = 0; i < 300; ++i)
        ASSERT_NE(backend.descriptor_set(backend.create_buffer(BufferUsage::Storage, 16)),
                  VK_NULL_HANDLE);
    EXPECT_EQ(backend.descriptor_pool_count(), 2u);
}

TEST_F(HeadlessBackendTest, PipelinesRequestedBeforeARenderPassAreBuiltLater) {
    const PipelineHandle grid = backend.create_pipeline(PipelineType::Grid);
    const PipelineHandle reserved = backend.create_pipeline(PipelineType::Reserved);
    EXPECT_EQ(backend.pipeline(grid), VK_NULL_HANDLE);
    backend.ensure_pipelines();  // no render pass yet: nothing happens
    EXPECT_EQ(backend.pipeline(grid), VK_NULL_HANDLE);

    ASSERT_TRUE(backend.create_offscreen_framebuffer(8, 8));
    backend.ensure_pipelines();
    const VkPipeline built = backend.pipeline(grid);
    EXPECT_NE(built, VK_NULL_HANDLE);
    EXPECT_EQ(backend.pipeline(reserved), VK_NULL_HANDLE);
    backend.ensure_pipelines();
    EXPECT_EQ(backend.pipeline(grid), built) << "built pipelines are not rebuilt";
}

// ensure_pipelines builds on worker threads; everything that needs a pipeline or tears its
// render pass down waits for them.
TEST_F(HeadlessBackendTest, PendingPipelinesOfEveryTypeAreBuiltOnceInTheBackground) {
    constexpr std::uint32_t type_count = 30;
    std::vector<PipelineHandle> handles;
    for (std::uint32_t value = 0; value < type_count; ++value)
        handles.push_back(backend.create_pipeline(static_cast<PipelineType>(value)));
    ASSERT_TRUE(backend.create_offscreen_framebuffer(16, 16));
    ::testing::internal::CaptureStderr();
    backend.ensure_pipelines();
    // The point-cloud types cannot be built (no layout holds their point buffer): reported,
    // their handles stay empty, the rest are built.
    std::vector<VkPipeline> built;
    for (std::uint32_t value = 0; value < type_count; ++value) {
        const auto type = static_cast<PipelineType>(value);
        const VkPipeline pipeline = backend.pipeline(handles[value]);
        if (type == PipelineType::Reserved || type == PipelineType::PointCloud ||
            type == PipelineType::PointCloudTransparent) {
            EXPECT_EQ(pipeline, VK_NULL_HANDLE) << "type " << value;
        } else {
            EXPECT_NE(pipeline, VK_NULL_HANDLE) << "type " << value;
            built.push_back(pipeline);
        }
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Quorvel] Pipeline creation failed: "), std::string::npos) << err;
    std::sort(built.begin(), built.end());
    EXPECT_EQ(std::adjacent_find(built.begin(), built.end()), built.end())
        << "each handle has a pipeline of its own";

    // Each binds with the layout of its type (the validation layer checks the text pipeline's
    // texture set against it) and draws.
    const BufferHandle ubo = uniform_buffer();
    const BufferHandle left = vertices(test::left_half);
    ASSERT_TRUE(backend.begin_frame());
    backend.begin_render_pass(Color{0.0f, 0.0f, 1.0f, 1.0f});
    for (const PipelineHandle handle : handles) backend.bind_pipeline(handle);
    draw_solid(handles[static_cast<int>(PipelineType::GridFill)], ubo, left, 6,
               Color{1.0f, 0.0f, 0.0f, 1.0f}, 16, 16);
    backend.end_render_pass();
    backend.end_frame();
    EXPECT_EQ(read(16, 16)[0], (Rgba{255, 0, 0, 255}));
}

TEST_F(HeadlessBackendTest, RenderPassReplacedWhileBuildingLeavesWorkingPipelines) {
    const PipelineHandle fill = backend.create_pipeline(PipelineType::GridFill);
    std::vector<PipelineHandle> others;
    for (int i = 0; i < 12; ++i) others.push_back(backend.create_pipeline(PipelineType::Line));
    ASSERT_TRUE(backend.create_offscreen_framebuffer(16, 16));
    backend.ensure_pipelines();
    // The builds still use the old render pass, which this destroys.
    ASSERT_TRUE(backend.create_offscreen_framebuffer(8, 8));
    ASSERT_NE(backend.pipeline(fill), VK_NULL_HANDLE);
    for (const PipelineHandle handle : others) EXPECT_NE(backend.pipeline(handle), VK_NULL_HANDLE);

    const BufferHandle ubo = uniform_buffer();
    const BufferHandle left = vertices(test::left_half);
    ASSERT_TRUE(backend.begin_frame());
    backend.begin_render_pass(Color{0.0f, 0.0f, 1.0f, 1.0f});
    draw_solid(fill, ubo, left, 6, Color{1.0f, 0.0f, 0.0f, 1.0f}, 8, 8);
    backend.end_render_pass();
    backend.end_frame();
    const std::vector<Rgba> pixels = read(8, 8);
    EXPECT_EQ(pixels[0], (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixels[7], (Rgba{0, 0, 255, 255}));
}

TEST_F(HeadlessBackendTest, ShutdownWhileBuildingReleasesEveryPipeline) {
    for (int i = 0; i < 16; ++i) backend.create_pipeline(PipelineType::Text);
    ASSERT_TRUE(backend.create_offscreen_framebuffer(8, 8));
    backend.ensure_pipelines();
    // Nothing used them: shutdown still waits for the builds and destroys what they made
    // before the device goes (the validation layer reports leaked pipelines).
    backend.shutdown();
    EXPECT_EQ(backend.device(), VK_NULL_HANDLE);
}

TEST_F(HeadlessBackendTest, UnbuiltPipelinesBindNothingAndTheirDrawsAreSkipped) {
    ASSERT_TRUE(backend.create_offscreen_framebuffer(16, 16));
    const PipelineHandle fill = backend.create_pipeline(PipelineType::GridFill);
    const PipelineHandle reserved = backend.create_pipeline(PipelineType::Reserved);
    EXPECT_NE(reserved.id, 0u);
    EXPECT_EQ(backend.pipeline(reserved), VK_NULL_HANDLE);
    // A type whose build fails (the point-cloud program needs a layout the backend does not
    // have) still gets a handle, and the failure is reported.
    ::testing::internal::CaptureStderr();
    const PipelineHandle failed = backend.create_pipeline(PipelineType::PointCloud);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(failed.id, 0u);
    EXPECT_EQ(backend.pipeline(failed), VK_NULL_HANDLE);
    EXPECT_NE(err.find("[Quorvel] Pipeline creation failed: "), std::string::npos) << err;

    const BufferHandle ubo = uniform_buffer();
    const BufferHandle left = vertices(test::left_half);
    ASSERT_TRUE(backend.begin_frame());
    backend.begin_render_pass(Color{0.0f, 0.0f, 1.0f, 1.0f});
    draw_solid(fill, ubo, left, 6, Color{1.0f, 0.0f, 0.0f, 1.0f}, 16, 16);
    // Binding the reserved pipeline binds nothing; drawing now would reuse GridFill.
    draw_solid(reserved, ubo, left, 6, Color{0.0f, 1.0f, 0.0f, 1.0f}, 16, 16);
    draw_solid(failed, ubo, left, 6, Color{0.0f, 1.0f, 0.0f, 1.0f}, 16, 16);
    draw_solid(PipelineHandle{999}, ubo, left, 6, Color{0.0f, 1.0f, 0.0f, 1.0f}, 16, 16);
    backend.end_render_pass();
    backend.end_frame();
    EXPECT_EQ(read(16, 16)[0], (Rgba{255, 0, 0, 255}));
}

TEST_F(HeadlessBackendTest, FrameClearsDrawsATriangleAndReadsBack) {
    ASSERT_TRUE(backend.create_offscreen_framebuffer(16, 16));
    EXPECT_EQ(backend.swapchain_width(), 16u);
    EXPECT_EQ(backend.swapchain_height(), 16u);
    EXPECT_EQ(backend.max_frames_in_flight(), 1u);
    const PipelineHandle fill = backend.create_pipeline(PipelineType::GridFill);
    ASSERT_NE(backend.pipeline(fill), VK_NULL_HANDLE);
    const BufferHandle ubo = uniform_buffer();
    const BufferHandle vb = vertices(test::left_half);

    ASSERT_TRUE(backend.begin_frame());
    backend.begin_render_pass(Color{0.0f, 0.0f, 1.0f, 1.0f});
    draw_solid(fill, ubo, vb, 6, Color{1.0f, 0.0f, 0.0f, 1.0f}, 16, 16);
    backend.end_render_pass();
    backend.end_frame();
    EXPECT_EQ(backend.frame_counter(), 1u);
    EXPECT_EQ(backend.current_flight_frame(), 0u);

    const auto pixels = read(16, 16);
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            const Rgba expected = x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
            ASSERT_EQ(pixels[y * 16 + x], expected) << x << "," << y;
        }
    }

    // A request larger than the target is clipped to it and packed with the smaller width.
    std::vector<Rgba> wide(20 * 4);
    ASSERT_TRUE(backend.readback_framebuffer(wide[0].data(), 20, 4));
    EXPECT_EQ(wide[15], (Rgba{0, 0, 255, 255}));   // row 0, last pixel
    EXPECT_EQ(wide[16], (Rgba{255, 0, 0, 255}));   // row 1, first pixel
}

TEST_F(HeadlessBackendTest, DrawWithAMissingBindingIsSkipped) {
    ASSERT_TRUE(backend.create_offscreen_framebuffer(16, 16));
    const PipelineHandle fill = backend.create_pipeline(PipelineType::GridFill);
    const BufferHandle ubo = uniform_buffer();
    const BufferHandle left = vertices(test::left_half);
    const BufferHandle failed{};  // what a failed creation hands out

    ASSERT_TRUE(backend.begin_frame());
    backend.begin_render_pass(Color{0.0f, 0.0f, 1.0f, 1.0f});
    draw_solid(fill, ubo, left, 6, Color{1.0f, 0.0f, 0.0f, 1.0f}, 16, 16);
    // The next series' buffer is missing: drawing would reuse the red series' vertices.
    draw_solid(fill, ubo, failed, 6, Color{0.0f, 1.0f, 0.0f, 1.0f}, 16, 16);
    draw_solid(fill, ubo, BufferHandle{4242}, 6, Color{0.0f, 1.0f, 0.0f, 1.0f}, 16, 16);
    backend.end_render_pass();
    backend.end_frame();
    EXPECT_EQ(read(16, 16)[0], (Rgba{255, 0, 0, 255}));
}

TEST_F(HeadlessBackendTest, ShutdownWithResourcesStillAlive) {
    ASSERT_TRUE(backend.create_offscreen_framebuffer(8, 8));
    backend.create_buffer(BufferUsage::Storage, 32);
    backend.create_texture(4, 4, nullptr);
    backend.destroy_texture(backend.create_texture(4, 4, nullptr));
    backend.destroy_buffer(backend.create_buffer(BufferUsage::Vertex, 32));
    backend.create_pipeline(PipelineType::Grid);
    std::vector<std::uint8_t> pixels(8 * 8 * 4, 7);
    empty_frame();
    // No render pass has drawn the target yet: nothing to read, the buffer stays untouched.
    EXPECT_FALSE(backend.readback_framebuffer(pixels.data(), 8, 8));
    EXPECT_EQ(pixels[0], 7);
    // TearDown's shutdown must release everything (the layer reports leaks otherwise).
}

TEST_F(HeadlessBackendTest, MemoryStats) {
    VulkanBackend::GpuMemoryStats stats;
    ASSERT_TRUE(backend.query_gpu_memory_stats(stats));
    EXPECT_GE(stats.heap_count, 1u);
    EXPECT_GT(stats.total_budget, 0u);
    EXPECT_LE(stats.device_local_budget, stats.total_budget);
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// A size the device cannot hold, or an empty one, is refused before the driver sees it
// (the CPU driver crashes on such an image); the next target is made as usual.
TEST_F(HeadlessBackendTest, OffscreenTargetOutsideTheDeviceLimitsIsRefused) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(backend.create_offscreen_framebuffer(1u << 20, 1u << 20));
    EXPECT_FALSE(backend.create_offscreen_framebuffer(0, 16));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("outside the device's image limits"), std::string::npos) << err;
    ASSERT_TRUE(backend.create_offscreen_framebuffer(8, 8));
    ASSERT_TRUE(backend.begin_frame());
    backend.end_frame();
}

}  // namespace
}  // namespace quorvel
