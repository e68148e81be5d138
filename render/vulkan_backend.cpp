// VulkanBackend: construction, init and shutdown, and the GPU resources handed out by handle
// (buffers with their descriptor sets, the uniform ring, textures, deferred release).
#include "render/vulkan_backend.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/logger.hpp"
#include "render/frame_ubo.hpp"
#include "render/surface_host.hpp"
#include "render/vk/commands.hpp"
#include "render/vk/memory.hpp"
#include "render/vk/pipeline.hpp"

namespace quorvel {
namespace {

// Buffers made with these flags can be written through a host mapping, and the coherent bit means
// those writes reach the device without an explicit flush.
constexpr VkMemoryPropertyFlags host_memory =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// Capacity of each descriptor pool, by kind, and its set limit.
constexpr std::uint32_t pool_capacity[3] = {64, 256, 32};
// pool_capacity is indexed by DescriptorKind, so its three entries must stay in the order of
// UniformDescriptor, StorageDescriptor and SamplerDescriptor. Because 64 + 256 + 32 exceeds 256,
// the set limit can fill a pool first: after 200 storage sets and 56 uniform sets, a pool holds
// 256 sets and is skipped for every kind.
constexpr std::uint32_t pool_max_sets = 256;

}  // namespace

// The default constructor delegates to the GLFW surface host.
VulkanBackend::VulkanBackend() : VulkanBackend(platform::glfw_surface_host()) {}

// Only a pointer to the host is kept, so the host must outlive the backend. active_window_ reads
// initial_window_.get(), so this depends on initial_window_ being declared before active_window_.
VulkanBackend::VulkanBackend(const platform::SurfaceHost& host)
    : surface_host_(&host),
      initial_window_(create_window_context()),
      active_window_(initial_window_.get()) {}

// shutdown leaves device_ and instance_ null, so if shutdown was already called explicitly, this
// call does nothing.
VulkanBackend::~VulkanBackend() { shutdown(); }

// The context starts with default fields. Its surface, swapchain and sync objects are filled in
// later by other members.
std::unique_ptr<WindowContext> VulkanBackend::create_window_context() const {
    return std::make_unique<WindowContext>();
}

// This hands ownership of the initial window to the caller. If that window was active,
// active_window_ is cleared first, so the backend keeps no pointer into an object it no longer
// owns. An init after this picks a device with a null surface.
std::unique_ptr<WindowContext> VulkanBackend::adopt_initial_window() {
    if (active_window_ == initial_window_.get()) active_window_ = nullptr;
    return std::move(initial_window_);
}

// Creation runs in dependency order: instance, debug messenger, physical device, queue families,
// logical device, queues, properties, pools and layouts. Any exception along the way becomes a
// false return. The handles created before the failure stay in the members until shutdown.
bool VulkanBackend::init(bool headless) {
    headless_ = headless;
    QUORVEL_LOG_INFO("vulkan", "Initializing Vulkan backend (headless: {})", headless);
    QUORVEL_LOG_DEBUG("vulkan", "Validation layers: {}", validation_);
    try {
        instance_ = vk::create_instance(validation_, headless, surface_host_);
        if (validation_) debug_messenger_ = vk::create_debug_messenger(instance_);
        // When there is no active window, for example after adopt_initial_window, the device is
        // chosen and its queue families are found without a surface.
        const VkSurfaceKHR surface =
            active_window_ != nullptr ? active_window_->surface : VK_NULL_HANDLE;
        physical_device_ = vk::pick_physical_device(instance_, surface);
        queue_families_ = vk::find_queue_families(physical_device_, surface);
        // The real present family is settled when the first surface exists.
        if (!headless) queue_families_.present_family = queue_families_.graphics_family;

        device_ = vk::create_logical_device(physical_device_, queue_families_, validation_);
        // If no graphics family was found, value() throws std::bad_optional_access. The catch
        // below handles it like any other init failure.
        vkGetDeviceQueue(device_, queue_families_.graphics_family.value(), 0, &graphics_queue_);
        // In windowed mode the present family was just set to the graphics family, so
        // present_queue_ and graphics_queue_ are the same queue at this point.
        if (queue_families_.present_family)
            vkGetDeviceQueue(device_, *queue_families_.present_family, 0, &present_queue_);

        vkGetPhysicalDeviceProperties(physical_device_, &device_properties_);
        vkGetPhysicalDeviceMemoryProperties(physical_device_, &memory_properties_);
        // The memory budget is used only when its extension appears in the list
        // get_required_device_extensions returns. query_gpu_memory_stats relies on this flag to
        // decide whether to chain the budget structure.
        const auto extensions = vk::get_required_device_extensions(physical_device_, false);
        has_memory_budget_ = std::any_of(extensions.begin(), extensions.end(), [](const char* e) {
            return std::strcmp(e, VK_EXT_MEMORY_BUDGET_EXTENSION_NAME) == 0;
        });

        // The alignment is clamped to at least 1 so the division below cannot be by zero. The slot
        // size is sizeof(FrameUBO) rounded up to a multiple of the alignment. For example, 200
        // bytes with alignment 256 gives (200+255)/256*256 = 256, and 300 bytes gives 512. Each
        // dynamic offset is a multiple of this size, so every offset meets the device limit.
        const VkDeviceSize alignment =
            std::max<VkDeviceSize>(device_properties_.limits.minUniformBufferOffsetAlignment, 1);
        ubo_slot_size_ = (sizeof(FrameUBO) + alignment - 1) / alignment * alignment;

        // The command pool needs the graphics family. The first descriptor pool must exist before
        // any allocate_descriptor_set call. The set layouts must exist before the pipeline layouts
        // that list them. Set 0 is the frame set, and set 1 is either the series set or the
        // texture set.
        create_command_pool();
        create_descriptor_pool();
        frame_set_layout_ = vk::create_frame_descriptor_layout(device_);
        series_set_layout_ = vk::create_series_descriptor_layout(device_);
        pipeline_layout_ = vk::create_pipeline_layout(device_, {frame_set_layout_, series_set_layout_});

        texture_set_layout_ = vk::create_single_binding_layout(
            device_, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, VK_SHADER_STAGE_FRAGMENT_BIT,
            "Failed to create texture descriptor set layout");
        textured_pipeline_layout_ =
            vk::create_pipeline_layout(device_, {frame_set_layout_, texture_set_layout_});
        return true;
    } catch (const std::exception& e) {
        // What was created so far stays for shutdown.
        std::fprintf(stderr, "[Quorvel] Backend init failed: %s\n", e.what());
        return false;
    }
}

// With the reset flag, each command buffer from this pool can be reset and re-recorded on its own.
void VulkanBackend::create_command_pool() {
    VkCommandPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    info.queueFamilyIndex = queue_families_.graphics_family.value();
    if (vkCreateCommandPool(device_, &info, nullptr, &command_pool_) != VK_SUCCESS) {
        // The handle is nulled again so that shutdown's check skips a pool that was never created.
        command_pool_ = VK_NULL_HANDLE;
        throw std::runtime_error("Failed to create command pool");
    }
}

// This appends one pool sized by pool_capacity per kind. If creation fails, it throws and nothing
// is appended. The returned pointer is used right away by allocate_descriptor_set.
VulkanBackend::DescriptorPool* VulkanBackend::create_descriptor_pool() {
    const VkDescriptorPoolSize sizes[3] = {
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, pool_capacity[UniformDescriptor]},
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, pool_capacity[StorageDescriptor]},
        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, pool_capacity[SamplerDescriptor]},
    };
    VkDescriptorPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // This flag is what allows free_descriptor_set to call vkFreeDescriptorSets on sets from this
    // pool.
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = pool_max_sets;
    info.poolSizeCount = 3;
    info.pPoolSizes = sizes;
    DescriptorPool pool;
    if (vkCreateDescriptorPool(device_, &info, nullptr, &pool.pool) != VK_SUCCESS)
        throw std::runtime_error("Failed to create descriptor pool");
    descriptor_pools_.push_back(pool);
    return &descriptor_pools_.back();
}

