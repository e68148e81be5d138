// The interface layer on the CPU Vulkan device with the validation layer on: a headless frame
// into the off-screen target, and a real window under X (Xvfb in CI) whose ImGui layer draws
// the canvas frame, the inspector and the status bar over a rendered plot. Both pictures are
// read back and written to ui-png/ for a person to look at; the checks read theme colours.
#include <gtest/gtest.h>
#include <imgui.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/image_exporter.hpp"
#include "render/renderer.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/input_handler.hpp"
#include "tests/ui/imgui/canvas_figure_layout.hpp"

namespace quorvel {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
// Size in pixels of the off-screen target, the window and every figure; each pixel lookup below
// indexes the read-back buffer as y * W + x over this width.
constexpr std::uint32_t W = 1600, H = 1000;

// Converts a theme colour to the 8-bit form the readback returns: each channel is clamped to 0..1,
// scaled by 255 and rounded, so 0.5 becomes lround(127.5) = 128; alpha is always 255.
Rgba rgba_of(const ui::Color& c) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), 255};
}
// Only red, green and blue are compared, so alpha never affects a match; each channel may differ
// by up to tolerance, and a tolerance of 0 demands an exact match.
bool near(const Rgba& a, const Rgba& b, int tolerance = 2) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

void place_figure(Figure& figure, const Rect& canvas) {
    // Fits the figure into the canvas rectangle using the shared test helper, with the full target
    // size passed along.
    test::place_figure_in_canvas(figure, canvas, W, H);
}

// Two sine curves on one axes.
void fill_figure(Figure& figure) {
    Axes& axes = figure.subplot(1, 1, 1);
    // 400 samples at a step of 0.05 cover x from 0 to 19.95 seconds.
    std::vector<float> x(400), roll(400), pitch(400);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(i) * 0.05f;
        // roll stays within ±0.6 and pitch within ±0.3, so the two curves are drawn apart on the
        // same axes.
        roll[i] = std::sin(x[i]) * 0.6f;
        pitch[i] = std::cos(x[i] * 0.7f) * 0.3f;
    }
    axes.line(x, roll).label("roll");
    axes.line(x, pitch).label("pitch");
    axes.title("Attitude");
    axes.xlabel("time (s)");
    axes.ylabel("angle (rad)");
}

void draw_hosts(ImGuiIntegration& ui, Figure& figure) {
    // Callers run this after starting an ImGui frame and before ui.render(backend), which submits
    // what these calls drew.
    ui.draw_canvas(figure);
    ui.draw_inspector(figure);
    ui.draw_status_bar();
}

// The window's interface state as the runtime would leave it before drawing.
void prepare(ImGuiIntegration& ui, InputHandler& input) {
    // Each test declares the handler before ui, so the handler is destroyed after ui and the
    // pointer stays valid while ui exists.
    ui.set_input_handler(&input);
    ui.layout_manager().set_inspector_visible(true);
    ui.inspector_open = true;
    // Open, fully faded in and on section 1 from the first frame, as if the runtime had already
    // animated the inspector in.
    ui.inspector_fade = 1.0f;
    ui.inspector_section = 1;
    ui.cursor_valid = true;
    // Cursor, zoom and GPU-time values give the status bar readouts something to show; their exact
    // digits are never checked.
    ui.cursor_data_x = 12.3456f;
    ui.cursor_data_y = -0.4321f;
    ui.zoom_level = 2.5f;
    ui.gpu_time_ms = 1.7f;
    ui.set_tool(ToolMode::BoxZoom);
}

// Samples the read-back frame at spots where only interface background should show and compares
// them with the current theme's colours; px must hold W * H pixels.
void expect_interface_colours(const std::vector<Rgba>& px, ImGuiIntegration& ui) {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    const Rect status = ui.layout_manager().status_bar_rect();
    const Rect inspector = ui.layout_manager().inspector_rect();
    // The colour the status bar is expected to fill with: bg_primary and bg_secondary mixed with
    // weight 0.45.
    ui::Color bar = ui::lerp(c.bg_primary, c.bg_secondary, 0.45f);
    // A spot of the status bar between its readouts and its right-hand group.
    const int sx = static_cast<int>(status.x + status.w * 0.6f), sy = static_cast<int>(status.y + status.h - 3);
    // On failure the sampled channels are printed so the actual colour can be compared with the
    // expected one.
    EXPECT_TRUE(near(px[sy * W + sx], rgba_of(bar)))
        << "status bar " << int(px[sy * W + sx][0]) << "," << int(px[sy * W + sx][1]) << "," << int(px[sy * W + sx][2]);
    // A point 6 pixels in from the inspector's bottom-right corner, expected to be plain
    // bg_secondary.
    const int ix = static_cast<int>(inspector.x + inspector.w - 6), iy = static_cast<int>(inspector.y + inspector.h - 6);
    EXPECT_TRUE(near(px[iy * W + ix], rgba_of(c.bg_secondary))) << "inspector";
    // Text of the status bar is lighter than its background somewhere along its middle.
    int lighter = 0;
    const int mid = static_cast<int>(status.y + status.h / 2);
    // Counts pixels in the first 400 columns of the bar's middle row whose red channel exceeds the
    // bar's red by more than 60; each comparison adds 0 or 1, and more than 10 hits is taken as
    // drawn text.
    for (int x = 0; x < 400; ++x) lighter += px[mid * W + x][0] > rgba_of(bar)[0] + 60;
    EXPECT_GT(lighter, 10) << "status bar text";
}

