#include "render/surface_host.hpp"

#include <algorithm>

#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>

#include "render/x_error_log.hpp"

namespace quorvel::platform {

const char* GlfwSurfaceHost::name() const { return "glfw"; }

void GlfwSurfaceHost::append_instance_extensions(std::vector<const char*>& extensions) const {
    // May be the process's first GLFW call; a later glfwInit by the application is harmless.
    if (glfwInit() != GLFW_TRUE) return;
    std::uint32_t count = 0;
    const char** names = glfwGetRequiredInstanceExtensions(&count);
    if (names == nullptr) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* name = names[i];
        if (name == nullptr) continue;
        // GLFW hands out the same pointers every time, so identity finds repeats.
        if (std::find(extensions.begin(), extensions.end(), name) == extensions.end())
            extensions.push_back(name);
    }
}

bool GlfwSurfaceHost::create_surface(VkInstance instance, void* window,
                                     VkSurfaceKHR& surface) const {
    if (window == nullptr) return false;
    surface = VK_NULL_HANDLE;
    return glfwCreateWindowSurface(instance, static_cast<GLFWwindow*>(window), nullptr,
                                   &surface) == VK_SUCCESS;
}

bool GlfwSurfaceHost::framebuffer_size(void* window, SurfaceSize& size) const {
    if (window == nullptr) return false;
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(static_cast<GLFWwindow*>(window), &width, &height);
    // On a window another program destroyed GLFW's answer is whatever was on the stack.
    if (x_window_reported_gone(static_cast<GLFWwindow*>(window))) return false;
    size.width = width > 0 ? static_cast<std::uint32_t>(width) : 0;
    size.height = height > 0 ? static_cast<std::uint32_t>(height) : 0;
    return true;
}

void GlfwSurfaceHost::on_surface_created(void*, VkSurfaceKHR) const {}

void GlfwSurfaceHost::on_surface_destroying(void*, VkSurfaceKHR) const {}

void GlfwSurfaceHost::destroy_surface(VkInstance instance, VkSurfaceKHR surface) const {
    if (instance != VK_NULL_HANDLE && surface != VK_NULL_HANDLE)
        vkDestroySurfaceKHR(instance, surface, nullptr);
}

const GlfwSurfaceHost& glfw_surface_host() {
    static const GlfwSurfaceHost host;
    return host;
}

}  // namespace quorvel::platform
