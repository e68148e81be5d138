/*
 * Helpers for shader tests that draw on a headless backend and check the pixels. as_bytes turns
 * typed vectors into the byte buffers a ShaderDraw carries. ShaderDrawTest initialises the backend
 * with a 64 x 64 off-screen target and makes one pipeline per type, on first use. render records a
 * list of draws into one frame, makes and binds that call's buffers and textures, reads the
 * picture back, and then destroys what it made. pixel_is compares a read-back pixel's colour
 * within a tolerance.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "backend_test_support.hpp"

namespace quorvel::test {

// Width and height of the off-screen target the shader tests draw into.
inline constexpr std::uint32_t target_size = 64;

// Copies each value's bytes as they lie in memory, so the result holds values.size() * sizeof(T)
// bytes, for example 12 for three floats; memcpy is skipped for an empty vector.
template <typename T>
std::vector<std::byte> as_bytes(const std::vector<T>& values) {
    std::vector<std::byte> bytes(values.size() * sizeof(T));
    if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// render passes width, height and rgba.data() to create_texture; nothing here checks that rgba
// holds enough bytes for that size.
struct TextureImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// One draw as the renderer records it: a pipeline type, its frame block and push
// constants, and the series storage buffer, vertex buffer or texture it reads.
struct ShaderDraw {
    PipelineType type = PipelineType::Line;
    FrameUBO frame{};
    SeriesPushConstants push{};
    std::vector<std::byte> storage;   // bound as set 1
    std::vector<std::byte> vertices;  // vertex binding 0
    // Must stay alive until render returns; nullptr binds no texture for this draw.
    const TextureImage* texture = nullptr;
    std::uint32_t count = 0;
    std::uint32_t instance_count = 1;
    std::uint32_t first_vertex = 0;
    std::uint32_t first_instance = 0;
};

// The headless backend with a 64 x 64 off-screen target: each render call records the
// draws into one frame and reads the picture back.
class ShaderDrawTest : public BackendTest {
protected:
    static constexpr std::uint32_t size = target_size;

    // ASSERT here ends the test when the backend or its target cannot be made; frame_buffer is set
    // up once and reused by every draw.
    void SetUp() override {
        BackendTest::SetUp();
        ASSERT_TRUE(backend.init(true));
        ASSERT_TRUE(backend.create_offscreen_framebuffer(size, size));
        frame_buffer = uniform_buffer();
    }

    // try_emplace adds an empty handle for a new type, so create_pipeline runs only on the first
    // request for each type; later requests return the stored handle.
    PipelineHandle pipeline(PipelineType type) {
        auto [it, added] = pipelines.try_emplace(type);
        if (added) it->second = backend.create_pipeline(type);
        return it->second;
    }

    std::vector<Rgba> render(const std::vector<ShaderDraw>& draws,
                             const Color& clear = {0, 0, 0, 1}) {
        std::vector<BufferHandle> buffers;
        std::vector<TextureHandle> textures;
        // An empty byte vector gives a default handle, which the ifs below treat as false, so
        // nothing is bound for it; each buffer made is kept in buffers until cleanup.
        const auto buffer = [&](BufferUsage usage, const std::vector<std::byte>& bytes) {
            if (bytes.empty()) return BufferHandle{};
            buffers.push_back(backend.create_buffer(usage, bytes.size()));
            backend.upload_buffer(buffers.back(), bytes.data(), bytes.size());
            return buffers.back();
        };
        // EXPECT rather than ASSERT, so a failed begin_frame is reported but recording and
        // readback still run.
        EXPECT_TRUE(backend.begin_frame());
        backend.begin_render_pass(clear);
        for (const ShaderDraw& draw : draws) {
            backend.bind_pipeline(pipeline(draw.type));
            backend.set_viewport(0, 0, size, size);
            backend.set_scissor(0, 0, size, size);
            backend.set_line_width(1.0f);
            // Every draw writes its own frame block into the one shared buffer before drawing.
            backend.upload_buffer(frame_buffer, &draw.frame, sizeof draw.frame);
            backend.bind_buffer(frame_buffer, 0);
            if (const BufferHandle storage = buffer(BufferUsage::Storage, draw.storage)) {
                backend.bind_buffer(storage, 0);
            }
            if (const BufferHandle vertices = buffer(BufferUsage::Vertex, draw.vertices)) {
                backend.bind_buffer(vertices, 0);
            }
            if (draw.texture != nullptr) {
                textures.push_back(backend.create_texture(draw.texture->width,
                                                          draw.texture->height,
                                                          draw.texture->rgba.data()));
                backend.bind_texture(textures.back(), 0);
            }
            backend.push_constants(draw.push);
            backend.draw_instanced(draw.count, draw.instance_count, draw.first_vertex,
                                   draw.first_instance);
        }
        backend.end_render_pass();
        backend.end_frame();
        // One Rgba per pixel, 64 * 64 = 4096, in the row order that at and pixel_is index.
        std::vector<Rgba> pixels(std::size_t{size} * size);
        EXPECT_TRUE(backend.readback_framebuffer(pixels[0].data(), size, size));
        // Buffers and textures are destroyed only after end_frame and the readback.
        for (BufferHandle b : buffers) backend.destroy_buffer(b);
        for (TextureHandle t : textures) backend.destroy_texture(t);
        return pixels;
    }

    // Row-major index: pixel (3, 2) is entry 2 * 64 + 3 = 131.
    static Rgba at(const std::vector<Rgba>& pixels, std::uint32_t x, std::uint32_t y) {
        return pixels[std::size_t{y} * size + x];
    }

    BufferHandle frame_buffer;
    std::map<PipelineType, PipelineHandle> pipelines;
};

// Compares the colour channels of a pixel with (r, g, b) in 0..255.
inline ::testing::AssertionResult pixel_is(const std::vector<Rgba>& pixels, std::uint32_t x,
                                           std::uint32_t y, const Rgba& expected,
                                           int tolerance = 2) {
    // Alpha is not compared; a difference equal to the tolerance passes, so with the default 2, a
    // difference of 2 passes and 3 fails.
    const Rgba p = pixels[std::size_t{y} * target_size + x];
    for (int c = 0; c < 3; ++c) {
        if (std::abs(int(p[c]) - int(expected[c])) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is (" << int(p[0]) << ", " << int(p[1])
                   << ", " << int(p[2]) << "), expected (" << int(expected[0]) << ", "
                   << int(expected[1]) << ", " << int(expected[2]) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quorvel::test
