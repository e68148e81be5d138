/*
 * Builds the Vulkan objects a draw needs besides its buffers. These are shader modules from SPIR-V
 * bytes, descriptor set layouts of one binding each, a pipeline layout with a fixed push-constant
 * range, and graphics pipelines built from a PipelineConfig. Callers create the set layouts first
 * and pass them in set order to create_pipeline_layout. They then place that layout and a render
 * pass in the PipelineConfig given to create_graphics_pipeline. Shader modules live only for the
 * duration of that call, and every creation failure raises std::runtime_error.
 */
#include "render/vk/pipeline.hpp"

#include <stdexcept>

namespace quorvel::vk {
namespace {

// Destroys a shader module when it leaves scope.
struct ScopedShaderModule {
    // Device that owns the module; it must still be valid when the destructor runs.
    VkDevice device;
    VkShaderModule module;
    ~ScopedShaderModule() {
        if (module != VK_NULL_HANDLE) vkDestroyShaderModule(device, module, nullptr);
    }
};

}  // namespace

VkDescriptorSetLayout create_single_binding_layout(VkDevice device, VkDescriptorType type,
                                                   VkShaderStageFlags stages,
                                                   const char* failure) {
    VkDescriptorSetLayoutBinding binding{};
    // Binding 0 with a count of one: shaders reach this set's only resource at binding 0.
    binding.binding = 0;
    binding.descriptorType = type;
    binding.descriptorCount = 1;
    binding.stageFlags = stages;
    VkDescriptorSetLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.bindingCount = 1;
    info.pBindings = &binding;
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    // The caller's text becomes the exception message, so each layout reports its own failure.
    if (vkCreateDescriptorSetLayout(device, &info, nullptr, &layout) != VK_SUCCESS)
        throw std::runtime_error(failure);
    return layout;
}

VkShaderModule create_shader_module(VkDevice device, const std::uint8_t* spirv, std::size_t size) {
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // codeSize is in bytes and must be a multiple of four. The bytes are read as 32-bit words, so
    // the SPIR-V data must be 4-byte aligned.
    info.codeSize = size;
    info.pCode = reinterpret_cast<const std::uint32_t*>(spirv);
    VkShaderModule module = VK_NULL_HANDLE;
    if (vkCreateShaderModule(device, &info, nullptr, &module) != VK_SUCCESS)
        throw std::runtime_error("Failed to create shader module");
    return module;
}

VkPipeline create_graphics_pipeline(VkDevice device, const PipelineConfig& config) {
    // vert is fully constructed before frag is created, so if creating frag raises, vert's
    // destructor still frees the vertex module. Both modules are also freed after pipeline
    // creation, whether it succeeds or raises.
    ScopedShaderModule vert{device, create_shader_module(device, config.vert_spirv,
                                                         config.vert_spirv_size)};
    ScopedShaderModule frag{device, create_shader_module(device, config.frag_spirv,
                                                         config.frag_spirv_size)};

    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vert.module;
    // Both stages use entry point main; a shader whose entry point has another name fails pipeline
    // creation.
    stages[0].pName = "main";
    stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = frag.module;
    stages[1].pName = "main";

    VkPipelineVertexInputStateCreateInfo vertex_input{};
    vertex_input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertex_input.vertexBindingDescriptionCount =
        static_cast<std::uint32_t>(config.vertex_bindings.size());
    vertex_input.pVertexBindingDescriptions = config.vertex_bindings.data();
    vertex_input.vertexAttributeDescriptionCount =
        static_cast<std::uint32_t>(config.vertex_attributes.size());
    vertex_input.pVertexAttributeDescriptions = config.vertex_attributes.data();

    VkPipelineInputAssemblyStateCreateInfo input_assembly{};
    input_assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    input_assembly.topology = config.topology;

    VkPipelineViewportStateCreateInfo viewport{};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    // Only the counts are fixed here. The rectangles come from dynamic state at record time, so a
    // change of size needs no new pipeline.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    VkPipelineRasterizationStateCreateInfo raster{};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // With counter-clockwise front faces, culling drops triangles wound clockwise on screen.
    raster.cullMode = config.backface_cull ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    // Unused at draw time because line width is dynamic; vkCmdSetLineWidth must be recorded before
    // drawing.
    raster.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    // Must equal the sample count of the render pass attachments at subpass 0.
    multisample.rasterizationSamples = config.msaa_samples;

    VkPipelineDepthStencilStateCreateInfo depth{};
    depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    depth.depthTestEnable = config.depth_test ? VK_TRUE : VK_FALSE;
    depth.depthWriteEnable = config.depth_write ? VK_TRUE : VK_FALSE;
    // The compare op matters only when depth_test is true.
    depth.depthCompareOp = config.depth_compare_op;

    VkPipelineColorBlendAttachmentState attachment{};
    // All four channels are written whether blending is on or off.
    attachment.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    if (config.enable_blending) {
        // Colour uses straight alpha, src·a + dst·(1−a). Alpha becomes a_src + a_dst·(1−a_src), so
        // drawing alpha 0.5 over an opaque target keeps alpha at 1.0.
        attachment.blendEnable = VK_TRUE;
        attachment.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
        attachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        attachment.colorBlendOp = VK_BLEND_OP_ADD;
        attachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        attachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        attachment.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    VkPipelineColorBlendStateCreateInfo blend{};
    blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blend.attachmentCount = 1;
    blend.pAttachments = &attachment;

    const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                             VK_DYNAMIC_STATE_LINE_WIDTH};
    VkPipelineDynamicStateCreateInfo dynamic{};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    // The count must match the three entries of dynamic_states.
    dynamic.dynamicStateCount = 3;
    dynamic.pDynamicStates = dynamic_states;

    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertex_input;
    info.pInputAssemblyState = &input_assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = config.pipeline_layout;
    info.renderPass = config.render_pass;
    info.subpass = 0;
    // -1 with a null base handle means the pipeline derives from no other.
    info.basePipelineIndex = -1;

    VkPipeline pipeline = VK_NULL_HANDLE;
    const VkResult result =
        vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
    if (result != VK_SUCCESS) throw std::runtime_error("Failed to create graphics pipeline");
    return pipeline;
}

VkDescriptorSetLayout create_frame_descriptor_layout(VkDevice device) {
    // A dynamic uniform buffer lets one descriptor set serve many draws, each bound with its own
    // offset.
    return create_single_binding_layout(device, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC,
                                        VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT,
                                        "Failed to create frame descriptor set layout");
}

VkDescriptorSetLayout create_series_descriptor_layout(VkDevice device) {
    // The fragments of a dense line's filled pixels read their column's bits from it.
    return create_single_binding_layout(device, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                        VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT,
                                        "Failed to create series descriptor set layout");
}

VkPipelineLayout create_pipeline_layout(VkDevice device,
                                        const std::vector<VkDescriptorSetLayout>& set_layouts) {
    // One range over bytes 0 to 96 for both stages; every pipeline on this layout shares it. 96
    // bytes fits within the 128 bytes Vulkan guarantees for push constants.
    VkPushConstantRange range{};
    range.stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    range.offset = 0;
    range.size = push_constant_size;
    VkPipelineLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    // The vector's order fixes the set numbers: index 0 is set 0, index 1 is set 1.
    info.setLayoutCount = static_cast<std::uint32_t>(set_layouts.size());
    info.pSetLayouts = set_layouts.data();
    info.pushConstantRangeCount = 1;
    info.pPushConstantRanges = &range;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    if (vkCreatePipelineLayout(device, &info, nullptr, &layout) != VK_SUCCESS)
        throw std::runtime_error("Failed to create pipeline layout");
    return layout;
}

}  // namespace quorvel::vk