// The first pool whose own counts leave room for one more set and one more descriptor of the given
// kind is used; if none has room, a new pool is added. Each set counts as one descriptor of its
// kind. The counters rise only after a successful allocation. Every failure returns a null set.
VkDescriptorSet VulkanBackend::allocate_descriptor_set(VkDescriptorSetLayout layout,
                                                       DescriptorKind kind,
                                                       VkDescriptorPool& pool_out) {
    // pool_out is cleared first so callers see a null pool on every failure path. release_buffer
    // and release_texture then skip freeing.
    pool_out = VK_NULL_HANDLE;
    if (layout == VK_NULL_HANDLE || device_ == VK_NULL_HANDLE || descriptor_pools_.empty())
        return VK_NULL_HANDLE;
    // Pools are counted rather than asked, so that a full pool is never allocated from.
    auto has_room = [kind](const DescriptorPool& p) {
        return p.sets < pool_max_sets && p.descriptors[kind] < pool_capacity[kind];
    };
    DescriptorPool* pool = nullptr;
    for (DescriptorPool& candidate : descriptor_pools_) {
        if (has_room(candidate)) {
            pool = &candidate;
            break;
        }
    }
    if (pool == nullptr) {
        try {
            pool = create_descriptor_pool();
        } catch (const std::exception& e) {
            QUORVEL_LOG_ERROR("vulkan", "Descriptor pool growth failed: {}", e.what());
            return VK_NULL_HANDLE;
        }
        QUORVEL_LOG_DEBUG("vulkan", "Descriptor pools grown to {}", descriptor_pools_.size());
    }
    VkDescriptorSetAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    info.descriptorPool = pool->pool;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (vkAllocateDescriptorSets(device_, &info, &set) != VK_SUCCESS) return VK_NULL_HANDLE;
    ++pool->sets;
    ++pool->descriptors[kind];
    pool_out = pool->pool;
    return set;
}

