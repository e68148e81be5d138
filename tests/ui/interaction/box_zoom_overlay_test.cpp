/*
 * Exercises the box-zoom band overlay as an InputHandler drives it: the fixture shows a 100 x 50
 * data range in a 1200 x 700 viewport at (200, 150), mouse and key calls start, move, apply or
 * cancel a box, and each frame calls overlay.update before drawing through the ImGui harness. The
 * handler must be in BoxZoom mode and linked to the overlay before any drag. Assertions read back
 * the overlay's opacity and rect, and the vertices and colours the harness recorded.
 */
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "harness/imgui_harness.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/interaction/box_zoom_overlay.hpp"
#include "ui/window/input_handler.hpp"

namespace quorvel {
namespace {

constexpr float W = 1600.0f;
constexpr float H = 1000.0f;
// One 60 Hz step, used both for the harness frame and for overlay.update, so fade rates in the
// tests are multiples of it.
constexpr float dt = 1.0f / 60.0f;

class BoxZoomBand : public ::testing::Test {
protected:
    test::ImGuiHarness h{W, H, dt};
    Figure fig{FigureConfig{1600, 1000}};
    // Relies on fig being declared before ax, since ax binds to a subplot of the constructed
    // figure.
    Axes& ax = fig.subplot(1, 1, 1);
    InputHandler handler;
    BoxZoomOverlay overlay;
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();

    void SetUp() override {
        ax.xlim(0, 100);
        ax.ylim(0, 50);
        ax.viewport = {200, 150, 1200, 700};
        handler.set_figure(&fig);
        handler.set_active_axes(&ax);
        // Same rectangle as ax.viewport; the guide tests depend on its left edge at x = 200.
        handler.set_viewport(200, 150, 1200, 700);
        handler.set_tool_mode(ToolMode::BoxZoom);
        overlay.set_input_handler(&handler);
    }
    // Starts a box from (x0, y0) and drags it to (x1, y1).
    void drag(double x0, double y0, double x1, double y1) {
        // A left-button press with no modifiers starts the box; the move stretches it.
        handler.on_mouse_button(0, 1, 0, x0, y0);
        handler.on_mouse_move(x1, y1);
    }
    void frame() {
        overlay.update(dt);
        h.bare_frame([&] { overlay.draw(ImGui::GetForegroundDrawList(), W, H); });
    }
    // Searches every command list for a vertex of exactly this colour within 0.01 px of the point.
    bool has_vertex(ImVec2 at, ImU32 color) const {
        const ImDrawData* data = h.draw_data();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
                if (v.col == color && std::fabs(v.pos.x - at.x) < 0.01f && std::fabs(v.pos.y - at.y) < 0.01f) return true;
            }
        }
        return false;
    }
    // Alpha is truncated, so op = 0.5 gives 127, not 128.
    ImU32 border(float op) const { return ui::pack(colors.selection_border, static_cast<int>(op * 255.0f)); }
    ImU32 label_plate() const { return ui::pack(colors.bg_elevated, 224); }
    // Guides carry 24% of the border alpha: at op 1 that is int(61.2) = 61.
    ImU32 guide(float op) const { return ui::pack(colors.selection_border, static_cast<int>(op * 0.24f * 255.0f)); }
};

TEST_F(BoxZoomBand, FadesInWhileDraggedAndOutWhereItEnded) {
    drag(400, 300, 800, 600);
    frame();
    EXPECT_TRUE(overlay.active());
    // The first frame raises opacity by 12 per second times dt, which is 0.2.
    EXPECT_NEAR(overlay.opacity(), 12.0f * dt, 1e-6);
    // At 0.2 per frame, opacity reaches 1 by the fifth frame and stays clamped there.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FLOAT_EQ(overlay.opacity(), 1.0f);
    EXPECT_TRUE(h.drew_color(border(1.0f)));
    // An 8 x 8 handle on each corner, in the border colour.
    for (const ImVec2 corner : {ImVec2(400, 300), ImVec2(800, 300), ImVec2(800, 600), ImVec2(400, 600)}) {
        // Opposite corners at ±4 px pin the 8 x 8 handle around each band corner.
        EXPECT_TRUE(has_vertex({corner.x - 4, corner.y - 4}, border(1.0f))) << corner.x << "," << corner.y;
        EXPECT_TRUE(has_vertex({corner.x + 4, corner.y + 4}, border(1.0f))) << corner.x << "," << corner.y;
    }

    handler.on_mouse_move(900, 650);
    frame();
    handler.on_mouse_button(0, 0, 0, 900, 650);  // applied: the band fades out in place
    frame();
    EXPECT_FALSE(overlay.active());
    // Fading out runs slower than fading in: one frame removes 8 dt, about 0.133.
    EXPECT_NEAR(overlay.opacity(), 1.0f - 8.0f * dt, 1e-6);
    EXPECT_FLOAT_EQ(overlay.rect()[2], 900);
    // The 10 px margin leaves room for the corner handles around the last rect, (400, 300)–(900,
    // 650).
    EXPECT_TRUE(h.drew_inside({390, 290}, {910, 660}));
    int frames = 1;
    // The 200-frame cap makes a band that never fades fail the check below instead of looping
    // forever.
    while (overlay.opacity() > 0.0f && frames < 200) {
        frame();
        ++frames;
    }
    EXPECT_LT(frames, 40);  // gone once below 0.01, about half a second
    EXPECT_EQ(h.vertex_count(), 0u);
    EXPECT_FLOAT_EQ(overlay.rect()[3], 650);
}

