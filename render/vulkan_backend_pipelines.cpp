// VulkanBackend: the pipeline registry and the fixed configuration of every pipeline type.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "render/shader_programs.hpp"
#include "render/vk/pipeline.hpp"
#include "render/vulkan_backend.hpp"

namespace quorvel {
namespace {

enum class Depth { None, Write, Test };  // none; test+write LESS; test LESS_OR_EQUAL only
enum class Input { None, Vec2, Vec3, PositionNormal, StatFill, Text, Image };

// One row per pipeline type: its primitive topology, its vertex layout and its depth mode, all
// read by pipeline_config.
struct TypeConfig {
    VkPrimitiveTopology topology;
    Input input;
    Depth depth;
};

constexpr VkPrimitiveTopology tris = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
constexpr VkPrimitiveTopology lines = VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
constexpr VkPrimitiveTopology points = VK_PRIMITIVE_TOPOLOGY_POINT_LIST;

// Indexed by PipelineType value.
constexpr TypeConfig type_configs[] = {
    {tris, Input::None, Depth::None},             // Line
    {tris, Input::None, Depth::None},             // Scatter
    {lines, Input::Vec2, Depth::None},            // Grid
    {tris, Input::None, Depth::None},             // Reserved (never built)
    {tris, Input::None, Depth::Write},            // Line3D
    {tris, Input::None, Depth::Write},            // Scatter3D
    {tris, Input::PositionNormal, Depth::Write},  // Mesh3D
    {tris, Input::PositionNormal, Depth::Write},  // Surface3D
    {lines, Input::Vec3, Depth::Write},           // Grid3D
    {lines, Input::Vec3, Depth::None},            // Grid3DNoDepth
    {lines, Input::PositionNormal, Depth::Write}, // SurfaceWireframe3D
    {lines, Input::PositionNormal, Depth::Test},  // SurfaceWireframe3DTransparent
    {tris, Input::None, Depth::Test},             // Line3DTransparent
    {tris, Input::None, Depth::Test},             // Scatter3DTransparent
    {tris, Input::PositionNormal, Depth::Test},   // Mesh3DTransparent
    {tris, Input::PositionNormal, Depth::Test},   // Surface3DTransparent
    {tris, Input::Vec2, Depth::None},             // GridFill
    {tris, Input::StatFill, Depth::None},         // StatFill
    {tris, Input::PositionNormal, Depth::Write},  // Arrow3D
    {tris, Input::Text, Depth::None},             // Text
    {tris, Input::Text, Depth::Test},             // TextDepth
    {tris, Input::PositionNormal, Depth::Write},  // Marker3D
    {tris, Input::PositionNormal, Depth::Test},   // Marker3DTransparent
    {points, Input::None, Depth::Write},          // PointCloud
    {points, Input::None, Depth::Test},           // PointCloudTransparent
    {tris, Input::Image, Depth::Write},           // Image3D
    {tris, Input::None, Depth::None},             // LineColumns
    {tris, Input::None, Depth::None},             // LineColumnsNarrow
    {tris, Input::None, Depth::None},             // LineMask
    {tris, Input::None, Depth::None},             // LinePieces
};
// Here this is 30 rows. The rows must stay in PipelineType order, because a type's enum value is
// its row index. Any type at or past the end gets an exception from pipeline_config and
// VK_NULL_HANDLE from create_pipeline_for_type.
constexpr std::uint32_t type_count = sizeof(type_configs) / sizeof(type_configs[0]);

// These three types get textured_pipeline_layout_. Every other type gets pipeline_layout_, both in
// the layout map and in the pipeline config.
bool is_textured(PipelineType type) {
    return type == PipelineType::Text || type == PipelineType::TextDepth ||
           type == PipelineType::Image3D;
}

// Each layout is a single per-vertex binding 0 whose stride is the sum of its attributes.
// Attribute fields are location, binding, format and offset.
void apply_vertex_input(Input input, vk::PipelineConfig& config) {
    using A = VkVertexInputAttributeDescription;
    auto binding = [&](std::uint32_t stride) {
        config.vertex_bindings = {{0, stride, VK_VERTEX_INPUT_RATE_VERTEX}};
    };
    switch (input) {
        // Leaves the config's bindings and attributes as they are, so the shader receives no
        // vertex attributes.
        case Input::None:
            break;
        case Input::Vec2:
            binding(8);
            config.vertex_attributes = {A{0, 0, VK_FORMAT_R32G32_SFLOAT, 0}};
            break;
        case Input::Vec3:
            binding(12);
            config.vertex_attributes = {A{0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0}};
            break;
        case Input::PositionNormal:
            // Two vec3s: the position at offset 0 and the second vec3 at offset 12, giving 12 + 12
            // = 24 bytes.
            binding(24);
            config.vertex_attributes = {A{0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0},
                                        A{1, 0, VK_FORMAT_R32G32B32_SFLOAT, 12}};
            break;
        case Input::StatFill:
            // A vec2 at offset 0 and one float at offset 8, giving 8 + 4 = 12 bytes.
            binding(12);
            config.vertex_attributes = {A{0, 0, VK_FORMAT_R32G32_SFLOAT, 0},
                                        A{1, 0, VK_FORMAT_R32_SFLOAT, 8}};
            break;
        case Input::Text:
            // A vec3 (12 bytes), a vec2 at offset 12 (8 bytes) and a uint at offset 20 (4 bytes),
            // giving 24 bytes.
            binding(24);
            config.vertex_attributes = {A{0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0},
                                        A{1, 0, VK_FORMAT_R32G32_SFLOAT, 12},
                                        A{2, 0, VK_FORMAT_R32_UINT, 20}};
            break;
        case Input::Image:
            binding(20);
            config.vertex_attributes = {A{0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0},
                                        A{1, 0, VK_FORMAT_R32G32_SFLOAT, 12}};
            break;
    }
}

}  // namespace

// Ids come from a counter and are never reused. Without a render pass the id gets a null slot plus
// a pending entry, which ensure_pipelines builds later. A build done here that fails also leaves a
// null slot, but with no pending entry, so it is not retried.
PipelineHandle VulkanBackend::create_pipeline(PipelineType type) {
    // Lets any background batch land in pipelines_ before this call changes the maps.
    finish_pipeline_builds();
    const std::uint64_t id = next_pipeline_id_++;
    const VkRenderPass pass = render_pass();
    if (pass != VK_NULL_HANDLE) {
        pipelines_[id] = create_pipeline_for_type(type, pass);
        pipeline_layouts_[id] = is_textured(type) ? textured_pipeline_layout_ : pipeline_layout_;
    } else {
        pipelines_[id] = VK_NULL_HANDLE;
        pending_pipelines_[id] = type;
    }
    return PipelineHandle{id};
}

// Throws for a type with no shader program, a type past the table, or a point-cloud type. Every
// caller catches and logs the exception.
vk::PipelineConfig VulkanBackend::pipeline_config(PipelineType type,
                                                  VkRenderPass render_pass) const {
    const auto index = static_cast<std::uint32_t>(type);
    const ShaderProgram* program = shader_program_for(type);
    if (program == nullptr || index >= type_count)
        throw std::runtime_error("no shader program for pipeline type " + std::to_string(index));
    // The point-cloud program reads its points at set 0, binding 1, which neither
    // pipeline layout provides: a pipeline built anyway would be invalid to draw with.
    if (type == PipelineType::PointCloud || type == PipelineType::PointCloudTransparent)
        throw std::runtime_error("no pipeline layout holds the point buffer of pipeline type " +
                                 std::to_string(index));
    const TypeConfig& row = type_configs[index];
    vk::PipelineConfig config;
    config.render_pass = render_pass;
    config.pipeline_layout = is_textured(type) ? textured_pipeline_layout_ : pipeline_layout_;
    config.vert_spirv = program->vert;
    config.vert_spirv_size = program->vert_size;
    config.frag_spirv = program->frag;
    config.frag_spirv_size = program->frag_size;
    config.topology = row.topology;
    apply_vertex_input(row.input, config);
    // Write gives test on, write on, LESS. Test gives test on, write off, LESS_OR_EQUAL. None
    // turns off both test and write, so the LESS compare op has no effect.
    config.depth_test = row.depth != Depth::None;
    config.depth_write = row.depth == Depth::Write;
    config.depth_compare_op =
        row.depth == Depth::Test ? VK_COMPARE_OP_LESS_OR_EQUAL : VK_COMPARE_OP_LESS;
    config.msaa_samples = msaa_samples_;
    return config;
}

// Returns VK_NULL_HANDLE for Reserved, for an out-of-range type, when there is no device, or on
// any exception, which is logged to stderr.
VkPipeline VulkanBackend::create_pipeline_for_type(PipelineType type, VkRenderPass render_pass) {
    const auto index = static_cast<std::uint32_t>(type);
    if (type == PipelineType::Reserved || index >= type_count || device_ == VK_NULL_HANDLE)
        return VK_NULL_HANDLE;
    try {
        return vk::create_graphics_pipeline(device_, pipeline_config(type, render_pass));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Quorvel] Pipeline creation failed: %s\n", e.what());
        return VK_NULL_HANDLE;
    }
}

