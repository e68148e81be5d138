#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <vulkan/vulkan_core.h>

namespace quorvel::vk {

// What differs between the graphics pipelines of the renderer. Everything else is fixed by
// create_graphics_pipeline: entry "main", dynamic viewport, scissor and line width, filled
// polygons, counter-clockwise front faces.
struct PipelineConfig {
    VkRenderPass render_pass = VK_NULL_HANDLE;  // used at subpass 0
    VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
    const std::uint8_t* vert_spirv = nullptr;
    std::size_t vert_spirv_size = 0;  // bytes
    const std::uint8_t* frag_spirv = nullptr;
    std::size_t frag_spirv_size = 0;
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    bool enable_blending = true;  // source-alpha blending
    // Empty: no vertex input; the shaders read the storage buffer instead.
    std::vector<VkVertexInputBindingDescription> vertex_bindings;
    std::vector<VkVertexInputAttributeDescription> vertex_attributes;
    bool depth_test = false;
    bool depth_write = false;
    VkCompareOp depth_compare_op = VK_COMPARE_OP_LESS;
    bool backface_cull = false;
    VkSampleCountFlagBits msaa_samples = VK_SAMPLE_COUNT_1_BIT;  // as the render pass
};

// Size of the push-constant block every pipeline layout carries (SeriesPushConstants).
inline constexpr std::uint32_t push_constant_size = 96;

VkShaderModule create_shader_module(VkDevice device, const std::uint8_t* spirv, std::size_t size);
VkPipeline create_graphics_pipeline(VkDevice device, const PipelineConfig& config);

// A layout of one descriptor at binding 0; raises `failure` when it cannot be created.
VkDescriptorSetLayout create_single_binding_layout(VkDevice device, VkDescriptorType type,
                                                   VkShaderStageFlags stages, const char* failure);
// Set 0: the frame uniform block, a dynamic uniform buffer for vertex and fragment stages.
VkDescriptorSetLayout create_frame_descriptor_layout(VkDevice device);
// Set 1: one storage buffer of series data for the vertex stage.
VkDescriptorSetLayout create_series_descriptor_layout(VkDevice device);
// The set layouts in order, and one 96-byte push-constant range for vertex and fragment.
VkPipelineLayout create_pipeline_layout(VkDevice device,
                                        const std::vector<VkDescriptorSetLayout>& set_layouts);

}  // namespace quorvel::vk
