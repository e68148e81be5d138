#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "harness/imgui_harness.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui::widgets {
namespace {

constexpr float dt = 1.0f / 60.0f;

class Widgets : public ::testing::Test {
protected:
    test::ImGuiHarness h{800, 600, dt};
    const ThemeColors& colors() { return ThemeManager::instance().colors(); }
};

TEST_F(Widgets, NewSectionStartsOpenAtFullHeightAndAlpha) {
    bool open = true;
    bool body_drawn = false;
    float alpha = 0;
    h.frame([&] {
        EXPECT_TRUE(section_header("Fresh Section", &open));
        if (begin_animated_section("Fresh Section")) {
            body_drawn = true;
            alpha = ImGui::GetStyle().Alpha;
            ImGui::Text("body");
            end_animated_section();
        }
    });
    EXPECT_TRUE(body_drawn);
    EXPECT_FLOAT_EQ(alpha, 1.0f);
    EXPECT_FLOAT_EQ(get_section_anim("Fresh Section").t, 1.0f);
}

// Clicking the header closes the section: t covers min(10 dt, 1) of the way each frame, the
// header keeps asking for the fading body until t <= 0.01, then stops.
TEST_F(Widgets, ClickedHeaderClosesWithTheAnimation) {
    bool open = true;
    bool wanted_body = true;
    auto body = [&] {
        wanted_body = section_header("Closing Section", &open);
        if (wanted_body && begin_animated_section("Closing Section")) {
            ImGui::Text("row");
            end_animated_section();
        }
    };
    h.frame(body);
    h.mouse_move(100, 18);  // on the 36 px header
    h.frame(body);
    h.mouse_down();
    h.frame(body);
    h.mouse_up();
    h.frame(body);
    EXPECT_FALSE(open);
    EXPECT_FALSE(get_section_anim("Closing Section").target_open);
    float t = get_section_anim("Closing Section").t;
    EXPECT_FLOAT_EQ(t, 1.0f);
    int frames = 0;
    while (wanted_body && frames < 200) {
        update_section_animations(dt);
        const float expected = t + (0.0f - t) * std::min(10.0f * dt, 1.0f);
        t = get_section_anim("Closing Section").t;
        if (t > 0.0f) {
            EXPECT_NEAR(t, expected, 1e-6f);
        }
        h.frame(body);
        ++frames;
        if (t > 0.01f) {
            EXPECT_TRUE(wanted_body);
        }
    }
    EXPECT_FALSE(wanted_body);
    EXPECT_LE(get_section_anim("Closing Section").t, 0.01f);
    EXPECT_GT(frames, 20);  // about half a second, not at once
}

TEST_F(Widgets, FlagChangedElsewhereAnimatesAndNullFlagAlwaysShows) {
    bool open = true;
    h.frame([&] { section_header("Remote Section", &open); });
    open = false;  // changed by someone else
    h.frame([&] { EXPECT_TRUE(section_header("Remote Section", &open)); });
    EXPECT_FALSE(get_section_anim("Remote Section").target_open);
    for (int i = 0; i < 120; ++i) update_section_animations(dt);
    EXPECT_FLOAT_EQ(get_section_anim("Remote Section").t, 0.0f);
    h.frame([&] { EXPECT_FALSE(section_header("Remote Section", &open)); });
    open = true;
    h.frame([&] { section_header("Remote Section", &open); });
    update_section_animations(dt);
    EXPECT_NEAR(get_section_anim("Remote Section").t, 8.0f * dt, 1e-6f);  // opening rate 8

    h.frame([&] { EXPECT_TRUE(section_header("Static Section", nullptr)); });
}

TEST_F(Widgets, HoverRisesIn80msAndFallsIn120ms) {
    const ImGuiID id = 0xC0FFEE;
    EXPECT_FLOAT_EQ(widget_hover_t(id), 0.0f);
    int rise = 0;
    h.frame([&] {
        while (widget_hover_t(id) < 1.0f) {
            update_widget_hover(id, true);
            ++rise;
        }
    });
    EXPECT_EQ(rise, 5);  // 0.08 s at 60 fps
    int fall = 0;
    h.frame([&] {
        while (widget_hover_t(id) > 0.0f) {
            update_widget_hover(id, false);
            ++fall;
        }
    });
    EXPECT_EQ(fall, 8);  // 0.12 s
}

TEST_F(Widgets, ToggleFlipsAndSlidesItsKnob) {
    bool value = false;
    ImGuiID anim = 0;
    auto body = [&] {
        toggle_field("Grid lines", value);
        ImGui::PushID("Grid lines");
        anim = ImGui::GetID("##toggle_anim");
        ImGui::PopID();
    };
    h.frame(body);
    // The switch sits right-aligned: 36 px from the right edge of the 800 px window.
    h.mouse_move(800 - 36 + 10, 9);
    h.frame(body);
    h.mouse_down();
    h.frame(body);
    h.mouse_up();
    h.frame(body);
    EXPECT_TRUE(value);
    const float after_click = widget_hover_t(anim);
    EXPECT_GT(after_click, 0.0f);
    EXPECT_LT(after_click, 1.0f);
    h.frames(6, body);
    EXPECT_FLOAT_EQ(widget_hover_t(anim), 1.0f);
    EXPECT_TRUE(h.drew_color(pack(colors().accent)));  // the track at full accent
}

TEST_F(Widgets, SliderFillTrackOnlyForAValidRange) {
    const ImU32 fill = pack(colors().accent, 0.6f);
    const struct {
        float value, min, max;
        bool track;
    } cases[] = {{0.5f, 0, 1, true}, {5.0f, 0, 1, true}, {0.5f, 1, 1, false}, {0.5f, 2, 1, false}};
    for (const auto& c : cases) {
        float v = c.value;
        h.frame([&] { slider_field("Opacity", v, c.min, c.max); });
        EXPECT_EQ(h.drew_color(fill), c.track) << c.min << " " << c.max;
    }
    // A value past the maximum fills the whole track.
    float v = 5.0f;
    ImVec2 r0, r1;
    h.frame([&] {
        slider_field("Opacity", v, 0, 1);
        r0 = ImGui::GetItemRectMin();
        r1 = ImGui::GetItemRectMax();
    });
    bool reaches_end = false;
    const ImDrawData* data = h.draw_data();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& vert : data->CmdLists[l]->VtxBuffer) {
            if (vert.col == fill && vert.pos.x >= r1.x - 1.0f) reaches_end = true;
        }
    }
    EXPECT_TRUE(reaches_end);
}

