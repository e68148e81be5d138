// VulkanBackend: the per-window Dear ImGui contexts (GLFW platform and Vulkan renderer
// backends of Dear ImGui 1.86).
#include <stdexcept>

#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_vulkan.h>

#include "core/logger.hpp"
#include "render/vk/commands.hpp"
#include "render/vulkan_backend.hpp"

namespace quorvel {

VkDescriptorPool VulkanBackend::reserve_imgui_descriptor() {
    VkDescriptorPool pool = VK_NULL_HANDLE;
    // Take a set through the counting path, then give it back to Vulkan but not to the
    // count: ImGui allocates its font set from the same pool and never frees it.
    const VkDescriptorSet set = allocate_descriptor_set(texture_set_layout_, SamplerDescriptor, pool);
    // vkFreeDescriptorSets is valid only on a pool created with
    // VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT. The pool stays VK_NULL_HANDLE unless
    // allocate_descriptor_set writes it, and the caller treats VK_NULL_HANDLE as "no pool".
    if (set != VK_NULL_HANDLE) vkFreeDescriptorSets(device_, pool, 1, &set);
    return pool;
}

bool VulkanBackend::init_window_context_with_imgui(WindowContext& wc, std::uint32_t width,
                                                   std::uint32_t height) {
    // The Vulkan half comes first. If it fails, no ImGui state has been touched and nothing needs
    // undoing here.
    if (!init_window_context(wc, width, height)) return false;

    // Saved so that every exit from the format check below puts the active window back.
    WindowContext* previous_window = active_window_;
    const WindowContext* primary = initial_window_ ? initial_window_.get() : nullptr;
    // Vulkan render-pass compatibility needs equal attachment formats, so a secondary window is
    // made to share the primary window's swapchain format. The check is skipped when this is the
    // primary window, or the primary window has no swapchain yet.
    if (primary != nullptr && primary != &wc &&
        primary->swapchain.swapchain != VK_NULL_HANDLE &&
        wc.swapchain.image_format != primary->swapchain.image_format) {
        QUORVEL_LOG_WARN("vulkan",
                         "Window {} swapchain format ({}) differs from primary ({}). Recreating "
                         "swapchain with primary format.",
                         wc.id, static_cast<int>(wc.swapchain.image_format),
                         static_cast<int>(primary->swapchain.image_format));
        active_window_ = &wc;
        // Pending pipeline builds may use the current render pass, and the swapchain may still be
        // presenting, so both are settled before the swapchain is destroyed.
        finish_pipeline_builds();
        settle_present();
        try {
            vk::destroy_swapchain(device_, wc.swapchain, false);
            wc.swapchain = build_swapchain(wc, width, height);
        } catch (const std::exception& e) {
            QUORVEL_LOG_ERROR("vulkan", "Failed to recreate swapchain with primary format: {}",
                              e.what());
            active_window_ = previous_window;
            return false;
        }
        active_window_ = previous_window;
        // build_swapchain chooses the format on its own, so a rebuild can land on the same
        // mismatch, and the window is then refused.
        if (wc.swapchain.image_format != primary->swapchain.image_format) {
            QUORVEL_LOG_ERROR("vulkan",
                              "Window {} still has mismatched format after recreation — aborting",
                              wc.id);
            return false;
        }
    }

    const VkDescriptorPool pool = reserve_imgui_descriptor();
    if (pool == VK_NULL_HANDLE) {
        QUORVEL_LOG_ERROR("imgui", "No descriptor pool for the ImGui context of window {}", wc.id);
        return false;
    }
    // The new context is current only while it is being set up. The caller's context is restored
    // before returning, so its ImGui state is unchanged.
    ImGuiContext* previous_context = ImGui::GetCurrentContext();
    active_window_ = &wc;
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.IniFilename = nullptr;  // no .ini persistence
    // The true argument installs ImGui's GLFW callbacks on this window.
    ImGui_ImplGlfw_InitForVulkan(wc.glfw_window, true);

    ImGui_ImplVulkan_InitInfo info{};
    info.Instance = instance_;
    info.PhysicalDevice = physical_device_;
    info.Device = device_;
    // Falls back to family 0 when no graphics family was recorded.
    info.QueueFamily = queue_families_.graphics_family.value_or(0);
    info.Queue = graphics_queue_;
    info.DescriptorPool = pool;
    info.MinImageCount = 2;  // the prebuilt library asserts (and aborts) below 2
    // Uses the swapchain's image count with a floor of 2: one image gives 2, three images give 3.
    info.ImageCount = std::max<std::uint32_t>(
        static_cast<std::uint32_t>(wc.swapchain.images.size()), 2);
    info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
    ImGui_ImplVulkan_Init(&info, wc.swapchain.render_pass);
    const VkResult fonts = vk::submit_one_time(
        device_, command_pool_, graphics_queue(),
        [](VkCommandBuffer cmd) { ImGui_ImplVulkan_CreateFontsTexture(cmd); });
    if (fonts != VK_SUCCESS) {
        // The window still works; its interface text is missing.
        QUORVEL_LOG_ERROR("imgui", "Font upload for window {} failed with result {}", wc.id,
                          static_cast<int>(fonts));
    }
    // Runs whether or not the upload succeeded, so the staging objects never outlive this call.
    ImGui_ImplVulkan_DestroyFontUploadObjects();

    // Set only on the success path. destroy_window_imgui and recreate_swapchain_for_with_imgui use
    // a null value to mean "no ImGui here".
    wc.imgui_context = context;
    QUORVEL_LOG_INFO("imgui", "Per-window ImGui context created for window {}", wc.id);
    ImGui::SetCurrentContext(previous_context);
    active_window_ = previous_window;
    return true;
}

bool VulkanBackend::recreate_swapchain_for_with_imgui(WindowContext& wc, std::uint32_t width,
                                                      std::uint32_t height) {
    if (!recreate_swapchain_for(wc, width, height)) return false;
    // A window without an ImGui context only needs its swapchain rebuilt.
    if (wc.imgui_context == nullptr) return true;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(wc.imgui_context);
    // Keeps ImGui's image count in step with the new swapchain, using the same floor of 2 as at
    // creation.
    ImGui_ImplVulkan_SetMinImageCount(std::max<std::uint32_t>(
        static_cast<std::uint32_t>(wc.swapchain.images.size()), 2));
    QUORVEL_LOG_INFO("vulkan", "Window {} swapchain recreated with ImGui update: {}x{}", wc.id,
                     wc.swapchain.extent.width, wc.swapchain.extent.height);
    ImGui::SetCurrentContext(previous);
    return true;
}

void VulkanBackend::destroy_window_imgui(WindowContext& wc) {
    if (wc.imgui_context == nullptr) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // The backends' Shutdown calls act on the current context, so this window's context must be
    // made current before they run.
    ImGui::SetCurrentContext(wc.imgui_context);
    ImGui_ImplVulkan_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(wc.imgui_context);
    // If the destroyed context was the current one, none is left current, so nothing refers to the
    // freed context.
    ImGui::SetCurrentContext(previous == wc.imgui_context ? nullptr : previous);
    wc.imgui_context = nullptr;
    QUORVEL_LOG_INFO("imgui", "Per-window ImGui context destroyed for window {}", wc.id);
}

}  // namespace quorvel