// Each test requires the validation layer and fails in TearDown if the layer reported anything
// while the test ran.
class InterfaceOnGpu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vk::check_validation_layer_support());
        // The count is recorded here and compared in TearDown, so messages from earlier tests are
        // not charged to this one.
        validation_before_ = vk::validation_message_count();
        // The theme is set before anything draws, so the colours the checks read from ThemeManager
        // are the ones the frames used.
        ui::ThemeManager::instance().set_theme("night");
        std::filesystem::create_directories("ui-png");
    }
    void TearDown() override {
        EXPECT_EQ(vk::validation_message_count(), validation_before_)
            << "the validation layer reported problems (see standard error)";
    }

private:
    std::uint64_t validation_before_ = 0;
};

TEST_F(InterfaceOnGpu, HeadlessFrameDrawsTheHostsIntoTheOffscreenTarget) {
    // Captures log lines so the swapchain-recreation check below can search them for
    // "reinitializing".
    test::LogCapture log;
    VulkanBackend backend;
    backend.set_validation(true);
    ASSERT_TRUE(backend.init(true));
    ASSERT_TRUE(backend.create_offscreen_framebuffer(W, H));
    {
        InputHandler handler;
        ImGuiIntegration ui;
        ASSERT_TRUE(ui.init_headless(backend, W, H));
        EXPECT_NE(ui.render_pass(), VK_NULL_HANDLE);
        // ui records into the backend's own render pass, which is why ui.render can run inside the
        // renderer's pass.
        EXPECT_EQ(ui.render_pass(), backend.render_pass());
        // Uploaded: only the atlas's alpha pixels stay in memory.
        EXPECT_EQ(ui.font_atlas()->TexPixelsRGBA32, nullptr);
        EXPECT_NE(ui.font_atlas()->TexPixelsAlpha8, nullptr);
        prepare(ui, handler);

        // The render pass did not change: only the image count is set, nothing restarts.
        log.clear();
        // The log is cleared first so only lines produced by on_swapchain_recreated are searched.
        const VkRenderPass pass = ui.render_pass();
        ui.on_swapchain_recreated(backend);
        EXPECT_EQ(ui.render_pass(), pass);
        for (const std::string& line : log.lines()) EXPECT_EQ(line.find("reinitializing"), std::string::npos);

        Renderer renderer(backend);
        ASSERT_TRUE(renderer.init());
        Figure figure(FigureConfig{W, H});
        fill_figure(figure);
        ImGuiIntegration::HeadlessFrameInput input;
        input.display_width = W;
        input.display_height = H;
        input.mouse_x = 900;
        input.mouse_y = 500;
        input.delta_time = 0.1f;  // long enough for the inspector to slide fully open
        // Per frame: new ImGui frame, figure placed in that frame's canvas rect, then figure, text
        // and hosts in one render pass; the readback sees the last of the three frames.
        for (int frame = 0; frame < 3; ++frame) {
            ui.new_frame_headless(input);
            place_figure(figure, ui.layout_manager().canvas_rect());
            ASSERT_TRUE(backend.begin_frame());
            renderer.begin_render_pass();
            renderer.render_figure_content(figure);
            renderer.render_text(W, H);
            draw_hosts(ui, figure);
            ui.render(backend);
            renderer.end_render_pass();
            backend.end_frame();
        }
        std::vector<Rgba> px(W * H);
        // readback_framebuffer fills W * H four-byte pixels starting at the first element's data.
        ASSERT_TRUE(backend.readback_framebuffer(px[0].data(), W, H));
        ImageExporter::write_png("ui-png/interface-headless.png", px[0].data(), W, H);
        expect_interface_colours(px, ui);

        // A figure without axes gets the welcome card; the cursor is outside every axes.
        Figure empty(FigureConfig{W, H});
        ui.cursor_valid = false;
        // The empty figure is neither placed nor drawn by the renderer; only the hosts draw inside
        // the pass.
        for (int frame = 0; frame < 2; ++frame) {
            ui.new_frame_headless(input);
            ASSERT_TRUE(backend.begin_frame());
            renderer.begin_render_pass();
            draw_hosts(ui, empty);
            ui.render(backend);
            renderer.end_render_pass();
            backend.end_frame();
        }
        ASSERT_TRUE(backend.readback_framebuffer(px[0].data(), W, H));
        ImageExporter::write_png("ui-png/interface-welcome.png", px[0].data(), W, H);
        const Rect canvas = ui.layout_manager().canvas_rect();
        // A point 20 pixels inside the canvas's left edge at mid height, expected to show plain
        // bg_canvas.
        const int x = static_cast<int>(canvas.x + 20), y = static_cast<int>(canvas.y + canvas.h / 2);
        EXPECT_TRUE(near(px[y * W + x], rgba_of(ui::ThemeManager::instance().colors().bg_canvas)));
        // Waits for the GPU before the scope ends, so nothing destroyed at the brace is still in
        // use.
        backend.wait_idle();
    }
    backend.shutdown();
}

