// Renders the pane tab headers, splitters, plot overlays, menus, the theme settings window
// and the preview window at 1600 x 1000 through the CPU harness and writes the pictures to
// ui-png/ in the working folder, for a person to look at; the checks read a few pixels.
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/series_clipboard.hpp"
#include "harness/imgui_harness.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/input_handler.hpp"

namespace quorvel {
namespace {

// Paints on ImGui's background draw list, so the rectangle lies under every window and overlay
// drawn later in the same frame.
void fill(const Rect& r, const ui::Color& c) {
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h),
                                                  ui::pack(c));
}

// A window's canvas split in two panes with tabs, a 2 x 2 figure with linked and live axes,
// and the overlays on top.
struct Scene {
    // Order matters here. The theme is applied before the layout update, the layout's canvas rect
    // feeds dock.update_layout, and that update must come after the split so content_bounds below
    // has values.
    explicit Scene(const char* theme) {
        ui::ThemeManager::instance().set_theme(theme);
        ui::ThemeManager::instance().set_data_palette("default");
        ui::ThemeManager::instance().apply_to_imgui();
        ui.layout_manager().update(1600, 1000, 0.0f);
        canvas = ui.layout_manager().canvas_rect();
        titles = {{1, "Attitude"}, {2, "Angular velocity"}, {3, "Battery"},
                  {4, "A figure whose title is far too long for one tab"}, {5, "Altitude"}};
        // titles[id] uses std::map's operator[], so an id missing from the map gets an empty title
        // inserted rather than a fallback.
        ui.set_tab_title_callback([this](std::uint64_t id) { return titles[id]; });
        ui.set_dock_system(&dock);
        SplitPane* root = dock.split_view.root();
        root->figure_ids = {1, 2, 3};
        root->set_active_local_index(0);
        dock.split_view.set_active_figure_index(1);
        // Puts figure 4 into a new pane at ratio 0.6, and figure 5 then joins that pane. The
        // second pane ends up with two tabs and the first with three.
        dock.split_view.split_pane(1, SplitDirection::Horizontal, 4, 0.6f);
        dock.split_view.root()->second->add_figure(5);
        dock.update_layout(canvas);

        const Rect left = dock.split_view.root()->first->content_bounds();
        // Lays the four subplots out as a 2 x 2 grid inside the left pane. For i = 3: r = 1, c =
        // 0, so the viewport starts at left.x + 60 and left.y + 30 + left.h / 2.
        for (int i = 1; i <= 4; ++i) {
            Axes& a = figure.subplot(2, 2, i);
            const int r = (i - 1) / 2, c = (i - 1) % 2;
            a.viewport = Rect{left.x + 60 + c * left.w / 2, left.y + 30 + r * left.h / 2,
                              left.w / 2 - 90, left.h / 2 - 80};
            std::vector<float> xs(200), ys(200);
            // The 200 samples span x = 0 to 9.95. The frequency factor 1 + 0.4 i gives 1.4, 1.8,
            // 2.2 and 2.6, so each plot looks different.
            for (int k = 0; k < 200; ++k) {
                xs[k] = k * 0.05f;
                ys[k] = std::sin(xs[k] * (1.0f + i * 0.4f));
            }
            a.line(xs, ys).label_text = "signal " + std::to_string(i);
        }
        figure.axes[3]->presented_buffer(5.0f);
        // Axes 0 shares X with axes 1 and Y with axes 2, so draw_axis_link_indicators has links to
        // show.
        links.link(figure.axes[0].get(), figure.axes[1].get(), LinkAxis::X);
        links.link(figure.axes[0].get(), figure.axes[2].get(), LinkAxis::Y);
        ui.set_axis_link_manager(&links);
        input.set_figure(&figure);
        ui.set_input_handler(&input);
        // ui keeps the addresses of dock, links, input and clipboard. Because of that, the tests
        // construct a Scene in place and never copy it.
        ui.series_clipboard = &clipboard;
    }
    // The frame as build_ui orders these parts: zones, canvas, overlays, headers, splitters.
    void draw() {
        // The zones are filled first because the background list draws in call order. The canvas
        // then lies under the hand-drawn plots.
        const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
        LayoutManager& l = ui.layout_manager();
        fill(l.command_bar_rect(), c.bg_secondary);
        fill(l.nav_rail_rect(), c.bg_secondary);
        fill(l.canvas_rect(), c.bg_canvas);
        fill(l.status_bar_rect(), c.bg_tertiary);
        ImDrawList* back = ImGui::GetBackgroundDrawList();
        for (const auto& a : figure.axes) {
            const Rect& v = a->viewport;
            back->AddRect(ImVec2(v.x, v.y), ImVec2(v.x + v.w, v.y + v.h), ui::pack(c.axis_line), 0, 0, 1);
            // Each axes holds only the line added in the constructor, so series()[0] is that
            // LineSeries.
            const auto* line = dynamic_cast<const LineSeries*>(a->series()[0].get());
            for (std::size_t k = 1; k < line->x.size(); ++k) {
                auto at = [&](std::size_t j) {
                    // x / 10 spreads 0..10 across the viewport width. y is scaled by 0.4 h about
                    // the middle, so for h = 300, y = 1 lands 120 px above the centre.
                    return ImVec2(v.x + line->x[j] / 10.0f * v.w, v.y + v.h / 2 - line->y[j] * v.h * 0.4f);
                };
                back->AddLine(at(k - 1), at(k), ui::pack(c.accent), 1.5f);
            }
        }
        ui.draw_plot_overlays(figure);
        ui.draw_axis_link_indicators(figure);
        ui.draw_axes_context_menu(figure);
        ui.draw_pane_tab_headers();
        ui.draw_split_view_splitters();
        ui.draw_theme_settings();
    }
    // Several frames are needed because hover state and tab movement advance once per frame.
    void frames(int n) {
        for (int i = 0; i < n; ++i) h.bare_frame([this] { draw(); });
    }
    void write(const std::string& name) {
        std::filesystem::create_directories("ui-png");
        // ASSERT_TRUE inside a void helper returns only from write, not from the calling test.
        ASSERT_TRUE(h.write_png("ui-png/" + name));
    }