TEST_F(Widgets, TextFieldKeepsAt255BytesOnceEdited) {
    std::string text(300, 'a');
    bool changed = false;
    auto body = [&] { changed = text_field("Label", text) || changed; };
    h.frame(body);
    EXPECT_EQ(text.size(), 300u);  // not edited: untouched
    h.mouse_move(400, 10);
    h.frame(body);
    h.mouse_down();
    h.frame(body);
    h.mouse_up();
    h.frame(body);
    h.key_down(ImGuiKey_End);
    h.frame(body);
    h.key_up(ImGuiKey_End);
    h.key_down(ImGuiKey_Backspace);
    h.frame(body);
    h.key_up(ImGuiKey_Backspace);
    h.frame(body);
    EXPECT_TRUE(changed);
    EXPECT_EQ(text, std::string(254, 'a'));
}

TEST_F(Widgets, ColorFieldCheckerboardAndPaletteKeepsAlpha) {
    ThemeManager::instance().set_data_palette("default");
    ASSERT_FALSE(ThemeManager::instance().current_data_palette().colors.empty());
    quorvel::Color color{0.2f, 0.4f, 0.6f, 0.5f};
    bool changed = false;
    auto body = [&] { changed = color_field("Line colour", color) || changed; };
    h.frame(body);
    EXPECT_TRUE(h.drew_color(IM_COL32(102, 102, 102, 255)));  // checkerboard under a translucent colour
    h.mouse_move(14, 14);
    h.frame(body);
    h.mouse_down();
    h.frame(body);
    h.mouse_up();
    h.frame(body);
    ASSERT_TRUE(h.popup_open());
    h.frame(body);  // the popover takes its size
    // The first palette button: "##pal" under PushID(0) in the popover.
    const int first = 0;
    ImVec2 at;
    ASSERT_TRUE(h.hover_popup_item(
        [&](ImGuiID popup) { return ImHashStr("##pal", 0, ImHashData(&first, sizeof first, popup)); },
        body, 20.0f, &at));
    h.mouse_down();
    h.frame(body);
    h.mouse_up();
    h.frame(body);
    EXPECT_TRUE(changed);
    const Color& p0 = ThemeManager::instance().current_data_palette().colors.at(0);
    EXPECT_FLOAT_EQ(color.r, p0.r);
    EXPECT_FLOAT_EQ(color.g, p0.g);
    EXPECT_FLOAT_EQ(color.b, p0.b);
    EXPECT_FLOAT_EQ(color.a, 0.5f);
}

