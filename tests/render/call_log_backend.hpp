/*
 * Provides a Backend that needs no GPU: creation calls hand out increasing ids, and every recorded
 * call appends a Call entry to calls in order. A test runs a drawing part against it, then queries
 * named or count to inspect the log. Upload and texture calls copy their bytes, so the test can
 * decode them later. The fail_* flags make the matching creation calls return id 0 while still
 * logging them.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/backend.hpp"

namespace quorvel::test {

// A Backend without a device: it hands out handles, keeps what was uploaded and records
// every call, so that tests can check what a drawing part asks of the GPU.
class CallLogBackend : public Backend {
public:
    // The meaning of handle and of a to d depends on the call. For example, draw_instanced stores
    // count, instances, first and first_instance, and set_scissor packs x and y into handle.
    struct Call {
        std::string name;
        std::uint64_t handle = 0;   // the buffer, pipeline or texture the call names
        std::uint64_t a = 0, b = 0, c = 0, d = 0;  // sizes, counts or bindings, by call
        std::vector<std::uint8_t> bytes;  // uploads only
        SeriesPushConstants pc{};         // push_constants only
    };

    // Entries appear in call order, so a test can check ordering by comparing indices.
    std::vector<Call> calls;
    // When set, the matching creation returns handle 0, records that 0, and uses up no id.
    bool fail_textures = false;
    bool fail_pipelines = false;
    bool fail_buffers = false;

    // The returned pointers refer into calls and become invalid as soon as another call is
    // recorded, because the vector may reallocate.
    std::vector<const Call*> named(const std::string& name) const {
        std::vector<const Call*> out;
        for (const Call& c : calls)
            if (c.name == name) out.push_back(&c);
        return out;
    }
    std::size_t count(const std::string& name) const { return named(name).size(); }

    bool init(bool) override { return true; }
    void shutdown() override {}
    void wait_idle() override { record("wait_idle"); }
    bool create_surface(void*) override { return false; }
    bool create_swapchain(std::uint32_t, std::uint32_t) override { return false; }
    bool recreate_swapchain(std::uint32_t, std::uint32_t) override { return false; }
    bool create_offscreen_framebuffer(std::uint32_t, std::uint32_t) override { return true; }

    PipelineHandle create_pipeline(PipelineType type) override {
        // Ids start at 1, so 0 is left free to mean failure.
        const std::uint64_t id = fail_pipelines ? 0 : next_id_++;
        record("create_pipeline", id, static_cast<std::uint64_t>(type));
        return PipelineHandle{id};
    }
    BufferHandle create_buffer(BufferUsage usage, std::size_t size) override {
        const std::uint64_t id = fail_buffers ? 0 : next_id_++;
        record("create_buffer", id, static_cast<std::uint64_t>(usage), size);
        return BufferHandle{id};
    }
    void destroy_buffer(BufferHandle h) override { record("destroy_buffer", h.id); }
    void upload_buffer(BufferHandle h, const void* data, std::size_t size,
                       std::size_t offset) override {
        // For uploads, a holds the byte count and b the offset into the buffer.
        Call& c = record("upload_buffer", h.id, size, offset);
        c.bytes.resize(size);
        // The size check skips memcpy for zero-byte uploads, where data may be null.
        if (size != 0) std::memcpy(c.bytes.data(), data, size);
    }
    TextureHandle create_texture(std::uint32_t w, std::uint32_t h,
                                 const std::uint8_t* rgba) override {
        const std::uint64_t id = fail_textures ? 0 : next_id_++;
        Call& c = record("create_texture", id, w, h);
        // Widening w to size_t before multiplying keeps w*h*4 from overflowing 32 bits. A 2x2
        // texture copies 16 bytes.
        if (rgba != nullptr) c.bytes.assign(rgba, rgba + std::size_t{w} * h * 4);
        return TextureHandle{id};
    }
    void destroy_texture(TextureHandle h) override { record("destroy_texture", h.id); }

    bool begin_frame(FrameProfiler*) override { return true; }
    void end_frame(FrameProfiler*) override {}
    void begin_render_pass(const Color&) override { record("begin_render_pass"); }
    void end_render_pass() override { record("end_render_pass"); }

    void bind_pipeline(PipelineHandle h) override { record("bind_pipeline", h.id); }
    void bind_buffer(BufferHandle h, std::uint32_t binding) override {
        record("bind_buffer", h.id, binding);
    }
    void bind_index_buffer(BufferHandle h) override { record("bind_index_buffer", h.id); }
    void bind_texture(TextureHandle h, std::uint32_t binding) override {
        record("bind_texture", h.id, binding);
    }
    void push_constants(const SeriesPushConstants& pc) override {
        record("push_constants").pc = pc;
    }
    void set_viewport(float x, float y, float w, float h) override {
        Call& c = record("set_viewport");
        // Viewport floats do not fit the integer fields, so x, y, w and h are kept in bytes in
        // that order.
        c.bytes.resize(4 * sizeof(float));
        const float v[4] = {x, y, w, h};
        std::memcpy(c.bytes.data(), v, sizeof v);
    }
    void set_scissor(std::int32_t x, std::int32_t y, std::uint32_t w,
                     std::uint32_t h) override {
        // x goes into the upper 32 bits and y, cast to uint32 so that a negative value does not
        // fill those bits, into the lower. For example, x=3 and y=4 give (3<<32)|4. Width and
        // height go to a and b.
        record("set_scissor", static_cast<std::uint64_t>(x) << 32 | static_cast<std::uint32_t>(y),
               w, h);
    }
    void set_line_width(float) override { record("set_line_width"); }
    // For draw, a is the vertex count and b the first vertex.
    void draw(std::uint32_t count, std::uint32_t first) override { record("draw", 0, count, first); }
    void draw_instanced(std::uint32_t count, std::uint32_t instances, std::uint32_t first,
                        std::uint32_t first_instance) override {
        Call& c = record("draw_instanced", 0, count, instances);
        c.c = first;
        c.d = first_instance;
    }
    // The vertex offset is not logged.
    void draw_indexed(std::uint32_t count, std::uint32_t first, std::int32_t) override {
        record("draw_indexed", 0, count, first);
    }
    // With no framebuffer to read, readback always reports failure.
    bool readback_framebuffer(std::uint8_t*, std::uint32_t, std::uint32_t) override {
        return false;
    }
    void set_msaa_samples(std::uint32_t) override {}
    std::uint32_t msaa_samples() const override { return 1; }
    // The swapchain size is fixed at 800 by 600, whatever size was requested.
    std::uint32_t swapchain_width() const override { return 800; }
    std::uint32_t swapchain_height() const override { return 600; }
    std::uint32_t current_flight_frame() const override { return 0; }
    std::uint32_t max_frames_in_flight() const override { return 2; }

private:
    // Returns a reference to the new entry so callers can fill in extra fields. It stays valid
    // only until the next call is recorded.
    Call& record(const char* name, std::uint64_t handle = 0, std::uint64_t a = 0,
                 std::uint64_t b = 0) {
        calls.push_back({name, handle, a, b, 0, 0, {}, {}});
        return calls.back();
    }

    std::uint64_t next_id_ = 1;
};

}  // namespace quorvel::test
