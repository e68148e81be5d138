// The interface layer's lifecycle and capture queries on the CPU: a VulkanBackend that was
// never started leaves the integration without its Vulkan renderer, so frames run and draw
// data is made but nothing is recorded.
#include "ui/imgui/imgui_integration.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "headless_integration.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/dock_system.hpp"

namespace quorvel {
namespace {

using ImGuiIntegrationCpu = test::HeadlessIntegration;

TEST(ImGuiIntegrationLifecycle, NullWindowFailsAndLeavesNothingBehind) {
    VulkanBackend backend;
    ImGuiIntegration ui;
    ImGuiContext* before = ImGui::GetCurrentContext();
    EXPECT_FALSE(ui.init(backend, nullptr, false));
    EXPECT_FALSE(ui.is_initialized());
    EXPECT_EQ(ui.imgui_context(), nullptr);
    EXPECT_EQ(ImGui::GetCurrentContext(), before);
    EXPECT_FALSE(ui.wants_capture_mouse());
    EXPECT_FALSE(ui.wants_capture_keyboard());
}

TEST(ImGuiIntegrationLifecycle, InitFailuresInsideAreLoggedWithTheirReason) {
    test::LogCapture log;
    VulkanBackend backend;
    ImGuiIntegration ui;
    ASSERT_TRUE(ui.init_headless(backend, 640, 480));
    EXPECT_EQ(log.count("imgui: ImGui's Vulkan renderer not started: the Vulkan device is not running"), 1u);
    EXPECT_TRUE(ui.is_initialized());
    EXPECT_TRUE(ui.is_headless());
    EXPECT_EQ(ui.render_pass(), VK_NULL_HANDLE);
}

TEST_F(ImGuiIntegrationCpu, SecondInitCreatesNothing) {
    ImGuiContext* context = ui.imgui_context();
    ImFontAtlas* atlas = ui.font_atlas();
    LayoutManager* layout = &ui.layout_manager();
    ImFont* body = ui.font_body;
    EXPECT_TRUE(ui.init_headless(backend, 800, 600));
    EXPECT_TRUE(ui.init(backend, nullptr, false));  // already initialised wins over the null window
    EXPECT_EQ(ui.imgui_context(), context);
    EXPECT_EQ(ui.font_atlas(), atlas);
    EXPECT_EQ(&ui.layout_manager(), layout);
    EXPECT_EQ(ui.font_body, body);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1280.0f);
}

TEST_F(ImGuiIntegrationCpu, FiveFontsEachHoldTheIcons) {
    struct Case {
        ImFont* font;
        float size;
    };
    const Case cases[] = {{ui.font_body, 16.0f},  {ui.font_label, 11.5f}, {ui.font_icon, 20.0f},
                          {ui.font_title, 20.0f}, {ui.font_menu, 14.0f}};
    for (const Case& c : cases) {
        ASSERT_NE(c.font, nullptr);
        EXPECT_FLOAT_EQ(c.font->FontSize, c.size);
        EXPECT_EQ(c.font->ContainerAtlas, ui.font_atlas());
        EXPECT_NE(c.font->FindGlyphNoFallback(0xF201), nullptr) << "chart-line icon at " << c.size;
        EXPECT_NE(c.font->FindGlyphNoFallback(0xF00D), nullptr) << "xmark icon at " << c.size;
        EXPECT_NE(c.font->FindGlyphNoFallback(0x2014), nullptr) << "em dash at " << c.size;
    }
    EXPECT_NE(ui.font_icon, ui.font_title);
    EXPECT_EQ(ImGui::GetIO().FontDefault, ui.font_body);
    EXPECT_EQ(ImGui::GetIO().Fonts, ui.font_atlas());
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavNoCaptureKeyboard);
}

TEST_F(ImGuiIntegrationCpu, ShutdownBringsBackTheContextThatWasCurrent) {
    ImGuiContext* other = ImGui::CreateContext();
    ImGui::SetCurrentContext(other);
    ui.shutdown();
    EXPECT_FALSE(ui.is_initialized());
    EXPECT_FALSE(ui.has_layout());
    EXPECT_EQ(ImGui::GetCurrentContext(), other);
    EXPECT_NE(ui.font_atlas(), nullptr);  // lives until the object goes

    // Its own context current: none is current afterwards.
    ASSERT_TRUE(ui.init_headless(backend, 320, 200));
    EXPECT_EQ(ImGui::GetCurrentContext(), ui.imgui_context());
    ui.shutdown();
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    ImGui::DestroyContext(other);
}

