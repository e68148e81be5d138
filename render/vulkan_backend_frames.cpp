// VulkanBackend: surfaces, swapchains and the off-screen target of the active window, the
// frame loop, the recording operations and framebuffer read-back.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "core/logger.hpp"
#include "render/surface_host.hpp"
#include "render/vk/commands.hpp"
#include "render/vk/memory.hpp"
#include "render/vk/pipeline.hpp"
#include "render/vulkan_backend.hpp"

namespace quorvel {

bool VulkanBackend::create_surface(void* native_window) {
    // Fails before touching any state when the native window, the active window record or the
    // surface host is missing; past this point the native window is stored even if surface
    // creation fails.
    if (native_window == nullptr || active_window_ == nullptr || surface_host_ == nullptr)
        return false;
    active_window_->native_window = native_window;
    if (!surface_host_->create_surface(instance_, native_window, active_window_->surface)) {
        QUORVEL_LOG_ERROR("vulkan", "Failed to create Vulkan surface with host: {}",
                          surface_host_->name());
        return false;
    }
    surface_host_->on_surface_created(native_window, active_window_->surface);
    // Runs only after the surface exists, because the present-support query needs the new surface.
    settle_present_queue();
    return true;
}

void VulkanBackend::settle_present_queue() {
    // The present family found here is only used for the warning below; the result is discarded.
    const vk::QueueFamilyIndices found =
        vk::find_queue_families(physical_device_, active_window_->surface);
    if (found.present_family && found.present_family != queue_families_.graphics_family) {
        QUORVEL_LOG_WARN("vulkan",
                         "Surface present queue family differs from device queue family; "
                         "falling back to graphics queue for present operations");
    }
    // The device has queues of the graphics family only, so that queue presents.
    queue_families_.present_family = queue_families_.graphics_family;
    // Whatever the query found, present operations use the graphics family and the graphics queue
    // afterwards.
    present_queue_ = graphics_queue_;
}

// Passing `old` hands the previous swapchain and render pass to the helper so the new one can
// replace it; with `old` null both are VK_NULL_HANDLE. The present family falls back to the
// graphics family when unset, and the current MSAA setting applies.
vk::SwapchainContext VulkanBackend::build_swapchain(const WindowContext& wc, std::uint32_t width,
                                                    std::uint32_t height,
                                                    const vk::SwapchainContext* old) const {
    const std::uint32_t graphics = queue_families_.graphics_family.value();
    return vk::create_swapchain(device_, physical_device_, wc.surface, width, height, graphics,
                                queue_families_.present_family.value_or(graphics),
                                old != nullptr ? old->swapchain : VK_NULL_HANDLE,
                                old != nullptr ? old->render_pass : VK_NULL_HANDLE, msaa_samples_);
}

// Builds the first swapchain of the active window, then sizes its command buffers and sync objects
// to its image count. Any exception from these steps is reported and turned into false.
bool VulkanBackend::create_swapchain(std::uint32_t width, std::uint32_t height) {
    if (active_window_ == nullptr || active_window_->surface == VK_NULL_HANDLE) return false;
    try {
        active_window_->swapchain = build_swapchain(*active_window_, width, height);
        create_command_buffers();
        create_sync_objects();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Quorvel] Swapchain creation failed: %s\n", e.what());
        return false;
    }
}

void VulkanBackend::create_command_buffers() {
    if (active_window_ != nullptr) create_command_buffers_for(*active_window_);
}

// Returns the buffers to the shared command pool, so that pool must be the one they were allocated
// from. `current_cmd` is cleared even when there was nothing to free, so `can_record` becomes
// false.
void VulkanBackend::free_command_buffers(WindowContext& wc) {
    if (!wc.command_buffers.empty()) {
        vkFreeCommandBuffers(device_, command_pool_,
                             static_cast<std::uint32_t>(wc.command_buffers.size()),
                             wc.command_buffers.data());
        wc.command_buffers.clear();
    }
    wc.current_cmd = VK_NULL_HANDLE;
}

void VulkanBackend::create_command_buffers_for(WindowContext& wc) {
    free_command_buffers(wc);
    // Headless rendering uses a single buffer; windowed rendering gets one per swapchain image,
    // with at least one even before any image exists. For example, 3 images give 3 buffers, 0
    // images give 1.
    const std::size_t count =
        headless_ ? 1 : std::max<std::size_t>(wc.swapchain.images.size(), 1);
    std::vector<VkCommandBuffer> buffers(count);
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = command_pool_;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = static_cast<std::uint32_t>(count);
    // The old buffers are already freed at this point, so on failure `wc.command_buffers` stays
    // empty and `begin_frame` refuses to start.
    if (vkAllocateCommandBuffers(device_, &info, buffers.data()) != VK_SUCCESS) {
        if (&wc == active_window_) throw std::runtime_error("Failed to allocate command buffers");
        throw std::runtime_error("Failed to allocate command buffers for window " +
                                 std::to_string(wc.id));
    }
    wc.command_buffers = std::move(buffers);
}

