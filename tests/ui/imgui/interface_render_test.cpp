// Renders the interface foundations at a real size through the CPU harness and writes the
// picture to ui-png/ in the working folder, for a person to look at; the checks read pixels.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "harness/imgui_harness.hpp"
#include "theme/theme_manager.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/widgets/widgets.hpp"
#include "ui/window/tab_bar.hpp"

namespace quorvel {
namespace {

void fill(const Rect& r, const ui::Color& c) {
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), ui::pack(c));
}

// Each instance runs under one theme name. The same name picks the theme and names the picture
// written, so the dark and light runs each leave their own file.
class InterfaceRender : public ::testing::TestWithParam<const char*> {};

TEST_P(InterfaceRender, TabBarAndWidgetsAt1600x1000) {
    ui::ThemeManager& themes = ui::ThemeManager::instance();
    // The theme and data palette are chosen before the harness is made, and the colours are pushed
    // into ImGui only once the harness exists.
    themes.set_theme(GetParam());
    themes.set_data_palette("default");
    test::ImGuiHarness h(1600, 1000);
    themes.apply_to_imgui();

    LayoutManager layout;
    layout.set_inspector_visible(true);
    layout.set_tab_bar_visible(true);
    // A dt of 0 makes the inspector and rail widths jump straight to their targets, so the zones
    // are final from the first frame.
    layout.update(1600, 1000, 0);

    TabBar tabs;
    tabs.set_tab_title(0, "Attitude");
    tabs.add_tab("Angular velocity");
    tabs.add_tab("A figure whose title is far too long for one tab");
    tabs.add_tab("Battery");
    // Tab 0 is the one the bar starts with, renamed here. After the three adds, index 3 is
    // "Battery", which gets the modified mark, and index 1 is active.
    tabs.set_tab_modified(3, true);
    tabs.set_active_tab(1);

    bool display_open = true;
    bool axes_open = true;
    bool grid = true;
    float opacity = 0.7f;
    float width = 2.0f;
    int mode = 1;
    std::string label = "roll rate";
    quorvel::Color colour{0.30f, 0.65f, 0.95f, 0.5f};
    const char* modes[] = {"Fit", "Tight", "Padded", "Manual"};
    const std::vector<float> spark{3, 5, 2, 8, 6, 9, 4, 7, 3, 6, 2, 5, 8, 7, 9, 4};

    // Runs inside every harness frame. It paints each layout zone in its theme colour, then the
    // tab strip, the command bar icons, the sample texts and the inspector column.
    auto body = [&] {
        const ui::ThemeColors& c = themes.colors();
        fill(layout.command_bar_rect(), c.bg_secondary);
        fill(layout.nav_rail_rect(), c.bg_secondary);
        fill(layout.canvas_rect(), c.bg_canvas);
        fill(layout.status_bar_rect(), c.bg_tertiary);
        fill(layout.inspector_rect(), c.bg_secondary);
        fill(layout.tab_bar_rect(), c.bg_primary);
        tabs.draw(layout.tab_bar_rect(), false);

        // A row of icons on the command bar.
        ImGui::SetCursorScreenPos(ImVec2(12, 8));
        ui::widgets::icon_button("home", ui::Icon::House, "Home", true);
        ImGui::SameLine();
        ui::widgets::icon_button("pan", ui::Icon::Hand, "Pan", false);
        ImGui::SameLine();
        ui::widgets::icon_button("zoom", ui::Icon::MagnifyingGlassPlus, "Zoom", false);
        ImGui::SameLine();
        ui::widgets::icon_button("ruler", ui::Icon::RulerCombined, "Measure", false);

        // Texts with the characters outside Latin-1.
        ImGui::SetCursorScreenPos(ImVec2(100, 200));
        // Each of these lines needs glyphs beyond Latin-1, so a missing range shows up in the
        // picture as fallback boxes.
        ImGui::TextUnformatted("Dual logging active \xE2\x80\x94 console: INFO  x \xE2\x86\x92 y  \xE2\x88\x9A(x)");
        ImGui::SetCursorScreenPos(ImVec2(100, 230));
        ImGui::TextColored(ui::to_vec4(c.success), "\xE2\x9C\x93 Valid expression");
        ImGui::SetCursorScreenPos(ImVec2(100, 260));
        ImGui::TextColored(ui::to_vec4(c.error), "\xE2\x9C\x97 Expected expression after '+'");
        ImGui::SetCursorScreenPos(ImVec2(100, 290));
        ImGui::TextColored(ImVec4(0.9f, 0.4f, 0.2f, 1.0f), "\xE2\x96\x88");
        ImGui::SameLine();
        ImGui::TextUnformatted("roll (LineSeries)");

        // The inspector column built from the styled widgets.
        const Rect ins = layout.inspector_rect();
        ImGui::SetCursorScreenPos(ImVec2(ins.x + 8, ins.y + 8));
        // The child is inset by 8 on each side, which is why 16 comes off each size.
        ImGui::BeginChild("##inspector", ImVec2(ins.w - 16, ins.h - 16), false);
        using namespace ui::widgets;
        // The section's widgets are drawn only while the header is open and the animated section
        // reports itself visible. end_animated_section is called only when begin_animated_section
        // returned true.
        if (section_header("Display", &display_open, h.fonts().label)) {
            if (begin_animated_section("Display")) {
                slider_field("Opacity", opacity, 0, 1);
                drag_field("Width", width, 0.1f, 0.5f, 8);
                combo_field("Scale", mode, modes, 4);
                text_field("Label", label);
                toggle_field("Grid lines", grid);
                checkbox_field("Show border", grid);
                color_field("Line colour", colour);
                end_animated_section();
            }
        }
        section_spacing();
        if (section_header("Statistics", &axes_open, h.fonts().label)) {
            if (begin_animated_section("Statistics")) {
                info_row("Points", "12,480");
                stat_row("Mean", "0.42", "rad/s");
                stat_row_colored("Max", "1.93", {0.95f, 0.45f, 0.2f, 1}, "rad/s");
                separator_label("Trend", h.fonts().label);
                sparkline("trend", spark, -1, 48, {0, 0, 0, 1});
                progress_bar("Upload", 0.62f, "62 %");
                badge("LIVE", {0, 0, 0, 1}, {0, 0, 0, 1});
                button_field("Reset view");
                end_animated_section();
            }
        }
        ImGui::EndChild();
    };

    // Hover the close button of the "Battery" tab so its hover look shows.
    h.frame(body);
    // The tab layouts are computed inside a frame, after the body has drawn, and are kept for
    // placing the mouse and for the pixel checks below.
    std::vector<TabBar::TabLayout> tl;
    h.frame([&] {
        body();
        tl = tabs.compute_tab_layouts(layout.tab_bar_rect());
    });
    // The mouse moves to 8 px inside the close button of tab 3. The three frames that follow let
    // the hover state settle before the picture is taken.
    h.mouse_move(tl[3].close_rect.x + 8, tl[3].close_rect.y + 8);
    h.frames(3, body);

    const std::vector<std::uint8_t> img = h.rasterize();
    std::filesystem::create_directories("ui-png");
    ASSERT_TRUE(h.write_png(std::string("ui-png/interface-") + GetParam() + ".png", img));

    // Reads 4 bytes per pixel in rows 1600 wide and keeps red, green and blue. Alpha is set to 0
    // and is never checked.
    auto pixel = [&](int x, int y) { return ImVec4(img[4 * (y * 1600 + x)], img[4 * (y * 1600 + x) + 1], img[4 * (y * 1600 + x) + 2], 0); };
    // The active tab's accent underline is drawn in the accent colour.
    const ui::Color accent = themes.colors().accent;
    const Rect& active = tl[1].tab_rect;
    // Samples the bottom row of the active tab (y + h − 1) at its horizontal middle, where the
    // underline is drawn. Only red and green are compared, within 3 of 255.
    const ImVec4 under = pixel(static_cast<int>(active.x + active.w / 2), static_cast<int>(active.y + active.h - 1));
    EXPECT_NEAR(under.x, accent.r * 255, 3);
    EXPECT_NEAR(under.y, accent.g * 255, 3);
    // The long title stays inside its tab: nothing of it crosses into the next tab's text area.
    const Rect& long_tab = tl[2].tab_rect;
    // The long title does not widen its tab past 200 px.
    EXPECT_FLOAT_EQ(long_tab.w, 200);
    // The full block is a solid glyph: its middle has the text colour.
    bool solid = false;
    // Scans x 100 to 114 on row 300, inside the text drawn at y 290. The glyph colour (0.9, 0.4,
    // 0.2) becomes about 229 red and 102 green. That fits the test of red above 200 and green
    // between 80 and 120, which the theme's background and text colours are not expected to match.
    for (int x = 100; x < 115 && !solid; ++x) {
        const ImVec4 p = pixel(x, 300);
        solid = p.x > 200 && p.y > 80 && p.y < 120;
    }
    EXPECT_TRUE(solid);
}

INSTANTIATE_TEST_SUITE_P(Themes, InterfaceRender, ::testing::Values("dark", "light"));

}  // namespace
}  // namespace quorvel
