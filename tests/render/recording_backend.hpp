/*
 * A Backend test double that keeps every request in public maps and vectors instead of touching a
 * device. Creation calls hand out ids from per-kind counters starting at 1, and a refused creation
 * returns a default-constructed handle. Bind, push and scissor calls only update private current
 * state, which record() copies into each Draw when a draw call arrives. Tests read the public
 * fields directly; clear_log() empties the per-frame records but keeps live buffers, textures and
 * pipelines. Setup and frame calls succeed without recording, and the swapchain reports 800 by 600
 * with two frames in flight.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render/backend.hpp"

namespace quorvel::test {

// A Backend that draws nothing and records what the renderer asks of it: buffers and
// textures with their last uploaded bytes, destroyed handles, every draw with the state
// bound at the time, and the name of every call in order. Creation can be made to fail.
class RecordingBackend : public Backend {
public:
    // Per live buffer: usage and size as given at creation, plus the outcome of accepted uploads.
    struct Buffer {
        BufferUsage usage = BufferUsage::Vertex;
        std::size_t size = 0;
        std::vector<std::uint8_t> bytes;  // of the last upload
        // Can differ from bytes.size(): an 8-byte upload at offset 16 into a buffer already
        // holding 16 bytes leaves bytes at 24 but uploaded at 8.
        std::size_t uploaded = 0;         // bytes of the last upload
        int uploads = 0;
    };
    enum class DrawKind { Plain, Instanced, Indexed };
    struct Draw {
        DrawKind kind = DrawKind::Plain;
        PipelineType pipeline = PipelineType::Reserved;
        std::uint64_t buffer = 0;  // bound at binding 0
        std::uint64_t index_buffer = 0;
        std::uint64_t texture = 0;  // bound at binding 0
        SeriesPushConstants pc;
        std::uint32_t count = 0;     // vertices or indices
        std::uint32_t instances = 0;
        std::uint32_t first = 0;     // first vertex or index
        std::uint32_t first_instance = 0;
        float line_width = 0.0f;
        // x, y, w, h from the last set_scissor before the draw, all zero if none was set yet.
        std::int32_t scissor[4] = {};
    };
    struct Viewport {
        float x, y, w, h;
    };
    struct Texture {
        std::uint32_t width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
    };

    bool init(bool) override { return true; }
    void shutdown() override {}
    void wait_idle() override {}
    bool create_surface(void*) override { return true; }
    bool create_swapchain(std::uint32_t, std::uint32_t) override { return true; }
    bool recreate_swapchain(std::uint32_t, std::uint32_t) override { return true; }
    bool create_offscreen_framebuffer(std::uint32_t, std::uint32_t) override { return true; }

    PipelineHandle create_pipeline(PipelineType type) override {
        log.push_back("create_pipeline");
        // The log entry is made before the failure check, so a refused creation still counts as an
        // attempt.
        if (fail_pipelines) return {};
        const PipelineHandle handle{++next_pipeline_};
        pipelines[handle.id] = type;
        return handle;
    }
    BufferHandle create_buffer(BufferUsage usage, std::size_t size) override {
        log.push_back("create_buffer");
        if (fail_buffers) return {};
        const BufferHandle handle{++next_buffer_};
        // A new buffer holds no bytes and no uploads until upload_buffer accepts one.
        buffers[handle.id] = Buffer{usage, size, {}, 0, 0};
        created.push_back(handle.id);
        return handle;
    }
    void destroy_buffer(BufferHandle handle) override {
        log.push_back("destroy_buffer");
        destroyed.push_back(handle.id);
        // The id is recorded in destroyed even when it names no live buffer; erasing an unknown id
        // changes nothing else.
        buffers.erase(handle.id);
    }
    void upload_buffer(BufferHandle handle, const void* data, std::size_t size,
                       std::size_t offset) override {
        log.push_back("upload_buffer");
        auto it = buffers.find(handle.id);
        if (it == buffers.end()) return;
        // Uniform uploads are counted before the size check, so a refused one still counts.
        if (it->second.usage == BufferUsage::Uniform) ++uniform_uploads;
        // Like the device backend, an upload past the buffer's end is refused.
        if (offset + size > it->second.size) {
            ++oversized_uploads;
            return;
        }
        // An upload at offset 0 replaces what the buffer held; one further on is added to it.
        it->second.bytes.resize(offset == 0 ? size : std::max(it->second.bytes.size(), offset + size));
        std::memcpy(it->second.bytes.data() + offset, data, size);
        it->second.uploaded = size;
        ++it->second.uploads;
    }
    TextureHandle create_texture(std::uint32_t width, std::uint32_t height,
                                 const std::uint8_t* rgba) override {
        log.push_back("create_texture");
        // textures_work starts false, so by default every texture creation is logged but refused.
        if (!textures_work) return {};
        const TextureHandle handle{++next_texture_};
        Texture& texture = textures[handle.id];
        texture.width = width;
        texture.height = height;
        // Widening width to size_t first keeps width * height * 4 from wrapping in 32 bits; a null
        // pointer leaves the pixels empty.
        if (rgba != nullptr) texture.rgba.assign(rgba, rgba + std::size_t{width} * height * 4);
        return handle;
    }
    void destroy_texture(TextureHandle handle) override {
        log.push_back("destroy_texture");
        destroyed_textures.push_back(handle.id);
        textures.erase(handle.id);
    }
    bool begin_frame(FrameProfiler*) override { return true; }
    void end_frame(FrameProfiler*) override {}
    void begin_render_pass(const Color& clear) override { clear_color = clear; }
    void end_render_pass() override {}
    void bind_pipeline(PipelineHandle handle) override {
        log.push_back("bind_pipeline");
        // A handle not made by create_pipeline inserts an entry with a value-initialized type into
        // pipelines.
        pipeline_ = pipelines[handle.id];
    }
    void bind_buffer(BufferHandle handle, std::uint32_t binding) override {
        log.push_back("bind_buffer");
        // Only binding 0 is remembered for draws; other bindings are logged and otherwise ignored.
        if (binding == 0) buffer_ = handle.id;
    }
    // Not logged, like set_line_width and begin_render_pass, so logged() cannot count these calls.
    void bind_index_buffer(BufferHandle handle) override { index_buffer_ = handle.id; }
    void bind_texture(TextureHandle handle, std::uint32_t binding) override {
        log.push_back("bind_texture");
        if (binding == 0) texture_ = handle.id;
    }
    void push_constants(const SeriesPushConstants& pc) override {
        log.push_back("push_constants");
        pc_ = pc;
    }
    void set_viewport(float x, float y, float w, float h) override {
        log.push_back("set_viewport");
        viewports.push_back({x, y, w, h});
    }
    void set_scissor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) override {
        log.push_back("set_scissor");
        scissor_[0] = x;
        scissor_[1] = y;
        scissor_[2] = static_cast<std::int32_t>(w);
        scissor_[3] = static_cast<std::int32_t>(h);
        scissors.push_back({scissor_[0], scissor_[1], scissor_[2], scissor_[3]});
    }
    void set_line_width(float width) override { line_width_ = width; }
    void draw(std::uint32_t count, std::uint32_t first) override {
        record(DrawKind::Plain, count, 0, first, 0);
    }
    void draw_instanced(std::uint32_t count, std::uint32_t instances, std::uint32_t first,
                        std::uint32_t first_instance) override {
        record(DrawKind::Instanced, count, instances, first, first_instance);
    }
    // The vertex offset is dropped; an indexed draw records only count and first index.
    void draw_indexed(std::uint32_t count, std::uint32_t first, std::int32_t) override {
        record(DrawKind::Indexed, count, 0, first, 0);
    }
    // Readback always reports failure and writes nothing into the buffer.
    bool readback_framebuffer(std::uint8_t*, std::uint32_t, std::uint32_t) override {
        return false;
    }
    void set_msaa_samples(std::uint32_t) override {}
    std::uint32_t msaa_samples() const override { return 1; }
    std::uint32_t swapchain_width() const override { return 800; }
    std::uint32_t swapchain_height() const override { return 600; }
    // Tests set flight_frame themselves; nothing here advances it.
    std::uint32_t current_flight_frame() const override { return flight_frame; }
    std::uint32_t max_frames_in_flight() const override { return 2; }

    // Draws made with `type`.
    std::vector<Draw> draws_with(PipelineType type) const {
        std::vector<Draw> out;
        for (const Draw& d : draws) {
            if (d.pipeline == type) out.push_back(d);
        }
        return out;
    }
    // The floats last uploaded into buffer `id`.
    std::vector<float> floats(std::uint64_t id) const {
        // at() throws for an id that is not a live buffer.
        const Buffer& b = buffers.at(id);
        // Trailing bytes that do not fill a whole float are left out.
        std::vector<float> out(b.bytes.size() / sizeof(float));
        std::memcpy(out.data(), b.bytes.data(), out.size() * sizeof(float));
        return out;
    }
    // Textures, destroyed_textures, oversized_uploads, clear_color, flight_frame and the bound
    // state survive this.
    void clear_log() {
        draws.clear();
        viewports.clear();
        scissors.clear();
        created.clear();
        destroyed.clear();
        uniform_uploads = 0;
        log.clear();
    }
    std::size_t logged(const std::string& name) const {
        std::size_t n = 0;
        // Counts exact matches of the call name.
        for (const std::string& entry : log) n += entry == name;
        return n;
    }

    std::map<std::uint64_t, PipelineType> pipelines;
    std::map<std::uint64_t, Buffer> buffers;  // live buffers
    std::vector<std::uint64_t> created;
    std::vector<std::uint64_t> destroyed;
    std::vector<Draw> draws;
    std::vector<Viewport> viewports;
    // Each entry holds x, y, w, h of one set_scissor call, in call order.
    std::vector<std::vector<std::int32_t>> scissors;
    int uniform_uploads = 0;
    int oversized_uploads = 0;  // over the whole life, not cleared with the log
    Color clear_color;
    std::uint32_t flight_frame = 0;
    std::map<std::uint64_t, Texture> textures;  // live textures
    std::vector<std::uint64_t> destroyed_textures;
    std::vector<std::string> log;
    // Plot text needs its atlas; the renderer tests run without it unless they ask.
    bool textures_work = false;
    bool fail_pipelines = false;
    bool fail_buffers = false;

private:
    void record(DrawKind kind, std::uint32_t count, std::uint32_t instances, std::uint32_t first,
                std::uint32_t first_instance) {
        log.push_back("draw");
        Draw d;
        d.kind = kind;
        d.pipeline = pipeline_;
        d.buffer = buffer_;
        d.index_buffer = index_buffer_;
        d.texture = texture_;
        d.pc = pc_;
        d.count = count;
        d.instances = instances;
        d.first = first;
        d.first_instance = first_instance;
        d.line_width = line_width_;
        // Copying the scissor here keeps a later set_scissor from changing draws already recorded.
        std::memcpy(d.scissor, scissor_, sizeof scissor_);
        draws.push_back(d);
    }

    std::uint64_t next_pipeline_ = 0;
    std::uint64_t next_buffer_ = 0;
    std::uint64_t next_texture_ = 0;
    // Bound state carries over between draws and frames; no frame or render pass call resets it.
    PipelineType pipeline_ = PipelineType::Reserved;
    std::uint64_t buffer_ = 0;
    std::uint64_t index_buffer_ = 0;
    std::uint64_t texture_ = 0;
    SeriesPushConstants pc_;
    float line_width_ = 0.0f;
    std::int32_t scissor_[4] = {};
};

}  // namespace quorvel::test