void VulkanBackend::create_sync_objects() {
    // Headless rendering waits for the queue to go idle after each submit instead, so it creates
    // no semaphores or fences.
    if (!headless_ && active_window_ != nullptr) create_sync_objects_for(*active_window_);
}

void VulkanBackend::create_sync_objects_for(WindowContext& wc) {
    const auto n = static_cast<std::uint32_t>(wc.swapchain.images.size());
    // Keeps the backend-wide fence count in step: the window's old slot count comes off and the
    // new one goes on. After `destroy_sync_objects` the vectors are empty, so nothing is taken
    // off.
    frames_in_flight_total_ -= static_cast<std::uint32_t>(wc.in_flight_fences.size());
    frames_in_flight_total_ += n;
    // Each slot starts as VK_NULL_HANDLE, so after a failure partway through the loop only real
    // handles remain to be destroyed; `destroy_sync_objects` skips the null ones.
    wc.image_available.assign(n, VK_NULL_HANDLE);
    wc.render_finished.assign(n, VK_NULL_HANDLE);
    wc.in_flight_fences.assign(n, VK_NULL_HANDLE);
    // Fresh uniform-ring regions, one per frame slot of this window.
    wc.uniform_region_base = uniform_regions_assigned_;
    // The counter only grows. For example, if 3 regions are assigned and n is 3, this window's
    // base becomes 3 and the counter becomes 6.
    uniform_regions_assigned_ += n;

    VkSemaphoreCreateInfo semaphore{};
    semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    VkFenceCreateInfo fence{};
    fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    // Fences start signaled so the first `begin_frame` wait on each slot returns at once instead
    // of waiting for a submit that never happened.
    fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (vkCreateSemaphore(device_, &semaphore, nullptr, &wc.image_available[i]) != VK_SUCCESS ||
            vkCreateSemaphore(device_, &semaphore, nullptr, &wc.render_finished[i]) != VK_SUCCESS ||
            vkCreateFence(device_, &fence, nullptr, &wc.in_flight_fences[i]) != VK_SUCCESS) {
            if (&wc == active_window_) throw std::runtime_error("Failed to create sync objects");
            throw std::runtime_error("Failed to create sync objects for window " +
                                     std::to_string(wc.id));
        }
    }
}

void VulkanBackend::destroy_sync_objects(WindowContext& wc) {
    for (VkSemaphore s : wc.image_available)
        if (s) vkDestroySemaphore(device_, s, nullptr);
    for (VkSemaphore s : wc.render_finished)
        if (s) vkDestroySemaphore(device_, s, nullptr);
    for (VkFence f : wc.in_flight_fences)
        if (f) vkDestroyFence(device_, f, nullptr);
    // This subtraction matches the addition in `create_sync_objects_for`. It must come before the
    // clear, which sets the size to zero.
    frames_in_flight_total_ -= static_cast<std::uint32_t>(wc.in_flight_fences.size());
    wc.image_available.clear();
    wc.render_finished.clear();
    wc.in_flight_fences.clear();
}

bool VulkanBackend::recreate_swapchain(std::uint32_t width, std::uint32_t height) {
    if (active_window_ == nullptr || device_ == VK_NULL_HANDLE) return false;
    WindowContext& wc = *active_window_;
    QUORVEL_LOG_DEBUG("vulkan", "recreate_swapchain called: {}x{}", width, height);
    // Settles any pending present first, since it may still target the swapchain that is about to
    // be replaced.
    settle_present();
    if (!wc.in_flight_fences.empty()) {
        QUORVEL_LOG_DEBUG("vulkan", "Waiting for {} in-flight fences before swapchain recreation",
                          wc.in_flight_fences.size());
        const auto start = std::chrono::steady_clock::now();
        // Waits on every slot with no timeout so no submitted frame still uses the old images,
        // framebuffers or render pass when they are destroyed.
        vkWaitForFences(device_, static_cast<std::uint32_t>(wc.in_flight_fences.size()),
                        wc.in_flight_fences.data(), VK_TRUE, UINT64_MAX);
        QUORVEL_LOG_DEBUG("vulkan", "Fence wait completed in {}ms",
                          std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
    }
    QUORVEL_LOG_DEBUG("vulkan", "Starting swapchain recreation...");
    // A copy of the old handles is kept, because `wc.swapchain` is overwritten by the next call.
    // If `build_swapchain` throws, the assignment never happens and `wc.swapchain` still holds the
    // old swapchain.
    vk::SwapchainContext old = wc.swapchain;
    try {
        QUORVEL_LOG_DEBUG("vulkan", "Creating new swapchain...");
        wc.swapchain = build_swapchain(wc, width, height, &old);
        QUORVEL_LOG_DEBUG("vulkan", "New swapchain created: {}x{}", wc.swapchain.extent.width,
                          wc.swapchain.extent.height);
        QUORVEL_LOG_DEBUG("vulkan", "Destroying old swapchain...");
        vk::destroy_swapchain(device_, old, true);
        // Semaphores, fences and command buffers are indexed by image or frame slot, so they are
        // rebuilt only when the image count changes. When the count is the same, the existing ones
        // are reused.
        if (old.images.size() != wc.swapchain.images.size()) {
            QUORVEL_LOG_DEBUG("vulkan", "Image count changed {} -> {}, recreating sync objects",
                              old.images.size(), wc.swapchain.images.size());
            destroy_sync_objects(wc);
            create_sync_objects_for(wc);
            // One command buffer per frame slot, also after the count changed.
            create_command_buffers_for(wc);
        }
    } catch (const std::exception& e) {
        QUORVEL_LOG_ERROR("vulkan", "Swapchain recreation failed: {}", e.what());
        return false;
    }
    // Restarts at slot 0 because the slot count may have shrunk below the old `current_frame`.
    wc.current_frame = 0;
    wc.swapchain_invalidated = false;
    QUORVEL_LOG_DEBUG("vulkan", "Swapchain recreation completed successfully");
    return true;
}

bool VulkanBackend::create_offscreen_framebuffer(std::uint32_t width, std::uint32_t height) {
    if (device_ == VK_NULL_HANDLE) return false;
    finish_pipeline_builds();  // they may be built against the render pass that goes here
    try {
        // Destroys any previous target first. `offscreen_rendered_` is cleared so read-back
        // refuses the new image until a render pass has drawn into it.
        vk::destroy_offscreen(device_, offscreen_);
        offscreen_rendered_ = false;
        // Uses the current MSAA setting. The following two calls act on the active window: the
        // sync-object call does nothing while headless.
        offscreen_ = vk::create_offscreen_framebuffer(device_, physical_device_, width, height,
                                                      msaa_samples_);
        create_command_buffers();
        create_sync_objects();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Quorvel] Offscreen framebuffer creation failed: %s\n", e.what());
        return false;
    }
}

