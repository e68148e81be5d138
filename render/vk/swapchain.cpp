/*
 * Creates and destroys the targets the renderer draws into. One is a presentation swapchain with
 * image views, a depth image, an optional multisampled colour image and one framebuffer per
 * swapchain image. The other is an off-screen colour target of the same shape for rendering
 * without a window. Both paths share create_image, build_render_pass, framebuffer_views and
 * create_framebuffer. Each stores every handle in its context as soon as it exists, so on any
 * raise the matching destroy function frees exactly what was made. The choice helpers for format,
 * present mode, extent, image count and depth format feed create_swapchain.
 */
#include "render/vk/swapchain.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/logger.hpp"
#include "render/vk/memory.hpp"

namespace quorvel::vk {
namespace {

// Error texts for the three steps of create_image, so each raise names the object that failed.
struct ImageTexts {
    const char* create;
    const char* allocate;
    const char* view;
};

// Creates a 2D single-level image with its own device-local memory and a view. On a raise
// the objects made so far are already stored in the out-parameters for the caller to free.
void create_image(VkDevice device, VkPhysicalDevice physical_device, VkFormat format,
                  VkExtent2D extent, VkSampleCountFlagBits samples, VkImageUsageFlags usage,
                  VkImageAspectFlags aspect, const ImageTexts& texts, VkImage& image,
                  VkDeviceMemory& memory, VkImageView& view) {
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    // A depth of one makes this a plain 2D image.
    info.extent = {extent.width, extent.height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = samples;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Contents start undefined, which suits attachments the render pass clears or fully
    // overwrites.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vkCreateImage(device, &info, nullptr, &image) != VK_SUCCESS) {
        // The handle is forced to null so the caller's cleanup skips it.
        image = VK_NULL_HANDLE;
        throw std::runtime_error(texts.create);
    }

    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device, image, &requirements);
    VkMemoryAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    alloc.allocationSize = requirements.size;
    // Raises before any allocation when no device-local type fits the image.
    alloc.memoryTypeIndex = require_memory_type(physical_device, requirements.memoryTypeBits,
                                                VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (vkAllocateMemory(device, &alloc, nullptr, &memory) != VK_SUCCESS) {
        memory = VK_NULL_HANDLE;
        throw std::runtime_error(texts.allocate);
    }
    // Offset 0, because each image owns its whole allocation.
    vkBindImageMemory(device, image, memory, 0);

    VkImageViewCreateInfo view_info{};
    view_info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    view_info.image = image;
    view_info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view_info.format = format;
    // aspect, base mip 0, one level, base layer 0, one layer.
    view_info.subresourceRange = {aspect, 0, 1, 0, 1};
    if (vkCreateImageView(device, &view_info, nullptr, &view) != VK_SUCCESS) {
        view = VK_NULL_HANDLE;
        throw std::runtime_error(texts.view);
    }
}

void destroy_image(VkDevice device, VkImage& image, VkDeviceMemory& memory, VkImageView& view) {
    // View first, then image, then memory: each object goes before what it refers to. Nulling
    // afterwards makes a repeated call do nothing.
    if (view != VK_NULL_HANDLE) vkDestroyImageView(device, view, nullptr);
    if (image != VK_NULL_HANDLE) vkDestroyImage(device, image, nullptr);
    if (memory != VK_NULL_HANDLE) vkFreeMemory(device, memory, nullptr);
    view = VK_NULL_HANDLE;
    image = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
}

// The presentation and off-screen render passes differ only in the final layout of the
// attachment that holds the finished picture.
VkRenderPass build_render_pass(VkDevice device, VkFormat color_format, VkFormat depth_format,
                               VkSampleCountFlagBits samples, VkImageLayout final_layout,
                               const char* failure) {
    // With one sample, attachment 0 is the picture itself. Otherwise attachment 0 is a
    // multisampled image that resolves into attachment 2.
    const bool msaa = samples != VK_SAMPLE_COUNT_1_BIT;
    VkAttachmentDescription attachments[3]{};
    VkAttachmentDescription& color = attachments[0];
    color.format = color_format;
    color.samples = samples;
    color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    // Multisampled colour is needed only until the resolve at the end of the subpass, so it is not
    // stored. Without MSAA, attachment 0 is the picture and must be stored.
    color.storeOp = msaa ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE;
    color.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    color.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    color.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // With MSAA, only the resolve attachment leaves the pass in final_layout.
    color.finalLayout = msaa ? VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL : final_layout;

    VkAttachmentDescription& depth = attachments[1];
    depth.format = depth_format;
    depth.samples = samples;
    depth.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    // Depth is cleared every pass and never read afterwards, so it is not stored.
    depth.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    depth.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    depth.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    depth.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    depth.finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;

    VkAttachmentDescription& resolve = attachments[2];
    resolve.format = color_format;
    resolve.samples = VK_SAMPLE_COUNT_1_BIT;
    // The resolve writes every pixel, so the old contents are not loaded.
    resolve.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    resolve.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    resolve.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    resolve.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    resolve.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    resolve.finalLayout = final_layout;

    const VkAttachmentReference color_ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference depth_ref{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference resolve_ref{2, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &color_ref;
    subpass.pDepthStencilAttachment = &depth_ref;
    // A resolve reference exists only with MSAA; with one sample, attachment 2 is not even counted
    // below.
    subpass.pResolveAttachments = msaa ? &resolve_ref : nullptr;

    VkSubpassDependency dependency{};
    // Makes this subpass's colour and depth writes wait for colour-output and early-fragment-test
    // work submitted before the pass. That includes an earlier frame still using the single depth
    // image that all framebuffers share.
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                              VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT;
    dependency.dstStageMask = dependency.srcStageMask;
    dependency.srcAccessMask = 0;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
                               VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;

    VkRenderPassCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    // 3 with MSAA, else 2. The third description is still filled in but is ignored.
    info.attachmentCount = msaa ? 3 : 2;
    info.pAttachments = attachments;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 1;
    info.pDependencies = &dependency;
    VkRenderPass render_pass = VK_NULL_HANDLE;
    if (vkCreateRenderPass(device, &info, nullptr, &render_pass) != VK_SUCCESS)
        throw std::runtime_error(failure);
    return render_pass;
}

VkFramebuffer create_framebuffer(VkDevice device, VkRenderPass render_pass,
                                 const std::vector<VkImageView>& views, VkExtent2D extent,
                                 const char* failure) {
    VkFramebufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    info.renderPass = render_pass;
    // View order must match the render pass attachment indices; framebuffer_views produces that
    // order.
    info.attachmentCount = static_cast<std::uint32_t>(views.size());
    info.pAttachments = views.data();
    info.width = extent.width;
    info.height = extent.height;
    info.layers = 1;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    if (vkCreateFramebuffer(device, &info, nullptr, &framebuffer) != VK_SUCCESS)
        throw std::runtime_error(failure);
    return framebuffer;
}

// Attachments in render-pass order: (picture, depth) or (multisampled colour, depth, picture).
std::vector<VkImageView> framebuffer_views(VkImageView picture, VkImageView depth,
                                           VkImageView msaa_color) {
    // A null msaa_color means single sampling, which matches the two-attachment render pass.
    if (msaa_color == VK_NULL_HANDLE) return {picture, depth};
    return {msaa_color, depth, picture};
}

}  // namespace

const char* present_mode_label(VkPresentModeKHR mode) {
    switch (mode) {
        case VK_PRESENT_MODE_IMMEDIATE_KHR: return "IMMEDIATE (no VSync, tearing)";
        case VK_PRESENT_MODE_MAILBOX_KHR: return "MAILBOX (low-latency, tear-free)";
        case VK_PRESENT_MODE_FIFO_KHR: return "FIFO (VSync)";
        case VK_PRESENT_MODE_FIFO_RELAXED_KHR: return "FIFO_RELAXED (VSync, late frames tear)";
        // Any other mode, including extension modes, is labelled UNKNOWN.
        default: return "UNKNOWN";
    }
}

SwapchainSupport query_swapchain_support(VkPhysicalDevice device, VkSurfaceKHR surface) {
    SwapchainSupport support;
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device, surface, &support.capabilities);
    std::uint32_t count = 0;
    // Formats and present modes each use the count-then-fill pattern; the trailing resize trims to
    // what the second call wrote.
    vkGetPhysicalDeviceSurfaceFormatsKHR(device, surface, &count, nullptr);
    support.formats.resize(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(device, surface, &count, support.formats.data());
    support.formats.resize(count);
    count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(device, surface, &count, nullptr);
    support.present_modes.resize(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(device, surface, &count,
                                              support.present_modes.data());
    support.present_modes.resize(count);
    return support;
}

VkSurfaceFormatKHR choose_surface_format(const std::vector<VkSurfaceFormatKHR>& formats) {
    for (const auto& format : formats) {
        // Prefers 8-bit BGRA UNORM in sRGB nonlinear space. UNORM stores shader output without
        // conversion, matching the off-screen R8G8B8A8 UNORM target.
        if (format.format == VK_FORMAT_B8G8R8A8_UNORM &&
            format.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
            return format;
    }
    // An empty list yields VK_FORMAT_UNDEFINED, which create_swapchain turns into an error.
    // Otherwise the surface's first format is used.
    if (formats.empty()) return {VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    return formats.front();
}

VkPresentModeKHR choose_present_mode(const std::vector<VkPresentModeKHR>& modes) {
    constexpr VkPresentModeKHR wanted = VK_PRESENT_MODE_FIFO_KHR;
    for (VkPresentModeKHR mode : modes)
        QUORVEL_LOG_DEBUG("Vulkan", "  available present mode: {}", present_mode_label(mode));
    // Vulkan requires FIFO on every surface, and the function always returns FIFO; the check only
    // chooses which message is logged.
    if (std::find(modes.begin(), modes.end(), wanted) != modes.end()) {
        QUORVEL_LOG_DEBUG("Vulkan", "present mode: {} (requested)", present_mode_label(wanted));
    } else {
        QUORVEL_LOG_WARN("Vulkan", "requested present mode {} not available, falling back to FIFO",
                         present_mode_label(wanted));
    }
    return wanted;
}

VkExtent2D choose_extent(const VkSurfaceCapabilitiesKHR& capabilities, std::uint32_t width,
                         std::uint32_t height) {
    // Vulkan reports a current width of 0xFFFFFFFF when the swapchain may choose its own size. Any
    // other value is the surface's size and is used as is.
    if (capabilities.currentExtent.width != 0xFFFFFFFFu) return capabilities.currentExtent;
    const auto clamp = [](std::uint32_t wanted, std::uint32_t low, std::uint32_t high) {
        return std::max(std::min(wanted, high), low);  // the minimum wins if the bounds cross
    };
    // Example: a 5000×300 request on a surface allowing 1×1 to 4096×4096 gives 4096×300.
    return {clamp(width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width),
            clamp(height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height)};
}

std::uint32_t choose_image_count(const VkSurfaceCapabilitiesKHR& capabilities) {
    // One image above the minimum. With min 2 and max 3 the result is 3; with min 3 and max 3 it
    // is capped at 3. A max of 0 means no upper limit.
    const std::uint32_t count = capabilities.minImageCount + 1;
    if (capabilities.maxImageCount != 0 && count >= capabilities.maxImageCount)
        return capabilities.maxImageCount;
    return count;
}

VkFormat find_depth_format(VkPhysicalDevice device) {
    // Candidates in order of preference; the first with optimal-tiling depth attachment support
    // wins. If none qualifies, D32_SFLOAT is returned without that support.
    for (VkFormat candidate : {VK_FORMAT_D32_SFLOAT, VK_FORMAT_D32_SFLOAT_S8_UINT,
                               VK_FORMAT_D24_UNORM_S8_UINT}) {
        VkFormatProperties properties{};
        vkGetPhysicalDeviceFormatProperties(device, candidate, &properties);
        if (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)
            return candidate;
    }
    return VK_FORMAT_D32_SFLOAT;
}

VkRenderPass create_render_pass(VkDevice device, VkFormat color_format, VkFormat depth_format,
                                VkSampleCountFlagBits samples) {
    // The picture ends in PRESENT_SRC, so it can be presented without an extra layout transition.
    return build_render_pass(device, color_format, depth_format, samples,
                             VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                             samples == VK_SAMPLE_COUNT_1_BIT ? "Failed to create render pass"
                                                              : "Failed to create MSAA render pass");
}

SwapchainContext create_swapchain(VkDevice device, VkPhysicalDevice physical_device,
                                  VkSurfaceKHR surface, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t graphics_family, std::uint32_t present_family,
                                  VkSwapchainKHR old_swapchain, VkRenderPass render_pass,
                                  VkSampleCountFlagBits samples) {
    // Support is queried on every call, so a rebuild after a resize sees the surface's current
    // capabilities.
    const SwapchainSupport support = query_swapchain_support(physical_device, surface);
    const VkSurfaceFormatKHR format = choose_surface_format(support.formats);
    if (format.format == VK_FORMAT_UNDEFINED)
        throw std::runtime_error("Surface offers no image formats");
    const VkPresentModeKHR present_mode = choose_present_mode(support.present_modes);
    const VkExtent2D extent = choose_extent(support.capabilities, width, height);

    SwapchainContext context;
    context.image_format = format.format;
    context.extent = extent;
    context.msaa_samples = samples;
    // A null render_pass means this context creates, and later destroys, its own. A passed-in pass
    // must match the chosen colour format, depth format and samples.
    const bool own_render_pass = render_pass == VK_NULL_HANDLE;

    try {
        VkSwapchainCreateInfoKHR info{};
        info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
        info.surface = surface;
        // minImageCount comes from choose_image_count: the surface minimum plus one, capped by the
        // surface maximum.
        info.minImageCount = choose_image_count(support.capabilities);
        info.imageFormat = format.format;
        info.imageColorSpace = format.colorSpace;
        info.imageExtent = extent;
        info.imageArrayLayers = 1;
        // Transfer-source usage allows copying out of the swapchain images.
        info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        const std::uint32_t families[] = {graphics_family, present_family};
        // Distinct graphics and present families share the images concurrently, so no ownership
        // transfer is needed. A single family uses exclusive mode and needs no index list.
        if (graphics_family != present_family) {
            info.imageSharingMode = VK_SHARING_MODE_CONCURRENT;
            info.queueFamilyIndexCount = 2;
            info.pQueueFamilyIndices = families;
        } else {
            info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
        }
        info.preTransform = support.capabilities.currentTransform;
        // Opaque composition: the window system ignores the alpha channel.
        info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
        info.presentMode = present_mode;
        info.clipped = VK_TRUE;
        // The old swapchain is retired, not destroyed, here; freeing it is left to the caller.
        info.oldSwapchain = old_swapchain;
        if (vkCreateSwapchainKHR(device, &info, nullptr, &context.swapchain) != VK_SUCCESS) {
            context.swapchain = VK_NULL_HANDLE;
            throw std::runtime_error("Failed to create swapchain");
        }

        std::uint32_t count = 0;
        vkGetSwapchainImagesKHR(device, context.swapchain, &count, nullptr);
        context.images.resize(count);
        vkGetSwapchainImagesKHR(device, context.swapchain, &count, context.images.data());
        context.images.resize(count);
        // Each view is pushed only after it succeeds, so image_views holds exactly the views to
        // free on a raise.
        for (VkImage image : context.images) {
            VkImageViewCreateInfo view_info{};
            view_info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
            view_info.image = image;
            view_info.viewType = VK_IMAGE_VIEW_TYPE_2D;
            view_info.format = context.image_format;
            view_info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
            VkImageView view = VK_NULL_HANDLE;
            if (vkCreateImageView(device, &view_info, nullptr, &view) != VK_SUCCESS)
                throw std::runtime_error("Failed to create swapchain image view");
            context.image_views.push_back(view);
        }

        // The depth format is chosen on every call, and a passed-in render pass must use the same
        // one.
        context.depth_format = find_depth_format(physical_device);
        context.render_pass = own_render_pass ? create_render_pass(device, context.image_format,
                                                                   context.depth_format, samples)
                                              : render_pass;

        // One depth image serves all framebuffers, with the same sample count as the colour
        // attachment.
        create_image(device, physical_device, context.depth_format, extent, samples,
                     VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_IMAGE_ASPECT_DEPTH_BIT,
                     {"Failed to create depth image", "Failed to allocate depth image memory",
                      "Failed to create depth image view"},
                     context.depth_image, context.depth_memory, context.depth_view);
        if (samples != VK_SAMPLE_COUNT_1_BIT) {
            // The multisampled colour image is transient: its contents live only inside the pass
            // before they resolve into the swapchain image.
            create_image(device, physical_device, context.image_format, extent, samples,
                         VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                             VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT,
                         VK_IMAGE_ASPECT_COLOR_BIT,
                         {"Failed to create MSAA color image",
                          "Failed to allocate MSAA color image memory",
                          "Failed to create MSAA color image view"},
                         context.msaa_color_image, context.msaa_color_memory,
                         context.msaa_color_view);
        }
        // One framebuffer per swapchain image; all of them share the depth view and any MSAA view.
        for (VkImageView view : context.image_views) {
            context.framebuffers.push_back(create_framebuffer(
                device, context.render_pass,
                framebuffer_views(view, context.depth_view, context.msaa_color_view), extent,
                "Failed to create framebuffer"));
        }
    } catch (...) {
        // Release the partial context; a render pass that was handed in stays with its owner.
        destroy_swapchain(device, context, !own_render_pass);
        throw;
    }
    return context;
}

void destroy_swapchain(VkDevice device, SwapchainContext& context, bool keep_render_pass) {
    // Tears down in reverse of creation. Framebuffers go first, before the views and render pass
    // they reference, and the swapchain goes last. Only the views of swapchain images are
    // destroyed; the images themselves belong to the swapchain.
    for (VkFramebuffer framebuffer : context.framebuffers)
        vkDestroyFramebuffer(device, framebuffer, nullptr);
    context.framebuffers.clear();
    destroy_image(device, context.msaa_color_image, context.msaa_color_memory,
                  context.msaa_color_view);
    destroy_image(device, context.depth_image, context.depth_memory, context.depth_view);
    // keep_render_pass leaves a shared pass alive. The handle is cleared either way, so the
    // context no longer refers to it.
    if (!keep_render_pass && context.render_pass != VK_NULL_HANDLE)
        vkDestroyRenderPass(device, context.render_pass, nullptr);
    context.render_pass = VK_NULL_HANDLE;
    for (VkImageView view : context.image_views) vkDestroyImageView(device, view, nullptr);
    context.image_views.clear();
    if (context.swapchain != VK_NULL_HANDLE)
        vkDestroySwapchainKHR(device, context.swapchain, nullptr);
    context.swapchain = VK_NULL_HANDLE;
}

OffscreenContext create_offscreen_framebuffer(VkDevice device, VkPhysicalDevice physical_device,
                                              std::uint32_t width, std::uint32_t height,
                                              VkSampleCountFlagBits samples) {
    // Drivers may crash rather than fail on an image larger than they support.
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physical_device, &properties);
    const std::uint32_t max_side = properties.limits.maxImageDimension2D;
    // Zero sizes are rejected as well, since Vulkan does not allow an image with a zero extent.
    if (width == 0 || height == 0 || width > max_side || height > max_side)
        throw std::runtime_error("Offscreen size outside the device's image limits");
    OffscreenContext context;
    // UNORM like the window's swapchain, so that read-back pixels equal the drawn colours.
    context.color_format = VK_FORMAT_R8G8B8A8_UNORM;
    context.extent = {width, height};
    context.msaa_samples = samples;
    try {
        // The picture is single-sampled and a transfer source, so it can be copied out after the
        // pass, whether it is drawn directly or resolved into.
        create_image(device, physical_device, context.color_format, context.extent,
                     VK_SAMPLE_COUNT_1_BIT,
                     VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                     VK_IMAGE_ASPECT_COLOR_BIT,
                     {"Failed to create offscreen image", "Failed to allocate offscreen image memory",
                      "Failed to create offscreen image view"},
                     context.color_image, context.color_memory, context.color_view);
        context.depth_format = find_depth_format(physical_device);
        // Depth shares the colour pass's sample count; with MSAA it matches the multisampled
        // colour image, not the single-sampled picture.
        create_image(device, physical_device, context.depth_format, context.extent, samples,
                     VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_IMAGE_ASPECT_DEPTH_BIT,
                     {"Failed to create offscreen depth image",
                      "Failed to allocate offscreen depth image memory",
                      "Failed to create offscreen depth image view"},
                     context.depth_image, context.depth_memory, context.depth_view);
        const bool msaa = samples != VK_SAMPLE_COUNT_1_BIT;
        if (msaa) {
            create_image(device, physical_device, context.color_format, context.extent, samples,
                         VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                             VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT,
                         VK_IMAGE_ASPECT_COLOR_BIT,
                         {"Failed to create offscreen MSAA color image",
                          "Failed to allocate offscreen MSAA color image memory",
                          "Failed to create offscreen MSAA color image view"},
                         context.msaa_color_image, context.msaa_color_memory,
                         context.msaa_color_view);
        }
        // The pass ends with the picture in TRANSFER_SRC_OPTIMAL, ready to be copied from without
        // a further transition.
        context.render_pass = build_render_pass(
            device, context.color_format, context.depth_format, samples,
            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
            msaa ? "Failed to create offscreen MSAA render pass"
                 : "Failed to create offscreen render pass");
        context.framebuffer = create_framebuffer(
            device, context.render_pass,
            framebuffer_views(context.color_view, context.depth_view, context.msaa_color_view),
            context.extent, "Failed to create offscreen framebuffer");
    } catch (...) {
        // Frees whatever the try block already stored in the context before the exception
        // continues to the caller.
        destroy_offscreen(device, context);
        throw;
    }
    return context;
}

void destroy_offscreen(VkDevice device, OffscreenContext& context) {
    // The framebuffer and render pass go before the images whose views they reference.
    if (context.framebuffer != VK_NULL_HANDLE)
        vkDestroyFramebuffer(device, context.framebuffer, nullptr);
    if (context.render_pass != VK_NULL_HANDLE)
        vkDestroyRenderPass(device, context.render_pass, nullptr);
    destroy_image(device, context.msaa_color_image, context.msaa_color_memory,
                  context.msaa_color_view);
    destroy_image(device, context.depth_image, context.depth_memory, context.depth_view);
    destroy_image(device, context.color_image, context.color_memory, context.color_view);
    // The read-back buffer and memory are not made by create_offscreen_framebuffer, but they are
    // released here when present; mapped memory is unmapped before it is freed.
    if (context.readback_buffer != VK_NULL_HANDLE || context.readback_memory != VK_NULL_HANDLE) {
        if (context.readback_mapped != nullptr) vkUnmapMemory(device, context.readback_memory);
        if (context.readback_buffer != VK_NULL_HANDLE)
            vkDestroyBuffer(device, context.readback_buffer, nullptr);
        if (context.readback_memory != VK_NULL_HANDLE)
            vkFreeMemory(device, context.readback_memory, nullptr);
    }
    // Resets every member to its default, so the context no longer holds the freed handles or the
    // mapping.
    context = OffscreenContext{};
}

}  // namespace quorvel::vk