// The kind must be the one used at allocation, or the counts of that pool drift. A null set or
// pool returns early, which covers buffers that never had a descriptor set.
void VulkanBackend::free_descriptor_set(VkDescriptorSet set, VkDescriptorPool pool,
                                        DescriptorKind kind) {
    if (set == VK_NULL_HANDLE || pool == VK_NULL_HANDLE) return;
    vkFreeDescriptorSets(device_, pool, 1, &set);
    for (DescriptorPool& p : descriptor_pools_) {
        if (p.pool == pool) {
            --p.sets;
            --p.descriptors[kind];
        }
    }
}

// Teardown first stops pipeline builds and presentation, then waits for the device to go idle,
// before any object the GPU may still use is destroyed. Buffers and textures free their descriptor
// sets back into the pools, so they go before the pools. Command buffers go before the command
// pool. The swapchain and surface go before the device and instance.
void VulkanBackend::shutdown() {
    // A null device means init never created one, or shutdown already ran.
    if (device_ == VK_NULL_HANDLE) {
        // A failed init may have left an instance behind.
        if (instance_ != VK_NULL_HANDLE) {
            vk::destroy_debug_messenger(instance_, debug_messenger_);
            vkDestroyInstance(instance_, nullptr);
            instance_ = VK_NULL_HANDLE;
            debug_messenger_ = VK_NULL_HANDLE;
        }
        return;
    }
    finish_pipeline_builds();
    settle_present();
    present_thread_.reset();
    vkDeviceWaitIdle(device_);

    // With true, every parked buffer and texture is released whatever its frame stamp, since the
    // device is idle.
    flush_pending_buffer_frees(true);
    for (auto& [id, pipeline] : pipelines_)
        if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device_, pipeline, nullptr);
    pipelines_.clear();
    for (auto& [id, entry] : buffers_) release_buffer(entry);
    buffers_.clear();
    for (auto& [id, entry] : textures_) release_texture(entry);
    textures_.clear();

    // Only the active window's sync objects and command buffers are released here. A window handed
    // out by adopt_initial_window is not touched.
    if (active_window_ != nullptr) {
        destroy_sync_objects(*active_window_);
        free_command_buffers(*active_window_);
    }

    if (textured_pipeline_layout_) vkDestroyPipelineLayout(device_, textured_pipeline_layout_, nullptr);
    if (pipeline_layout_) vkDestroyPipelineLayout(device_, pipeline_layout_, nullptr);
    if (texture_set_layout_) vkDestroyDescriptorSetLayout(device_, texture_set_layout_, nullptr);
    if (series_set_layout_) vkDestroyDescriptorSetLayout(device_, series_set_layout_, nullptr);
    if (frame_set_layout_) vkDestroyDescriptorSetLayout(device_, frame_set_layout_, nullptr);
    for (DescriptorPool& pool : descriptor_pools_) vkDestroyDescriptorPool(device_, pool.pool, nullptr);
    descriptor_pools_.clear();
    if (command_pool_) vkDestroyCommandPool(device_, command_pool_, nullptr);
    // The handles are nulled so that nothing later treats the destroyed objects as live.
    textured_pipeline_layout_ = pipeline_layout_ = VK_NULL_HANDLE;
    texture_set_layout_ = series_set_layout_ = frame_set_layout_ = VK_NULL_HANDLE;
    command_pool_ = VK_NULL_HANDLE;
    current_layout_ = VK_NULL_HANDLE;

    // The offscreen target is destroyed before the device it was created on.
    vk::destroy_offscreen(device_, offscreen_);
    if (active_window_ != nullptr) {
        // Passing false destroys the swapchain's render pass as well. The surface must go before
        // the instance is destroyed below.
        vk::destroy_swapchain(device_, active_window_->swapchain, false);
        destroy_surface_for(*active_window_);
    }

    // Objects created from the instance have already been destroyed here. The order is device,
    // then debug messenger, then instance.
    vkDestroyDevice(device_, nullptr);
    vk::destroy_debug_messenger(instance_, debug_messenger_);
    vkDestroyInstance(instance_, nullptr);
    instance_ = VK_NULL_HANDLE;
    debug_messenger_ = VK_NULL_HANDLE;
    physical_device_ = VK_NULL_HANDLE;
    device_ = VK_NULL_HANDLE;
    graphics_queue_ = present_queue_ = VK_NULL_HANDLE;
    // The device description is reset so the backend looks uninitialized again.
    queue_families_ = {};
    device_properties_ = {};
    memory_properties_ = {};
    has_memory_budget_ = false;
}

