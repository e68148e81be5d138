// Automation methods for the window and its pictures: capture_screenshot, capture_window,
// get_screenshot_base64, resize_window, get_window_size.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>

#include "app/app.hpp"
#include "automation/automation_methods.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "render/image_exporter.hpp"
#include "render/vulkan_backend.hpp"
#include "render/window_context.hpp"
#include "ui/window/window_manager.hpp"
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

// The swapchain size of the window that `ui` belongs to; the back end's current target
// when no window holds it (a headless run).
void swapchain_size(App& app, const WindowUIContext* ui, std::uint32_t& width, std::uint32_t& height) {
    if (WindowManager* windows = app.window_manager()) {
        for (const WindowContext* window : windows->active_windows()) {
            if (window->ui_ctx.get() != ui) continue;
            width = window->swapchain.extent.width;
            height = window->swapchain.extent.height;
            return;
        }
    }
    const VulkanBackend* backend = app.backend();
    width = backend != nullptr ? backend->swapchain_width() : 0;
    height = backend != nullptr ? backend->swapchain_height() : 0;
}

}  // namespace

// A resize asked for by a script has nothing to settle: the window runtime applies it at once.
constexpr auto settled = std::chrono::seconds(1);

// A shown figure's PNG is written by the runtime from the next frame of its window, and
// answered once it is written or has failed. Without a window the off-screen target holds
// the shown figure's frame: the file is written from it after the next frame.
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
    OrderedJson result;
    result["path"] = path;
    App& app = call.app;
    Outcome outcome;
    if (app.window_manager() != nullptr) {
        const std::uint64_t since = app.png_writes_finished();
        figure->save_png(path);
        outcome.after_frame = [&app, since, path, done = dump(result)](bool last) -> std::optional<Outcome> {
            const std::optional<ExportWrite> write = app.png_write_after(since, path);
            if (!write) {
                if (last) return failure("PNG not written: its figure was not drawn");
                return std::nullopt;
            }
            if (!write->error.empty()) return failure(write->error);
            return success(done);
        };
        return outcome;
    }
    if (app.backend() == nullptr) return failure("No backend available");
    const FigureId id = registry.find_id(figure);
    outcome.after_frame = [&app, ui = call.ui, id, path, done = dump(result)](bool) -> std::optional<Outcome> {
        if (ui == nullptr || ui->active_figure_id != id)
            return failure("Only the shown figure can be captured without a window");
        const Frame frame = read_frame(app);
        if (!frame.error.empty()) return failure(frame.error);
        if (!ImageExporter::write_png(path, frame.pixels.data(), frame.width, frame.height))
            return failure("PNG write failed");
        QUORVEL_LOG_INFO("export", "Saved PNG: {}", path);
        return success(done);
    };
    return outcome;
}

// The window is read after the frame that follows the request: an idle window that draws
// only on demand has nothing presented to read until then.
Outcome capture_window(const Call& call) {
    std::string path = call.params.string("path");
    if (path.empty()) path = "/tmp/quorvel_auto_window.png";
    if (call.app.backend() == nullptr) return failure("No backend available");
    Outcome outcome;
    outcome.after_frame = [&app = call.app, path](bool) -> std::optional<Outcome> {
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
    outcome.after_frame = [&app = call.app](bool) -> std::optional<Outcome> {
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

// Answered once the window's swapchain has the new size, so that what a script asks next
// (the size, a picture) sees it.
Outcome resize_window(const Call& call) {
    if (call.ui == nullptr) return failure(no_ui);
    std::int64_t width = 1280;
    std::int64_t height = 720;
    std::string error = call.params.whole("width", 1280.0, 1, max_side, width);
    if (error.empty()) error = call.params.whole("height", 720.0, 1, max_side, height);
    if (!error.empty()) return failure(error);
    WindowUIContext& ui = *call.ui;
    // A headless run draws into a target of its figure's size; it has no swapchain to remake.
    if (ui.glfw_window == nullptr) return failure("No window to resize");
    // The window runtime applies the record before the window's next frame, at once: the
    // settle time it gives a resize dragged by hand counts from a moment already past.
    ui.needs_resize = true;
    ui.new_width = static_cast<std::uint32_t>(width);
    ui.new_height = static_cast<std::uint32_t>(height);
    ui.resize_requested_at = std::chrono::steady_clock::now() - settled;
    glfwSetWindowSize(static_cast<GLFWwindow*>(ui.glfw_window), static_cast<int>(width),
                      static_cast<int>(height));
    Outcome outcome;
    outcome.after_frame = [&app = call.app, ui = call.ui, width, height](bool last) -> std::optional<Outcome> {
        std::uint32_t w = 0, h = 0;
        swapchain_size(app, ui, w, h);
        if (w == width && h == height) return success("{}");
        if (!last) return std::nullopt;
        return failure("Window not resized to " + std::to_string(width) + "x" +
                       std::to_string(height) + ": it is " + std::to_string(w) + "x" +
                       std::to_string(h));
    };
    return outcome;
}

Outcome get_window_size(const Call& call) {
    if (call.ui == nullptr) return failure(no_ui);
    if (call.app.backend() == nullptr) return failure("No backend available");
    std::uint32_t width = 0, height = 0;
    swapchain_size(call.app, call.ui, width, height);
    OrderedJson result;
    result["width"] = width;
    result["height"] = height;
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