TEST_F(Widgets, BadgeFallsBackToAccentColours) {
    h.frame([&] { badge("LIVE", {0, 0, 0, 1}, {0, 0, 0, 1}); });
    EXPECT_TRUE(h.drew_color(pack(colors().accent_muted)));
    EXPECT_TRUE(h.drew_color(pack(colors().accent)));
    h.frame([&] { badge("REC", {1, 0, 0, 1}, {1, 1, 1, 1}); });
    EXPECT_TRUE(h.drew_color(IM_COL32(255, 0, 0, 255)));
    EXPECT_FALSE(h.drew_color(pack(colors().accent_muted)));
}

// The area under a curve with dips is not convex: the fill must stay under the line, one quad
// per segment, not spill over the dips as a convex fan would.
TEST_F(Widgets, SparklineFillStaysUnderTheCurve) {
    const std::vector<float> values{0, 10, 0, 10, 0, 10};
    const quorvel::Color red{1, 0, 0, 1};
    h.frame([&] { sparkline("spark", values, 500, 100, red); });
    const std::vector<std::uint8_t> img = h.rasterize(IM_COL32(0, 0, 0, 255));
    auto red_at = [&](int x, int y) { return img[4 * (y * 800 + x)]; };
    // At x = 200 (point 2, a dip to the bottom) the column above the dip shows only the
    // window background...
    const std::uint8_t background = red_at(700, 50);
    for (int y = 5; y < 85; ++y) EXPECT_EQ(red_at(200, y), background) << y;
    // ...while under a peak (x = 100) it is filled faintly.
    EXPECT_GT(red_at(100, 50), 0);
    EXPECT_LT(red_at(100, 50), 80);

    // One value: no line, the room is still reserved; equal values lie on the bottom edge.
    float after_y = 0;
    h.frame([&] {
        const float one = 3;
        sparkline("single", std::span<const float>(&one, 1), 200, 40, red);
        after_y = ImGui::GetCursorScreenPos().y;
    });
    EXPECT_FALSE(h.drew_color(IM_COL32(255, 0, 0, 255)));
    EXPECT_GE(after_y, 40.0f);
    const std::vector<float> flat{2, 2, 2};
    h.frame([&] { sparkline("flat", flat, 200, 40, red); });
    bool on_bottom = false;
    const ImDrawData* data = h.draw_data();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if (v.col == IM_COL32(255, 0, 0, 255) && std::fabs(v.pos.y - 40.0f) < 1.5f) on_bottom = true;
        }
    }
    EXPECT_TRUE(on_bottom);
    h.frame([&] { sparkline("empty", {}, 200, 40, red); });
    EXPECT_FALSE(h.drew_color(IM_COL32(255, 0, 0, 255)));
}

