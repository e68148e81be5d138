#pragma once

#include <cstddef>
#include <cstdint>

#include "core/types.hpp"
#include "render/series_push_constants.hpp"

namespace quorvel {

class FrameProfiler;

// GPU objects never cross the backend interface: they are named by 64-bit handles, each kind
// numbered by its own counter from 1. Id 0 means no object.
template <typename Tag>
struct GpuHandle {
    std::uint64_t id = 0;

    constexpr explicit operator bool() const { return id != 0; }
    constexpr bool operator==(const GpuHandle&) const = default;
};

using BufferHandle = GpuHandle<struct BufferHandleTag>;
using PipelineHandle = GpuHandle<struct PipelineHandleTag>;
using TextureHandle = GpuHandle<struct TextureHandleTag>;

enum class BufferUsage : std::uint32_t {
    Vertex = 0,   // vertex input binding
    Index = 1,    // 32-bit indices
    Uniform = 2,  // frame uniform block: a ring of slots, bound as set 0 with a dynamic offset
    Storage = 3,  // series data read by the shaders, bound as set 1
    Staging = 4,  // transfer source
};

// Each type names a shader pair and a fixed set of pipeline states.
enum class PipelineType : std::uint32_t {
    Line = 0,
    Scatter = 1,
    Grid = 2,
    Reserved = 3,  // no pipeline is ever built for it
    Line3D = 4,
    Scatter3D = 5,
    Mesh3D = 6,
    Surface3D = 7,
    Grid3D = 8,
    Grid3DNoDepth = 9,
    SurfaceWireframe3D = 10,
    SurfaceWireframe3DTransparent = 11,
    Line3DTransparent = 12,
    Scatter3DTransparent = 13,
    Mesh3DTransparent = 14,
    Surface3DTransparent = 15,
    GridFill = 16,
    StatFill = 17,
    Arrow3D = 18,
    Text = 19,
    TextDepth = 20,
    Marker3D = 21,
    Marker3DTransparent = 22,
    PointCloud = 23,
    PointCloudTransparent = 24,
    Image3D = 25,
    LineColumns = 26,        // dense 2D lines, one quad per pixel column
    LineColumnsNarrow = 27,  // the same for lines up to 2 px wide, at less cost
    LineMask = 28,           // the pixels a dense 2D line shades fully, filled
    LinePieces = 29,         // 2D line segments apart from each other, a pair of points each
};

// The rendering device every drawing part talks to. Recording operations (begin_render_pass
// to draw_indexed) act on the command buffer of the last successful begin_frame and are
// valid only until end_frame. Operations taking a handle do nothing for 0 or an unknown id.
class Backend {
public:
    virtual ~Backend() = default;

    virtual bool init(bool headless) = 0;
    virtual void shutdown() = 0;
    virtual void wait_idle() = 0;

    virtual bool create_surface(void* native_window) = 0;
    virtual bool create_swapchain(std::uint32_t width, std::uint32_t height) = 0;
    virtual bool recreate_swapchain(std::uint32_t width, std::uint32_t height) = 0;
    virtual bool create_offscreen_framebuffer(std::uint32_t width, std::uint32_t height) = 0;

    virtual PipelineHandle create_pipeline(PipelineType type) = 0;

    virtual BufferHandle create_buffer(BufferUsage usage, std::size_t size) = 0;
    // The buffer lives on until the GPU can no longer use it.
    virtual void destroy_buffer(BufferHandle handle) = 0;
    // Uniform buffers ignore `offset` and write the next ring slot.
    virtual void upload_buffer(BufferHandle handle, const void* data, std::size_t size,
                               std::size_t offset = 0) = 0;

    // RGBA8 pixels with a full mip chain; null `rgba` leaves the image without contents.
    virtual TextureHandle create_texture(std::uint32_t width, std::uint32_t height,
                                         const std::uint8_t* rgba) = 0;
    virtual void destroy_texture(TextureHandle handle) = 0;

    // False means the frame is skipped: record nothing and do not call end_frame.
    virtual bool begin_frame(FrameProfiler* profiler = nullptr) = 0;
    virtual void end_frame(FrameProfiler* profiler = nullptr) = 0;

    virtual void begin_render_pass(const Color& clear) = 0;
    virtual void end_render_pass() = 0;

    virtual void bind_pipeline(PipelineHandle handle) = 0;
    virtual void bind_buffer(BufferHandle handle, std::uint32_t binding) = 0;
    virtual void bind_index_buffer(BufferHandle handle) = 0;
    virtual void bind_texture(TextureHandle handle, std::uint32_t binding) = 0;
    virtual void push_constants(const SeriesPushConstants& pc) = 0;

    virtual void set_viewport(float x, float y, float width, float height) = 0;
    virtual void set_scissor(std::int32_t x, std::int32_t y, std::uint32_t width,
                             std::uint32_t height) = 0;
    virtual void set_line_width(float width) = 0;

    virtual void draw(std::uint32_t vertex_count, std::uint32_t first_vertex = 0) = 0;
    virtual void draw_instanced(std::uint32_t vertex_count, std::uint32_t instance_count,
                                std::uint32_t first_vertex = 0,
                                std::uint32_t first_instance = 0) = 0;
    virtual void draw_indexed(std::uint32_t index_count, std::uint32_t first_index = 0,
                              std::int32_t vertex_offset = 0) = 0;

    // Copies the last presented image (or the off-screen target) as RGBA8 rows.
    virtual bool readback_framebuffer(std::uint8_t* rgba, std::uint32_t width,
                                      std::uint32_t height) = 0;

    virtual void set_msaa_samples(std::uint32_t samples) = 0;
    virtual std::uint32_t msaa_samples() const = 0;

    // Size of the current target (the off-screen one when headless).
    virtual std::uint32_t swapchain_width() const = 0;
    virtual std::uint32_t swapchain_height() const = 0;

    // The active window's frame slot, 0 .. swapchain image count - 1.
    virtual std::uint32_t current_flight_frame() const = 0;
    virtual std::uint32_t max_frames_in_flight() const = 0;
};

}  // namespace quorvel