// --- Frames ---

bool VulkanBackend::begin_frame(FrameProfiler*) {
    if (active_window_ == nullptr || device_ == VK_NULL_HANDLE) return false;
    // Applies any finished present result first, so the flags checked below reflect the last
    // present.
    settle_present();
    WindowContext& wc = *active_window_;
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;

    if (headless_) {
        if (wc.command_buffers.empty()) {
            QUORVEL_LOG_ERROR("vulkan", "begin_frame: no command buffers for headless");
            return false;
        }
        // Headless rendering always reuses buffer 0. That is only valid because `end_frame` waits
        // for the queue to go idle after each headless submit.
        wc.current_cmd = wc.command_buffers[0];
        vkResetCommandBuffer(wc.current_cmd, 0);
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(wc.current_cmd, &begin);
    } else {
        if (wc.in_flight_fences.empty() || wc.swapchain.swapchain == VK_NULL_HANDLE) return false;
        // The last present found the swapchain out of date: the caller recreates it first.
        if (wc.swapchain_invalidated || wc.surface_lost) return false;
        const std::uint32_t f = wc.current_frame;
        // The timeout is in nanoseconds, so this waits at most 100 ms for the GPU to finish the
        // frame that last used this slot. On a timeout the frame is skipped and the slot is left
        // untouched.
        const VkResult waited = vkWaitForFences(device_, 1, &wc.in_flight_fences[f], VK_TRUE,
                                                100'000'000);
        if (waited == VK_TIMEOUT) {
            QUORVEL_LOG_DEBUG("vulkan", "begin_frame: fence wait timed out, skipping frame");
            return false;
        }
        if (waited == VK_ERROR_DEVICE_LOST) {
            device_lost_ = true;
            throw std::runtime_error("Vulkan device lost - cannot continue rendering");
        }
        if (waited != VK_SUCCESS) return false;

        const VkResult acquired =
            vkAcquireNextImageKHR(device_, wc.swapchain.swapchain, 100'000'000,
                                  wc.image_available[f], VK_NULL_HANDLE, &wc.current_image_index);
        // Nothing has been reset yet, so returning here leaves the fence signaled and the slot
        // reusable once the swapchain is recreated.
        if (acquired == VK_ERROR_OUT_OF_DATE_KHR) {
            wc.swapchain_invalidated = true;
            return false;
        }
        if (acquired == VK_ERROR_SURFACE_LOST_KHR) {
            // The window system took the window away (destroyed by another program, say).
            QUORVEL_LOG_WARN("vulkan", "begin_frame: window {} lost its surface", wc.id);
            wc.surface_lost = true;
            return false;
        }
        if (acquired == VK_TIMEOUT || acquired == VK_NOT_READY) {
            QUORVEL_LOG_DEBUG("vulkan", "begin_frame: acquire timed out, skipping frame");
            return false;
        }
        // A suboptimal image is still usable: the frame goes on and only the dirty flag asks for a
        // later recreation.
        if (acquired == VK_SUBOPTIMAL_KHR) {
            wc.swapchain_dirty = true;
        } else if (acquired != VK_SUCCESS) {
            QUORVEL_LOG_ERROR("vulkan", "begin_frame: acquire failed with result {}",
                              static_cast<int>(acquired));
            return false;
        }
        // The fence is reset only after a successful acquire. If it were reset before an early
        // return, the next wait on this slot would never end.
        vkResetFences(device_, 1, &wc.in_flight_fences[f]);
        // The command buffer is chosen by frame slot, not image index. There are as many buffers
        // as images and slots, so `f` is in range.
        wc.current_cmd = wc.command_buffers[f];
        vkResetCommandBuffer(wc.current_cmd, 0);
        vkBeginCommandBuffer(wc.current_cmd, &begin);
    }
    // Per-frame recording state: uniform slots count from 0 again, the default layout applies
    // until a pipeline is bound, and draws are allowed again.
    ubo_slot_in_frame_ = 0;
    current_layout_ = VK_NULL_HANDLE;
    missing_binding_ = false;
    return true;
}