// Without a device this does nothing. Otherwise presentation is settled before waiting for the
// device to go idle.
void VulkanBackend::wait_idle() {
    if (device_ == VK_NULL_HANDLE) return;
    settle_present();
    vkDeviceWaitIdle(device_);
}

// --- Buffers ---

std::uint32_t VulkanBackend::uniform_regions_needed() const { return uniform_regions_assigned_; }

// Headless mode, a missing window, or a window without frames in flight all use region 0.
// Otherwise the region is the window's base plus its current frame; for example, base 2 at frame 1
// gives region 3.
std::uint32_t VulkanBackend::current_uniform_region() const {
    if (headless_ || active_window_ == nullptr || active_window_->in_flight_fences.empty())
        return 0;
    return active_window_->uniform_region_base + active_window_->current_frame;
}

// The ring holds regions × slots slots of ubo_slot_size_ bytes each; for example, 3 regions × 8
// slots × 256 bytes = 6144 bytes. The descriptor range is a single slot, and the dynamic offset
// picks the slot at bind time. If no descriptor set can be allocated this returns false, with the
// buffer still in the entry for the caller to release.
bool VulkanBackend::build_uniform_ring(BufferEntry& entry, std::uint32_t regions,
                                       std::uint32_t slots) {
    entry.buffer = vk::GpuBuffer::create(device_, physical_device_,
                                         ubo_slot_size_ * slots * regions,
                                         VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, host_memory);
    entry.uniform_regions = regions;
    entry.uniform_slots = slots;
    entry.descriptor_set =
        allocate_descriptor_set(frame_set_layout_, UniformDescriptor, entry.descriptor_pool);
    if (entry.descriptor_set == VK_NULL_HANDLE) return false;
    update_ubo_descriptor(entry.descriptor_set, entry.buffer.buffer, ubo_slot_size_);
    return true;
}

namespace {

// The write is value-initialized, so it targets binding 0, array element 0, at buffer offset 0. A
// null set, left by a failed allocation, is skipped.
void write_buffer_descriptor(VkDevice device, VkDescriptorSet set, VkDescriptorType type,
                             VkBuffer buffer, VkDeviceSize range) {
    if (set == VK_NULL_HANDLE) return;
    VkDescriptorBufferInfo info{buffer, 0, range};
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = set;
    write.descriptorCount = 1;
    write.descriptorType = type;
    write.pBufferInfo = &info;
    vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
}

}  // namespace

void VulkanBackend::update_ubo_descriptor(VkDescriptorSet set, VkBuffer buffer, VkDeviceSize range) {
    write_buffer_descriptor(device_, set, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, buffer, range);
}

void VulkanBackend::update_ssbo_descriptor(VkDescriptorSet set, VkBuffer buffer,
                                           VkDeviceSize range) {
    write_buffer_descriptor(device_, set, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, buffer, range);
}

// The id is taken before any check, so a failed call still uses one up. The entry is stored only
// after every step succeeds.
BufferHandle VulkanBackend::create_buffer(BufferUsage usage, std::size_t size) {
    const std::uint64_t id = next_buffer_id_++;
    if (device_ == VK_NULL_HANDLE) return {};
    BufferEntry entry;
    entry.usage = usage;
    try {
        switch (usage) {
            case BufferUsage::Uniform:
                // For uniform buffers the requested size is ignored. The ring is sized from the
                // slot size, the current slot count and the number of regions needed.
                build_uniform_ring(entry, uniform_regions_needed(), uniform_slots_);
                break;
            case BufferUsage::Storage: {
                entry.buffer = vk::GpuBuffer::create(
                    device_, physical_device_, size,
                    VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                    host_memory);
                entry.descriptor_set = allocate_descriptor_set(
                    series_set_layout_, StorageDescriptor, entry.descriptor_pool);
                // The storage descriptor covers the whole buffer.
                update_ssbo_descriptor(entry.descriptor_set, entry.buffer.buffer, size);
                break;
            }
            case BufferUsage::Vertex:
            case BufferUsage::Index:
            // Vertex, index and staging buffers get no descriptor set. Their usage flag is chosen
            // from the BufferUsage value.
            case BufferUsage::Staging: {
                const VkBufferUsageFlags flags =
                    usage == BufferUsage::Vertex  ? VK_BUFFER_USAGE_VERTEX_BUFFER_BIT
                    : usage == BufferUsage::Index ? VK_BUFFER_USAGE_INDEX_BUFFER_BIT
                                                  : VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
                entry.buffer =
                    vk::GpuBuffer::create(device_, physical_device_, size, flags, host_memory);
                break;
            }
            default:
                QUORVEL_LOG_ERROR("vulkan", "create_buffer: unknown buffer usage {}", usage);
                return {};
        }
    } catch (const std::exception& e) {
        // Callers treat handle 0 as failure; the id stays used.
        QUORVEL_LOG_ERROR("vulkan", "create_buffer failed ({} bytes): {}", size, e.what());
        // Whatever the failed branch already made, whether a buffer or a set, is released here,
        // because the entry is not stored.
        release_buffer(entry);
        return {};
    }
    buffers_.emplace(id, std::move(entry));
    return BufferHandle{id};
}

