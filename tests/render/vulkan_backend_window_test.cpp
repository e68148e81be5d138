// The backend on real X windows (Xvfb in CI): frames, presentation, resize and re-creation,
// a second window context, read-back and teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_vulkan.h>

#include "backend_test_support.hpp"
#include "x11_window_pixels.hpp"

namespace quorvel {
namespace {

using test::Rgba;

class WindowBackendTest : public test::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (glfwInit() != GLFW_TRUE)
            GTEST_SKIP() << "no X server reachable (DISPLAY unset or refused); run under xvfb-run";
        window = open_window(320, 240);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(backend.init(false));
        ASSERT_TRUE(backend.create_surface(window));
        ASSERT_TRUE(backend.create_swapchain(320, 240));
    }

    void TearDown() override {
        BackendTest::TearDown();  // shutdown releases the active window's surface
        for (GLFWwindow* w : windows) glfwDestroyWindow(w);
        glfwTerminate();
    }

    GLFWwindow* open_window(int width, int height) {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        GLFWwindow* w = glfwCreateWindow(width, height, "quorvel backend test", nullptr, nullptr);
        if (w != nullptr) windows.push_back(w);
        return w;
    }

    // Resizes and waits until the X server reports the new framebuffer size.
    bool resize(GLFWwindow* w, int width, int height) {
        glfwSetWindowSize(w, width, height);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            glfwPollEvents();
            int fw = 0, fh = 0;
            glfwGetFramebufferSize(w, &fw, &fh);
            if (fw == width && fh == height) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // begin_frame skips a frame when a fence or the acquire takes over 100 ms, which a busy
    // CI machine can cause; the runtime simply tries again next tick, and so do the tests.
    bool begin_frame() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (backend.begin_frame()) return true;
            if (backend.active_window() == nullptr || backend.active_window()->swapchain_invalidated)
                return false;
        }
        return false;
    }

    // One frame that clears the active window to `clear`; false when it was skipped.
    bool clear_frame(const Color& clear) {
        if (!begin_frame()) return false;
        backend.begin_render_pass(clear);
        backend.end_render_pass();
        backend.end_frame();
        return true;
    }

    std::vector<GLFWwindow*> windows;
    GLFWwindow* window = nullptr;
};

TEST_F(WindowBackendTest, FramesCycleThroughOneSlotPerSwapchainImage) {
    WindowContext& wc = *backend.active_window();
    const auto images = static_cast<std::uint32_t>(wc.swapchain.images.size());
    ASSERT_GE(images, 2u);
    EXPECT_EQ(backend.max_frames_in_flight(), images) << "frames in flight are the real count";
    EXPECT_EQ(backend.deferral_frames(), std::max(2u, images));
    EXPECT_EQ(wc.command_buffers.size(), images);
    EXPECT_EQ(wc.in_flight_fences.size(), images);

    std::vector<std::uint32_t> slots;
    for (std::uint32_t i = 0; i < images + 1; ++i) {
        slots.push_back(backend.current_flight_frame());
        ASSERT_TRUE(clear_frame(Color{0.2f, 0.4f, 0.6f, 1.0f}));
    }
    for (std::uint32_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], i % images);
    EXPECT_EQ(backend.frame_counter(), images + 1);

    // The last presented image reads back as RGBA whatever the swapchain's byte order.
    std::vector<Rgba> pixels(320 * 240);
    ASSERT_TRUE(backend.readback_framebuffer(pixels[0].data(), 320, 240));
    EXPECT_EQ(pixels[0], (Rgba{51, 102, 153, 255}));
    EXPECT_EQ(pixels.back(), (Rgba{51, 102, 153, 255}));
}

