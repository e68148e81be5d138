// The timeline panel, the curve editor drawing and its window, driven through the CPU ImGui
// harness.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "anim/animation_curve_editor.hpp"
#include "anim/keyframe_interpolator.hpp"
#include "anim/timeline_editor.hpp"
#include "harness/imgui_harness.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/timeline/curve_editor_panel.hpp"
#include "ui/timeline/draw_probe.hpp"
#include "ui/timeline/panel_buttons.hpp"
#include "ui/timeline/timeline_panel.hpp"

namespace quorvel {
namespace {

const ui::ThemeColors& colors() { return ui::ThemeManager::instance().colors(); }

TEST(TimelinePanel, HeightSlidesInAndOut) {
    // At 60 frames per second a fifth of the remaining gap each frame.
    std::vector<float> shown;
    float h = 0.0f;
    while (h != timeline_panel::shown_height && shown.size() < 100) {
        h = timeline_panel::step_height(h, true, 1.0f / 60.0f);
        shown.push_back(h);
    }
    ASSERT_GE(shown.size(), 3u);
    EXPECT_FLOAT_EQ(shown[0], 40.0f);
    EXPECT_FLOAT_EQ(shown[1], 72.0f);
    EXPECT_FLOAT_EQ(shown[2], 97.6f);
    EXPECT_EQ(shown.back(), 200.0f);
    EXPECT_GT(200.0f - shown[shown.size() - 2], 0.5f);  // landed from farther than 0.5 px
    EXPECT_LT(shown.size(), 40u);

    h = 200.0f;
    h = timeline_panel::step_height(h, false, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(h, 160.0f);
    for (int i = 0; i < 60; ++i) h = timeline_panel::step_height(h, false, 1.0f / 60.0f);
    EXPECT_EQ(h, 0.0f);

    // No time passing moves nothing: the panel stays below 1 px and is not drawn.
    for (const float dt : {0.0f, -1.0f, NAN}) EXPECT_EQ(timeline_panel::step_height(0.0f, true, dt), 0.0f);
    EXPECT_EQ(timeline_panel::step_height(0.0f, true, 0.5f), 200.0f);  // a slow frame lands at once

    LayoutManager layout;
    timeline_panel::update_layout(layout, true, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(layout.bottom_panel_height(), 40.0f);
}

struct TimelinePanelFixture : ::testing::Test {
    test::ImGuiHarness h{1600, 1000};
    TimelineEditor timeline;
    ImFont* icon_font = nullptr;

    void draw(const LayoutManager* layout) {
        h.bare_frame([&] { timeline_panel::draw(timeline, layout, icon_font, colors()); });
    }
    ImGuiWindow* panel() const {
        ImGuiWindow* w = ImGui::FindWindowByName("##timeline_panel");
        return w != nullptr && w->Active ? w : nullptr;  // begun in the last frame
    }
    // Clicks the transport button n (0 step back, 1 stop, 2 play, 3 step forward) of a
    // panel whose left edge is at x0 and top at y0.
    void click_button(int n, float x0, float y0, const LayoutManager* layout) {
        h.mouse_move(x0 + 16.0f + 38.0f * static_cast<float>(n) + 16.0f, y0 + 8.0f + 16.0f);
        draw(layout);
        h.mouse_down();
        draw(layout);
        h.mouse_up();
        draw(layout);
    }
};

TEST_F(TimelinePanelFixture, SitsAboveTheStatusBarBetweenRailAndInspector) {
    LayoutManager layout;
    layout.set_inspector_visible(true);
    layout.update(1600, 1000, 0.0f);  // no animation: rail 72, inspector 320
    layout.set_bottom_panel_height(200.0f);
    draw(&layout);
    ImGuiWindow* w = panel();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Pos.x, 72.0f);
    EXPECT_EQ(w->Pos.y, 772.0f);
    EXPECT_EQ(w->Size.x, 1208.0f);
    EXPECT_EQ(w->Size.y, 200.0f);
    // The accent line along its top edge, and the timeline inset by the padding.
    const test::ColorBox strip = test::color_box(h.draw_data(), ui::pack(colors().accent, 180));
    EXPECT_EQ(strip.min.x, 72.0f);
    EXPECT_EQ(strip.max.x, 1280.0f);
    EXPECT_EQ(strip.min.y, 771.0f);
    EXPECT_EQ(strip.max.y, 773.0f);
    const test::ColorBox ruler = test::color_box(h.draw_data(), IM_COL32(40, 40, 40, 255));
    EXPECT_EQ(ruler.min.x, 72.0f + 16.0f + 140.0f);
    EXPECT_EQ(ruler.max.x, 72.0f + 16.0f + 1208.0f - 32.0f);

    layout.set_bottom_panel_height(0.9f);  // below one pixel: not drawn
    draw(&layout);
    EXPECT_EQ(panel(), nullptr);

    draw(nullptr);  // without a layout: 200 px from x = 48
    w = panel();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Pos.x, 48.0f);
    EXPECT_EQ(w->Pos.y, 772.0f);
    EXPECT_EQ(w->Size.x, 1552.0f);
}

TEST_F(TimelinePanelFixture, TransportButtonsDriveThePlaybackWithAnIconFont) {
    // Without an icon font there are no buttons: a click where play would be does nothing.
    click_button(2, 48.0f, 772.0f, nullptr);
    EXPECT_EQ(timeline.playback_state(), PlaybackState::Stopped);

    icon_font = h.fonts().icon;
    click_button(2, 48.0f, 772.0f, nullptr);
    EXPECT_EQ(timeline.playback_state(), PlaybackState::Playing);
    click_button(2, 48.0f, 772.0f, nullptr);  // now the pause button
    EXPECT_EQ(timeline.playback_state(), PlaybackState::Paused);
    click_button(3, 48.0f, 772.0f, nullptr);
    EXPECT_NEAR(timeline.playhead(), 1.0f / 60.0f, 1e-6f);
    click_button(3, 48.0f, 772.0f, nullptr);
    click_button(0, 48.0f, 772.0f, nullptr);
    EXPECT_NEAR(timeline.playhead(), 1.0f / 60.0f, 1e-6f);
    click_button(1, 48.0f, 772.0f, nullptr);
    EXPECT_EQ(timeline.playback_state(), PlaybackState::Stopped);
    EXPECT_EQ(timeline.playhead(), 0.0f);
}

TEST(PanelButtons, ToggleButtonFlipsItsFlag) {
    test::ImGuiHarness h(400, 200);
    bool flag = true;
    int clicks = 0;
    auto body = [&] { clicks += panel_toggle_button(colors(), "Grid", flag) ? 1 : 0; };
    h.mouse_move(10, 10);
    h.frame(body);
    h.mouse_down();
    h.frame(body);
    h.mouse_up();
    h.frame(body);
    EXPECT_FALSE(flag);
    EXPECT_EQ(clicks, 1);
    // Everything pushed is popped: the stacks are as they were.
    h.frame([&] {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        const int colours = g.ColorStack.Size;
        const int vars = g.StyleVarStack.Size;
        const int fonts = g.FontStack.Size;
        panel_toggle_button(colors(), "Grid", flag);
        panel_icon_button("x", true, false, h.fonts().icon, colors(), 24.0f);
        panel_icon_button("y", false, true, h.fonts().icon, colors(), 24.0f);
        EXPECT_EQ(g.ColorStack.Size, colours);
        EXPECT_EQ(g.StyleVarStack.Size, vars);
        EXPECT_EQ(g.FontStack.Size, fonts);
    });
}

// Two channels over [0, 10] x [0, 1] drawn 600 x 300 at the display's corner.
struct CurveDrawing : ::testing::Test {
    test::ImGuiHarness h{1600, 1000};
    KeyframeInterpolator interpolator;
    AnimationCurveEditor editor;
    std::uint32_t a = 0;