// An unknown handle or null data is ignored without a log. For uniform buffers the offset argument
// is unused, and at most one slot's worth of data is written.
void VulkanBackend::upload_buffer(BufferHandle handle, const void* data, std::size_t size,
                                  std::size_t offset) {
    const auto it = buffers_.find(handle.id);
    if (it == buffers_.end() || data == nullptr) return;
    BufferEntry& entry = it->second;
    if (entry.usage == BufferUsage::Uniform) {
        // Each frame in flight writes its own region, and each block of a frame its own slot,
        // so no block is overwritten while a draw of this or an earlier frame may read it. A
        // region past the ring's end (a window was added since the ring was made) or a full
        // region grows the ring. The old ring stays alive, with the blocks already written
        // into it, until no frame can use it any more, the one being recorded included.
        const std::uint32_t region = current_uniform_region();
        if (region >= entry.uniform_regions || ubo_slot_in_frame_ >= entry.uniform_slots) {
            // The slot count doubles past the slot that overflowed. For example, with 8 slots the
            // ninth upload of a frame sees slot 8 ≥ 8 and sets 16 slots. A region overflow alone
            // keeps the slot count and takes the region count from uniform_regions_needed.
            if (ubo_slot_in_frame_ >= uniform_slots_) uniform_slots_ = 2 * ubo_slot_in_frame_;
            BufferEntry grown;
            grown.usage = BufferUsage::Uniform;
            try {
                if (!build_uniform_ring(grown, uniform_regions_needed(), uniform_slots_))
                    throw std::runtime_error("no descriptor set");
            } catch (const std::exception& e) {
                QUORVEL_LOG_ERROR("vulkan", "uniform ring growth failed: {}", e.what());
                release_buffer(grown);
                return;
            }
            // The old ring is stamped one frame ahead. With deferral_frames() of 2 and
            // frame_counter_ at 10, the stamp is 11, and it is released once frame_counter_
            // reaches 13. The handle keeps its id but gets a new buffer and descriptor set, so a
            // set fetched before this upload may belong to the old ring.
            pending_buffer_frees_.push_back({std::move(entry), frame_counter_ + 1});
            entry = std::move(grown);
        }
        // The slot index is region × slots + the slot within the frame. For example, region 1 with
        // 8 slots at in-frame slot 3 gives slot 11, which is byte offset 2816 with 256-byte slots.
        // The multiplication is done in 64 bits before the result is narrowed to the 32-bit
        // dynamic offset.
        const std::uint64_t slot =
            std::uint64_t{region} * entry.uniform_slots + ubo_slot_in_frame_;
        // The offset of the block just written is kept in ubo_dynamic_offset_ for the bind that
        // follows.
        ubo_dynamic_offset_ = static_cast<std::uint32_t>(slot * ubo_slot_size_);
        entry.buffer.upload(data, std::min<VkDeviceSize>(size, ubo_slot_size_), ubo_dynamic_offset_);
        ++ubo_slot_in_frame_;
        return;
    }
    // Comparing size against the space left after offset avoids computing offset + size. For
    // example, in a 100-byte buffer, offset 90 with size 20 fails because 20 > 10.
    if (offset > entry.buffer.size || size > entry.buffer.size - offset) {  // no wrap-around
        QUORVEL_LOG_ERROR("vulkan", "upload_buffer: {} bytes at {} exceed buffer size {}", size,
                          offset, entry.buffer.size);
        return;
    }
    // The block is first written directly through the host mapping. If that throws, a staged copy
    // through the command pool and graphics queue is tried instead.
    try {
        entry.buffer.upload(data, size, offset);
    } catch (const std::exception&) {
        if (!vk::staging_upload(device_, physical_device_, command_pool_, graphics_queue(),
                                entry.buffer.buffer, data, size, offset)) {
            QUORVEL_LOG_ERROR("vulkan", "upload_buffer: staging copy of {} bytes failed", size);
        }
    }
}