void VulkanBackend::end_frame(FrameProfiler*) {
    if (active_window_ == nullptr || active_window_->current_cmd == VK_NULL_HANDLE) return;
    WindowContext& wc = *active_window_;
    const VkCommandBuffer cmd = wc.current_cmd;
    // Clearing `current_cmd` first makes every recording call a no-op until the next
    // `begin_frame`, even if the submit below fails.
    wc.current_cmd = VK_NULL_HANDLE;
    vkEndCommandBuffer(cmd);
    settle_present();  // another window's

    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    if (headless_) {
        // Headless submits carry no fence and no semaphores. Waiting for the queue to go idle is
        // what makes reusing command buffer 0 valid in the next frame.
        vkQueueSubmit(graphics_queue_, 1, &submit, VK_NULL_HANDLE);
        vkQueueWaitIdle(graphics_queue_);
        ++frame_counter_;
        return;
    }

    const std::uint32_t f = wc.current_frame;
    const std::uint32_t image = wc.current_image_index;
    const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    submit.waitSemaphoreCount = 1;
    // The GPU waits on the slot's acquire semaphore only at colour-attachment output, so earlier
    // stages can start before the image is ready. The render-finished semaphore is picked by image
    // index, so the present of that image waits on it.
    submit.pWaitSemaphores = &wc.image_available[f];
    submit.pWaitDstStageMask = &wait_stage;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &wc.render_finished[image];
    const VkResult submitted = vkQueueSubmit(graphics_queue_, 1, &submit, wc.in_flight_fences[f]);
    if (submitted == VK_ERROR_DEVICE_LOST) {
        device_lost_ = true;
        throw std::runtime_error("Vulkan device lost - submit failed");
    }
    if (submitted != VK_SUCCESS) {
        QUORVEL_LOG_ERROR("vulkan", "end_frame: submit failed with result {}",
                          static_cast<int>(submitted));
        // On a failed submit the frame slot does not advance. The present is skipped and the fence
        // stays unsignaled.
        return;
    }
    ++frame_counter_;
    flush_pending_buffer_frees(false);
    wc.last_presented_image = image;
    // The capture happens after the submit and before the present, while `current_image_index`
    // still names the image just rendered.
    if (capture_target_ != nullptr) capture_filled_ = do_capture_before_present();

    // The present goes to its own thread: the main thread builds the next frame meanwhile.
    // Its result reaches the window's flags when it is settled (at the latest by the next
    // begin_frame).
    const PresentThread::Request request{present_queue_, wc.swapchain.swapchain, image,
                                         wc.render_finished[image], &wc};
    // Advances round-robin over the slots. For example, with 3 fences slot 2 is followed by slot
    // 0.
    wc.current_frame = (f + 1) % static_cast<std::uint32_t>(wc.in_flight_fences.size());
    // The present thread is created lazily. If thread creation throws `std::system_error`,
    // presenting falls back to the main thread for this frame and creation is tried again on the
    // next.
    if (!present_thread_) {
        try {
            present_thread_ = std::make_unique<PresentThread>();
        } catch (const std::system_error& e) {
            QUORVEL_LOG_WARN("vulkan", "presenting on the main thread: {}", e.what());
        }
    }
    if (present_thread_) {
        // Handing over a new request may return the outcome of the previous one, possibly for
        // another window, so the result is applied to the window it names.
        if (const auto previous = present_thread_->present(request))
            apply_present_result(*previous->window, previous->result);
        return;
    }
    VkPresentInfoKHR present{};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &request.wait;
    present.swapchainCount = 1;
    present.pSwapchains = &request.swapchain;
    present.pImageIndices = &request.image;
    // Fallback present on the main thread; the result is applied right away.
    apply_present_result(wc, vkQueuePresentKHR(present_queue_, &present));
}

// Collects a pending present result, if any, and applies it to its window. Without a present
// thread there is never anything pending.
void VulkanBackend::settle_present() {
    if (!present_thread_) return;
    if (const auto outcome = present_thread_->settle())
        apply_present_result(*outcome->window, outcome->result);
}

