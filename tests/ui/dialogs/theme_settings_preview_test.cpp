// The theme settings window (captions, switching, closing) and the preview window's drawing
// (plot box, miniature step, placeholder wave).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "harness/imgui_harness.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel {
namespace {

// Each test starts with the "night" theme applied to ImGui and the settings window switched on;
// the destructor sets "dark" again because the theme manager is a shared singleton that outlives
// the fixture.
struct ThemeWindow : ::testing::Test {
    ThemeWindow() {
        themes.set_theme("night");
        // Applying the theme here gives the ImGui style a known starting point, so the switching
        // test's "before" colour comes from night.
        themes.apply_to_imgui();
        ui.show_theme_settings = true;
    }
    ~ThemeWindow() override { themes.set_theme("dark"); }
    // Only the theme settings window is drawn, so hover and click results can only come from its
    // items.
    void frame() { h.bare_frame([this] { ui.draw_theme_settings(); }); }
    ImGuiWindow* window() { return ImGui::FindWindowByName("Theme Settings"); }
    // Scans the window's middle for the item; true when ImGui hovers it.
    bool hover(const std::string& label, float x_from_left = -1.0f) {
        ImGuiWindow* w = window();
        if (w == nullptr) return false;
        // The ID is the hash of the full label, blanks and "##" suffix included, seeded with the
        // window's ID. A label whose leading blanks change gets a different ID.
        const ImGuiID id = ImHashStr(label.c_str(), 0, w->ID);
        // A negative offset means the window's middle; otherwise the offset counts from the left
        // edge.
        const float x = w->Pos.x + (x_from_left < 0 ? w->Size.x / 2 : x_from_left);
        // Rows 3 px apart, from 2 px below the top to 1 px above the bottom. Each row moves the
        // mouse and draws a frame so ImGui can update HoveredId; the first hovered row wins.
        for (float y = w->Pos.y + 2; y < w->Pos.y + w->Size.y - 1; y += 3) {
            h.mouse_move(x, y);
            frame();
            if (GImGui->HoveredId == id) return true;
        }
        return false;
    }
    // Press and release fall in separate frames, because an ImGui button reports its click on the
    // release that follows a press over it.
    void click() {
        h.mouse_down();
        frame();
        h.mouse_up();
        frame();
    }