// Draws already recorded may still use the buffer, so it is parked with the current frame stamp
// rather than released. An unknown handle is ignored.
void VulkanBackend::destroy_buffer(BufferHandle handle) {
    const auto it = buffers_.find(handle.id);
    if (it == buffers_.end()) return;
    pending_buffer_frees_.push_back({std::move(it->second), frame_counter_});
    buffers_.erase(it);
}

// Only uniform and storage buffers have a descriptor set. For the other usages the set is null, so
// free_descriptor_set returns at once.
void VulkanBackend::release_buffer(BufferEntry& entry) {
    const DescriptorKind kind =
        entry.usage == BufferUsage::Uniform ? UniformDescriptor : StorageDescriptor;
    free_descriptor_set(entry.descriptor_set, entry.descriptor_pool, kind);
    entry.descriptor_set = VK_NULL_HANDLE;
    entry.buffer.destroy();
}

// The threshold is clamped to 0 while frame_counter_ is smaller than the deferral, because the
// unsigned subtraction would otherwise wrap. For example, at frame 1 with a deferral of 2 the
// threshold is 0, so only entries stamped 0 are released.
void VulkanBackend::flush_pending_buffer_frees(bool all) {
    const std::uint64_t threshold =
        frame_counter_ < deferral_frames() ? 0 : frame_counter_ - deferral_frames();
    // An entry destroyed at stamp s is released once s + deferral_frames submitted frames
    // have passed (at once when s is 0).
    auto flush = [&](auto& list, auto&& release) {
        // Kept entries are compacted to the front in their original order, and the released tail
        // is erased in one step.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!all && list[i].frame_stamp > threshold) {
                if (kept != i) list[kept] = std::move(list[i]);
                ++kept;
            } else {
                release(list[i].entry);
            }
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
    };
    flush(pending_buffer_frees_, [this](BufferEntry& e) { release_buffer(e); });
    flush(pending_texture_frees_, [this](TextureEntry& e) { release_texture(e); });
}

// The result is null for unknown handles, including buffers already passed to destroy_buffer.
VkDescriptorSet VulkanBackend::descriptor_set(BufferHandle handle) const {
    const auto it = buffers_.find(handle.id);
    return it == buffers_.end() ? VK_NULL_HANDLE : it->second.descriptor_set;
}

// The pointer refers into the stored entry, so it dangles once destroy_buffer removes the handle.
const vk::GpuBuffer* VulkanBackend::gpu_buffer(BufferHandle handle) const {
    const auto it = buffers_.find(handle.id);
    return it == buffers_.end() ? nullptr : &it->second.buffer;
}

// --- Textures ---

TextureHandle VulkanBackend::create_texture(std::uint32_t width, std::uint32_t height,
                                            const std::uint8_t* rgba) {
    // The id is used up even when the size is zero or there is no device.
    const std::uint64_t id = next_texture_id_++;
    if (device_ == VK_NULL_HANDLE || width == 0 || height == 0) return {};
    TextureEntry entry;
    try {
        // Both a false return and an exception release whatever parts of the entry were already
        // created.
        if (!create_texture_image(width, height, rgba, entry)) {
            release_texture(entry);
            return {};
        }
    } catch (const std::exception& e) {
        QUORVEL_LOG_ERROR("vulkan", "create_texture failed ({}x{}): {}", width, height, e.what());
        release_texture(entry);
        return {};
    }
    textures_.emplace(id, entry);
    return TextureHandle{id};
}

