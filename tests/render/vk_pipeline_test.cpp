/*
 * Checks the graphics pipeline builder by drawing with it into a 16 x 16 off-screen target and
 * reading the pixels back. SetUp makes one frame descriptor set over a host-visible uniform buffer
 * that holds identity matrices, plus a pipeline layout built from the frame and series set
 * layouts. Each test starts from solid_config, changes one option and builds a pipeline with
 * build, which keeps it for teardown. It then loads vertices with set_vertices and calls draw,
 * which clears to blue, records a single draw and returns the image. set_vertices has to come
 * before draw, since draw takes its vertex count from the current vertex buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "offscreen_render.hpp"
#include "render/frame_ubo.hpp"
#include "render/series_push_constants.hpp"
#include "render/vk/pipeline.hpp"
#include "tests/render/test_shaders.hpp"

namespace quorvel::vk {
namespace {

using test::Rgba;

// blue is the clear colour passed to render; blue_px is the 8-bit RGBA value the tests expect a
// cleared pixel to read back as.
constexpr float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr Rgba blue_px{0, 0, 255, 255};

// Draws with pipelines built from the test program "solid" (vec2 vertices through the frame
// block's projection, pushed colour) into a 16 x 16 off-screen target.
class VkPipelineTest : public test::OffscreenTest {
protected:
    // The target must exist before solid_config reads its render pass, and both set layouts must
    // exist before the pipeline layout that combines them.
    void SetUp() override {
        OffscreenTest::SetUp();
        create_headless_device();
        create_target(16, 16);
        frame_layout = create_frame_descriptor_layout(device);
        series_layout = create_series_descriptor_layout(device);
        layout = create_pipeline_layout(device, {frame_layout, series_layout});

        // The pool is sized for exactly one set with one dynamic uniform descriptor, which is all
        // the fixture allocates.
        VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1};
        VkDescriptorPoolCreateInfo pool_info{};
        pool_info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        pool_info.maxSets = 1;
        pool_info.poolSizeCount = 1;
        pool_info.pPoolSizes = &size;
        ASSERT_EQ(vkCreateDescriptorPool(device, &pool_info, nullptr, &pool), VK_SUCCESS);
        VkDescriptorSetAllocateInfo alloc{};
        alloc.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        alloc.descriptorPool = pool;
        alloc.descriptorSetCount = 1;
        // Only a frame set is allocated; the series layout is part of the pipeline layout, but
        // draw binds set 0 alone.
        alloc.pSetLayouts = &frame_layout;
        ASSERT_EQ(vkAllocateDescriptorSets(device, &alloc, &frame_set), VK_SUCCESS);

        // Identity matrices: vertices are given in clip space.
        FrameUBO ubo;
        set_identity(ubo.projection);
        set_identity(ubo.view);
        set_identity(ubo.model);
        // The descriptor range is one FrameUBO at offset 0, so the dynamic offset given in draw
        // has to stay 0 to remain inside it.
        uniforms = host_buffer(sizeof ubo, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
        uniforms.upload(&ubo, sizeof ubo);
        VkDescriptorBufferInfo info{uniforms.buffer, 0, sizeof ubo};
        VkWriteDescriptorSet write{};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = frame_set;
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
        write.pBufferInfo = &info;
        vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
    }

    // Objects go in reverse order of creation: pipelines before their layout, the pool (which
    // frees frame_set) before the set layouts, and all of it before the base class tears the
    // device down. Handles that SetUp never reached are still VK_NULL_HANDLE and are skipped.
    void before_device_destroyed() override {
        for (VkPipeline p : pipelines) vkDestroyPipeline(device, p, nullptr);
        vertices.destroy();
        uniforms.destroy();
        if (pool) vkDestroyDescriptorPool(device, pool, nullptr);
        if (layout) vkDestroyPipelineLayout(device, layout, nullptr);
        if (series_layout) vkDestroyDescriptorSetLayout(device, series_layout, nullptr);
        if (frame_layout) vkDestroyDescriptorSetLayout(device, frame_layout, nullptr);
        OffscreenTest::before_device_destroyed();
    }

    PipelineConfig solid_config() const {
        PipelineConfig config;
        config.render_pass = target.render_pass;
        config.pipeline_layout = layout;
        config.vert_spirv = test_shaders::solid_vert;
        config.vert_spirv_size = test_shaders::solid_vert_size;
        config.frag_spirv = test_shaders::solid_frag;
        config.frag_spirv_size = test_shaders::solid_frag_size;
        // The stride of 8 bytes is two floats per vertex, read as one R32G32 attribute at location
        // 0. Every other field keeps the PipelineConfig defaults that the first test checks.
        config.vertex_bindings = {{0, 8, VK_VERTEX_INPUT_RATE_VERTEX}};
        config.vertex_attributes = {{0, 0, VK_FORMAT_R32G32_SFLOAT, 0}};
        return config;
    }

    // Every pipeline built is kept in pipelines so that before_device_destroyed can destroy it.
    VkPipeline build(const PipelineConfig& config) {
        pipelines.push_back(create_graphics_pipeline(device, config));
        return pipelines.back();
    }

    // Sizes are in bytes: the 12 floats of left_half make a 48-byte buffer.
    void set_vertices(const std::vector<float>& xy) {
        vertices = host_buffer(xy.size() * sizeof(float), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
        vertices.upload(xy.data(), xy.size() * sizeof(float));
    }

    // Renders every vertex with `pipeline` and the given colour over a blue background.
    std::vector<Rgba> draw(VkPipeline pipeline, const Color& color, float clear_depth = 1.0f) {
        // The viewport and scissor cover the whole 16 x 16 target, with a depth range of 0 to 1.
        return render(blue, clear_depth, [&](VkCommandBuffer cmd) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
            const VkViewport viewport{0, 0, 16, 16, 0, 1};
            vkCmdSetViewport(cmd, 0, 1, &viewport);
            const VkRect2D scissor{{0, 0}, {16, 16}};
            vkCmdSetScissor(cmd, 0, 1, &scissor);
            vkCmdSetLineWidth(cmd, 1.0f);
            const std::uint32_t dynamic_offset = 0;
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1,
                                    &frame_set, 1, &dynamic_offset);
            // The stage flags and size passed here must match a push-constant range of layout, or
            // the call is invalid under Vulkan's rules.
            SeriesPushConstants pc;
            pc.color = color;
            vkCmdPushConstants(cmd, layout,
                               VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                               sizeof pc, &pc);
            const VkDeviceSize offset = 0;
            vkCmdBindVertexBuffers(cmd, 0, 1, &vertices.buffer, &offset);
            // The vertex count is bytes divided by the 8-byte stride: 48 / 8 = 6 vertices for
            // left_half and 96 / 8 = 12 for both halves.
            vkCmdDraw(cmd, static_cast<std::uint32_t>(vertices.size / 8), 1, 0, 0);
        });
    }

    // Columns 0..7 hold the left half of the clip square, 8..15 the right half.
    std::size_t count(const std::vector<Rgba>& image, const Rgba& wanted) const {
        // Counts matching pixels over the whole image; in a 16 x 16 target, 256 means all of it
        // and 128 means half.
        std::size_t n = 0;
        for (const Rgba& p : image) n += p == wanted;
        return n;
    }

    // These start as null handles so that teardown can tell which objects SetUp actually created.
    VkDescriptorSetLayout frame_layout = VK_NULL_HANDLE;
    VkDescriptorSetLayout series_layout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet frame_set = VK_NULL_HANDLE;
    GpuBuffer uniforms;
    GpuBuffer vertices;
    std::vector<VkPipeline> pipelines;
};

// Two triangles covering the left half, x in [-1, 0]: counter-clockwise in clip space.
const std::vector<float> left_half = {-1, -1, 0, -1, 0, 1, -1, -1, 0, 1, -1, 1};
// The same shape in the right half with the opposite winding.
const std::vector<float> right_half_reversed = {0, -1, 0, 1, 1, -1, 1, -1, 0, 1, 1, 1};

// With blending on and alpha 1, the source colour is written unchanged, so the red is exact. Clip
// x = 0 falls on the boundary between columns 7 and 8.
TEST_F(VkPipelineTest, DefaultConfigDrawsOpaqueTrianglesExactly) {
    const PipelineConfig config = solid_config();
    EXPECT_EQ(config.topology, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    EXPECT_TRUE(config.enable_blending);
    EXPECT_FALSE(config.depth_test);
    EXPECT_FALSE(config.backface_cull);
    EXPECT_EQ(config.msaa_samples, VK_SAMPLE_COUNT_1_BIT);

    set_vertices(left_half);
    const auto image = draw(build(config), Color{1.0f, 0.0f, 0.0f, 1.0f});
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            const Rgba expected = x < 8 ? Rgba{255, 0, 0, 255} : blue_px;
            EXPECT_EQ(pixel(image, x, y), expected)
                << "pixel " << x << "," << y;
        }
    }
}

// For colour, blending gives red = 255 * 0.5 = 127.5 and blue = 255 * (1 - 0.5) = 127.5, hence 128
// with a tolerance of 1 for rounding.
TEST_F(VkPipelineTest, BlendingMixesBySourceAlpha) {
    set_vertices(left_half);
    const auto blended = draw(build(solid_config()), Color{1.0f, 0.0f, 0.0f, 0.5f});
    const Rgba p = pixel(blended, 2, 2);
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(p[2], 128, 1);
    EXPECT_EQ(p[3], 255);  // alpha: 0.5 * 1 + 1 * (1 - 0.5)

    // Without blending the raw colour is stored, so its alpha of 0.5 becomes 128 in the target.
    PipelineConfig opaque = solid_config();
    opaque.enable_blending = false;
    set_vertices(left_half);
    const auto written = draw(build(opaque), Color{1.0f, 0.0f, 0.0f, 0.5f});
    EXPECT_EQ(pixel(written, 2, 2), (Rgba{255, 0, 0, 128}));
}

// The second half has the opposite winding, so culling keeps 128 of the 256 pixels. The test does
// not depend on which winding counts as front; it only requires the two halves to differ.
TEST_F(VkPipelineTest, BackfaceCullingDropsOneWinding) {
    std::vector<float> both = left_half;
    both.insert(both.end(), right_half_reversed.begin(), right_half_reversed.end());
    set_vertices(both);
    const Rgba red{255, 0, 0, 255};
    EXPECT_EQ(count(draw(build(solid_config()), Color{1, 0, 0, 1}), red), 256u);

    PipelineConfig culled = solid_config();
    culled.backface_cull = true;
    const auto image = draw(build(culled), Color{1, 0, 0, 1});
    EXPECT_EQ(count(image, red), 128u);
    EXPECT_NE(pixel(image, 2, 2), pixel(image, 13, 2)) << "exactly one half survives";
}

// The target is cleared to depth 0.5 and the fragments arrive at 0.5. LESS fails (0.5 < 0.5 is
// false) and draws nothing, while LESS_OR_EQUAL passes and fills the left half, 128 pixels.
TEST_F(VkPipelineTest, DepthCompareDecidesEqualDepth) {
    set_vertices(left_half);  // the program writes depth 0.5
    PipelineConfig less = solid_config();
    less.depth_test = true;
    less.depth_write = false;
    PipelineConfig less_equal = less;
    less_equal.depth_compare_op = VK_COMPARE_OP_LESS_OR_EQUAL;
    const Rgba red{255, 0, 0, 255};
    EXPECT_EQ(count(draw(build(less), Color{1, 0, 0, 1}, 0.5f), red), 0u);
    EXPECT_EQ(count(draw(build(less_equal), Color{1, 0, 0, 1}, 0.5f), red), 128u);
}

}  // namespace
}  // namespace quorvel::vk