VkRenderPass VulkanBackend::render_pass() const {
    // Headless rendering always targets the offscreen pass. Otherwise the active window's pass is
    // used, or null when no window is active, which is what makes create_pipeline defer.
    if (headless_) return offscreen_.render_pass;
    return active_window_ != nullptr ? active_window_->swapchain.render_pass : VK_NULL_HANDLE;
}

// Starts one background batch for every deferred pipeline. The results reach pipelines_ only in
// finish_pipeline_builds, which pipeline() and create_pipeline call first. An id is queued again
// on a later call while its slot is null and its pending entry remains.
void VulkanBackend::ensure_pipelines() {
    finish_pipeline_builds();
    const VkRenderPass pass = render_pass();
    if (pass == VK_NULL_HANDLE || device_ == VK_NULL_HANDLE) return;
    std::vector<PipelineBuildBatch::Job> jobs;
    for (const auto& [id, pipeline] : pipelines_) {
        if (pipeline != VK_NULL_HANDLE) continue;
        const auto pending = pending_pipelines_.find(id);
        if (pending == pending_pipelines_.end()) continue;
        const PipelineType type = pending->second;
        // The layout is recorded even for Reserved and for types whose config throws, so their
        // null slots still have a layout.
        pipeline_layouts_[id] = is_textured(type) ? textured_pipeline_layout_ : pipeline_layout_;
        if (type == PipelineType::Reserved) continue;
        try {
            jobs.push_back({id, pipeline_config(type, pass)});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[Quorvel] Pipeline creation failed: %s\n", e.what());
        }
    }
    // Every core the device may use; the CPU device rasterises nothing yet at start-up.
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    pipeline_builds_.start(device_, std::move(jobs), threads);
}

void VulkanBackend::finish_pipeline_builds() {
    if (!pipeline_builds_.pending()) return;
    // Every result overwrites its id's slot, including one whose build reported an error.
    for (PipelineBuildBatch::Result& result : pipeline_builds_.finish()) {
        if (!result.error.empty())
            std::fprintf(stderr, "[Quorvel] Pipeline creation failed: %s\n", result.error.c_str());
        pipelines_[result.id] = result.pipeline;
    }
}

VkPipeline VulkanBackend::pipeline(PipelineHandle handle) {
    finish_pipeline_builds();
    const auto it = pipelines_.find(handle.id);
    // Gives VK_NULL_HANDLE for an unknown handle, and also for one that is still deferred or whose
    // build failed.
    return it == pipelines_.end() ? VK_NULL_HANDLE : it->second;
}

}  // namespace quorvel