    void SetUp() override {
        a = interpolator.add_channel("a", 0.0f);
        TypedKeyframe k;
        k.time = 2.0f;
        k.value = 0.2f;
        k.interp = InterpMode::CubicBezier;
        interpolator.add_keyframe(a, k);
        k.time = 8.0f;
        k.value = 0.8f;
        interpolator.add_keyframe(a, k);
        editor.set_interpolator(&interpolator);
        editor.view().v_min = 0.0f;
        editor.view().v_max = 1.0f;
    }
    void draw() {
        h.frame([&] { editor.draw(600.0f, 300.0f); });
    }
};

TEST_F(CurveDrawing, GridCurvesKeyframesHandlesAndPlayhead) {
    editor.set_playhead(5.0f);
    editor.select_keyframe(a, 1);
    draw();
    const ImDrawData* data = h.draw_data();
    EXPECT_EQ(editor.view().width, 600.0f);
    EXPECT_EQ(editor.view().height, 300.0f);
    EXPECT_EQ(editor.view().origin_x, 0.0f);

    const test::ColorBox background = test::color_box(data, IM_COL32(25, 25, 30, 255));
    EXPECT_EQ(background.max.x, 600.0f);
    EXPECT_EQ(background.max.y, 300.0f);
    EXPECT_GT(test::color_box(data, IM_COL32(50, 50, 55, 255)).vertices, 0);
    EXPECT_GT(test::color_box(data, IM_COL32(80, 80, 90, 255)).vertices, 0);  // the zero lines

    // The curve in the first palette colour at alpha 200 (no display: id 1 gives entry 1).
    const Color c = AnimationCurveEditor::palette()[a % 8];
    const ImU32 curve = IM_COL32(static_cast<int>(c.r * 255), static_cast<int>(c.g * 255),
                                 static_cast<int>(c.b * 255), 200);
    const test::ColorBox line = test::color_box(data, curve);
    ASSERT_GT(line.vertices, 0);
    EXPECT_LE(line.max.y, 300.0f - 0.2f * 300.0f + 6.0f);  // flat before 2 s at 0.2

    // The selected keyframe at (480, 60); handles of Bezier keyframes shown.
    const test::ColorBox selected = test::color_box(data, IM_COL32(255, 255, 100, 255));
    EXPECT_NEAR((selected.min.x + selected.max.x) / 2.0f, 480.0f, 0.01f);
    EXPECT_NEAR((selected.min.y + selected.max.y) / 2.0f, 60.0f, 0.01f);
    EXPECT_GT(test::color_box(data, IM_COL32(180, 180, 180, 200)).vertices, 0);

    const test::ColorBox playhead = test::color_box(data, IM_COL32(255, 80, 80, 200));
    EXPECT_NEAR((playhead.min.x + playhead.max.x) / 2.0f, 300.0f, 0.51f);

    // Tangents off, grid off, playhead out of view, values shown.
    editor.set_show_tangents(false);
    editor.set_show_grid(false);
    editor.set_show_values(true);
    editor.set_playhead(12.0f);
    draw();
    data = h.draw_data();
    EXPECT_EQ(test::color_box(data, IM_COL32(180, 180, 180, 200)).vertices, 0);
    EXPECT_EQ(test::color_box(data, IM_COL32(50, 50, 55, 255)).vertices, 0);
    EXPECT_EQ(test::color_box(data, IM_COL32(255, 80, 80, 200)).vertices, 0);
    EXPECT_GT(test::color_box(data, IM_COL32(200, 200, 200, 180)).vertices, 0);

    // A hidden channel is not drawn.
    editor.set_channel_visible(a, false);
    draw();
    EXPECT_EQ(test::color_box(h.draw_data(), IM_COL32(255, 255, 100, 255)).vertices, 0);
}

TEST_F(CurveDrawing, DegenerateAndHugeViewsStillEndTheFrame) {
    const std::vector<CurveViewTransform> views = {
        {5, 5, 1, 1, 0, 0, 0, 0}, {1e9f, 1e9f + 64.0f, -1e30f, 1e30f, 0, 0, 0, 0},
        {0, 3e38f, 0, 1, 0, 0, 0, 0}, {NAN, 1, 0, 1, 0, 0, 0, 0}};
    for (const CurveViewTransform& v : views) {
        editor.view() = v;
        draw();
    }
    AnimationCurveEditor unlinked;
    h.frame([&] { unlinked.draw(600.0f, 300.0f); });
    EXPECT_EQ(test::color_box(h.draw_data(), IM_COL32(25, 25, 30, 255)).vertices, 0);
}

struct CurveEditorPanelFixture : CurveDrawing {
    TimelineEditor timeline;
    bool open = true;
    bool fit_request = true;
    ImFont* icon_font = nullptr;