// The mip count is floor(log2(max side)) + 1. For example, 300×200 gives 8 + 1 = 9 levels, with
// widths 300, 150, 75, 37, 18, 9, 4, 2, 1. rgba, when given, must hold width × height × 4 tightly
// packed bytes.
bool VulkanBackend::create_texture_image(std::uint32_t width, std::uint32_t height,
                                         const std::uint8_t* rgba, TextureEntry& entry) {
    const std::uint32_t levels =
        static_cast<std::uint32_t>(std::floor(std::log2(std::max(width, height)))) + 1;
    entry.mip_levels = levels;

    VkImageCreateInfo image_info{};
    image_info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    image_info.imageType = VK_IMAGE_TYPE_2D;
    image_info.format = VK_FORMAT_R8G8B8A8_UNORM;
    image_info.extent = {width, height, 1};
    image_info.mipLevels = levels;
    image_info.arrayLayers = 1;
    image_info.samples = VK_SAMPLE_COUNT_1_BIT;
    image_info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // The transfer-source usage is needed because each mip level is blitted from the level above
    // it.
    image_info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                       VK_IMAGE_USAGE_SAMPLED_BIT;
    image_info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    image_info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vkCreateImage(device_, &image_info, nullptr, &entry.image) != VK_SUCCESS) {
        entry.image = VK_NULL_HANDLE;
        return false;
    }
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device_, entry.image, &requirements);
    // The texture lives in device-local memory. If no such memory type fits, this returns false
    // and the caller releases the image.
    const auto type = vk::find_memory_type(memory_properties_, requirements.memoryTypeBits,
                                           VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!type) return false;
    VkMemoryAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    alloc.allocationSize = requirements.size;
    alloc.memoryTypeIndex = *type;
    if (vkAllocateMemory(device_, &alloc, nullptr, &entry.memory) != VK_SUCCESS) {
        entry.memory = VK_NULL_HANDLE;
        return false;
    }
    vkBindImageMemory(device_, entry.image, entry.memory, 0);

    // With no pixel data, the copy, the layout transitions and mip generation are all skipped.
    if (rgba != nullptr) {
        // The size is computed in VkDeviceSize so that width × height × 4 cannot overflow 32 bits
        // on large images.
        vk::GpuBuffer staging =
            vk::GpuBuffer::create(device_, physical_device_, VkDeviceSize{width} * height * 4,
                                  VK_BUFFER_USAGE_TRANSFER_SRC_BIT, host_memory);
        staging.upload(rgba, staging.size, 0);
        const VkImage image = entry.image;
        const VkResult copied = vk::submit_one_time(device_, command_pool_, graphics_queue(),
                                                    [&](VkCommandBuffer cmd) {
            auto barrier = [&](std::uint32_t level, VkImageLayout from, VkImageLayout to,
                               VkAccessFlags src_access, VkAccessFlags dst_access,
                               VkPipelineStageFlags src_stage, VkPipelineStageFlags dst_stage) {
                vk::image_barrier(cmd, image, level, from, to, src_access, dst_access, src_stage,
                                  dst_stage);
            };
            // Level 0 moves out of UNDEFINED, discarding whatever it held, before the copy writes
            // to it.
            barrier(0, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                    VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                    VK_PIPELINE_STAGE_TRANSFER_BIT);
            VkBufferImageCopy copy{};
            // bufferRowLength and bufferImageHeight are left at 0, so the staging data is read as
            // tightly packed rows. Only level 0 is filled.
            copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            copy.imageExtent = {width, height, 1};
            vkCmdCopyBufferToImage(cmd, staging.buffer, image,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
            std::int32_t w = static_cast<std::int32_t>(width);
            std::int32_t h = static_cast<std::int32_t>(height);
            // Each step turns level i into a blit source and prepares level i+1 as a destination.
            // It then blits half the size into level i+1 and makes level i readable by shaders.
            // With a single level the loop does not run.
            for (std::uint32_t i = 0; i + 1 < levels; ++i) {
                barrier(i, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                        VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
                        VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                        VK_PIPELINE_STAGE_TRANSFER_BIT);
                barrier(i + 1, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                        VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                        VK_PIPELINE_STAGE_TRANSFER_BIT);
                // Each side is clamped at 1 on its own, so non-square textures keep shrinking. For
                // example, at 300×200 level 7 is 2×1 and level 8 is 1×1.
                const std::int32_t nw = std::max(w / 2, 1);
                const std::int32_t nh = std::max(h / 2, 1);
                VkImageBlit blit{};
                blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i, 0, 1};
                blit.srcOffsets[1] = {w, h, 1};
                blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i + 1, 0, 1};
                blit.dstOffsets[1] = {nw, nh, 1};
                vkCmdBlitImage(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, image,
                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
                barrier(i, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT,
                        VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                        VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
                w = nw;
                h = nh;
            }
            // The last level is still a transfer destination from the copy or the final blit, so
            // it is moved to the shader-read layout here.
            barrier(levels - 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
                    VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
        });
        if (copied != VK_SUCCESS) {
            QUORVEL_LOG_ERROR("vulkan", "texture upload failed with result {}",
                              static_cast<int>(copied));
            return false;
        }
    }

    VkImageViewCreateInfo view_info{};
    view_info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    view_info.image = entry.image;
    view_info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view_info.format = VK_FORMAT_R8G8B8A8_UNORM;
    // The view spans every mip level.
    view_info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, 1};
    if (vkCreateImageView(device_, &view_info, nullptr, &entry.view) != VK_SUCCESS) {
        entry.view = VK_NULL_HANDLE;
        return false;
    }
    VkSamplerCreateInfo sampler_info{};
    sampler_info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    sampler_info.magFilter = VK_FILTER_LINEAR;
    sampler_info.minFilter = VK_FILTER_LINEAR;
    sampler_info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    sampler_info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler_info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler_info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler_info.minLod = 0.0f;
    // Setting maxLod to the level count leaves all levels reachable by the linear mip filter.
    sampler_info.maxLod = static_cast<float>(levels);
    if (vkCreateSampler(device_, &sampler_info, nullptr, &entry.sampler) != VK_SUCCESS) {
        entry.sampler = VK_NULL_HANDLE;
        return false;
    }

    // A failed descriptor allocation does not fail the texture. The texture keeps a null set, and
    // texture_vulkan_handles still reports its sampler and view.
    entry.descriptor_set =
        allocate_descriptor_set(texture_set_layout_, SamplerDescriptor, entry.descriptor_pool);
    if (entry.descriptor_set != VK_NULL_HANDLE) {
        VkDescriptorImageInfo info{entry.sampler, entry.view,
                                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkWriteDescriptorSet write{};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = entry.descriptor_set;
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        write.pImageInfo = &info;
        vkUpdateDescriptorSets(device_, 1, &write, 0, nullptr);
    }
    return true;
}

void VulkanBackend::destroy_texture(TextureHandle handle) {
    const auto it = textures_.find(handle.id);
    if (it == textures_.end()) return;
    // Frames in flight may still sample it: park it like a destroyed buffer.
    pending_texture_frees_.push_back({it->second, frame_counter_});
    textures_.erase(it);
}

// Null handles are skipped, and the entry is reset afterwards, so releasing the same entry a
// second time does nothing. The image is destroyed before its memory is freed.
void VulkanBackend::release_texture(TextureEntry& entry) {
    free_descriptor_set(entry.descriptor_set, entry.descriptor_pool, SamplerDescriptor);
    if (entry.sampler) vkDestroySampler(device_, entry.sampler, nullptr);
    if (entry.view) vkDestroyImageView(device_, entry.view, nullptr);
    if (entry.image) vkDestroyImage(device_, entry.image, nullptr);
    if (entry.memory) vkFreeMemory(device_, entry.memory, nullptr);
    entry = TextureEntry{};
}

// The result is null for an unknown handle or when the texture's descriptor allocation failed.
VkDescriptorSet VulkanBackend::descriptor_set(TextureHandle handle) const {
    const auto it = textures_.find(handle.id);
    return it == textures_.end() ? VK_NULL_HANDLE : it->second.descriptor_set;
}

// An unknown handle reports 0 levels.
std::uint32_t VulkanBackend::texture_mip_levels(TextureHandle handle) const {
    const auto it = textures_.find(handle.id);
    return it == textures_.end() ? 0 : it->second.mip_levels;
}

// Either output may be null. For an unknown handle the outputs are left untouched and false is
// returned.
bool VulkanBackend::texture_vulkan_handles(TextureHandle handle, VkSampler* sampler_out,
                                           VkImageView* view_out) const {
    const auto it = textures_.find(handle.id);
    if (it == textures_.end()) return false;
    if (sampler_out != nullptr) *sampler_out = it->second.sampler;
    if (view_out != nullptr) *view_out = it->second.view;
    return true;
}

// --- Memory budget ---

bool VulkanBackend::query_gpu_memory_stats(GpuMemoryStats& stats) const {
    // The stats are cleared first, so a false return leaves them empty.
    stats = {};
    if (device_ == VK_NULL_HANDLE) return false;
    VkPhysicalDeviceMemoryBudgetPropertiesEXT budget{};
    budget.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_BUDGET_PROPERTIES_EXT;
    VkPhysicalDeviceMemoryProperties2 properties{};
    properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_PROPERTIES_2;
    // The budget structure is chained only when the extension is in use; otherwise the query fills
    // only the plain properties.
    if (has_memory_budget_) properties.pNext = &budget;
    vkGetPhysicalDeviceMemoryProperties2(physical_device_, &properties);

    const VkPhysicalDeviceMemoryProperties& memory = properties.memoryProperties;
    // The cap of 16 matches VK_MAX_MEMORY_HEAPS, the size of the heap arrays in the budget
    // structure.
    stats.heap_count = std::min<std::uint32_t>(memory.memoryHeapCount, 16);
    stats.has_memory_budget = has_memory_budget_;
    for (std::uint32_t i = 0; i < stats.heap_count; ++i) {
        // Without the budget extension the heap size is the budget and usage is unknown (0).
        const std::uint64_t usage = has_memory_budget_ ? budget.heapUsage[i] : 0;
        const std::uint64_t limit = has_memory_budget_ ? budget.heapBudget[i] : memory.memoryHeaps[i].size;
        stats.total_usage += usage;
        stats.total_budget += limit;
        // Heaps flagged device-local are also added to the separate device-local totals.
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) {
            stats.device_local_usage += usage;
            stats.device_local_budget += limit;
        }
    }
    // Heap counts are totalled even without a budget. The return is false only when the device
    // reports no heaps.
    return memory.memoryHeapCount > 0;
}

}  // namespace quorvel