void VulkanBackend::apply_present_result(WindowContext& wc, VkResult presented) {
    // Suboptimal only marks the swapchain dirty. Out of date also sets `swapchain_invalidated`,
    // which makes `begin_frame` refuse until `recreate_swapchain` clears it.
    if (presented == VK_SUBOPTIMAL_KHR) {
        wc.swapchain_dirty = true;
        QUORVEL_LOG_DEBUG("vulkan", "end_frame: present returned SUBOPTIMAL");
    } else if (presented == VK_ERROR_OUT_OF_DATE_KHR) {
        wc.swapchain_dirty = true;
        wc.swapchain_invalidated = true;
        QUORVEL_LOG_DEBUG("vulkan", "end_frame: present returned OUT_OF_DATE");
    } else if (presented == VK_ERROR_SURFACE_LOST_KHR) {
        // The warning is logged only the first time a window's surface is reported lost.
        if (!wc.surface_lost) QUORVEL_LOG_WARN("vulkan", "end_frame: window {} lost its surface", wc.id);
        wc.surface_lost = true;
    } else if (presented != VK_SUCCESS) {
        QUORVEL_LOG_ERROR("vulkan", "end_frame: present failed with result {}",
                          static_cast<int>(presented));
    }
}

// --- Recording ---

bool VulkanBackend::can_record() const {
    return active_window_ != nullptr && active_window_->current_cmd != VK_NULL_HANDLE;
}

// `missing_binding_` is set by a failed bind and cleared only by a successful `bind_pipeline` or
// by `begin_frame`. A later successful buffer or texture bind does not clear it, so draws stay
// suppressed until then.
bool VulkanBackend::can_draw() const { return can_record() && !missing_binding_; }

VkPipelineLayout VulkanBackend::active_layout() const {
    // Returns the layout of the last bound pipeline, or the shared default when no pipeline has
    // been bound in this frame.
    return current_layout_ != VK_NULL_HANDLE ? current_layout_ : pipeline_layout_;
}

void VulkanBackend::begin_render_pass(const Color& clear) {
    if (!can_record()) return;
    const WindowContext& wc = *active_window_;
    VkClearValue values[2]{};
    values[0].color = {{clear.r, clear.g, clear.b, clear.a}};
    // The depth attachment is cleared to 1.0, the far end of the 0..1 depth range that
    // `set_viewport` uses.
    values[1].depthStencil = {1.0f, 0};
    VkRenderPassBeginInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    if (headless_) {
        info.renderPass = offscreen_.render_pass;
        info.framebuffer = offscreen_.framebuffer;
        info.renderArea = {{0, 0}, offscreen_.extent};
    } else {
        info.renderPass = wc.swapchain.render_pass;
        info.framebuffer = wc.swapchain.framebuffers[wc.current_image_index];
        info.renderArea = {{0, 0}, wc.swapchain.extent};
    }
    // Quietly records nothing when the target has no render pass or framebuffer, for example
    // before a swapchain or offscreen target exists.
    if (info.renderPass == VK_NULL_HANDLE || info.framebuffer == VK_NULL_HANDLE) return;
    info.clearValueCount = 2;
    info.pClearValues = values;
    vkCmdBeginRenderPass(wc.current_cmd, &info, VK_SUBPASS_CONTENTS_INLINE);
    // Marks the offscreen image as drawn, which `read_source` needs before headless read-back is
    // allowed.
    if (headless_) offscreen_rendered_ = true;
}

void VulkanBackend::end_render_pass() {
    if (can_record()) vkCmdEndRenderPass(active_window_->current_cmd);
}

void VulkanBackend::bind_pipeline(PipelineHandle handle) {
    if (!can_record()) return;
    // Pending pipeline builds are finished first, so a pipeline that is still building can be
    // found below.
    finish_pipeline_builds();
    const auto it = pipelines_.find(handle.id);
    if (it == pipelines_.end() || it->second == VK_NULL_HANDLE) {
        missing_binding_ = true;  // the draws that follow would use the previous pipeline
        return;
    }
    vkCmdBindPipeline(active_window_->current_cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, it->second);
    const auto layout = pipeline_layouts_.find(handle.id);
    // A pipeline without its own layout uses the shared default. Later descriptor and
    // push-constant calls use whatever this selects.
    current_layout_ = layout != pipeline_layouts_.end() ? layout->second : pipeline_layout_;
    missing_binding_ = false;
}

void VulkanBackend::bind_buffer(BufferHandle handle, std::uint32_t binding) {
    if (!can_record()) return;
    const auto it = buffers_.find(handle.id);
    if (it == buffers_.end()) {
        missing_binding_ = true;  // drawing now would use whatever was bound before
        return;
    }
    const BufferEntry& entry = it->second;
    const VkCommandBuffer cmd = active_window_->current_cmd;
    switch (entry.usage) {
        case BufferUsage::Vertex: {
            const VkDeviceSize offset = 0;
            vkCmdBindVertexBuffers(cmd, binding, 1, &entry.buffer.buffer, &offset);
            break;
        }
        case BufferUsage::Uniform:
        case BufferUsage::Storage: {
            if (entry.descriptor_set == VK_NULL_HANDLE) {
                missing_binding_ = true;
                return;
            }
            const bool uniform = entry.usage == BufferUsage::Uniform;
            // Uniform buffers bind to set 0 with one dynamic offset, taken from
            // `ubo_dynamic_offset_`. Storage buffers bind to set 1 with no offset. Textures also
            // bind set 1, so whichever of the two is bound last replaces the other.
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, active_layout(),
                                    uniform ? 0 : 1, 1, &entry.descriptor_set, uniform ? 1 : 0,
                                    &ubo_dynamic_offset_);
            break;
        }
        default:
            break;  // index and staging buffers bind nothing here
    }
}