    ui::ThemeManager& themes = ui::ThemeManager::instance();
    test::ImGuiHarness h{1600, 1000};
    ImGuiIntegration ui;
};

TEST_F(ThemeWindow, CentredFixedSizeWithCurrentThemeMarked) {
    frame();
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    // Centred: (1600 - 360) / 2 = 620 and (1000 - 320) / 2 = 340.
    EXPECT_FLOAT_EQ(w->Pos.x, (1600 - 360) / 2.0f);
    EXPECT_FLOAT_EQ(w->Pos.y, (1000 - 320) / 2.0f);
    EXPECT_FLOAT_EQ(w->Size.x, 360.0f);
    EXPECT_FLOAT_EQ(w->Size.y, 320.0f);
    // The current theme after two blanks, the others after four.
    for (const char* label : {"  Night##theme_night", "    Dark##theme_dark",
                              "    Light##theme_light", "    High Contrast##theme_high_contrast"})
        EXPECT_TRUE(hover(label)) << label;
}

TEST_F(ThemeWindow, AClickSwitchesImGuiStyleAndPlotColours) {
    frame();
    const ImVec4 before = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    const ui::Color canvas_before = themes.colors().bg_canvas;
    ASSERT_TRUE(hover("    Light##theme_light"));
    click();
    EXPECT_EQ(themes.current_theme_name(), "light");
    const ImVec4 after = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    // Only the red channel is compared.
    EXPECT_NE(before.x, after.x);
    EXPECT_NE(themes.colors().bg_canvas, canvas_before);
    // Light now has two blanks, so its ID changed. Finding it proves the marker moved, and the
    // window stays open.
    EXPECT_TRUE(hover("  Light##theme_light"));
    EXPECT_TRUE(ui.show_theme_settings);
}

TEST_F(ThemeWindow, CloseButtonEndsTheWindow) {
    frame();
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    // The scan column is 24 + 45 = 69 px in from the right edge.
    ASSERT_TRUE(hover("Close", w->Size.x - 24 - 45));
    click();
    EXPECT_FALSE(ui.show_theme_settings);
    frame();
    EXPECT_FALSE(window()->Active);
}

// The preview window, drawn in a context of its own display size.
struct Preview : ::testing::Test {
    // The expected colours below are read from the dark palette.
    Preview() { ui::ThemeManager::instance().set_theme("dark"); }
    void draw(test::ImGuiHarness& h, Figure* figure) {
        h.bare_frame([&] { ui.build_preview_ui("Attitude", figure); });
    }
    ImU32 plot_box() const { return ui::pack(ui::ThemeManager::instance().colors().bg_secondary, 200); }
    ImU32 wave() const { return ui::pack(ui::ThemeManager::instance().colors().accent, 200); }
    ImGuiIntegration ui;
};

TEST_F(Preview, PlotBoxFollowsTheWindowAndVanishesWhenTooSmall) {
    test::ImGuiHarness h(280, 200);
    draw(h, nullptr);
    EXPECT_TRUE(h.drew_color(plot_box()));
    // Everything drawn stays inside the box from (7.5, 31.5) to (272.5, 192.5).
    EXPECT_TRUE(h.drew_inside(ImVec2(7.5f, 31.5f), ImVec2(272.5f, 192.5f)));
    EXPECT_TRUE(h.drew_color(wave()));  // no figure: the placeholder

    // At 20 px high there is no room for the plot box or the wave; only bg_tertiary at full alpha
    // is drawn.
    test::ImGuiHarness low(280, 20);
    draw(low, nullptr);
    EXPECT_FALSE(low.drew_color(plot_box()));
    EXPECT_FALSE(low.drew_color(wave()));
    EXPECT_TRUE(low.drew_color(ui::pack(ui::ThemeManager::instance().colors().bg_tertiary, 255)));
}

// A plateau over indices 1 to 4 is drawn with a step of 1 (100 points) and stepped over with
// a step of 5 (1000 points): the step decides which points the miniature visits.
TEST_F(Preview, LineMiniatureStepsThroughLongSeries) {
    for (const int n : {100, 1000}) {
        Figure figure{FigureConfig{800, 600}};
        Axes& axes = figure.subplot(1, 1, 1);
        std::vector<float> xs(n), ys(n, 0.0f);
        for (int i = 0; i < n; ++i) xs[i] = static_cast<float>(i);
        // Only points 1 to 4 reach the top of the y range; all others stay at 0.
        for (int i = 1; i <= 4; ++i) ys[i] = 100.0f;
        axes.line(xs, ys).color = Color{1, 0, 0, 1};
        axes.xlim(0, n - 1);
        axes.ylim(0, 100);
        test::ImGuiHarness h(280, 200);
        draw(h, &figure);
        // A vertex of the series colour in the top tenth of the plot box: the plateau.
        bool spike = false;
        const ImDrawData* data = h.draw_data();
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
                spike = spike || (v.col == IM_COL32(255, 0, 0, 220) && v.pos.y < 32 + 16);
        EXPECT_EQ(spike, n == 100) << n;
        EXPECT_FALSE(h.drew_color(wave())) << n;
    }
}

// A hidden line, a bar-only figure and a figure with only 3D axes each leave the placeholder wave;
// a scatter series counts as drawable.
TEST_F(Preview, NothingDrawableShowsTheWave) {
    Figure hidden{FigureConfig{800, 600}};
    const float xs[] = {0, 1, 2}, ys[] = {0, 1, 0};
    hidden.subplot(1, 1, 1).line(xs, ys).visible = false;
    Figure other{FigureConfig{800, 600}};
    other.subplot(1, 1, 1).bar(xs, ys);
    Figure only_3d{FigureConfig{800, 600}};
    only_3d.subplot3d(1, 1, 1);
    for (Figure* f : {&hidden, &other, &only_3d}) {
        // Each figure gets a fresh harness, so drew_color sees only that figure's frame.
        test::ImGuiHarness h(280, 200);
        draw(h, f);
        EXPECT_TRUE(h.drew_color(wave()));
    }
    Figure scatter{FigureConfig{800, 600}};
    scatter.subplot(1, 1, 1).scatter(xs, ys);
    test::ImGuiHarness h(280, 200);
    draw(h, &scatter);
    EXPECT_FALSE(h.drew_color(wave()));
}

}  // namespace
}  // namespace quorvel