    // Uses the same 1600 x 1000 size as the layout and the figure. The pixel reads below use 1600
    // as the row stride.
    test::ImGuiHarness h{1600, 1000};
    ImGuiIntegration ui;
    DockSystem dock;
    Figure figure{FigureConfig{1600, 1000}};
    AxisLinkManager links;
    InputHandler input;
    SeriesClipboard clipboard;
    std::map<std::uint64_t, std::string> titles;
    Rect canvas;
};

// The parameter is a theme name, so every test runs once per theme listed at the bottom.
class PaneRender : public ::testing::TestWithParam<const char*> {};

TEST_P(PaneRender, HeadersSplittersBadgesAndPill) {
    Scene s(GetParam());
    const SplitPane& left = *s.dock.split_view.root()->first;
    // The pointer is moved before the frames so the hovered tab appears in the written picture.
    s.h.mouse_move(left.bounds.x + 2 + 61 + 40, left.bounds.y + 13);  // over the second tab
    s.frames(40);
    s.write(std::string("pane-headers-") + GetParam() + ".png");
    const auto img = s.h.rasterize();
    // The header strip is drawn: its top rule lies on the pane's top edge.
    const int x = static_cast<int>(left.bounds.x + left.bounds.w - 30);
    const int y = static_cast<int>(left.bounds.y + 10);
    // The rasterized buffer is RGBA at 4 bytes per pixel. The check passes only when this pixel
    // differs from the bare canvas colour.
    const std::uint8_t* px = &img[(static_cast<std::size_t>(y) * 1600 + x) * 4];
    const ImU32 canvas = ui::pack(ui::ThemeManager::instance().colors().bg_canvas);
    EXPECT_NE(IM_COL32(px[0], px[1], px[2], 255), canvas);
}