void VulkanBackend::bind_index_buffer(BufferHandle handle) {
    if (!can_record()) return;
    const auto it = buffers_.find(handle.id);
    if (it == buffers_.end()) {
        missing_binding_ = true;
        return;
    }
    // The binding always starts at offset 0 and uses 32-bit indices, so index buffers must hold
    // `uint32` values.
    vkCmdBindIndexBuffer(active_window_->current_cmd, it->second.buffer.buffer, 0,
                         VK_INDEX_TYPE_UINT32);
}

// The second parameter is ignored, and every texture binds as descriptor set 1.
void VulkanBackend::bind_texture(TextureHandle handle, std::uint32_t) {
    if (!can_record()) return;
    const auto it = textures_.find(handle.id);
    if (it == textures_.end() || it->second.descriptor_set == VK_NULL_HANDLE) {
        missing_binding_ = true;
        return;
    }
    vkCmdBindDescriptorSets(active_window_->current_cmd, VK_PIPELINE_BIND_POINT_GRAPHICS,
                            active_layout(), 1, 1, &it->second.descriptor_set, 0, nullptr);
}

void VulkanBackend::push_constants(const SeriesPushConstants& pc) {
    if (!can_record()) return;
    // The whole struct is pushed at offset 0 for both vertex and fragment stages, so the pipeline
    // layout's push-constant range must cover `sizeof pc` for both.
    vkCmdPushConstants(active_window_->current_cmd, active_layout(),
                       VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof pc,
                       &pc);
}

void VulkanBackend::set_viewport(float x, float y, float width, float height) {
    if (!can_record()) return;
    // The depth range is fixed to 0..1.
    const VkViewport viewport{x, y, width, height, 0.0f, 1.0f};
    vkCmdSetViewport(active_window_->current_cmd, 0, 1, &viewport);
}

void VulkanBackend::set_scissor(std::int32_t x, std::int32_t y, std::uint32_t width,
                                std::uint32_t height) {
    if (!can_record()) return;
    const VkRect2D scissor{{x, y}, {width, height}};
    vkCmdSetScissor(active_window_->current_cmd, 0, 1, &scissor);
}

void VulkanBackend::set_line_width(float width) {
    if (can_record()) vkCmdSetLineWidth(active_window_->current_cmd, width);
}

void VulkanBackend::draw(std::uint32_t vertex_count, std::uint32_t first_vertex) {
    if (can_draw()) vkCmdDraw(active_window_->current_cmd, vertex_count, 1, first_vertex, 0);
}

void VulkanBackend::draw_instanced(std::uint32_t vertex_count, std::uint32_t instance_count,
                                   std::uint32_t first_vertex, std::uint32_t first_instance) {
    if (can_draw())
        vkCmdDraw(active_window_->current_cmd, vertex_count, instance_count, first_vertex,
                  first_instance);
}

void VulkanBackend::draw_indexed(std::uint32_t index_count, std::uint32_t first_index,
                                 std::int32_t vertex_offset) {
    if (can_draw())
        vkCmdDrawIndexed(active_window_->current_cmd, index_count, 1, first_index, vertex_offset,
                         0);
}

// --- Settings and accessors ---

void VulkanBackend::set_msaa_samples(std::uint32_t samples) {
    // The value is cast without checking, so it must be a valid single Vulkan sample count such as
    // 1, 2, 4 or 8. It takes effect only when a swapchain or offscreen target is next built.
    msaa_samples_ = static_cast<VkSampleCountFlagBits>(samples);
}

std::uint32_t VulkanBackend::msaa_samples() const { return msaa_samples_; }

std::uint32_t VulkanBackend::swapchain_width() const {
    // Headless mode reports the offscreen extent. Without an active window the size is 0.
    if (headless_) return offscreen_.extent.width;
    return active_window_ != nullptr ? active_window_->swapchain.extent.width : 0;
}

std::uint32_t VulkanBackend::swapchain_height() const {
    if (headless_) return offscreen_.extent.height;
    return active_window_ != nullptr ? active_window_->swapchain.extent.height : 0;
}

std::uint32_t VulkanBackend::current_flight_frame() const {
    return active_window_ != nullptr ? active_window_->current_frame : 0;
}

std::uint32_t VulkanBackend::max_frames_in_flight() const {
    // Never returns 0: headless rendering, no window, or a window with no fences yet all count as
    // one frame in flight.
    if (headless_ || active_window_ == nullptr) return 1;
    return std::max<std::uint32_t>(
        static_cast<std::uint32_t>(active_window_->in_flight_fences.size()), 1);
}