TEST_F(Widgets, WidgetsLeaveTheStacksBalanced) {
    bool b = true;
    float f = 0.5f, f2 = 1.0f;
    int i = 3, idx = 1;
    std::string s = "text";
    quorvel::Color c{0.5f, 0.5f, 0.5f, 1.0f};
    const char* items[] = {"one", "two"};
    h.frame([&] {
        ImGuiContext& g = *GImGui;
        const int colors_before = g.ColorStack.Size;
        const int vars_before = g.StyleVarStack.Size;
        const int ids_before = g.CurrentWindow->IDStack.Size;
        section_header("Balanced", &b);
        if (begin_animated_section("Balanced")) {
            slider_field("Slider", f, 0, 1);
            drag_field("Drag", f, 0.1f, 0, 1);
            drag_field2("Drag2", f, f2, 0.1f);
            double d1 = 1.0, d2 = 2.0;
            drag_field2("Drag2d", d1, d2, 0.1f);
            int_drag_field("Int", i, 1, 0, 10);
            combo_field("Combo", idx, items, 2);
            text_field("Text", s);
            checkbox_field("Check", b);
            toggle_field("Toggle", b);
            color_field("Colour", c);
            button_field("Button");
            icon_button_small("x", "tip", true);
            icon_button("ib", Icon::House, "Home", true);
            begin_group("grp");
            info_row("Info", "1");
            stat_row("Stat", "2", "m");
            stat_row_colored("Coloured", "3", c);
            end_group();
            separator();
            separator_label("Label");
            progress_bar("Progress", 0.4f);
            color_swatch(c, 12);
            end_animated_section();
        }
        EXPECT_EQ(g.ColorStack.Size, colors_before);
        EXPECT_EQ(g.StyleVarStack.Size, vars_before);
        EXPECT_EQ(g.CurrentWindow->IDStack.Size, ids_before);
    });
}

// A value row's combo: a picked row changes the index and says so; Escape closes the open
// list (there is no keyboard navigation to do it) and leaves the choice as it was.
TEST_F(Widgets, ComboFieldPicksARowAndEscapeClosesItsList) {
    const char* items[] = {"Solid", "Dashed", "Dotted"};
    int index = 0;
    bool changed = false;
    auto body = [&] { changed |= combo_field("Style", index, items, 3); };
    h.frame(body);
    h.make_current();
    const ImVec2 control(200, ImGui::GetFrameHeight() * 0.5f);
    auto open_list = [&] {
        h.mouse_move(control.x, control.y);
        h.frame(body);
        h.mouse_down();
        h.frame(body);
        h.mouse_up();
        h.frame(body);
        h.frame(body);  // the list takes its full height once its rows were measured
        ASSERT_TRUE(h.popup_open());
    };

    open_list();
    // The rows are told apart by their positions, as labels may repeat.
    const auto row = [](int i, const char* label) {
        return [=](ImGuiID popup) { return ImHashStr(label, 0, ImHashData(&i, sizeof i, popup)); };
    };
    ASSERT_TRUE(h.hover_popup_item(row(1, "Dashed"), body, -1.0f));
    h.mouse_down();
    h.frame(body);
    h.mouse_up();
    h.frame(body);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(h.popup_open());

    changed = false;
    open_list();
    h.key_down(ImGuiKey_Escape);
    h.frame(body);
    h.key_up(ImGuiKey_Escape);
    h.frame(body);
    EXPECT_FALSE(h.popup_open());
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(changed);
}

// A label wider than the 80-pixel label column moves its control right rather than under it;
// a short label leaves the control at the column.
TEST_F(Widgets, LongLabelPushesItsControlRight) {
    float value = 1.0f;
    float short_label_end = 0, short_control = 0, long_label_end = 0, long_control = 0;
    h.frame([&] {
        drag_field("Top", value, 1, 0, 10);
        short_control = ImGui::GetItemRectMin().x;
        short_label_end = ImGui::CalcTextSize("Top").x;
        drag_field("A label far wider than its column", value, 1, 0, 10);
        long_control = ImGui::GetItemRectMin().x;
        long_label_end = ImGui::CalcTextSize("A label far wider than its column").x;
    });
    EXPECT_FLOAT_EQ(short_control, 80.0f);
    EXPECT_LT(short_label_end, 80.0f);
    EXPECT_GE(long_control, long_label_end);
}

}  // namespace
}  // namespace quorvel::ui::widgets
