// The timeline panel and the curve editor window drawn by a window's interface layer and
// rendered by Vulkan into the off-screen target on the CPU device, read back and written to
// anim-png/ for a person to look at; the checks read pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include <imgui.h>

#include "anim/animation_curve_editor.hpp"
#include "anim/keyframe_interpolator.hpp"
#include "anim/timeline_editor.hpp"
#include "render/image_exporter.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/timeline/timeline_panel.hpp"

namespace quorvel {
namespace {

// The off-screen target's size; the readback buffer, the pixel index and the layout all use these
// two constants.
constexpr std::uint32_t kWidth = 1600;
constexpr std::uint32_t kHeight = 1000;

TEST(AnimationPanelsGpu, RenderedOffScreenThroughTheInterface) {
    ui::ThemeManager::instance().set_theme("dark");
    // The count is taken before any Vulkan work so that the final check compares only messages
    // raised during this test.
    const std::uint64_t messages_before = vk::validation_message_count();
    ASSERT_TRUE(vk::check_validation_layer_support())
        << "the Khronos validation layer (vulkan-validationlayers) is not installed";
    VulkanBackend backend;
    // Validation is switched on before init, so the closing count check covers everything the
    // backend does afterwards.
    backend.set_validation(true);
    ASSERT_TRUE(backend.init(true));
    ASSERT_TRUE(backend.create_offscreen_framebuffer(kWidth, kHeight));
    ImGuiIntegration ui;
    ASSERT_TRUE(ui.init_headless(backend, kWidth, kHeight));

    KeyframeInterpolator interpolator;
    TimelineEditor timeline;
    // The timeline and the curve editor share one interpolator, so tracks and keyframes added
    // through the timeline are the channels the editor draws.
    timeline.set_interpolator(&interpolator);
    // The returned id names this track in the keyframe, selection and curve editor calls that
    // follow.
    const std::uint32_t opacity = timeline.add_animated_track("Opacity", 1.0f, Color{0.4f, 0.76f, 1.0f, 1.0f});
    const std::uint32_t size = timeline.add_animated_track("Marker size", 0.0f, Color{1.0f, 0.6f, 0.3f, 1.0f});
    timeline.add_animated_keyframe(opacity, 0.5f, 0.1f, static_cast<int>(InterpMode::EaseInOut));
    timeline.add_animated_keyframe(opacity, 4.0f, 0.9f, static_cast<int>(InterpMode::CubicBezier));
    timeline.add_animated_keyframe(opacity, 8.0f, 0.3f, static_cast<int>(InterpMode::Linear));
    timeline.add_animated_keyframe(size, 2.0f, 0.6f, static_cast<int>(InterpMode::Spring));
    timeline.add_animated_keyframe(size, 9.0f, 0.2f, static_cast<int>(InterpMode::Linear));
    timeline.select_keyframe(size, 9.0f);
    timeline.set_playhead(6.0f);
    AnimationCurveEditor editor;
    editor.set_interpolator(&interpolator);
    // Index 1 is the opacity track's second keyframe, the one added at 4.0 s.
    editor.select_keyframe(opacity, 1);

    ui.set_timeline_editor(&timeline);
    ui.set_curve_editor(&editor);
    ui.show_timeline = true;
    ui.show_curve_editor = true;
    LayoutManager& layout = ui.layout_manager();

    ImGuiIntegration::HeadlessFrameInput input;
    input.display_width = static_cast<float>(kWidth);
    input.display_height = static_cast<float>(kHeight);
    input.delta_time = 0.5f;  // a slow frame: the panel lands at once
    // Every frame builds the interface, and ui.render is always called; only when on_gpu is true
    // is that output recorded inside a render pass.
    auto frame = [&](bool on_gpu) {
        ui.new_frame_headless(input);
        // The height is stepped before drawing; with the 0.5 s step it reaches 200 px in one call,
        // which the height check after the frames relies on.
        timeline_panel::update_layout(layout, ui.show_timeline, input.delta_time);
        const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
        ImDrawList* back = ImGui::GetBackgroundDrawList();
        const Rect canvas = layout.canvas_rect();
        // Filled on the background draw list, so the canvas colour lies under every window.
        back->AddRectFilled(ImVec2(canvas.x, canvas.y), ImVec2(canvas.x + canvas.w, canvas.y + canvas.h),
                            ui::pack(c.bg_canvas));
        ui.draw_timeline_panel();
        ui.draw_curve_editor_panel();
        if (on_gpu) {
            ASSERT_TRUE(backend.begin_frame());
            backend.begin_render_pass(Color{c.bg_primary.r, c.bg_primary.g, c.bg_primary.b, 1.0f});
        }
        ui.render(backend);
        if (on_gpu) {
            backend.end_render_pass();
            backend.end_frame();
        }
    };
    // ImGui places and sizes new windows over its first frames, so two frames run without the GPU
    // and only the third is rendered and read back.
    frame(false);
    frame(false);
    frame(true);
    EXPECT_EQ(layout.bottom_panel_height(), 200.0f);
    // The fit request is cleared once the editor has channels to fit.
    EXPECT_FALSE(ui.curve_editor_fit_requested);

    // Four bytes per pixel: 1600 × 1000 × 4 = 6,400,000 bytes.
    std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
    ASSERT_TRUE(backend.readback_framebuffer(rgba.data(), kWidth, kHeight));
    std::filesystem::create_directories("anim-png");
    EXPECT_TRUE(ImageExporter::write_png("anim-png/animation-panels-vulkan.png", rgba.data(), kWidth, kHeight));

    auto is = [&](std::uint32_t x, std::uint32_t y, int r, int g, int b) {
        // Row-major RGBA; for example pixel (488, 800) starts at byte 4 × (800 × 1600 + 488) =
        // 5,121,952.
        const std::size_t i = 4 * (std::size_t{y} * kWidth + x);
        return rgba[i] == r && rgba[i + 1] == g && rgba[i + 2] == b;
    };
    // The timeline's ruler in the panel (above the status bar, right of the rail) and the
    // curve editor's plotting area in its centred window.
    bool ruler = false;
    // x = 72 rail + 16 padding + 400 lands inside the ruler; rows 800–899 are searched for its
    // 40,40,40 background.
    for (std::uint32_t y = 800; y < 900 && !ruler; ++y) ruler = is(72 + 16 + 400, y, 40, 40, 40);
    EXPECT_TRUE(ruler);
    bool curves = false;
    for (std::uint32_t y = 320; y < 560 && !curves; y += 3) curves = is(560, y, 25, 25, 30);
    EXPECT_TRUE(curves);
    // The playhead's head, red, on the ruler's top edge.
    bool playhead = false;
    for (std::uint32_t y = 800; y < 900 && !playhead; ++y) {
        // The search starts at the ruler's left edge, past the 140 px header column, and looks for
        // the playhead's red.
        for (std::uint32_t x = 72 + 16 + 140; x < 1500 && !playhead; ++x) playhead = is(x, y, 255, 80, 80);
    }
    EXPECT_TRUE(playhead);

    ui.shutdown();
    backend.shutdown();
    // The count is read after shutdown, so messages raised while tearing down are counted too.
    EXPECT_EQ(vk::validation_message_count(), messages_before)
        << "the validation layer reported problems (see standard error)";
}

}  // namespace
}  // namespace quorvel