// Frames are presented off the main thread. Every frame reaches the window exactly once: a
// lost present leaves the window showing an older frame (and its image acquired for good), a
// repeated one presents an image that was not acquired, which the validation layer reports.
// A capture holds the frame it was armed for, and read-back the last frame.
TEST_F(WindowBackendTest, EveryFrameIsPresentedOnceAndTheWindowShowsIt) {
    // Other tests' windows on the same server may cover this one.
    if (!test::x11_keep_window_contents(window)) GTEST_SKIP() << "no Composite extension";
    const std::uint32_t images = backend.max_frames_in_flight();
    const std::uint32_t frames = images * 4;
    const auto colour = [](std::uint32_t frame) {
        const auto red = static_cast<std::uint8_t>(10 * frame + 5);
        return Rgba{red, 0, static_cast<std::uint8_t>(255 - red), 255};
    };
    const std::uint32_t captured_frame = images + 1;
    std::vector<Rgba> captured(320 * 240, Rgba{1, 2, 3, 4});
    for (std::uint32_t i = 0; i < frames; ++i) {
        if (i == captured_frame)
            backend.request_framebuffer_capture(captured[0].data(), 320, 240);
        const Rgba expected = colour(i);
        ASSERT_TRUE(clear_frame(Color{expected[0] / 255.0f, 0.0f, expected[2] / 255.0f, 1.0f}))
            << "frame " << i;
        if (i % 2 == 1) continue;  // every other frame goes straight on to the next
        backend.wait_idle();       // settles the present
        const auto shown = test::x11_window_pixel(window, 160, 120);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(*shown, expected) << "frame " << i << " did not reach the window";
    }
    EXPECT_EQ(backend.frame_counter(), frames);
    EXPECT_TRUE(backend.capture_filled());
    EXPECT_EQ(captured[0], colour(captured_frame));
    EXPECT_EQ(captured.back(), colour(captured_frame));

    std::vector<Rgba> pixels(320 * 240);
    ASSERT_TRUE(backend.readback_framebuffer(pixels[0].data(), 320, 240));
    EXPECT_EQ(pixels[120 * 320 + 160], colour(frames - 1));
    const auto shown = test::x11_window_pixel(window, 160, 120);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, colour(frames - 1));
}

// Closing a window right after its frame was handed to the present thread: its swapchain
// and record go only after that present, and the other window goes on presenting. A present
// still running on a destroyed swapchain reads freed memory (AddressSanitizer), a late result
// lands in a freed record; several windows make the race show.
TEST_F(WindowBackendTest, ClosingAWindowWhosePresentIsPendingIsSafe) {
    // Other tests' windows on the same server may cover this one.
    if (!test::x11_keep_window_contents(window)) GTEST_SKIP() << "no Composite extension";
    WindowContext* first = backend.active_window();
    for (std::uint32_t id = 2; id < 8; ++id) {
        auto second = backend.create_window_context();
        second->id = id;
        GLFWwindow* other = open_window(400, 300);
        ASSERT_NE(other, nullptr);
        second->native_window = other;
        second->glfw_window = other;
        ASSERT_TRUE(backend.init_window_context(*second, 400, 300));
        backend.set_active_window(second.get());
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(clear_frame(Color{0, 1, 0, 1}));

        backend.destroy_window_context(*second);
        second.reset();
        glfwDestroyWindow(other);
        windows.erase(std::find(windows.begin(), windows.end(), other));
        backend.set_active_window(first);
        ASSERT_TRUE(clear_frame(Color{0, 0, 1, 1}));
    }
    backend.wait_idle();
    const auto shown = test::x11_window_pixel(window, 10, 10);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, (Rgba{0, 0, 255, 255}));
}