TEST_F(BoxZoomBand, SizeLabelOnlyForBoxesBigEnough) {
    struct Case {
        float w, h;
        bool label;
    };
    // Boxes must be at least 30 px wide and 20 px high; each case steps one side just below or at
    // the limit.
    const Case cases[] = {{29, 100, false}, {30, 19, false}, {30, 20, true}, {400, 300, true}};
    for (const Case& c : cases) {
        // A fresh overlay per case starts at zero opacity; cancel_box_zoom ends the shared
        // handler's drag before the next case.
        BoxZoomOverlay band;
        band.set_input_handler(&handler);
        drag(400, 300, 400 + c.w, 300 + c.h);
        for (int i = 0; i < 30; ++i) {
            band.update(dt);
            h.bare_frame([&] { band.draw(ImGui::GetForegroundDrawList(), W, H); });
        }
        EXPECT_EQ(h.drew_color(label_plate()), c.label) << c.w << " x " << c.h;
        handler.cancel_box_zoom();
    }
}

TEST_F(BoxZoomBand, LabelTextInDataUnitsOrPixels) {
    // 120 x 70 pixels of a 1200 x 700 plot showing 100 x 50.
    EXPECT_EQ(overlay.dimension_text(400, 300, 520, 370), "10 \u00d7 5");
    handler.set_active_axes(nullptr);
    EXPECT_EQ(overlay.dimension_text(400, 300, 520, 380), "120 \u00d7 80 px");
    BoxZoomOverlay alone;
    // With no handler at all, pixel sizes are rounded: 33.4 gives 33 and 20.6 gives 21.
    EXPECT_EQ(alone.dimension_text(0, 0, 33.4f, 20.6f), "33 \u00d7 21 px");
}

TEST_F(BoxZoomBand, LabelPlateKeepsItsAlphaWhileTheTextFades) {
    drag(400, 300, 800, 600);
    for (int i = 0; i < 30; ++i) frame();
    handler.cancel_box_zoom();
    frame();
    frame();
    const float op = overlay.opacity();
    ASSERT_GT(op, 0.5f);
    ASSERT_LT(op, 1.0f);
    EXPECT_TRUE(h.drew_color(label_plate()));
    // The plate and its outline keep fixed alphas (224 and 96) while the border follows the fading
    // opacity.
    EXPECT_TRUE(h.drew_color(ui::pack(colors.border_default, 96)));
    EXPECT_TRUE(h.drew_color(border(op)));
}

TEST_F(BoxZoomBand, GuidesNeedTheSwitchAndAnActiveAxes) {
    drag(400, 300, 800, 600);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_TRUE(h.drew_color(guide(1.0f)));
    // The guides reach the plot area's left and right edges.
    EXPECT_TRUE(h.drew_inside({199, 297}, {401, 303}));
    overlay.show_crosshair = false;
    frame();
    EXPECT_FALSE(h.drew_color(guide(1.0f)));
    overlay.show_crosshair = true;
    frame();
    ASSERT_TRUE(h.drew_inside({199, 297}, {401, 303}));
    // The plot under the band goes (a held press keeps its axes otherwise): the band fades
    // out without guides.
    handler.forget_axes(&ax);
    frame();
    EXPECT_FALSE(h.drew_inside({199, 297}, {401, 303}));
}

TEST_F(BoxZoomBand, CtrlDragInThePanToolShowsTheBandToo) {
    handler.set_tool_mode(ToolMode::Pan);
    // Modifier 2 is the Ctrl held in the test's name; in Pan mode it still opens a box.
    handler.on_mouse_button(0, 1, 2, 400, 300);
    handler.on_mouse_move(700, 500);
    frame();
    EXPECT_TRUE(overlay.active());
    handler.on_key(256, 1, 0);  // Escape
    frame();
    EXPECT_FALSE(overlay.active());
    // After the cancel, opacity is below the single fade-in step the first frame gave.
    EXPECT_LT(overlay.opacity(), 12.0f * dt);
}

// The band over a plot-like backdrop at full size, for looking at.
TEST_F(BoxZoomBand, RendersAtRealSize) {
    ui::ThemeManager::instance().set_theme("night");
    ui::ThemeManager::instance().apply_to_imgui();
    drag(520, 330, 980, 610);
    for (int i = 0; i < 30; ++i) {
        overlay.update(dt);
        h.bare_frame([&] {
            ImDrawList* bg = ImGui::GetBackgroundDrawList();
            const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
            // The backdrop fills the 1200 x 700 plot area with a 10 x 10 grid of 120 x 70 px
            // cells.
            bg->AddRectFilled(ImVec2(200, 150), ImVec2(1400, 850), ui::pack(c.bg_canvas));
            for (int k = 0; k <= 10; ++k) {
                const float x = 200 + 120.0f * k;
                const float y = 150 + 70.0f * k;
                bg->AddLine(ImVec2(x, 150), ImVec2(x, 850), ui::pack(c.grid_major));
                bg->AddLine(ImVec2(200, y), ImVec2(1400, y), ui::pack(c.grid_major));
            }
            overlay.draw(ImGui::GetForegroundDrawList(), W, H);
        });
    }
    // Relative to the working directory the test runs in.
    std::filesystem::create_directories("ui-png");
    ASSERT_TRUE(h.write_png("ui-png/box-zoom-overlay.png"));
}

}  // namespace
}  // namespace quorvel
