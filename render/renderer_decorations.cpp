// The renderer's 3D decorations: bounding box, tick marks and axis arrows of a 3D axes.
#include <algorithm>
#include <array>

#include "core/axes_3d.hpp"
#include "render/axes3d_renderer.hpp"
#include "render/frame_ubo.hpp"
#include "render/renderer.hpp"
#include "render/theme_colors.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {
namespace {

// Width, in the same units as line_width, given to the push constants of every bounding-box draw.
constexpr float box_line_width = 1.5f;
constexpr float tick_line_width = 1.5f;
// For example, a y range of 0 to 10 gives x tick marks 0.2 long, drawn toward -y.
constexpr double tick_length_factor = 0.02;  // of the range of the axis a mark points along
constexpr float tick_color_factor = 0.8f;    // on the theme's major grid colour
// One colour per axis arrow, taken in the order that axis_arrow::spans yields the arrows;
// render_arrows never reads more than these three.
constexpr std::array<Color, 3> arrow_colors = {
    Color{0.902f, 0.275f, 0.275f, 1.0f},
    Color{0.275f, 0.784f, 0.275f, 1.0f},
    Color{0.314f, 0.51f, 1.0f, 1.0f},
};

struct Limits {
    AxisLimits x, y, z;
};

Limits limits_of(const Axes3D& axes) {
    return {axes.x_limits(), axes.y_limits(), axes.z_limits()};
}

// Compares exact values, so any change in a limit rebuilds the geometry; a cache whose valid flag
// is false never matches.
bool matches(const Renderer::LimitsCache& cache, const Limits& l) {
    return cache.valid && cache.x_min == l.x.min && cache.x_max == l.x.max &&
           cache.y_min == l.y.min && cache.y_max == l.y.max && cache.z_min == l.z.min &&
           cache.z_max == l.z.max;
}

// The trailing true marks the cache valid, so matches can succeed from the next frame on.
Renderer::LimitsCache cache_of(const Limits& l) {
    return {l.x.min, l.x.max, l.y.min, l.y.max, l.z.min, l.z.max, true};
}

void push(std::vector<float>& out, vec3 v) {
    out.push_back(static_cast<float>(v.x));
    out.push_back(static_cast<float>(v.y));
    out.push_back(static_cast<float>(v.z));
}

// The decorations' push constants: defaults but for the colour and the line width.
SeriesPushConstants decoration_block(const Color& color, float line_width) {
    SeriesPushConstants pc;
    pc.color = color;
    pc.line_width = line_width;
    return pc;
}

// Multiplies the point (x, y, z, 1) by a column-major 4x4 matrix and keeps the first three rows,
// dropping w.
vec3 transform(const mat4& m, vec3 p) {
    auto row = [&](int r) {
        return double{m[r]} * p.x + double{m[4 + r]} * p.y + double{m[8 + r]} * p.z +
               double{m[12 + r]};
    };
    return {row(0), row(1), row(2)};
}

}  // namespace

void Renderer::render_bounding_box(Axes3D& axes, const Rect&) {
    if (!axes.show_bounding_box) return;
    const Limits limits = limits_of(axes);
    AxesGpuData& record = axes_record_for(axes);
    // The box vertices are regenerated and uploaded only when the limits differ from those of the
    // last upload; otherwise the stored buffer is drawn as is.
    if (!matches(record.bbox_cache, limits)) {
        vec3 min, max;
        axes3d_box(axes, min, max);
        Axes3DRenderer::BoundingBoxData box;
        box.generate(min, max);
        bbox_scratch_.clear();
        for (const vec3& v : box.vertices) push(bbox_scratch_, v);
        const std::size_t bytes = bbox_scratch_.size() * sizeof(float);
        // The buffer is kept while it is large enough, so shrinking geometry reuses it; it is
        // replaced only when missing or too small.
        if (!record.bbox.handle || record.bbox.capacity < bytes) {
            if (record.bbox.handle) backend_.destroy_buffer(record.bbox.handle);
            record.bbox.handle = backend_.create_buffer(BufferUsage::Vertex, bytes);
            record.bbox.capacity = bytes;
        }
        backend_.upload_buffer(record.bbox.handle, bbox_scratch_.data(), bytes, 0);
        record.bbox_vertex_count = static_cast<std::uint32_t>(box.vertices.size());
        record.bbox_cache = cache_of(limits);
    }
    // Covers a failed buffer creation and a box that generated no vertices.
    if (!record.bbox.handle || record.bbox_vertex_count == 0) return;
    backend_.bind_pipeline(grid3d_pipeline_);
    backend_.push_constants(decoration_block(
        gpu_theme_color(ui::ThemeManager::instance().colors().axis_line), box_line_width));
    backend_.bind_buffer(record.bbox.handle, 0);
    backend_.draw(record.bbox_vertex_count, 0);
}

