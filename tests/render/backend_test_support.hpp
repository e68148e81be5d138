#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "render/frame_ubo.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"

namespace quorvel::test {

// A VulkanBackend with the validation layer on; any message it reports fails the test.
class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        messages_before_ = vk::validation_message_count();
        ASSERT_TRUE(vk::check_validation_layer_support())
            << "the Khronos validation layer (vulkan-validationlayers) is not installed";
        backend.set_validation(true);
    }

    void TearDown() override {
        backend.shutdown();
        EXPECT_EQ(vk::validation_message_count(), messages_before_)
            << "the validation layer reported problems (see standard error)";
    }

    BufferHandle uniform_buffer() {
        return backend.create_buffer(BufferUsage::Uniform, sizeof(FrameUBO));
    }
    // A frame block whose matrices are all identity: vertices are given in clip space.
    void upload_identity(BufferHandle ubo) {
        FrameUBO block;
        set_identity(block.projection);
        set_identity(block.view);
        set_identity(block.model);
        backend.upload_buffer(ubo, &block, sizeof block);
    }

    BufferHandle vertices(const std::vector<float>& xy) {
        const BufferHandle vb = backend.create_buffer(BufferUsage::Vertex, xy.size() * sizeof(float));
        backend.upload_buffer(vb, xy.data(), xy.size() * sizeof(float));
        return vb;
    }

    // Draws `count` vertices of `vb` with `pipeline` in `color` (the frame must be open).
    void draw_solid(PipelineHandle pipeline, BufferHandle ubo, BufferHandle vb,
                    std::uint32_t count, const Color& color, float width, float height) {
        backend.bind_pipeline(pipeline);
        upload_identity(ubo);
        backend.bind_buffer(ubo, 0);
        SeriesPushConstants pc;
        pc.color = color;
        backend.push_constants(pc);
        backend.set_viewport(0, 0, width, height);
        backend.set_scissor(0, 0, static_cast<std::uint32_t>(width),
                            static_cast<std::uint32_t>(height));
        backend.set_line_width(1.0f);
        backend.bind_buffer(vb, 0);
        backend.draw(count, 0);
    }

    VulkanBackend backend;

private:
    std::uint64_t messages_before_ = 0;
};

using Rgba = std::array<std::uint8_t, 4>;

// Two triangles covering the left half of clip space, x in [-1, 0].
inline const std::vector<float> left_half = {-1, -1, 0, -1, 0, 1, -1, -1, 0, 1, -1, 1};

}  // namespace quorvel::test
