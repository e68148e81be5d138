/*
 * Brings Vulkan up in the order a caller needs it. create_instance gathers instance extensions
 * and, when possible, validation layers, and create_debug_messenger attaches debug_callback.
 * pick_physical_device scores every enumerated GPU through find_queue_families and
 * score_physical_device. create_logical_device then opens one queue per distinct graphics or
 * present family, enabling the swapchain and memory-budget extensions where they apply.
 * select_queue_families, score_physical_device and choose_best_device take plain data, so they run
 * without a device. The only shared state is the process-wide counter that debug_callback
 * increments and validation_message_count reads.
 */
#include "render/vk/instance.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include "core/logger.hpp"
#include "render/surface_host.hpp"

namespace quorvel::vk {
namespace {

// Atomic because the callback and the readers of validation_message_count need not run on one
// thread. Relaxed ordering is enough, since only the running total is read and nothing else is
// published through it.
std::atomic<std::uint64_t> reported_messages{0};

// Exact, case-sensitive comparison of the null-terminated name against each offered entry; an
// empty list gives false.
bool offers_extension(const std::vector<VkExtensionProperties>& offered, const char* name) {
    return std::any_of(offered.begin(), offered.end(), [name](const VkExtensionProperties& e) {
        return std::strcmp(e.extensionName, name) == 0;
    });
}

// The linear search keeps the order of first insertion and drops repeats. If the surface host
// already listed VK_KHR_surface, adding it afterwards does not enable it twice.
void append_unique(std::vector<const char*>& names, const char* name) {
    const bool present = std::any_of(names.begin(), names.end(), [name](const char* existing) {
        return std::strcmp(existing, name) == 0;
    });
    if (!present) names.push_back(name);
}

std::vector<VkExtensionProperties> device_extensions(VkPhysicalDevice device) {
    std::uint32_t count = 0;
    // Uses the usual two calls, count first and data second; the resize afterwards trims the
    // vector if the second call wrote fewer entries.
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, extensions.data());
    extensions.resize(count);
    return extensions;
}

// Layers are requested only when validation is asked for and the loader offers every entry of
// validation_layers. Otherwise the instance and device are created without them rather than
// failing.
bool use_validation_layers(bool enable_validation) {
    return enable_validation && check_validation_layer_support();
}

}  // namespace

const std::vector<const char*> validation_layers = {"VK_LAYER_KHRONOS_validation"};

bool check_validation_layer_support() {
    std::uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    layers.resize(count);
    if (layers.empty()) return false;
    // Every name in validation_layers must be present; one missing name rejects the whole set.
    for (const char* wanted : validation_layers) {
        const bool found = std::any_of(layers.begin(), layers.end(), [wanted](const auto& layer) {
            return std::strcmp(layer.layerName, wanted) == 0;
        });
        if (!found) return false;
    }
    return true;
}

VkInstance create_instance(bool enable_validation, bool headless,
                           const platform::SurfaceHost* host) {
    std::uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> offered(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, offered.data());
    offered.resize(count);

    std::vector<const char*> extensions;
    // Debug utils is requested only when offered, so asking for validation on a loader without it
    // still creates the instance. create_debug_messenger then returns null.
    if (enable_validation && offers_extension(offered, VK_EXT_DEBUG_UTILS_EXTENSION_NAME))
        append_unique(extensions, VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    // Headless runs request no surface extensions at all. A null host still gets VK_KHR_surface
    // whenever the loader offers it.
    if (!headless) {
        if (host != nullptr) host->append_instance_extensions(extensions);
        if (offers_extension(offered, VK_KHR_SURFACE_EXTENSION_NAME))
            append_unique(extensions, VK_KHR_SURFACE_EXTENSION_NAME);
    }

    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Quorvel";
    app.applicationVersion = VK_MAKE_VERSION(0, 1, 0);
    app.pEngineName = "Quorvel Engine";
    app.engineVersion = VK_MAKE_VERSION(0, 1, 0);
    app.apiVersion = VK_API_VERSION_1_2;

    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (use_validation_layers(enable_validation)) {
        info.enabledLayerCount = static_cast<std::uint32_t>(validation_layers.size());
        info.ppEnabledLayerNames = validation_layers.data();
    }

    VkInstance instance = VK_NULL_HANDLE;
    // Any non-success result becomes the fixed error text; the VkResult value itself is not
    // reported.
    if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS)
        throw std::runtime_error("Failed to create Vulkan instance");
    return instance;
}

