#pragma once

#include <cstdint>
#include <vector>

#include <vulkan/vulkan_core.h>

namespace quorvel::platform {

// Framebuffer size of a native window, in pixels.
struct SurfaceSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Everything the Vulkan backend needs from a window system. Native windows are untyped
// pointers whose meaning belongs to the host.
class SurfaceHost {
public:
    virtual ~SurfaceHost() = default;

    virtual const char* name() const = 0;
    // Appends the instance extensions presentation needs; a pointer already present is
    // not added again.
    virtual void append_instance_extensions(std::vector<const char*>& extensions) const = 0;
    virtual bool create_surface(VkInstance instance, void* window, VkSurfaceKHR& surface) const = 0;
    virtual bool framebuffer_size(void* window, SurfaceSize& size) const = 0;
    virtual void on_surface_created(void* window, VkSurfaceKHR surface) const = 0;
    virtual void on_surface_destroying(void* window, VkSurfaceKHR surface) const = 0;
    virtual void destroy_surface(VkInstance instance, VkSurfaceKHR surface) const = 0;
};

// The GLFW host; native windows are GLFWwindow*. Stateless.
class GlfwSurfaceHost final : public SurfaceHost {
public:
    const char* name() const override;
    void append_instance_extensions(std::vector<const char*>& extensions) const override;
    bool create_surface(VkInstance instance, void* window, VkSurfaceKHR& surface) const override;
    bool framebuffer_size(void* window, SurfaceSize& size) const override;
    void on_surface_created(void* window, VkSurfaceKHR surface) const override;
    void on_surface_destroying(void* window, VkSurfaceKHR surface) const override;
    void destroy_surface(VkInstance instance, VkSurfaceKHR surface) const override;
};

// The one process-wide GLFW host.
const GlfwSurfaceHost& glfw_surface_host();

}  // namespace quorvel::platform