// A long failure note is read whole: it is wrapped in the error colour over lines of its own
// above the readouts, across the width where the line of readouts has the frame-rate badges,
// and never on that line; after its time it is gone and the bar is one line again.
TEST_F(InterfaceOnGpu, StatusFailureNoteWrapsClearOfTheFrameRate) {
    VulkanBackend backend;
    backend.set_validation(true);
    ASSERT_TRUE(backend.init(true));
    ASSERT_TRUE(backend.create_offscreen_framebuffer(W, H));
    {
        InputHandler handler;
        ImGuiIntegration ui;
        ASSERT_TRUE(ui.init_headless(backend, W, H));
        prepare(ui, handler);
        std::string path = "/home/pilot/.config/quorvel/";
        // Repeating the folder name 12 times makes the note far wider than the bar, forcing it to
        // wrap.
        for (int i = 0; i < 12; ++i) path += "a-rather-long-folder-name/";
        // With true the note is treated as a failure; the checks below look for it in the theme's
        // error colour.
        ui.show_status_note("Workspace save failed: " + path + "workspace.quorvel", true);
        Figure empty(FigureConfig{W, H});
        ImGuiIntegration::HeadlessFrameInput input;
        input.display_width = W;
        input.display_height = H;
        input.delta_time = 1.0f / 60.0f;  // the frame-rate badge is not in the error colour
        std::vector<Rgba> px(W * H);
        // Draws two frames holding only the status bar over a black clear, then reads back; an
        // ASSERT failing in here only returns from the lambda, not from the test.
        auto draw_frames = [&] {
            for (int frame = 0; frame < 2; ++frame) {
                ui.new_frame_headless(input);
                ASSERT_TRUE(backend.begin_frame());
                // A black clear means error-coloured pixels can only come from the bar.
                backend.begin_render_pass(quorvel::Color{0.0f, 0.0f, 0.0f, 1.0f});
                ui.draw_status_bar();
                ui.render(backend);
                backend.end_render_pass();
                backend.end_frame();
            }
            ASSERT_TRUE(backend.readback_framebuffer(px[0].data(), W, H));
        };
        draw_frames();
        ImageExporter::write_png("ui-png/interface-status-note.png", px[0].data(), W, H);

        const Rect status = ui.layout_manager().status_bar_rect();
        const Rgba error = rgba_of(ui::ThemeManager::instance().colors().error);
        // Right edge of the note's region: the bar width minus 172 pixels for the right-hand
        // group, floored at 0, then 16 pixels less; a bar at x 0 and 1600 wide gives 1412.
        const float clip_right = status.x + std::max(status.w - 172.0f, 0.0f) - 16.0f;
        // The line of readouts and badges is the bar's last.
        const float readouts = status.y + status.h - LayoutManager::status_bar_height;
        // Counts pixels within 40 per channel of the error colour in the half-open box [from, to)
        // by [top, bottom).
        auto error_pixels = [&](float from, float to, float top, float bottom) {
            int n = 0;
            for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y)
                for (int x = static_cast<int>(from); x < static_cast<int>(to); ++x)
                    n += near(px[y * W + x], error, 40);
            return n;
        };
        // A bar taller than one standard line means the note took lines of its own.
        ASSERT_GT(status.h, LayoutManager::status_bar_height) << "the bar did not grow";
        EXPECT_GT(error_pixels(status.x + 300, clip_right, status.y, readouts), 50) << "the note is drawn";
        EXPECT_GT(error_pixels(clip_right + 1, status.x + status.w, status.y, readouts), 0)
            << "the note is cut before the frame rate";
        // The last line right of clip_right, where the frame-rate badges sit, must hold no error
        // colour.
        EXPECT_EQ(error_pixels(clip_right + 1, status.x + status.w, readouts, status.y + status.h), 0)
            << "the note reaches the frame-rate badge";

        // Moves the note's start 9 seconds back so it has expired by the next frames.
        ui.status_note_since -= std::chrono::seconds(9);
        draw_frames();
        // status still holds the taller rectangle from before expiry, so this scan covers every
        // line the note used.
        EXPECT_EQ(error_pixels(status.x, status.x + status.w, status.y, status.y + status.h), 0)
            << "an old note is gone";
        EXPECT_TRUE(ui.status_note.empty());
        EXPECT_EQ(ui.layout_manager().status_bar_rect().h, LayoutManager::status_bar_height);
        backend.wait_idle();
    }
    backend.shutdown();
}