void Renderer::render_tick_marks(Axes3D& axes, const Rect&) {
    const Limits limits = limits_of(axes);
    AxesGpuData& record = axes_record_for(axes);
    // As for the box, the tick geometry is rebuilt only on a change of limits.
    if (!matches(record.tick_cache, limits)) {
        vec3 min, max;
        axes3d_box(axes, min, max);
        Axes3DRenderer::TickMarkData x, y, z;
        x.generate_x_ticks(axes, min, max);
        y.generate_y_ticks(axes, min, max);
        z.generate_z_ticks(axes, min, max);
        // Returns before the cache is set and without drawing, so the ticks are generated again on
        // every frame while all three lists stay empty.
        if (x.positions.empty() && y.positions.empty() && z.positions.empty()) return;
        // x marks point along -y; y and z marks along -x.
        const double dy = static_cast<float>(tick_length_factor * (limits.y.max - limits.y.min));
        const double dx = static_cast<float>(tick_length_factor * (limits.x.max - limits.x.min));
        tick_scratch_.clear();
        // Each mark is a pair of vertices, the tick position and its end offset by the tick
        // length, so the buffer holds one line segment per mark.
        for (const vec3& p : x.positions) {
            push(tick_scratch_, p);
            push(tick_scratch_, {p.x, p.y - dy, p.z});
        }
        for (const auto* ticks : {&y, &z}) {
            for (const vec3& p : ticks->positions) {
                push(tick_scratch_, p);
                push(tick_scratch_, {p.x - dx, p.y, p.z});
            }
        }
        upload_grown(record.tick, tick_scratch_);
        // Three floats per vertex.
        record.tick_vertex_count = static_cast<std::uint32_t>(tick_scratch_.size() / 3);
        record.tick_cache = cache_of(limits);
    }
    if (!record.tick.handle || record.tick_vertex_count == 0) return;
    // The theme's major grid colour, darkened to 80% in red, green and blue, with alpha left
    // unchanged.
    ui::Color color = ui::ThemeManager::instance().colors().grid_major;
    color.r *= tick_color_factor;
    color.g *= tick_color_factor;
    color.b *= tick_color_factor;
    backend_.bind_pipeline(grid3d_pipeline_);
    backend_.push_constants(decoration_block(gpu_theme_color(color), tick_line_width));
    backend_.bind_buffer(record.tick.handle, 0);
    backend_.draw(record.tick_vertex_count, 0);
}

void Renderer::render_arrows(Axes3D& axes, const Rect&) {
    // The arrows have no cache: they are rebuilt and uploaded on every call, with base and tip
    // mapped into box space before the geometry is built.
    const mat4 to_box = axes.data_to_normalized_matrix();
    arrow_scratch_.clear();
    for (const axis_arrow::Span& arrow : axis_arrow::spans(axes))
        axis_arrow::append(arrow_scratch_, transform(to_box, arrow.base),
                           transform(to_box, arrow.tip), axis_arrow::shaft_radius,
                           axis_arrow::head_radius);
    // Nothing was appended, so the function returns before touching the frame uniform block.
    if (arrow_scratch_.size() < axis_arrow::floats_per_vertex) return;
    AxesGpuData& record = axes_record_for(axes);
    upload_grown(record.arrow, arrow_scratch_);
    record.arrow_vertex_count =
        static_cast<std::uint32_t>(arrow_scratch_.size() / axis_arrow::floats_per_vertex);

    // The arrows are built in box space: draw them with an identity model matrix.
    FrameUBO block = frame_block_3d(axes, axes.viewport);
    // The model matrix is made identity because the vertices are already in box space; the block
    // is restored after the draws so that later draws get the data-space model matrix.
    set_identity(block.model);
    backend_.upload_buffer(frame_ubo_, &block, sizeof block, 0);
    backend_.bind_buffer(frame_ubo_, 0);
    backend_.bind_pipeline(arrow3d_pipeline_);
    backend_.bind_buffer(record.arrow.handle, 0);
    constexpr std::size_t floats_per_arrow =
        axis_arrow::vertices_per_arrow * axis_arrow::floats_per_vertex;
    // Capped at three so that i always indexes arrow_colors within bounds.
    const std::size_t count = std::min<std::size_t>(arrow_scratch_.size() / floats_per_arrow, 3);
    for (std::size_t i = 0; i < count; ++i) {
        backend_.push_constants(decoration_block(arrow_colors[i], 2.0f));
        // Each arrow is a fixed run of vertices, so arrow i starts at vertex i *
        // vertices_per_arrow of the shared buffer.
        backend_.draw(axis_arrow::vertices_per_arrow,
                      static_cast<std::uint32_t>(i * axis_arrow::vertices_per_arrow));
    }

    // The series drawn next see the data-space block again.
    std::copy(to_box.m.begin(), to_box.m.end(), block.model);
    // Uploads the block again with model set to to_box, the matrix that maps data space into the
    // box.
    backend_.upload_buffer(frame_ubo_, &block, sizeof block, 0);
    backend_.bind_buffer(frame_ubo_, 0);
}

}  // namespace quorvel