TEST_F(WindowBackendTest, UniformRegionsOfFramesInFlightNeverOverlap) {
    const PipelineHandle fill = backend.create_pipeline(PipelineType::GridFill);
    ASSERT_NE(backend.pipeline(fill), VK_NULL_HANDLE);
    const BufferHandle ubo = uniform_buffer();
    const BufferHandle vb = vertices(test::left_half);
    const auto images = backend.max_frames_in_flight();
    const std::uint64_t region_bytes = backend.uniform_slot_size() * VulkanBackend::uniform_slots_per_frame;

    std::set<std::uint64_t> regions;
    for (std::uint32_t i = 0; i < images; ++i) {
        ASSERT_TRUE(begin_frame());
        backend.begin_render_pass(Color{0, 0, 0, 1});
        draw_solid(fill, ubo, vb, 6, Color{1, 0, 0, 1}, 320, 240);
        regions.insert(backend.uniform_dynamic_offset() / region_bytes);
        backend.end_render_pass();
        backend.end_frame();
    }
    EXPECT_EQ(regions.size(), images) << "each frame slot writes its own part of the ring";
    // The draw used the pipeline built against the window's render pass.
    std::vector<Rgba> pixels(320 * 240);
    ASSERT_TRUE(backend.readback_framebuffer(pixels[0].data(), 320, 240));
    EXPECT_EQ(pixels[120 * 320 + 10], (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixels[120 * 320 + 310], (Rgba{0, 0, 0, 255}));
}

TEST_F(WindowBackendTest, ResizedWindowIsRecreated) {
    ASSERT_TRUE(clear_frame(Color{0, 0, 0, 1}));
    WindowContext& wc = *backend.active_window();
    const VkRenderPass render_pass = wc.swapchain.render_pass;
    ASSERT_TRUE(resize(window, 400, 300));

    // The driver reports the change on acquire or present, or not at all; the runtime
    // recreates from the window's framebuffer size either way.
    for (int i = 0; i < 3 && !wc.swapchain_invalidated && !wc.swapchain_dirty; ++i)
        clear_frame(Color{0, 0, 0, 1});
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(backend.query_window_framebuffer_size(wc, width, height));
    EXPECT_EQ(width, 400u);
    EXPECT_EQ(height, 300u);
    ASSERT_TRUE(backend.recreate_swapchain(width, height));
    EXPECT_FALSE(wc.swapchain_invalidated);
    EXPECT_EQ(wc.current_frame, 0u);
    EXPECT_EQ(backend.swapchain_width(), 400u);
    EXPECT_EQ(backend.swapchain_height(), 300u);
    EXPECT_EQ(wc.swapchain.render_pass, render_pass) << "pipelines stay valid across resizes";
    EXPECT_GE(wc.command_buffers.size(), wc.in_flight_fences.size());
    ASSERT_TRUE(clear_frame(Color{0, 1, 0, 1}));
}

TEST_F(WindowBackendTest, SecondWindowContextRendersAndIsDestroyed) {
    WindowContext* first = backend.active_window();
    auto second = backend.create_window_context();
    second->id = 2;

    // Without a native window nothing is created.
    EXPECT_FALSE(backend.init_window_context(*second, 200, 150));
    EXPECT_EQ(second->surface, VK_NULL_HANDLE);

    GLFWwindow* other = open_window(200, 150);
    ASSERT_NE(other, nullptr);
    second->native_window = other;
    second->glfw_window = other;
    ASSERT_TRUE(backend.init_window_context(*second, 200, 150));
    EXPECT_NE(second->surface, VK_NULL_HANDLE);
    EXPECT_EQ(second->swapchain.extent.width, 200u);
    EXPECT_EQ(second->command_buffers.size(), second->swapchain.images.size());
    EXPECT_NE(second->uniform_region_base, first->uniform_region_base);
    // The windows take turns: a resource is released once the frames in flight of both
    // have passed.
    const auto first_images = static_cast<std::uint32_t>(first->in_flight_fences.size());
    const auto second_images = static_cast<std::uint32_t>(second->in_flight_fences.size());
    EXPECT_EQ(backend.deferral_frames(), std::max(2u, first_images + second_images));

    const PipelineHandle fill = backend.create_pipeline(PipelineType::GridFill);
    const BufferHandle ubo = uniform_buffer();
    const BufferHandle vb = vertices(test::left_half);
    for (WindowContext* wc : {first, second.get(), first, second.get()}) {
        backend.set_active_window(wc);
        ASSERT_TRUE(begin_frame());
        backend.begin_render_pass(Color{0, 0, 1, 1});
        draw_solid(fill, ubo, vb, 6, Color{1, 0, 0, 1}, static_cast<float>(backend.swapchain_width()),
                   static_cast<float>(backend.swapchain_height()));
        backend.end_render_pass();
        backend.end_frame();
    }
    std::vector<Rgba> pixels(200 * 150);
    ASSERT_TRUE(backend.readback_framebuffer(pixels[0].data(), 200, 150));
    EXPECT_EQ(pixels[75 * 200 + 5], (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixels[75 * 200 + 195], (Rgba{0, 0, 255, 255}));

    // A capture restricted to the second window waits through frames of the first.
    std::vector<Rgba> captured(200 * 150, Rgba{1, 2, 3, 4});
    backend.request_framebuffer_capture(captured[0].data(), 200, 150, second.get());
    backend.set_active_window(first);
    ASSERT_TRUE(clear_frame(Color{0, 1, 0, 1}));
    EXPECT_EQ(captured[0], (Rgba{1, 2, 3, 4}));
    backend.set_active_window(second.get());
    ASSERT_TRUE(clear_frame(Color{1, 1, 0, 1}));
    EXPECT_EQ(captured[0], (Rgba{255, 255, 0, 255}));

    backend.set_active_window(first);
    backend.destroy_window_context(*second);
    EXPECT_EQ(second->surface, VK_NULL_HANDLE);
    EXPECT_TRUE(second->command_buffers.empty());
    EXPECT_TRUE(second->in_flight_fences.empty());
    EXPECT_EQ(backend.deferral_frames(), std::max(2u, first_images));

    // Minimised window: the host reports 0 x 0, so the swapchain extent answers, then the
    // pending size.
    std::uint32_t width = 0, height = 0;
    second->pending_width = 640;
    second->pending_height = 480;
    second->native_window = nullptr;
    EXPECT_TRUE(backend.query_window_framebuffer_size(*second, width, height));
    EXPECT_EQ(width, 200u);  // the old extent stays in the record
    second->swapchain.extent = {0, 0};
    EXPECT_TRUE(backend.query_window_framebuffer_size(*second, width, height));
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
}

TEST_F(WindowBackendTest, DestroyingTheActiveWindowLeavesNoActiveWindow) {
    WindowContext* first = backend.active_window();
    auto second = backend.create_window_context();
    second->id = 2;
    GLFWwindow* other = open_window(200, 150);
    ASSERT_NE(other, nullptr);
    second->native_window = other;
    second->glfw_window = other;
    ASSERT_TRUE(backend.init_window_context(*second, 200, 150));
    backend.set_active_window(second.get());
    ASSERT_TRUE(clear_frame(Color{0, 0, 0, 1}));

    backend.destroy_window_context(*second);
    second.reset();
    EXPECT_EQ(backend.active_window(), nullptr) << "points at the destroyed record";
    EXPECT_FALSE(backend.begin_frame());
    backend.set_active_window(first);  // the first window goes with shutdown
}

TEST_F(WindowBackendTest, ShutdownIsSafeWithoutActiveWindowAndWithFramesInFlight) {
    const TextureHandle texture = backend.create_texture(8, 8, nullptr);
    const BufferHandle buffer = backend.create_buffer(BufferUsage::Storage, 64);
    ASSERT_TRUE(clear_frame(Color{0, 0, 0, 1}));
    // Frames are still in flight: both are parked, not destroyed under the GPU.
    backend.destroy_texture(texture);
    backend.destroy_buffer(buffer);
    EXPECT_EQ(backend.pending_release_count(), 2u);

    // The window manager takes the first window over and tears it down itself.
    std::unique_ptr<WindowContext> adopted = backend.adopt_initial_window();
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(backend.active_window(), nullptr);
    EXPECT_FALSE(backend.begin_frame());
    backend.destroy_window_context(*adopted);
    backend.shutdown();
    backend.shutdown();
}

TEST_F(WindowBackendTest, PerWindowImGuiContextLivesAndDiesWithTheWindow) {
    auto second = backend.create_window_context();
    second->id = 2;
    GLFWwindow* other = open_window(240, 180);
    ASSERT_NE(other, nullptr);
    second->native_window = other;
    second->glfw_window = other;
    ASSERT_EQ(ImGui::GetCurrentContext(), nullptr);
    ASSERT_TRUE(backend.init_window_context_with_imgui(*second, 240, 180));
    ASSERT_NE(second->imgui_context, nullptr);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr) << "the previous context is restored";
    EXPECT_EQ(backend.active_window()->id, 0u) << "the previous active window is restored";

    // One interface frame drawn into the window's render pass.
    WindowContext* first = backend.active_window();
    backend.set_active_window(second.get());
    ImGui::SetCurrentContext(second->imgui_context);
    ASSERT_TRUE(begin_frame());
    backend.begin_render_pass(Color{0, 0, 0, 1});
    ImGui_ImplVulkan_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    ImGui::Begin("probe");
    ImGui::Text("quorvel");
    ImGui::End();
    ImGui::Render();
    ImGui_ImplVulkan_RenderDrawData(ImGui::GetDrawData(), second->current_cmd);
    backend.end_render_pass();
    backend.end_frame();

    ASSERT_TRUE(resize(other, 300, 200));
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(backend.query_window_framebuffer_size(*second, width, height));
    backend.set_active_window(first);
    ASSERT_TRUE(backend.recreate_swapchain_for_with_imgui(*second, width, height));
    EXPECT_EQ(second->swapchain.extent.width, 300u);
    EXPECT_EQ(backend.active_window(), first);
    EXPECT_EQ(ImGui::GetCurrentContext(), second->imgui_context);

    // Destroying the window whose context is current leaves no context current.
    backend.destroy_window_context(*second);
    EXPECT_EQ(second->imgui_context, nullptr);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

}  // namespace
}  // namespace quorvel
