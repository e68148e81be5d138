// Every pipeline type the program requests builds on the CPU device from its shader
// program and binds, with the validation layer quiet.
#include <array>
#include <cstdint>

#include "offscreen_render.hpp"
#include "render/shader_programs.hpp"
#include "render/vk/pipeline.hpp"
#include "shader_test_support.hpp"

namespace quorvel {
namespace {

// Types are walked as 0 through type_count-1; the first test also expects the value type_count
// itself to have no program.
constexpr std::uint32_t type_count = 30;

// These two types are left out wherever the backend's own pipeline layouts are used.
bool is_point_cloud(PipelineType type) {
    return type == PipelineType::PointCloud || type == PipelineType::PointCloudTransparent;
}

TEST(ShaderProgramFor, EveryTypeButReservedHasAProgram) {
    for (std::uint32_t value = 0; value < type_count; ++value) {
        const auto type = static_cast<PipelineType>(value);
        const ShaderProgram* program = shader_program_for(type);
        // Reserved is the one value expected to map to no program; every other value needs
        // non-empty vertex and fragment SPIR-V.
        if (type == PipelineType::Reserved) {
            EXPECT_EQ(program, nullptr);
            continue;
        }
        // ASSERT rather than EXPECT, so a null program stops the test before it is dereferenced;
        // the streamed value names the failing type.
        ASSERT_NE(program, nullptr) << value;
        EXPECT_GT(program->vert_size, 0u);
        EXPECT_GT(program->frag_size, 0u);
    }
    // One past the last type must also give null, so the program table ends where type_count says.
    EXPECT_EQ(shader_program_for(static_cast<PipelineType>(type_count)), nullptr);
}

using PipelineTypes = test::ShaderDrawTest;

TEST_F(PipelineTypes, EveryRequestedTypeBuildsAndBinds) {
    // Slots skipped for the point-cloud types keep their value-initialised handle.
    std::array<PipelineHandle, type_count> handles{};
    for (std::uint32_t value = 0; value < type_count; ++value) {
        const auto type = static_cast<PipelineType>(value);
        if (is_point_cloud(type)) continue;  // needs a layout of its own, below
        // Reserved still goes through create_pipeline and must yield a handle that resolves to no
        // pipeline, not a failure.
        handles[value] = backend.create_pipeline(type);
        if (type == PipelineType::Reserved) {
            EXPECT_EQ(backend.pipeline(handles[value]), VK_NULL_HANDLE);
        } else {
            EXPECT_NE(backend.pipeline(handles[value]), VK_NULL_HANDLE) << "type " << value;
        }
    }
    // Binding needs an open frame and render pass; if begin_frame fails, the test stops before
    // anything is recorded.
    ASSERT_TRUE(backend.begin_frame());
    backend.begin_render_pass(Color{});
    for (const PipelineHandle handle : handles) {
        // Binding every created pipeline in one of the backend's passes checks that each one is
        // usable there, not only creatable.
        if (handle) backend.bind_pipeline(handle);
    }
    backend.end_render_pass();
    backend.end_frame();
}

// The point-cloud program reads its points at set 0, binding 1, which neither of the
// backend's layouts provides (the program never requests these types); with a layout
// that does, both of its types build.
class PointCloudPipeline : public test::OffscreenTest {
protected:
    // Layouts go first, then the base class frees the target, all before the device. Destroying
    // VK_NULL_HANDLE is a no-op in Vulkan, so a test that fails before creating these is still
    // torn down correctly.
    void before_device_destroyed() override {
        vkDestroyPipelineLayout(device, layout, nullptr);
        vkDestroyDescriptorSetLayout(device, set_layout, nullptr);
        OffscreenTest::before_device_destroyed();
    }

    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
};

TEST_F(PointCloudPipeline, BuildsWithAPointBufferLayout) {
    // The device must exist first, because create_target uses device and physical_device.
    create_headless_device();
    create_target(8, 8);
    std::array<VkDescriptorSetLayoutBinding, 2> bindings{};
    // Binding 0 is a dynamic uniform buffer seen by both stages. Binding 1 is the storage buffer
    // of points read by the vertex shader.
    bindings[0] = {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1,
                   VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
    bindings[1] = {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr};
    VkDescriptorSetLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.bindingCount = static_cast<std::uint32_t>(bindings.size());
    info.pBindings = bindings.data();
    ASSERT_EQ(vkCreateDescriptorSetLayout(device, &info, nullptr, &set_layout), VK_SUCCESS);
    // A single set layout at set 0, which gives the point program the binding 1 that the backend's
    // layouts do not provide.
    layout = vk::create_pipeline_layout(device, {set_layout});

    const ShaderProgram* program = shader_program_for(PipelineType::PointCloud);
    ASSERT_NE(program, nullptr);
    vk::PipelineConfig config;
    // Uses the target's render pass, so the pipeline is compatible with the off-screen
    // framebuffer.
    config.render_pass = target.render_pass;
    config.pipeline_layout = layout;
    config.vert_spirv = program->vert;
    config.vert_spirv_size = program->vert_size;
    config.frag_spirv = program->frag;
    config.frag_spirv_size = program->frag_size;
    // Point list: one vertex per point.
    config.topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    config.depth_test = true;
    config.depth_write = true;
    // Only creation is checked; nothing is drawn with the pipeline.
    const VkPipeline pipeline = vk::create_graphics_pipeline(device, config);
    EXPECT_NE(pipeline, VK_NULL_HANDLE);
    vkDestroyPipeline(device, pipeline, nullptr);
}

}  // namespace
}  // namespace quorvel