TEST_P(PaneRender, TabDragGhostAndOpening) {
    Scene s(GetParam());
    const SplitPane& right = *s.dock.split_view.root()->second;
    const SplitPane& left = *s.dock.split_view.root()->first;
    // The press on the first tab, followed by the 90 px move, carries it past a click into a drag.
    // The 30 frames over the right pane's header let the picture settle while the button is still
    // down. The release afterwards ends the drag.
    s.h.mouse_move(left.bounds.x + 30, left.bounds.y + 13);
    s.frames(2);
    s.h.mouse_down();
    s.frames(1);
    s.h.mouse_move(left.bounds.x + 120, left.bounds.y + 14);
    s.frames(2);
    s.h.mouse_move(right.bounds.x + 90, right.bounds.y + 16);
    s.frames(30);
    s.write(std::string("pane-tab-drag-") + GetParam() + ".png");
    s.h.mouse_up();
    s.frames(1);
}

TEST_P(PaneRender, TabContextMenuAndAxesMenu) {
    Scene s(GetParam());
    const float xs[] = {0, 1}, ys[] = {0, 1};
    Figure other{FigureConfig{100, 100}};
    // Filling the clipboard first gives the tab menu something to paste.
    s.clipboard.copy(other.subplot(1, 1, 1).line(xs, ys));
    const SplitPane& left = *s.dock.split_view.root()->first;
    s.h.mouse_move(left.bounds.x + 30, left.bounds.y + 13);
    s.frames(2);
    s.h.mouse_down(1);
    s.frames(1);
    s.h.mouse_up(1);
    s.frames(6);
    s.write(std::string("pane-tab-menu-") + GetParam() + ".png");

    s.h.mouse_move(1500, 960);  // close it
    s.h.mouse_down();
    s.frames(1);
    s.h.mouse_up();
    s.frames(1);
    // Selects axes 0's only series before the right click inside its viewport, so the axes menu
    // opens with a selection.
    s.ui.select_series(&s.figure, s.figure.axes[0].get(), 0, s.figure.axes[0]->series()[0].get(), 0);
    const Rect v = s.figure.axes[0]->viewport;
    s.h.mouse_move(v.x + 80, v.y + 60);
    s.frames(2);
    s.h.mouse_down(1);
    s.frames(1);
    s.h.mouse_up(1);
    s.frames(6);
    s.write(std::string("axes-menu-") + GetParam() + ".png");
}

TEST_P(PaneRender, ThemeSettingsWindow) {
    Scene s(GetParam());
    // The flag makes draw_theme_settings draw its window during draw().
    s.ui.show_theme_settings = true;
    s.h.mouse_move(800, 500);
    s.frames(4);
    s.write(std::string("theme-settings-") + GetParam() + ".png");
}

TEST_P(PaneRender, PreviewWindow) {
    // This test builds no Scene. The theme is set but not applied to ImGui, and a separate 280 x
    // 200 harness is used.
    ui::ThemeManager::instance().set_theme(GetParam());
    Figure figure{FigureConfig{800, 600}};
    Axes& axes = figure.subplot(1, 1, 1);
    std::vector<float> xs(1000), ys(1000), sy(60), sx(60);
    for (int k = 0; k < 1000; ++k) {
        xs[k] = k * 0.01f;
        // 1000 points from 0 to 9.99 form a slow sine with a small fast ripple. The 60 scatter
        // points below cover 0 to about 9.83.
        ys[k] = std::sin(xs[k] * 1.3f) + 0.2f * std::sin(xs[k] * 9.0f);
    }
    for (int k = 0; k < 60; ++k) {
        sx[k] = k * 10.0f / 60.0f;
        sy[k] = std::cos(sx[k]);
    }
    axes.line(xs, ys);
    axes.scatter(sx, sy);
    ImGuiIntegration ui;
    test::ImGuiHarness h(280, 200);
    h.bare_frame([&] { ui.build_preview_ui("Angular velocity", &figure); });
    std::filesystem::create_directories("ui-png");
    ASSERT_TRUE(h.write_png(std::string("ui-png/preview-") + GetParam() + ".png"));
    // A null figure draws the empty preview on the same harness. Its picture replaces the previous
    // one in the next PNG.
    h.bare_frame([&] { ui.build_preview_ui("Figure 3", nullptr); });
    ASSERT_TRUE(h.write_png(std::string("ui-png/preview-empty-") + GetParam() + ".png"));
}

// The two strings "dark" and "light" also end up in the PNG file names.
INSTANTIATE_TEST_SUITE_P(Themes, PaneRender, ::testing::Values("dark", "light"));

}  // namespace
}  // namespace quorvel
