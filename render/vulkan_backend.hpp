#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "render/backend.hpp"
#include "render/pipeline_build_batch.hpp"
#include "render/present_thread.hpp"
#include "render/vk/buffer.hpp"
#include "render/vk/instance.hpp"
#include "render/vk/swapchain.hpp"
#include "render/window_context.hpp"

namespace quorvel {

namespace platform {
class SurfaceHost;
}

// The Vulkan implementation of Backend. Main thread only. Every per-window operation acts on
// the active window; the window manager and the runtime switch it with set_active_window.
class VulkanBackend final : public Backend {
public:
    struct GpuMemoryStats {
        std::uint64_t total_usage = 0;
        std::uint64_t total_budget = 0;
        std::uint64_t device_local_usage = 0;
        std::uint64_t device_local_budget = 0;
        std::uint32_t heap_count = 0;
        bool has_memory_budget = false;
    };

    // Uniform ring slots of each frame region to begin with. A frame that fills more (many
    // axes: a 3D axes takes three blocks) grows the ring; it never wraps onto its own blocks.
    static constexpr std::uint32_t uniform_slots_per_frame = 64;

    VulkanBackend();
    // Surfaces and the instance extensions they need come from `host` (which must outlive
    // the backend) instead of GLFW.
    explicit VulkanBackend(const platform::SurfaceHost& host);
    ~VulkanBackend() override;
    VulkanBackend(const VulkanBackend&) = delete;
    VulkanBackend& operator=(const VulkanBackend&) = delete;

    // Enables the Khronos validation layer and the debug messenger for the next init (tests).
    void set_validation(bool enabled) { validation_ = enabled; }

    // --- Backend: device and resources ---
    bool init(bool headless) override;
    void shutdown() override;
    void wait_idle() override;

    BufferHandle create_buffer(BufferUsage usage, std::size_t size) override;
    void destroy_buffer(BufferHandle handle) override;
    void upload_buffer(BufferHandle handle, const void* data, std::size_t size,
                       std::size_t offset = 0) override;
    TextureHandle create_texture(std::uint32_t width, std::uint32_t height,
                                 const std::uint8_t* rgba) override;
    void destroy_texture(TextureHandle handle) override;

    // --- Backend: targets, frames and recording ---
    bool create_surface(void* native_window) override;
    bool create_swapchain(std::uint32_t width, std::uint32_t height) override;
    bool recreate_swapchain(std::uint32_t width, std::uint32_t height) override;
    bool create_offscreen_framebuffer(std::uint32_t width, std::uint32_t height) override;

    PipelineHandle create_pipeline(PipelineType type) override;

    bool begin_frame(FrameProfiler* profiler = nullptr) override;
    void end_frame(FrameProfiler* profiler = nullptr) override;
    void begin_render_pass(const Color& clear) override;
    void end_render_pass() override;
    void bind_pipeline(PipelineHandle handle) override;
    void bind_buffer(BufferHandle handle, std::uint32_t binding) override;
    void bind_index_buffer(BufferHandle handle) override;
    void bind_texture(TextureHandle handle, std::uint32_t binding) override;
    void push_constants(const SeriesPushConstants& pc) override;
    void set_viewport(float x, float y, float width, float height) override;
    void set_scissor(std::int32_t x, std::int32_t y, std::uint32_t width,
                     std::uint32_t height) override;
    void set_line_width(float width) override;
    void draw(std::uint32_t vertex_count, std::uint32_t first_vertex = 0) override;
    void draw_instanced(std::uint32_t vertex_count, std::uint32_t instance_count,
                        std::uint32_t first_vertex = 0, std::uint32_t first_instance = 0) override;
    void draw_indexed(std::uint32_t index_count, std::uint32_t first_index = 0,
                      std::int32_t vertex_offset = 0) override;

    bool readback_framebuffer(std::uint8_t* rgba, std::uint32_t width,
                              std::uint32_t height) override;

    void set_msaa_samples(std::uint32_t samples) override;
    std::uint32_t msaa_samples() const override;
    std::uint32_t swapchain_width() const override;
    std::uint32_t swapchain_height() const override;
    std::uint32_t current_flight_frame() const override;
    // The active window's frames in flight (its swapchain image count); 1 when headless.
    std::uint32_t max_frames_in_flight() const override;

    // --- Deferred release ---
    // Releases destroyed buffers and textures that no submitted frame can still use (all
    // of them with `all`).
    void flush_pending_buffer_frees(bool all);
    // Once per runtime tick.
    void advance_deferred_deletion() { flush_pending_buffer_frees(false); }

