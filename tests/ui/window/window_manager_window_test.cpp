// The window manager on real X windows (Xvfb in CI) and the CPU Vulkan device: the main
// window from the adapter and a second window each present a cleared frame, then are closed
// and torn down with the validation layer silent.
#include "app/display_available.hpp"
#include "ui/window/window_manager.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>

#include "app/app.hpp"
#include "app/glfw_adapter.hpp"
#include "core/figure.hpp"
#include "render/image_exporter.hpp"
#include "render/vk/instance.hpp"
#include "ui/commands/log_capture.hpp"
#include "window_manager_test_support.hpp"

namespace quorvel {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// begin_frame skips a frame when a fence or the acquire takes long on a busy machine; the
// runtime tries again next tick, and so does this.
bool clear_frame(VulkanBackend& backend, WindowContext& wc, const Color& clear) {
    backend.set_active_window(&wc);
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (backend.begin_frame()) {
            backend.begin_render_pass(clear);
            backend.end_render_pass();
            backend.end_frame();
            return true;
        }
        if (wc.swapchain_invalidated) return false;
    }
    return false;
}

// The last presented picture of `wc`; written as a PNG when QUORVEL_SCREENSHOT_DIR is set,
// for a person to look at.
std::vector<Rgba> read_window(VulkanBackend& backend, WindowContext& wc, const std::string& name) {
    backend.set_active_window(&wc);
    const std::uint32_t w = wc.swapchain.extent.width, h = wc.swapchain.extent.height;
    std::vector<Rgba> pixels(static_cast<std::size_t>(w) * h);
    if (!backend.readback_framebuffer(pixels[0].data(), w, h)) return {};
    if (const char* dir = std::getenv("QUORVEL_SCREENSHOT_DIR"))
        ImageExporter::write_png(std::string(dir) + "/" + name + ".png", pixels[0].data(), w, h);
    return pixels;
}

