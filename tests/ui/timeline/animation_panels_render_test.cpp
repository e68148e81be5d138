// Renders the timeline panel and the curve editor window at a real size through the CPU
// harness and writes the picture to anim-png/ in the working folder, for a person to look at;
// the checks read pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>

#include "anim/animation_curve_editor.hpp"
#include "anim/keyframe_interpolator.hpp"
#include "anim/timeline_editor.hpp"
#include "harness/imgui_harness.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/timeline/curve_editor_panel.hpp"
#include "ui/timeline/timeline_panel.hpp"

namespace quorvel {
namespace {

void fill(const Rect& r, const ui::Color& c) {
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h),
                                                  ui::pack(c));
}

class AnimationPanelsRender : public ::testing::TestWithParam<const char*> {};

TEST_P(AnimationPanelsRender, TimelinePanelAndCurveEditorAt1600x1000) {
    ui::ThemeManager& themes = ui::ThemeManager::instance();
    themes.set_theme(GetParam());
    test::ImGuiHarness h(1600, 1000);
    themes.apply_to_imgui();

    LayoutManager layout;
    layout.set_inspector_visible(true);
    layout.update(1600, 1000, 0.0f);

    KeyframeInterpolator interpolator;
    TimelineEditor timeline;
    timeline.set_interpolator(&interpolator);
    timeline.set_duration(12.0f);
    timeline.set_view_range(0.0f, 12.0f);
    const std::uint32_t opacity = timeline.add_animated_track("Line opacity", 1.0f, Color{0.4f, 0.76f, 1.0f, 1.0f});
    const std::uint32_t width = timeline.add_animated_track("Line width", 2.0f, Color{1.0f, 0.6f, 0.3f, 1.0f});
    const std::uint32_t azimuth = timeline.add_animated_track("Camera azimuth (degrees, orbit)", 0.0f,
                                                              Color{0.5f, 0.9f, 0.5f, 1.0f});
    timeline.add_animated_keyframe(opacity, 0.0f, 0.2f, static_cast<int>(InterpMode::CubicBezier));
    timeline.add_animated_keyframe(opacity, 3.0f, 1.0f, static_cast<int>(InterpMode::CubicBezier));
    timeline.add_animated_keyframe(opacity, 7.5f, 0.4f, static_cast<int>(InterpMode::CubicBezier));
    timeline.add_animated_keyframe(opacity, 11.0f, 0.9f, static_cast<int>(InterpMode::Linear));
    timeline.add_animated_keyframe(width, 1.0f, 0.5f, static_cast<int>(InterpMode::EaseInOut));
    timeline.add_animated_keyframe(width, 6.0f, 0.0f, static_cast<int>(InterpMode::Step));
    timeline.add_animated_keyframe(width, 9.0f, 0.8f, static_cast<int>(InterpMode::Linear));
    timeline.add_animated_keyframe(azimuth, 2.0f, 0.1f, static_cast<int>(InterpMode::Spring));
    timeline.add_animated_keyframe(azimuth, 8.0f, 0.7f, static_cast<int>(InterpMode::Linear));
    timeline.select_keyframe(opacity, 3.0f);
    timeline.set_track_locked(azimuth, true);
    timeline.set_track_visible(width, false);
    timeline.set_loop_region(2.0f, 9.0f);
    // Playing shows the pause glyph on the accent; paused tints the play glyph.
    timeline.toggle_play();
    if (std::string(GetParam()) == "light") timeline.pause();
    timeline.set_playhead(4.25f);

    AnimationCurveEditor editor;
    editor.set_interpolator(&interpolator);
    editor.select_keyframe(opacity, 1);
    interpolator.channel(opacity)->keyframes[2].tangent_mode = TangentMode::Aligned;
    editor.set_show_values(true);
    bool open = true;
    bool fit_request = true;

    auto body = [&] {
        timeline_panel::update_layout(layout, true, 1.0f / 60.0f);
        const ui::ThemeColors& c = themes.colors();
        fill(layout.command_bar_rect(), c.bg_secondary);
        fill(layout.nav_rail_rect(), c.bg_secondary);
        fill(layout.canvas_rect(), c.bg_canvas);
        fill(layout.inspector_rect(), c.bg_secondary);
        fill(layout.status_bar_rect(), c.bg_tertiary);
        timeline_panel::draw(timeline, &layout, h.fonts().icon, c);
        curve_editor_panel::draw(editor, &timeline, h.fonts().icon, c, open, fit_request);
    };
    for (int i = 0; i < 40; ++i) h.bare_frame(body);  // the panel slides all the way in
    // Hover the play button so its hover look shows.
    h.mouse_move(72 + 16 + 2 * 38 + 16, 772 + 8 + 16);
    for (int i = 0; i < 3; ++i) h.bare_frame(body);
    ASSERT_EQ(layout.bottom_panel_height(), 200.0f);

    const std::vector<std::uint8_t> img = h.rasterize();
    std::filesystem::create_directories("anim-png");
    ASSERT_TRUE(h.write_png(std::string("anim-png/animation-panels-") + GetParam() + ".png", img));

    auto pixel = [&](int x, int y) {
        const std::size_t i = 4 * (static_cast<std::size_t>(y) * 1600 + static_cast<std::size_t>(x));
        return std::vector<int>{img[i], img[i + 1], img[i + 2]};
    };
    // The ruler's background inside the panel, right of the header column, below the buttons.
    bool ruler = false;
    for (int y = 772 + 40; y < 900 && !ruler; ++y) ruler = pixel(72 + 16 + 300, y) == std::vector<int>{40, 40, 40};
    EXPECT_TRUE(ruler);
    // The curve editor's plotting area is its own dark background somewhere in the window.
    bool curve_background = false;
    for (int y = 320; y < 560 && !curve_background; y += 7) {
        curve_background = pixel(560, y) == std::vector<int>{25, 25, 30};
    }
    EXPECT_TRUE(curve_background);
    EXPECT_FALSE(fit_request);
}

INSTANTIATE_TEST_SUITE_P(Themes, AnimationPanelsRender, ::testing::Values("dark", "light"));

}  // namespace
}  // namespace quorvel