bool VulkanBackend::query_framebuffer_size(void* native_window, std::uint32_t& width,
                                           std::uint32_t& height) const {
    // The outputs are zeroed first, so every false return leaves 0x0. A host-reported size with a
    // zero side, such as a minimised window, also returns false, but that size is still written.
    width = height = 0;
    if (native_window == nullptr || surface_host_ == nullptr) return false;
    platform::SurfaceSize size;
    if (!surface_host_->framebuffer_size(native_window, size)) return false;
    width = size.width;
    height = size.height;
    return width != 0 && height != 0;
}

// --- Read-back and capture ---

namespace {

// Swapchain images are BGRA whenever the surface offers it; callers always get RGBA.
void swap_to_rgba(const auto& source, std::uint8_t* pixels, VkDeviceSize bytes) {
    // Only windowed images in one of the two BGRA 8-bit formats are swapped; offscreen images are
    // returned as stored.
    if (!source.windowed) return;
    if (source.format != VK_FORMAT_B8G8R8A8_UNORM && source.format != VK_FORMAT_B8G8R8A8_SRGB)
        return;
    // Swaps bytes 0 and 2 of each 4-byte pixel, so B,G,R,A becomes R,G,B,A. `bytes` is assumed to
    // be a multiple of 4.
    for (VkDeviceSize i = 0; i < bytes; i += 4) std::swap(pixels[i], pixels[i + 2]);
}

}  // namespace

VulkanBackend::ReadSource VulkanBackend::read_source(bool for_capture) const {
    ReadSource source;
    if (headless_) {
        // An offscreen image no render pass has drawn into yet gives an empty source, with a null
        // image and a zero extent.
        if (!offscreen_rendered_) return source;
        source.image = offscreen_.color_image;
        source.extent = offscreen_.extent;
        source.format = offscreen_.color_format;
        return source;
    }
    if (active_window_ == nullptr || active_window_->swapchain.images.empty()) return source;
    const WindowContext& wc = *active_window_;
    // A capture reads the image just rendered and not yet presented; a plain read-back reads the
    // one presented last.
    const std::uint32_t index = for_capture ? wc.current_image_index : wc.last_presented_image;
    // An index outside the current image list, for example one left over from before a recreation,
    // gives an empty source.
    if (index >= wc.swapchain.images.size()) return source;
    source.image = wc.swapchain.images[index];
    source.extent = wc.swapchain.extent;
    source.windowed = true;
    source.format = wc.swapchain.image_format;
    return source;
}

