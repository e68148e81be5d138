// Automation methods for the window and its pictures: capture_screenshot, capture_window,
// get_screenshot_base64, resize_window, get_window_size.
#include <chrono>
#include <vector>

#include <GLFW/glfw3.h>

#include "app/app.hpp"
#include "automation/automation_methods.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "render/image_exporter.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::automation {
namespace {

// The window's last frame as RGBA8, or the error message.
struct Frame {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string error;
};

Frame read_frame(App& app) {
    Frame frame;
    VulkanBackend* backend = app.backend();
    if (backend == nullptr) {
        frame.error = "No backend available";
        return frame;
    }
    frame.width = backend->swapchain_width();
    frame.height = backend->swapchain_height();
    if (frame.width == 0 || frame.height == 0) {
        frame.error = "Swapchain not ready";
        return frame;
    }
    frame.pixels.assign(std::size_t{frame.width} * frame.height * 4, 0);
    if (!backend->readback_framebuffer(frame.pixels.data(), frame.width, frame.height))
        frame.error = "Framebuffer readback failed";
    return frame;
}

}  // namespace

Outcome capture_screenshot(const Call& call) {
    std::string path = call.params.string("path");
    if (path.empty()) path = "/tmp/quorvel_auto_screenshot.png";
    FigureRegistry& registry = call.app.registry();
    Figure* figure = nullptr;
    if (call.ui != nullptr && call.ui->fig_manager != nullptr)
        figure = registry.get(call.ui->fig_manager->active_id);
    if (figure == nullptr) {
        const std::vector<FigureId> ids = registry.all_ids();
        if (!ids.empty()) figure = registry.get(ids.front());
    }
    if (figure == nullptr) return failure("No figure to capture");
    // Only recorded: the runtime draws and writes the file in the steps that follow.
    figure->save_png(path);
    OrderedJson result;
    result["path"] = path;
    return success(dump(result));
}

// The window is read after the frame that follows the request: an idle window that draws
// only on demand has nothing presented to read until then.
Outcome capture_window(const Call& call) {
    std::string path = call.params.string("path");
    if (path.empty()) path = "/tmp/quorvel_auto_window.png";
    if (call.app.backend() == nullptr) return failure("No backend available");
    Outcome outcome;
    outcome.after_frame = [&app = call.app, path]() -> Outcome {
        const Frame frame = read_frame(app);
        if (!frame.error.empty()) return failure(frame.error);
        if (!ImageExporter::write_png(path, frame.pixels.data(), frame.width, frame.height))
            return failure("PNG write failed");
        QUORVEL_LOG_INFO("automation", "Window screenshot saved: {}", path);
        OrderedJson result;
        result["path"] = path;
        result["width"] = frame.width;
        result["height"] = frame.height;
        return success(dump(result));
    };
    return outcome;
}

Outcome get_screenshot_base64(const Call& call) {
    if (call.app.backend() == nullptr) return failure("No backend available");
    Outcome outcome;
    outcome.after_frame = [&app = call.app]() -> Outcome {
        const Frame frame = read_frame(app);
        if (!frame.error.empty()) return failure(frame.error);
        const std::vector<std::uint8_t> png =
            ImageExporter::write_png_to_memory(frame.pixels.data(), frame.width, frame.height);
        if (png.empty()) return failure("PNG encoding failed");
        OrderedJson result;
        result["width"] = frame.width;
        result["height"] = frame.height;
        result["format"] = "png";
        result["data"] = base64_encode(png.data(), png.size());
        return success(dump(result));
    };
    return outcome;
}

Outcome resize_window(const Call& call) {
    if (call.ui == nullptr) return failure(no_ui);
    std::int64_t width = 1280;
    std::int64_t height = 720;
    std::string error = call.params.whole("width", 1280.0, 1, max_side, width);
    if (error.empty()) error = call.params.whole("height", 720.0, 1, max_side, height);
    if (!error.empty()) return failure(error);
    // The window runtime applies the record before the window's next frame.
    WindowUIContext& ui = *call.ui;
    ui.needs_resize = true;
    ui.new_width = static_cast<std::uint32_t>(width);
    ui.new_height = static_cast<std::uint32_t>(height);
    ui.resize_requested_at = std::chrono::steady_clock::now();
    if (ui.glfw_window != nullptr)
        glfwSetWindowSize(static_cast<GLFWwindow*>(ui.glfw_window), static_cast<int>(width),
                          static_cast<int>(height));
    return success("{}");
}

Outcome get_window_size(const Call& call) {
    if (call.ui == nullptr) return failure(no_ui);
    const VulkanBackend* backend = call.app.backend();
    if (backend == nullptr) return failure("No backend available");
    OrderedJson result;
    result["width"] = backend->swapchain_width();
    result["height"] = backend->swapchain_height();
    return success(dump(result));
}

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) |
                                data[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (const std::size_t left = size - i; left > 0) {
        std::uint32_t v = std::uint32_t{data[i]} << 16;
        if (left == 2) v |= std::uint32_t{data[i + 1]} << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += left == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace quorvel::automation