    // --- Pipelines ---
    VkPipeline create_pipeline_for_type(PipelineType type, VkRenderPass render_pass);
    // The off-screen render pass when headless, else the active window's.
    VkRenderPass render_pass() const;
    // Starts building the pipelines requested before any render pass existed, on worker
    // threads; the first operation that needs a pipeline (binding, lookup, a new request)
    // or tears a render pass down waits for them.
    void ensure_pipelines();
    // Waits for the builds ensure_pipelines started and registers their pipelines.
    void finish_pipeline_builds();

    // --- Read-back and capture ---
    // Arms a one-shot copy of the next presented frame (of `window` only, when given).
    void request_framebuffer_capture(std::uint8_t* rgba, std::uint32_t width,
                                     std::uint32_t height, WindowContext* window = nullptr);
    // The armed copy still waits for its frame.
    bool capture_armed() const { return capture_target_ != nullptr; }
    // The last copy armed was made and filled its pixels (false while armed, and when its
    // frame could not be read or its window went first).
    bool capture_filled() const { return capture_filled_; }
    void cancel_framebuffer_capture();

    // --- Window contexts ---
    WindowContext* active_window() const { return active_window_; }
    void set_active_window(WindowContext* window) { active_window_ = window; }
    // Hands the first window record to the window manager; the backend keeps no active window.
    std::unique_ptr<WindowContext> adopt_initial_window();
    std::unique_ptr<WindowContext> create_window_context() const;
    bool init_window_context(WindowContext& wc, std::uint32_t width, std::uint32_t height);
    // The same plus the window's own Dear ImGui context with its GLFW and Vulkan backends.
    bool init_window_context_with_imgui(WindowContext& wc, std::uint32_t width,
                                        std::uint32_t height);
    void create_command_buffers_for(WindowContext& wc);
    void create_sync_objects_for(WindowContext& wc);
    bool recreate_swapchain_for(WindowContext& wc, std::uint32_t width, std::uint32_t height);
    // As recreate_swapchain_for, then tells the window's ImGui renderer the new image count.
    bool recreate_swapchain_for_with_imgui(WindowContext& wc, std::uint32_t width,
                                           std::uint32_t height);
    void wait_window_fences(WindowContext& wc);
    void destroy_window_context(WindowContext& wc);
    void destroy_surface_for(WindowContext& wc);
    bool query_window_framebuffer_size(const WindowContext& wc, std::uint32_t& width,
                                       std::uint32_t& height) const;
    bool query_framebuffer_size(void* native_window, std::uint32_t& width,
                                std::uint32_t& height) const;

    // --- Queries ---
    bool query_gpu_memory_stats(GpuMemoryStats& stats) const;
    // For the UI layer, which shows textures through Dear ImGui's Vulkan backend.
    bool texture_vulkan_handles(TextureHandle handle, VkSampler* sampler_out,
                                VkImageView* view_out) const;
    // A pool with room for the one font set that Dear ImGui's Vulkan backend allocates at
    // each start (counted for good: ImGui never frees it). Null on failure.
    VkDescriptorPool reserve_imgui_descriptor();