bool VulkanBackend::copy_image(const ReadSource& source, std::uint32_t width,
                               std::uint32_t height, VkBuffer destination) {
    const VkResult copied =
        vk::submit_one_time(device_, command_pool_, graphics_queue(), [&](VkCommandBuffer cmd) {
        auto transition = [&](VkImageLayout from, VkImageLayout to, VkAccessFlags src_access,
                              VkAccessFlags dst_access, VkPipelineStageFlags src_stage,
                              VkPipelineStageFlags dst_stage) {
            vk::image_barrier(cmd, source.image, 0, from, to, src_access, dst_access, src_stage,
                              dst_stage);
        };
        if (source.windowed) {
            // Swapchain images are expected in present layout. They are moved to transfer-source
            // layout for the copy and moved back afterwards so they can still be presented.
            transition(VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                       VK_ACCESS_MEMORY_READ_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                       VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
        } else {
            // Make the render pass's writes visible to the copy.
            transition(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                       VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                       VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                       VK_PIPELINE_STAGE_TRANSFER_BIT);
        }
        VkBufferImageCopy region{};
        // Copies mip 0, layer 0 from offset 0. With zero buffer row length the rows are packed, so
        // a w x h copy fills exactly w*h*4 bytes for a 4-byte format.
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {width, height, 1};
        vkCmdCopyImageToBuffer(cmd, source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               destination, 1, &region);
        if (source.windowed) {
            transition(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                       VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_MEMORY_READ_BIT,
                       VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
        }
    });
    if (copied != VK_SUCCESS) {
        QUORVEL_LOG_ERROR("vulkan", "framebuffer copy failed with result {}",
                          static_cast<int>(copied));
        return false;
    }
    return true;
}

bool VulkanBackend::ensure_offscreen_readback(VkDeviceSize bytes) {
    // An existing buffer that is at least as large is reused, so a smaller read after a larger one
    // allocates nothing.
    if (offscreen_.readback_buffer != VK_NULL_HANDLE && offscreen_.readback_size >= bytes)
        return true;
    // The old buffer is unmapped and released before a larger one is made. Its fields are then
    // reset so a failed creation leaves no stale handles.
    if (offscreen_.readback_mapped != nullptr) vkUnmapMemory(device_, offscreen_.readback_memory);
    if (offscreen_.readback_buffer) vkDestroyBuffer(device_, offscreen_.readback_buffer, nullptr);
    if (offscreen_.readback_memory) vkFreeMemory(device_, offscreen_.readback_memory, nullptr);
    offscreen_.readback_buffer = VK_NULL_HANDLE;
    offscreen_.readback_memory = VK_NULL_HANDLE;
    offscreen_.readback_mapped = nullptr;
    offscreen_.readback_size = 0;
    // The GpuBuffer helper builds it; the context keeps the raw handles for its own release.
    try {
        vk::GpuBuffer buffer = vk::GpuBuffer::create(
            device_, physical_device_, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        // `std::exchange` leaves the helper holding null handles, so ownership of the buffer,
        // memory and mapping moves to the offscreen context.
        offscreen_.readback_buffer = std::exchange(buffer.buffer, VK_NULL_HANDLE);
        offscreen_.readback_memory = std::exchange(buffer.memory, VK_NULL_HANDLE);
        offscreen_.readback_mapped = std::exchange(buffer.mapped, nullptr);
        offscreen_.readback_size = bytes;
        // A buffer that was created but not mapped counts as failure, though its handles are kept
        // for later release.
        return offscreen_.readback_mapped != nullptr;
    } catch (const std::exception& e) {
        QUORVEL_LOG_ERROR("vulkan", "readback buffer creation failed: {}", e.what());
        return false;
    }
}

bool VulkanBackend::readback_framebuffer(std::uint8_t* rgba, std::uint32_t width,
                                         std::uint32_t height) {
    if (rgba == nullptr || device_ == VK_NULL_HANDLE) return false;
    const ReadSource source = read_source(false);
    // The copy is clamped to the smaller of the image and the requested size. For example, an
    // 800x600 image read at 1024x768 copies 800x600 and writes 1,920,000 bytes packed in 800-pixel
    // rows.
    const std::uint32_t w = std::min(source.extent.width, width);
    const std::uint32_t h = std::min(source.extent.height, height);
    if (w == 0 || h == 0 || source.image == VK_NULL_HANDLE) return false;
    settle_present();  // the last frame has reached the window before it is read
    // Waits for the queue to go idle so rendering into the image has finished before the copy
    // reads it.
    vkQueueWaitIdle(graphics_queue_);
    const VkDeviceSize bytes = VkDeviceSize{w} * h * 4;
    // Offscreen reads reuse the persistent mapped buffer and skip the BGRA swap. Windowed reads go
    // through a new buffer made for each call.
    if (!source.windowed) {
        if (!ensure_offscreen_readback(bytes)) return false;
        if (!copy_image(source, w, h, offscreen_.readback_buffer)) return false;
        std::memcpy(rgba, offscreen_.readback_mapped, bytes);
        return true;
    }
    return read_through_temporary(source, w, h, rgba);
}

bool VulkanBackend::read_through_temporary(const ReadSource& source, std::uint32_t width,
                                           std::uint32_t height, std::uint8_t* rgba) {
    // The caller supplies `width` and `height` already clamped to the image, so `bytes` matches
    // the copy.
    const VkDeviceSize bytes = VkDeviceSize{width} * height * 4;
    vk::GpuBuffer buffer;
    try {
        buffer = vk::GpuBuffer::create(device_, physical_device_, bytes,
                                       VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                       VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                           VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    } catch (const std::exception& e) {
        QUORVEL_LOG_ERROR("vulkan", "read-back buffer creation failed: {}", e.what());
        return false;
    }
    if (!copy_image(source, width, height, buffer.buffer)) return false;
    buffer.read(rgba, bytes);
    swap_to_rgba(source, rgba, bytes);
    return true;
}

// Only arms the capture: it is filled during the next successful windowed `end_frame`. With
// `window` null any active window qualifies, and `capture_filled_` reports the outcome.
void VulkanBackend::request_framebuffer_capture(std::uint8_t* rgba, std::uint32_t width,
                                                std::uint32_t height, WindowContext* window) {
    capture_target_ = rgba;
    capture_width_ = width;
    capture_height_ = height;
    capture_window_ = window;
    capture_filled_ = false;
}

void VulkanBackend::cancel_framebuffer_capture() {
    capture_target_ = nullptr;
    capture_window_ = nullptr;
}

bool VulkanBackend::do_capture_before_present() {
    if (capture_target_ == nullptr) return false;
    // A capture meant for another window stays armed until that window reaches `end_frame`.
    if (capture_window_ != nullptr && capture_window_ != active_window_) return false;
    const ReadSource source = read_source(true);
    const std::uint32_t w = std::min(source.extent.width, capture_width_);
    const std::uint32_t h = std::min(source.extent.height, capture_height_);
    // The target is taken before the size checks, so the request is used up even when this attempt
    // fails and `capture_filled_` becomes false.
    std::uint8_t* target = std::exchange(capture_target_, nullptr);
    if (w == 0 || h == 0 || source.image == VK_NULL_HANDLE) return false;
    // This runs after the submit, so waiting for the queue to go idle guarantees the image holds
    // the finished frame before the copy.
    settle_present();
    vkQueueWaitIdle(graphics_queue_);
    return read_through_temporary(source, w, h, target);
}

bool VulkanBackend::use_offscreen_target() {
    // Headless frames record into the initial window record, which must have no surface.
    if (active_window_ == nullptr || active_window_->surface != VK_NULL_HANDLE) return false;
    // Headless mode only turns on and is never cleared here. It changes how command buffers, sync
    // objects, render passes and read-back behave.
    headless_ = true;
    return true;
}

}  // namespace quorvel