VKAPI_ATTR VkBool32 VKAPI_CALL debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data,
                                              void*) {
    // Severity bits grow with severity, from verbose through info and warning to error, so this
    // test keeps warnings and errors only. The messenger is also created for just those two
    // severities.
    if (severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        reported_messages.fetch_add(1, std::memory_order_relaxed);
        // Guards against null callback data or a null message, so fprintf never receives a null %s
        // argument.
        const char* text = data != nullptr && data->pMessage != nullptr ? data->pMessage : "";
        std::fprintf(stderr, "[Quorvel Vulkan] %s\n", text);
    }
    // VK_FALSE tells the layer not to abort the Vulkan call that triggered the message.
    return VK_FALSE;
}

std::uint64_t validation_message_count() {
    return reported_messages.load(std::memory_order_relaxed);
}

VkDebugUtilsMessengerEXT create_debug_messenger(VkInstance instance) {
    // Debug-utils functions are extension entry points, so they are looked up per instance; a null
    // pointer means the extension is not enabled on it.
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
    if (create == nullptr) return VK_NULL_HANDLE;
    VkDebugUtilsMessengerCreateInfoEXT info{};
    info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                           VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    // No user data is set, so the callback keeps its count in the file-level counter rather than
    // in per-messenger state.
    info.pfnUserCallback = debug_callback;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    if (create(instance, &info, nullptr, &messenger) != VK_SUCCESS) return VK_NULL_HANDLE;
    return messenger;
}

void destroy_debug_messenger(VkInstance instance, VkDebugUtilsMessengerEXT messenger) {
    // A null messenger, as returned when creation was skipped or failed, needs no lookup.
    if (messenger == VK_NULL_HANDLE) return;
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy != nullptr) destroy(instance, messenger, nullptr);
}

QueueFamilyIndices select_queue_families(std::span<const VkQueueFamilyProperties> families,
                                         std::span<const VkBool32> present_support) {
    QueueFamilyIndices indices;
    // Each role is overwritten as the loop advances, so the highest matching index wins. Example:
    // families {0: graphics+transfer, 1: transfer only, 2: graphics} give graphics 2 and transfer
    // 1.
    for (std::uint32_t i = 0; i < families.size(); ++i) {
        const VkQueueFlags flags = families[i].queueFlags;
        if (flags & VK_QUEUE_GRAPHICS_BIT) indices.graphics_family = i;
        // Families past the end of present_support count as not presenting, so an empty span
        // leaves present_family unset.
        if (i < present_support.size() && present_support[i] == VK_TRUE)
            indices.present_family = i;
        // Only a family with transfer and without graphics counts as dedicated. For family 0
        // above, masking both bits leaves both set, which is not equal to the transfer bit alone.
        if ((flags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_TRANSFER_BIT)) == VK_QUEUE_TRANSFER_BIT)
            indices.transfer_family = i;
    }
    // Without a dedicated transfer family, transfers fall back to the graphics family; with no
    // graphics family either, transfer stays empty.
    if (!indices.transfer_family && indices.graphics_family)
        indices.transfer_family = indices.graphics_family;
    return indices;
}

QueueFamilyIndices find_queue_families(VkPhysicalDevice device, VkSurfaceKHR surface) {
    std::uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, families.data());
    families.resize(count);

    std::vector<VkBool32> present;
    // Without a surface, presentation is not queried, and the empty vector tells
    // select_queue_families to leave present_family unset.
    if (surface != VK_NULL_HANDLE) {
        // Pre-filled with VK_FALSE, so a family counts as presenting only if the query writes
        // VK_TRUE.
        present.assign(count, VK_FALSE);
        for (std::uint32_t i = 0; i < count; ++i)
            vkGetPhysicalDeviceSurfaceSupportKHR(device, i, surface, &present[i]);
    }
    return select_queue_families(families, present);
}

std::int64_t score_physical_device(VkPhysicalDeviceType type,
                                   std::uint32_t max_image_dimension_2d,
                                   const QueueFamilyIndices& families, bool needs_present) {
    // A device needs a graphics family, plus a present family when a surface is in play. Anything
    // else scores -1, which choose_best_device never picks.
    const bool usable = families.graphics_family && (!needs_present || families.present_family);
    if (!usable) return -1;
    // Integer division keeps the image limit small beside the type bonus. A discrete GPU with a
    // 16384 limit scores 1016; an integrated one with 32768 scores 132.
    std::int64_t score = max_image_dimension_2d / 1024;
    if (type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) score += 1000;
    else if (type == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU) score += 100;
    return score;
}