TEST_F(InterfaceOnGpu, WindowUnderXShowsTheHostsOverThePlot) {
    // glfwInit fails without a display, and the test is skipped rather than failed.
    if (glfwInit() != GLFW_TRUE) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
    // No client API, since Vulkan draws into the window; not resizable, so the framebuffer keeps
    // the size the swapchain is built with.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(W, H, "Quorvel interface", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        VulkanBackend backend;
        backend.set_validation(true);
        ASSERT_TRUE(backend.init(false));
        ASSERT_TRUE(backend.create_surface(window));
        int fw = 0, fh = 0;
        glfwGetFramebufferSize(window, &fw, &fh);
        // Only the width is compared; the swapchain is then created at W by H.
        ASSERT_EQ(fw, static_cast<int>(W));
        ASSERT_TRUE(backend.create_swapchain(W, H));
        {
            InputHandler handler;
            ImGuiIntegration ui;
            ASSERT_TRUE(ui.init(backend, window, true));
            // A second init on the same window returns true without creating anything again.
            EXPECT_TRUE(ui.init(backend, window, true));  // the second creates nothing
            EXPECT_EQ(ImGui::GetCurrentContext(), ui.imgui_context());
            EXPECT_EQ(ui.render_pass(), backend.render_pass());
            prepare(ui, handler);

            Renderer renderer(backend);
            ASSERT_TRUE(renderer.init());
            Figure figure(FigureConfig{W, H});
            fill_figure(figure);
            int presented = 0;
            // Up to 80 attempts to present 6 frames; when begin_frame fails, ImGui::EndFrame
            // closes the frame new_frame opened, so the next attempt starts a fresh one.
            for (int attempt = 0; attempt < 80 && presented < 6; ++attempt) {
                glfwPollEvents();
                ui.new_frame();
                place_figure(figure, ui.layout_manager().canvas_rect());
                draw_hosts(ui, figure);
                if (!backend.begin_frame()) {
                    ImGui::EndFrame();
                    continue;
                }
                renderer.begin_render_pass();
                renderer.render_figure_content(figure);
                renderer.render_text(W, H);
                ui.render(backend);
                renderer.end_render_pass();
                backend.end_frame();
                ++presented;
            }
            ASSERT_EQ(presented, 6);
            std::vector<Rgba> px(W * H);
            ASSERT_TRUE(backend.readback_framebuffer(px[0].data(), W, H));
            ImageExporter::write_png("ui-png/interface-window.png", px[0].data(), W, H);
            expect_interface_colours(px, ui);

            // The plot shows through the canvas: its middle is not the interface's colour.
            const Rect canvas = ui.layout_manager().canvas_rect();
            const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
            const int cx = static_cast<int>(canvas.x + canvas.w / 2), cy = static_cast<int>(canvas.y + canvas.h / 2);
            // Tolerance 0, so only an exact bg_secondary pixel at the canvas centre fails.
            EXPECT_FALSE(near(px[cy * W + cx], rgba_of(c.bg_secondary), 0));
            backend.wait_idle();
            // shutdown must leave no ImGui context current, as the next line checks.
            ui.shutdown();
            EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
        }
        backend.shutdown();
    }
    // The window is destroyed only after the backend that made a surface from it has shut down.
    glfwDestroyWindow(window);
    glfwTerminate();
}

}  // namespace
}  // namespace quorvel