    void panel() {
        h.bare_frame([&] {
            curve_editor_panel::draw(editor, &timeline, icon_font, colors(), open, fit_request);
        });
    }
    ImGuiWindow* window() const { return ImGui::FindWindowByName("Curve Editor"); }
    void click(float x, float y) {
        h.mouse_move(x, y);
        panel();
        h.mouse_down();
        panel();
        h.mouse_up();
        panel();
    }
    // Moves the pointer along the window's first content row until the item `label` is
    // hovered; false when it never is.
    bool find_item(const char* label, ImVec2& at) {
        ImGuiWindow* w = window();
        const ImGuiID id = w->GetID(label);
        const float y = w->DC.CursorStartPos.y + 12.0f;
        for (float x = w->Pos.x + 2.0f; x < w->Pos.x + w->Size.x; x += 4.0f) {
            h.mouse_move(x, y);
            panel();
            if (ImGui::GetCurrentContext()->HoveredIdPreviousFrame == id || ImGui::GetHoveredID() == id) {
                at = ImVec2(x, y);
                return true;
            }
        }
        return false;
    }
};

TEST_F(CurveEditorPanelFixture, OpensCentredFitsOnceAndFollowsThePlayhead) {
    interpolator.remove_channel(a);
    panel();  // no channel yet: the fit waits
    EXPECT_TRUE(fit_request);
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Pos.x, 520.0f);
    EXPECT_EQ(w->Pos.y, 210.0f);
    EXPECT_EQ(w->Size.x, 560.0f);
    EXPECT_EQ(w->Size.y, 380.0f);