std::optional<std::size_t> choose_best_device(std::span<const std::int64_t> scores) {
    std::optional<std::size_t> best;
    // Starting at -1 with a strict comparison means a -1 score is never chosen and ties keep the
    // earlier index. All -1 scores, or an empty span, give nullopt.
    std::int64_t best_score = -1;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        if (scores[i] > best_score) {
            best_score = scores[i];
            best = i;
        }
    }
    return best;
}

VkPhysicalDevice pick_physical_device(VkInstance instance, VkSurfaceKHR surface) {
    std::uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    // Having no devices at all is reported separately from devices that exist but all score -1.
    if (count == 0) throw std::runtime_error("No Vulkan-capable GPU found");
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    devices.resize(count);

    std::vector<std::int64_t> scores;
    std::vector<VkPhysicalDeviceProperties> properties(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // Properties are kept per device so the winner's name can be logged after scoring.
        vkGetPhysicalDeviceProperties(devices[i], &properties[i]);
        scores.push_back(score_physical_device(properties[i].deviceType,
                                               properties[i].limits.maxImageDimension2D,
                                               find_queue_families(devices[i], surface),
                                               surface != VK_NULL_HANDLE));
    }
    const auto best = choose_best_device(scores);
    if (!best) throw std::runtime_error("No suitable Vulkan GPU found");

    auto& logger = Logger::instance();
    // The message string is built only when Info logging is enabled.
    if (logger.is_enabled(LogLevel::Info))
        logger.log(LogLevel::Info, "vulkan",
                   std::string("Using GPU: ") + properties[*best].deviceName, "", 0, "");
    return devices[*best];
}

std::vector<const char*> get_required_device_extensions(VkPhysicalDevice device,
                                                        bool with_swapchain) {
    std::vector<const char*> names;
    // The swapchain extension is required without probing, so device creation fails if it is
    // absent. Memory budget is added only when the device lists it.
    if (with_swapchain) names.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    if (offers_extension(device_extensions(device), VK_EXT_MEMORY_BUDGET_EXTENSION_NAME))
        names.push_back(VK_EXT_MEMORY_BUDGET_EXTENSION_NAME);
    return names;
}

VkDevice create_logical_device(VkPhysicalDevice device, const QueueFamilyIndices& families,
                               bool enable_validation) {
    // The set merges graphics and present into one queue request when they share a family, since
    // Vulkan forbids naming one family in two queue create infos.
    std::set<std::uint32_t> unique_families;
    if (families.graphics_family) unique_families.insert(*families.graphics_family);
    if (families.present_family) unique_families.insert(*families.present_family);

    // Every queue create info points at this one stack value; it only has to outlive
    // vkCreateDevice.
    const float priority = 1.0f;
    std::vector<VkDeviceQueueCreateInfo> queues;
    for (std::uint32_t family : unique_families) {
        VkDeviceQueueCreateInfo queue{};
        queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queue.queueFamilyIndex = family;
        queue.queueCount = 1;
        queue.pQueuePriorities = &priority;
        queues.push_back(queue);
    }

    VkPhysicalDeviceFeatures supported{};
    vkGetPhysicalDeviceFeatures(device, &supported);
    // All features start disabled. wideLines is turned on only when supported; it backs the
    // dynamic line width that the graphics pipelines declare.
    VkPhysicalDeviceFeatures enabled{};
    enabled.wideLines = supported.wideLines;

    const auto extensions =
        get_required_device_extensions(device, families.present_family.has_value());

    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.queueCreateInfoCount = static_cast<std::uint32_t>(queues.size());
    info.pQueueCreateInfos = queues.data();
    info.pEnabledFeatures = &enabled;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (use_validation_layers(enable_validation)) {
        info.enabledLayerCount = static_cast<std::uint32_t>(validation_layers.size());
        info.ppEnabledLayerNames = validation_layers.data();
    }

    VkDevice logical = VK_NULL_HANDLE;
    if (vkCreateDevice(device, &info, nullptr, &logical) != VK_SUCCESS)
        throw std::runtime_error("Failed to create Vulkan logical device");
    return logical;
}

}  // namespace quorvel::vk