    VkInstance instance() const { return instance_; }
    VkPhysicalDevice physical_device() const { return physical_device_; }
    VkDevice device() const { return device_; }
    // The queue is handed out free: a present still outstanding is waited for first, so
    // that the caller may submit to it.
    VkQueue graphics_queue() {
        settle_present();
        return graphics_queue_;
    }
    VkCommandPool command_pool() const { return command_pool_; }
    const vk::QueueFamilyIndices& queue_families() const { return queue_families_; }
    bool headless() const { return headless_; }
    // Makes a back end started for windows draw off screen instead, for a run whose main
    // window could not be made. False (nothing changes) once the active window has a surface.
    bool use_offscreen_target();
    bool device_lost() const { return device_lost_; }
    std::uint64_t frame_counter() const { return frame_counter_; }
    // Submitted frames after which a destroyed resource is released: every window's frames
    // in flight together (the windows take turns), at least 2.
    std::uint32_t deferral_frames() const { return std::max(2u, frames_in_flight_total_); }
    std::uint64_t uniform_slot_size() const { return ubo_slot_size_; }
    std::uint32_t uniform_dynamic_offset() const { return ubo_dynamic_offset_; }
    std::size_t pending_release_count() const {
        return pending_buffer_frees_.size() + pending_texture_frees_.size();
    }
    std::size_t descriptor_pool_count() const { return descriptor_pools_.size(); }
    // Null for an unknown handle or a kind without a descriptor set.
    VkDescriptorSet descriptor_set(BufferHandle handle) const;
    VkDescriptorSet descriptor_set(TextureHandle handle) const;
    // Null for an unknown handle.
    const vk::GpuBuffer* gpu_buffer(BufferHandle handle) const;
    std::uint32_t texture_mip_levels(TextureHandle handle) const;
    // Finishes the background builds first.
    VkPipeline pipeline(PipelineHandle handle);
    const vk::OffscreenContext& offscreen() const { return offscreen_; }

private:
    struct BufferEntry {
        vk::GpuBuffer buffer;
        VkDescriptorSet descriptor_set = VK_NULL_HANDLE;
        VkDescriptorPool descriptor_pool = VK_NULL_HANDLE;  // the pool the set came from
        BufferUsage usage = BufferUsage::Vertex;
        std::uint32_t uniform_regions = 0;  // uniform kind: frame regions the ring holds
        std::uint32_t uniform_slots = 0;    // uniform kind: slots of each region
    };
    struct TextureEntry {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
        VkSampler sampler = VK_NULL_HANDLE;
        VkDescriptorSet descriptor_set = VK_NULL_HANDLE;
        VkDescriptorPool descriptor_pool = VK_NULL_HANDLE;
        std::uint32_t mip_levels = 0;
    };
    template <typename Entry>
    struct PendingFree {
        Entry entry;
        std::uint64_t frame_stamp = 0;
    };

    // Descriptor kinds a pool holds: dynamic uniform buffers, storage buffers, samplers.
    enum DescriptorKind { UniformDescriptor = 0, StorageDescriptor = 1, SamplerDescriptor = 2 };
    struct DescriptorPool {
        VkDescriptorPool pool = VK_NULL_HANDLE;
        std::uint32_t sets = 0;           // sets allocated now
        std::uint32_t descriptors[3]{};   // descriptors allocated now, by kind
    };

    // What a pipeline of `type` is built from; raises when the type cannot be built.
    vk::PipelineConfig pipeline_config(PipelineType type, VkRenderPass render_pass) const;
    void create_command_pool();
    DescriptorPool* create_descriptor_pool();
    // A set from a pool with room, adding a pool when all are full; null on failure.
    VkDescriptorSet allocate_descriptor_set(VkDescriptorSetLayout layout, DescriptorKind kind,
                                            VkDescriptorPool& pool_out);
    void free_descriptor_set(VkDescriptorSet set, VkDescriptorPool pool, DescriptorKind kind);
    // Binding 0 of `set` as a dynamic uniform buffer, respectively a storage buffer, over
    // `range` bytes from offset 0.
    void update_ubo_descriptor(VkDescriptorSet set, VkBuffer buffer, VkDeviceSize range);
    void update_ssbo_descriptor(VkDescriptorSet set, VkBuffer buffer, VkDeviceSize range);
    void free_command_buffers(WindowContext& wc);
    // Shuts the window's ImGui backends down and destroys its context.
    void destroy_window_imgui(WindowContext& wc);
    void release_buffer(BufferEntry& entry);
    void release_texture(TextureEntry& entry);
    bool build_uniform_ring(BufferEntry& entry, std::uint32_t regions, std::uint32_t slots);
    std::uint32_t current_uniform_region() const;
    std::uint32_t uniform_regions_needed() const;
    bool create_texture_image(std::uint32_t width, std::uint32_t height,
                              const std::uint8_t* rgba, TextureEntry& entry);

    // A swapchain for the surface of `wc` on the backend's queue families and sample count;
    // with `old`, it replaces that swapchain and reuses its render pass.
    vk::SwapchainContext build_swapchain(const WindowContext& wc, std::uint32_t width,
                                         std::uint32_t height,
                                         const vk::SwapchainContext* old = nullptr) const;
    void settle_present_queue();
    // Waits for the present handed to the present thread, if any, and applies its result to
    // the window it came from. Before every other use of the queue or a swapchain.
    void settle_present();
    void apply_present_result(WindowContext& wc, VkResult presented);
    void create_command_buffers();
    void create_sync_objects();
    void destroy_sync_objects(WindowContext& wc);
    bool can_record() const;
    bool can_draw() const;
    VkPipelineLayout active_layout() const;