TEST_F(ImGuiIntegrationCpu, HeadlessFrameWritesItsInputAndLaysOutTheWindow) {
    ImGuiIntegration::HeadlessFrameInput input;
    input.display_width = 1000;
    input.display_height = 600;
    input.delta_time = 0;  // falls back to 1/60 s
    input.mouse_x = 123;
    input.mouse_y = 45;
    input.mouse_down[1] = true;
    input.wheel = 2;
    input.wheel_h = -1;
    input.framebuffer_scale = 2;
    ImGui::SetCurrentContext(nullptr);  // the frame makes its own context current
    ui.new_frame_headless(input);
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(ImGui::GetCurrentContext(), ui.imgui_context());
    EXPECT_EQ(io.DisplaySize.x, 1000.0f);
    EXPECT_FLOAT_EQ(io.DeltaTime, 1.0f / 60.0f);
    EXPECT_EQ(io.MousePos.x, 123.0f);
    EXPECT_TRUE(io.MouseDown[1]);
    EXPECT_FALSE(io.MouseDown[0]);
    EXPECT_EQ(io.MouseWheel, 2.0f);
    EXPECT_EQ(io.MouseWheelH, -1.0f);
    EXPECT_EQ(io.DisplayFramebufferScale.y, 2.0f);
    EXPECT_EQ(ui.layout_manager().window_width(), 1000.0f);
    EXPECT_EQ(ui.layout_manager().status_bar_rect().y, 600.0f - LayoutManager::status_bar_height);
    ui.render(backend);
    EXPECT_NE(ImGui::GetDrawData(), nullptr);
}

// Whether ImGui takes the mouse, case by case.
TEST_F(ImGuiIntegrationCpu, WantsCaptureMouseTruthTable) {
    Figure figure(FigureConfig{1280, 720});
    figure.subplot(1, 1, 1);
    const Rect canvas = [&] {
        frame(0, 0, false, nullptr);
        return ui.layout_manager().canvas_rect();
    }();
    const float cx = canvas.x + canvas.w / 2, cy = canvas.y + canvas.h / 2;

    // A plain canvas: the plot gets the mouse.
    auto plain = [&] { ui.draw_canvas(figure); };
    settle(cx, cy, false, plain);
    EXPECT_FALSE(ui.wants_capture_mouse());
    EXPECT_FALSE(ui.wants_capture_keyboard());

    // A panel lying over the canvas takes it.
    auto with_panel = [&] {
        ui.draw_canvas(figure);
        ImGui::SetNextWindowPos(ImVec2(cx - 100, cy - 60));
        ImGui::SetNextWindowSize(ImVec2(200, 120));
        ImGui::Begin("Panel", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::Button("Apply");
        ImGui::End();
    };
    settle(cx, cy, false, with_panel);
    EXPECT_TRUE(ui.wants_capture_mouse());
    // Beside the panel, still on the canvas: the plot again.
    settle(cx + 300, cy, false, with_panel);
    EXPECT_FALSE(ui.wants_capture_mouse());

    // A popup opened over the canvas takes the mouse once it is over the popup.
    ImVec2 popup_pos, popup_size;
    bool open_popup = true;
    auto with_popup = [&] {
        ui.draw_canvas(figure);
        if (open_popup) ImGui::OpenPopup("axes_menu");
        open_popup = false;
        if (ImGui::BeginPopup("axes_menu")) {
            ImGui::Selectable("Link X");
            ImGui::Selectable("Copy series");
            popup_pos = ImGui::GetWindowPos();
            popup_size = ImGui::GetWindowSize();
            ImGui::EndPopup();
        }
    };
    settle(cx, cy, false, with_popup);
    ASSERT_GT(popup_size.x, 0.0f);
    settle(popup_pos.x + popup_size.x / 2, popup_pos.y + popup_size.y / 2, false, with_popup);
    EXPECT_TRUE(ui.wants_capture_mouse());
    ImGui::SetCurrentContext(ui.imgui_context());
    ImGui::CloseCurrentPopup();

    // An item held down keeps the mouse wherever it goes, even onto the bare canvas.
    auto outside_panel = [&] {
        ui.draw_canvas(figure);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(60, 40));
        ImGui::Begin("Tools", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoDecoration);
        ImGui::Button("Go", ImVec2(40, 20));
        ImGui::End();
    };
    settle(20, 15, false, outside_panel);
    frame(20, 15, true, outside_panel);
    frame(cx, cy, true, outside_panel);
    frame(cx, cy, true, outside_panel);
    EXPECT_TRUE(ImGui::IsAnyItemActive());
    EXPECT_TRUE(ui.wants_capture_mouse());
    settle(cx, cy, false, outside_panel);
    EXPECT_FALSE(ui.wants_capture_mouse());

    // Outside the canvas: over a window yes, over nothing no.
    settle(20, 15, false, outside_panel);
    EXPECT_TRUE(ui.wants_capture_mouse());
    settle(200, 20, false, outside_panel);  // command bar zone, nothing drawn there
    EXPECT_FALSE(ui.wants_capture_mouse());
}