    const std::uint32_t c = interpolator.add_channel("c", 0.0f);
    TypedKeyframe k;
    k.time = 1.0f;
    k.value = 5.0f;
    interpolator.add_keyframe(c, k);
    k.time = 3.0f;
    interpolator.add_keyframe(c, k);
    timeline.set_playhead(2.5f);
    panel();
    EXPECT_FALSE(fit_request);
    EXPECT_FLOAT_EQ(editor.view().t_min, 0.8f);
    EXPECT_FLOAT_EQ(editor.view().t_max, 3.2f);
    EXPECT_FLOAT_EQ(editor.view().v_min, 4.9f);
    EXPECT_EQ(editor.playhead(), 2.5f);

    editor.reset_view();
    panel();  // fitted once only
    EXPECT_FLOAT_EQ(editor.view().t_max, 10.0f);
}

TEST_F(CurveEditorPanelFixture, ButtonsTogglesAndTheCloseButton) {
    icon_font = h.fonts().icon;
    panel();
    editor.view().t_max = 50.0f;
    ImVec2 at;
    ASSERT_TRUE(find_item("Grid", at));
    click(at.x, at.y);
    EXPECT_FALSE(editor.show_grid());
    ASSERT_TRUE(find_item("Tangents", at));
    click(at.x, at.y);
    EXPECT_FALSE(editor.show_tangents());
    // The fit button is the row's first item.
    ImGuiWindow* w = window();
    click(w->DC.CursorStartPos.x + 12.0f, w->DC.CursorStartPos.y + 12.0f);
    EXPECT_FLOAT_EQ(editor.view().t_max, 8.6f);  // keyframes at 2 and 8 s
    EXPECT_TRUE(open);

    // The close button at the title bar's right end writes the flag back.
    const float title = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2.0f;
    click(w->Pos.x + w->Size.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() * 0.5f,
          w->Pos.y + title * 0.5f);
    EXPECT_FALSE(open);
}

}  // namespace
}  // namespace quorvel