    // The picture to read: off-screen target or a swapchain image of the active window.
    struct ReadSource {
        VkImage image = VK_NULL_HANDLE;
        VkExtent2D extent{0, 0};
        bool windowed = false;
        VkFormat format = VK_FORMAT_UNDEFINED;
    };
    ReadSource read_source(bool for_capture) const;
    // False when the copy failed (logged).
    bool copy_image(const ReadSource& source, std::uint32_t width, std::uint32_t height,
                    VkBuffer destination);
    // Copies through a temporary host buffer into `rgba` as RGBA rows; false on failure.
    bool read_through_temporary(const ReadSource& source, std::uint32_t width,
                                std::uint32_t height, std::uint8_t* rgba);
    bool ensure_offscreen_readback(VkDeviceSize bytes);
    bool do_capture_before_present();

    bool validation_ = false;
    VkSampleCountFlagBits msaa_samples_ = VK_SAMPLE_COUNT_1_BIT;
    VkInstance instance_ = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT debug_messenger_ = VK_NULL_HANDLE;
    VkPhysicalDevice physical_device_ = VK_NULL_HANDLE;
    VkDevice device_ = VK_NULL_HANDLE;
    VkQueue graphics_queue_ = VK_NULL_HANDLE;
    VkQueue present_queue_ = VK_NULL_HANDLE;
    vk::QueueFamilyIndices queue_families_;
    VkPhysicalDeviceProperties device_properties_{};
    VkPhysicalDeviceMemoryProperties memory_properties_{};
    vk::OffscreenContext offscreen_;
    // A render pass has run on the off-screen target since it was made, so its picture exists
    // and sits in TRANSFER_SRC_OPTIMAL; before that there is nothing to read back.
    bool offscreen_rendered_ = false;
    bool headless_ = false;
    bool device_lost_ = false;
    const platform::SurfaceHost* surface_host_;
    bool has_memory_budget_ = false;
    std::unique_ptr<WindowContext> initial_window_;
    WindowContext* active_window_ = nullptr;
    VkCommandPool command_pool_ = VK_NULL_HANDLE;
    // Descriptor sets come from the last pool; a new pool is added when it runs dry.
    std::vector<DescriptorPool> descriptor_pools_;
    VkDescriptorSetLayout frame_set_layout_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout series_set_layout_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout texture_set_layout_ = VK_NULL_HANDLE;
    VkPipelineLayout pipeline_layout_ = VK_NULL_HANDLE;
    VkPipelineLayout textured_pipeline_layout_ = VK_NULL_HANDLE;

    std::uint64_t next_buffer_id_ = 1;
    std::uint64_t next_pipeline_id_ = 1;
    std::uint64_t next_texture_id_ = 1;
    std::unordered_map<std::uint64_t, BufferEntry> buffers_;
    std::unordered_map<std::uint64_t, VkPipeline> pipelines_;
    std::unordered_map<std::uint64_t, PipelineType> pending_pipelines_;
    std::unordered_map<std::uint64_t, VkPipelineLayout> pipeline_layouts_;
    PipelineBuildBatch pipeline_builds_;
    std::vector<PendingFree<BufferEntry>> pending_buffer_frees_;
    std::vector<PendingFree<TextureEntry>> pending_texture_frees_;
    std::uint64_t frame_counter_ = 0;
    std::uint32_t frames_in_flight_total_ = 0;  // over every window with sync objects
    std::unordered_map<std::uint64_t, TextureEntry> textures_;

    std::uint64_t ubo_slot_size_ = 256;
    std::uint32_t ubo_slot_in_frame_ = 0;   // next slot of the current frame's region
    std::uint32_t ubo_dynamic_offset_ = 0;  // offset of the slot written last
    std::uint32_t uniform_regions_assigned_ = 1;  // region 0 serves headless frames
    std::uint32_t uniform_slots_ = uniform_slots_per_frame;  // per region, for new rings

    std::uint8_t* capture_target_ = nullptr;
    std::uint32_t capture_width_ = 0;
    std::uint32_t capture_height_ = 0;
    WindowContext* capture_window_ = nullptr;
    bool capture_filled_ = false;

    // Presents the windows' frames off the main thread; made at the first present.
    std::unique_ptr<PresentThread> present_thread_;

    VkPipelineLayout current_layout_ = VK_NULL_HANDLE;
    // Set when a bind found nothing to bind (unknown handle, pipeline not built, no
    // descriptor set); draws are skipped until the next successful pipeline bind, so that a
    // series is never drawn with the pipeline or buffers of another one.
    bool missing_binding_ = false;
};

}  // namespace quorvel