// An event that comes before the next frame is judged where it lands: over a window drawn
// in the last frame the interface takes it, over the bare canvas the plot does, whatever the
// last frame's hover said. A pane's tab strip belongs to the interface.
TEST_F(ImGuiIntegrationCpu, CaptureAtAPointUsesTheLastFramesWindowsNotItsHover) {
    Figure figure(FigureConfig{1280, 720});
    figure.subplot(1, 1, 1);
    frame(0, 0, false, nullptr);
    const Rect canvas = ui.layout_manager().canvas_rect();
    const float cx = canvas.x + canvas.w / 2, cy = canvas.y + canvas.h / 2;
    auto with_panel = [&] {
        ui.draw_canvas(figure);
        ImGui::SetNextWindowPos(ImVec2(cx - 100, cy - 60));
        ImGui::SetNextWindowSize(ImVec2(200, 120));
        ImGui::Begin("Panel", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::End();
    };
    settle(cx + 300, cy, false, with_panel);  // last seen on the bare canvas
    EXPECT_FALSE(ui.wants_capture_mouse());
    EXPECT_TRUE(ui.wants_capture_mouse_at(cx, cy));
    EXPECT_FALSE(ui.wants_capture_mouse_at(cx + 300, cy));
    settle(cx, cy, false, with_panel);  // last seen on the panel
    EXPECT_TRUE(ui.wants_capture_mouse());
    EXPECT_FALSE(ui.wants_capture_mouse_at(cx + 300, cy));
    EXPECT_TRUE(ui.wants_capture_mouse_at(cx + 90, cy + 50));

    DockSystem dock;
    dock.update_layout(canvas);
    ui.set_dock_system(&dock);
    EXPECT_TRUE(ui.wants_capture_mouse_at(canvas.x + 300, canvas.y + 10));
    EXPECT_FALSE(ui.wants_capture_mouse_at(canvas.x + 300, canvas.y + 40));
    ui.set_dock_system(nullptr);
}

// The query answers for the integration's own context, whichever is current.
TEST_F(ImGuiIntegrationCpu, CaptureQueriesReadTheirOwnContext) {
    auto panel = [&] {
        ImGui::SetNextWindowPos(ImVec2(300, 300));
        ImGui::SetNextWindowSize(ImVec2(200, 100));
        ImGui::Begin("Over", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::End();
    };
    settle(350, 350, false, panel);
    ImGuiContext* other = ImGui::CreateContext();
    ImGui::SetCurrentContext(other);
    EXPECT_TRUE(ui.wants_capture_mouse());
    EXPECT_EQ(ImGui::GetCurrentContext(), other);
    ImGui::DestroyContext(other);
}

TEST(ImGuiIntegrationLifecycle, FrameOperationsBeforeInitDoNothing) {
    VulkanBackend backend;
    ImGuiIntegration ui;
    ImGuiContext* before = ImGui::GetCurrentContext();
    ui.new_frame();
    ui.new_frame_headless({});
    ui.render(backend);
    ui.on_swapchain_recreated(backend);
    ui.shutdown();
    ui.enable_docking();
    EXPECT_EQ(ImGui::GetCurrentContext(), before);
    EXPECT_FALSE(ui.has_layout());
    ui.update_layout(800, 600, 0.016f);
    EXPECT_FALSE(ui.has_layout());
    ui.layout_manager();
    EXPECT_TRUE(ui.has_layout());  // the accessor makes a default one
}

}  // namespace
}  // namespace quorvel