// The start of a windowed run as the runtime makes it: the App with its back end and
// renderer, the adapter's main window adopted as window 1 with the first window group, and
// a second window for the second group.
TEST(WindowManagerWindows, TwoWindowsPresentFramesAndCloseInOrder) {
    if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
    ASSERT_TRUE(vk::check_validation_layer_support());
    const std::uint64_t validation_before = vk::validation_message_count();
    test::LogCapture log;
    {
        GlfwAdapter adapter;
        AppHooks hooks;
        hooks.setup_logging = [] {};  // the capture above keeps the lines
        hooks.make_backend = [] {
            auto backend = std::make_unique<VulkanBackend>();
            backend->set_validation(true);
            return backend;
        };
        App app(AppConfig{}, hooks);
        ASSERT_TRUE(app.can_start_runtime());
        Figure& main_figure = app.figure(FigureConfig{640, 400});
        app.figure(FigureConfig{400, 300});
        main_figure.subplot(1, 1, 1);
        const std::vector<std::vector<FigureId>> groups = app.compute_window_groups();
        ASSERT_EQ(groups.size(), 2u);
        const FigureId main_id = groups[0][0], second_id = groups[1][0];

        ASSERT_TRUE(adapter.init(640, 400, "Quorvel"));
        std::uint32_t width = 0, height = 0;
        adapter.framebuffer_size(width, height);
        ASSERT_EQ(width, 640u);
        ASSERT_EQ(height, 400u);
        VulkanBackend& backend = *app.backend();
        ASSERT_TRUE(backend.create_surface(adapter.native_window()));
        ASSERT_TRUE(backend.create_swapchain(width, height));

        std::vector<std::uint64_t> announced;
        WindowManager manager;
        manager.init(&backend, &app.registry(), app.renderer());
        manager.add_figure_closed_listener(
            [&](std::uint64_t id, const Figure&) { announced.push_back(id); });

        void* main_window = adapter.release_window();
        EXPECT_EQ(adapter.native_window(), nullptr);
        WindowContext* first = manager.create_first_window_with_ui(main_window, groups[0]);
        ASSERT_NE(first, nullptr);
        WindowContext* second = manager.create_window(400, 300, "Second window");
        ASSERT_NE(second, nullptr);
        second->assigned_figures = groups[1];
        EXPECT_EQ(first->id, 1u);
        EXPECT_EQ(first->title, "Quorvel");
        EXPECT_EQ(first->active_figure_id, main_id);
        EXPECT_EQ(second->id, 2u);
        EXPECT_EQ(second->title, "Second window");
        EXPECT_NE(first->surface, second->surface);
        EXPECT_NE(first->swapchain.swapchain, second->swapchain.swapchain);
        EXPECT_EQ(second->swapchain.extent.width, 400u);
        EXPECT_EQ(manager.find_by_glfw_window(second->glfw_window), second);
        EXPECT_EQ(log.count("window_manager: Created window 2: 400x300 \"Second window\""), 1u);

        const Color blue{0.1f, 0.2f, 0.8f, 1.0f}, orange{0.9f, 0.5f, 0.1f, 1.0f};
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(clear_frame(backend, *first, blue));
            ASSERT_TRUE(clear_frame(backend, *second, orange));
            manager.poll_events();
        }
        const std::vector<Rgba> main_pixels = read_window(backend, *first, "window-1");
        const std::vector<Rgba> second_pixels = read_window(backend, *second, "window-2");
        ASSERT_EQ(main_pixels.size(), 640u * 400u);
        ASSERT_EQ(second_pixels.size(), 400u * 300u);
        EXPECT_EQ(main_pixels[200 * 640 + 320], (Rgba{26, 51, 204, 255}));
        EXPECT_EQ(second_pixels.back(), (Rgba{230, 128, 26, 255}));

        // The user closes the second window, and the program asks too: it goes once.
        glfwSetWindowShouldClose(second->glfw_window, GLFW_TRUE);
        manager.request_close(2);
        manager.process_pending_closes();
        EXPECT_EQ(manager.windows().size(), 1u);
        EXPECT_EQ(manager.find_window(2), nullptr);
        EXPECT_EQ(log.count("window_manager: Destroyed window 2"), 1u);
        EXPECT_EQ(announced, std::vector<std::uint64_t>{second_id});
        EXPECT_TRUE(manager.any_window_open());
        ASSERT_TRUE(clear_frame(backend, *first, orange)) << "the main window draws on";

        glfwSetWindowShouldClose(first->glfw_window, GLFW_TRUE);
        manager.process_pending_closes();
        EXPECT_FALSE(manager.any_window_open());
        EXPECT_EQ(announced, (std::vector<std::uint64_t>{second_id, main_id}));
        EXPECT_EQ(app.registry().count(), 0u);
        manager.shutdown();
        // The manager destroyed the adapter's window with its first window; the adapter
        // only terminates GLFW, after the App has shut the back end down.
    }
    EXPECT_EQ(vk::validation_message_count(), validation_before)
        << "the validation layer reported problems (see standard error)";
}

TEST(WindowManagerWindows, FailedCreationStillUsesItsId) {
    if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    test::LogCapture log;
    VulkanBackend backend;  // never initialised: the window's Vulkan set-up fails
    FigureRegistry registry;
    WindowManager manager;
    manager.init(&backend, &registry, nullptr);
    EXPECT_EQ(manager.create_window(200, 100, "Doomed"), nullptr);
    EXPECT_EQ(manager.create_window(200, 100, "Doomed too"), nullptr);
    EXPECT_EQ(log.count("window_manager: create_window: Vulkan resource init failed for window 1"), 1u);
    EXPECT_EQ(log.count("window_manager: create_window: Vulkan resource init failed for window 2"), 1u);
    EXPECT_EQ(manager.next_window_id(), 3u);
    EXPECT_TRUE(manager.windows().empty());
    glfwTerminate();
}

}  // namespace
}  // namespace quorvel
