// The hosts of the fixed layout zones driven on the CPU: the canvas's welcome card and page
// scroll bar, the inspector's resize handle and page choice, and the status bar readouts.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "harness/imgui_harness.hpp"
#include "headless_integration.hpp"
#include "theme/theme_manager.hpp"
#include "ui/chrome/status_bar_text.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/tab_bar.hpp"

namespace quorvel {
namespace {

using CanvasHost = test::HeadlessIntegration;

bool drawn_this_frame(const char* window_name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(window_name);
    return window != nullptr && window->Active;
}

// The vertical extent of every vertex of one packed colour in the last frame; false if none.
bool extent_of_color(ImU32 color, float& top, float& bottom) {
    const ImDrawData* data = ImGui::GetDrawData();
    top = 1e9f;
    bottom = -1e9f;
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            if (v.col == color) {
                top = std::min(top, v.pos.y);
                bottom = std::max(bottom, v.pos.y);
            }
    return top <= bottom;
}

TEST_F(CanvasHost, WelcomeCardButtonsActAndNewPlotGivesTheFramedCanvas) {
    Figure figure(FigureConfig{1280, 720});
    CommandRegistry registry;
    int palette_opened = 0;
    registry.register_command(Command{"app.command_palette", "Command Palette", "App", "", [&] { ++palette_opened; }});
    auto draw = [&] { ui.draw_canvas(figure); };
    frame(0, 0, false, draw);
    EXPECT_TRUE(drawn_this_frame("##canvas_welcome"));
    EXPECT_FALSE(drawn_this_frame("##canvas"));
    const Rect c = ui.layout_manager().canvas_rect();
    const float cx = c.x + c.w / 2, cy = c.y + c.h / 2;

    click(cx - 222 + 70, cy + 26, draw);  // "Open CSV"
    EXPECT_TRUE(ui.open_csv_requested);
    click(cx + 82 + 70, cy + 26, draw);  // "Commands" without a registry: nothing
    EXPECT_EQ(palette_opened, 0);
    ui.set_command_registry(&registry);
    click(cx + 82 + 70, cy + 26, draw);
    EXPECT_EQ(palette_opened, 1);

    click(cx, cy + 26, draw);  // "New Plot"
    ASSERT_EQ(figure.axes.size(), 1u);
    EXPECT_NE(figure.axes[0], nullptr);
    frame(cx, cy, false, draw);
    EXPECT_TRUE(drawn_this_frame("##canvas"));
    EXPECT_FALSE(drawn_this_frame("##canvas_welcome"));
}

TEST_F(CanvasHost, PageScrollBarThumbAndDrag) {
    Figure figure(FigureConfig{1280, 720});
    figure.subplot(2, 1, 1);
    auto draw = [&] { ui.draw_canvas(figure); };
    frame(0, 0, false, draw);
    const Rect c = ui.layout_manager().canvas_rect();

    figure.content_height = c.h + 0.5f;  // fits: no bar
    frame(0, 0, false, draw);
    EXPECT_FALSE(drawn_this_frame("##page_scrollbar"));

    figure.content_height = 2 * c.h;
    frame(0, 0, false, draw);
    ASSERT_TRUE(drawn_this_frame("##page_scrollbar"));
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    float top = 0, bottom = 0;
    ASSERT_TRUE(extent_of_color(ui::pack(colors.accent, 180), top, bottom));
    const float track = c.h - 4;
    // Anti-aliased fills put their solid vertices half a pixel inside.
    EXPECT_NEAR(bottom - top, track / 2 - 1.0f, 0.5f);
    EXPECT_NEAR(top, c.y + 2 + 0.5f, 0.5f);

    // Drag the thumb to the very bottom: the page scrolls by the whole overflow.
    const float x = c.x + c.w - 8;
    settle(x, c.y + 10, false, draw);
    frame(x, c.y + 10, true, draw);
    frame(x, c.y + c.h + 50, true, draw);
    EXPECT_FLOAT_EQ(figure.scroll_y, figure.content_height - c.h);
    ASSERT_TRUE(extent_of_color(ui::pack(colors.accent, 240), top, bottom));  // held colour
    EXPECT_NEAR(bottom, c.y + 2 + track - 0.5f, 0.5f);
    frame(x, c.y - 100, true, draw);
    EXPECT_FLOAT_EQ(figure.scroll_y, 0.0f);
    frame(x, c.y - 100, false, draw);

    // An offset past the end, before the rows are laid out again, puts the thumb at the
    // bottom of the track and no further.
    for (const float past_the_end : {3 * figure.content_height, std::numeric_limits<float>::max()}) {
        SCOPED_TRACE(past_the_end);
        figure.scroll_y = past_the_end;
        frame(c.x + 10, c.y + 10, false, draw);
        ASSERT_TRUE(extent_of_color(ui::pack(colors.accent, 180), top, bottom));
        EXPECT_NEAR(bottom, c.y + 2 + track - 0.5f, 0.5f);
    }
}

// The thumb is at least 20 px, so a track of 20 px or less leaves it nowhere to travel.
TEST_F(CanvasHost, NoScrollBarOnACanvasTooShortForIt) {
    for (float canvas_height : {24.0f, 20.0f, 1.0f}) {
        set_display(1280, static_cast<unsigned>(LayoutManager::command_bar_height +
                                                LayoutManager::status_bar_height + canvas_height));
        Figure figure(FigureConfig{1280, 100});
        figure.subplot(3, 1, 1);
        figure.content_height = 300;
        figure.scroll_y = 10;
        auto draw = [&] { ui.draw_canvas(figure); };
        frame(0, 0, false, draw);
        const Rect c = ui.layout_manager().canvas_rect();
        ASSERT_FLOAT_EQ(c.h, canvas_height);
        const float x = c.x + c.w - 8, y = c.y + c.h / 2;
        settle(x, y, false, draw);
        frame(x, y, true, draw);
        frame(x, y + 5, true, draw);
        frame(x, y, false, draw);
        EXPECT_FALSE(drawn_this_frame("##page_scrollbar")) << canvas_height;
        EXPECT_EQ(figure.scroll_y, 10.0f) << canvas_height;
    }
}

using InspectorHost = test::HeadlessIntegration;

TEST_F(InspectorHost, ResizeHandleClampsAndEndsOnRelease) {
    Figure figure(FigureConfig{1280, 720});
    figure.subplot(1, 1, 1);
    LayoutManager& layout = ui.layout_manager();
    layout.set_inspector_visible(true);
    ui.inspector_open = true;
    auto draw = [&] { ui.draw_inspector(figure); };
    for (int i = 0; i < 60; ++i) frame(0, 0, false, draw);  // the panel slides open
    const Rect zone = layout.inspector_rect();
    ASSERT_FLOAT_EQ(zone.w, LayoutManager::inspector_default_width);
    const float mid = zone.y + zone.h / 2;

    settle(zone.x - 1, mid, false, draw);
    EXPECT_TRUE(layout.is_inspector_resize_hovered());
    frame(zone.x - 1, mid, true, draw);
    EXPECT_TRUE(layout.is_inspector_resizing());
    frame(0, mid, true, draw);  // far left
    EXPECT_FLOAT_EQ(layout.inspector_width(), LayoutManager::inspector_max_width);
    frame(1279, mid, true, draw);  // far right
    EXPECT_FLOAT_EQ(layout.inspector_width(), LayoutManager::inspector_min_width);
    frame(1000, 30, true, draw);
    frame(1000, 30, false, draw);  // released away from the handle
    EXPECT_FALSE(layout.is_inspector_resizing());
    EXPECT_FLOAT_EQ(layout.inspector_width(), 1280 - 1000);
}

TEST_F(InspectorHost, CloseButtonHidesThePanel) {
    Figure figure(FigureConfig{1280, 720});
    LayoutManager& layout = ui.layout_manager();
    layout.set_inspector_visible(true);
    ui.inspector_open = true;
    auto draw = [&] { ui.draw_inspector(figure); };
    for (int i = 0; i < 60; ++i) frame(0, 0, false, draw);
    const Rect zone = layout.inspector_rect();
    // 24 x 24 at the right end of the content area (padding 20, 16).
    click(zone.x + zone.w - 20 - 12, zone.y + 16 + 12, draw);
    EXPECT_FALSE(layout.is_inspector_visible());
    EXPECT_FALSE(ui.inspector_open);
}

// What the inspector is handed, by page and by what was selected before.
TEST_F(InspectorHost, PageChoosesTheSelection) {
    Figure figure(FigureConfig{1280, 720});
    Axes& first = figure.subplot(1, 2, 1);
    Axes& second = figure.subplot(1, 2, 2);
    const float xs[] = {0, 1, 2}, ys[] = {1, 3, 2};
    first.line(xs, ys);
    Figure other(FigureConfig{1280, 720});
    Axes& other_axes = other.subplot(1, 2, 1);
    other.subplot(1, 2, 2);
    LineSeries& other_series = other_axes.line(xs, ys);

    ui.layout_manager().set_inspector_visible(true);
    ui.inspector_open = true;
    ui.inspector_fade = 1.0f;
    auto draw = [&] { ui.draw_inspector(figure); };

    auto series_of_other = [&] {
        ui.selection.clear();
        ui.selection.kind = ui::SelectionKind::Series;
        ui.selection.figure = &other;
        ui.selection.axes = &other_axes;
        ui.selection.axes_base = &other_axes;
        ui.selection.series = &other_series;
        ui.selection.axes_index = 0;
        ui.selection.series_index = 0;
        ui.selection.selected_series.push_back({&other_series, &other_axes, &other_axes, 0, 0});
    };

    // Page 1 with a series of another figure selected: cleared, then the series list.
    series_of_other();
    ui.inspector_section = 1;
    frame(0, 0, false, draw);
    EXPECT_EQ(ui.selection.kind, ui::SelectionKind::SeriesList);
    EXPECT_EQ(ui.selection.figure, &figure);
    EXPECT_EQ(ui.selection.series, nullptr);
    EXPECT_TRUE(ui.selection.selected_series.empty());

    // Page 0: the figure.
    ui.inspector_section = 0;
    frame(0, 0, false, draw);
    EXPECT_EQ(ui.selection.kind, ui::SelectionKind::Figure);
    EXPECT_EQ(ui.selection.figure, &figure);

    // Page 2: axes of another figure map by index; a bad index falls back to the first.
    ui.inspector_section = 2;
    ui.selection.clear();
    ui.selection.kind = ui::SelectionKind::Axes;
    ui.selection.figure = &other;
    ui.selection.axes = other.axes[1].get();
    ui.selection.axes_index = 1;
    frame(0, 0, false, draw);
    EXPECT_EQ(ui.selection.kind, ui::SelectionKind::Axes);
    EXPECT_EQ(ui.selection.axes, &second);
    EXPECT_EQ(ui.selection.axes_index, 1);
    frame(0, 0, false, draw);  // axes of this figure stay
    EXPECT_EQ(ui.selection.axes, &second);
    ui.selection.figure = &other;
    ui.selection.axes_index = 7;
    frame(0, 0, false, draw);
    EXPECT_EQ(ui.selection.axes, &first);
    EXPECT_EQ(ui.selection.axes_index, 0);

    // Page 3 draws the data editor and leaves the selection alone, even a foreign one.
    ui.inspector_section = 3;
    ui.selection.clear();
    ui.selection.kind = ui::SelectionKind::Axes;
    ui.selection.figure = &other;
    ui.selection.axes = &other_axes;
    ui.selection.axes_index = 0;
    frame(0, 0, false, draw);
    EXPECT_EQ(ui.selection.kind, ui::SelectionKind::Axes);
    EXPECT_EQ(ui.selection.figure, &other);
    EXPECT_EQ(ui.selection.axes, &other_axes);

    // Page 2 on a figure without 2D axes clears it.
    Figure empty(FigureConfig{1280, 720});
    ui.inspector_section = 2;
    frame(0, 0, false, [&] { ui.draw_inspector(empty); });
    EXPECT_EQ(ui.selection.kind, ui::SelectionKind::None);
}

using TabBarHost = test::HeadlessIntegration;

TEST_F(TabBarHost, DrawnOnlyWithATabBarAndItsStripShown) {
    TabBar tabs;
    tabs.set_tab_title(0, "Attitude");
    tabs.add_tab("Battery");
    auto draw = [&] { ui.draw_tab_bar(); };
    LayoutManager& layout = ui.layout_manager();
    layout.set_tab_bar_visible(true);
    frame(0, 0, false, draw);
    EXPECT_FALSE(drawn_this_frame("##tabbar_host")) << "no tab bar";
    ui.set_tab_bar(&tabs);
    layout.set_tab_bar_visible(false);
    frame(0, 0, false, draw);
    EXPECT_FALSE(drawn_this_frame("##tabbar_host")) << "strip hidden";
    layout.set_tab_bar_visible(true);
    frame(0, 0, false, draw);
    ASSERT_TRUE(drawn_this_frame("##tabbar_host"));
    const ImGuiWindow* host = ImGui::FindWindowByName("##tabbar_host");
    const Rect strip = layout.tab_bar_rect();
    EXPECT_EQ(host->Pos.x, strip.x);
    EXPECT_EQ(host->Pos.y, strip.y);
    EXPECT_EQ(host->Size.x, strip.w);
    EXPECT_EQ(host->Size.y, strip.h);
}

TEST(HostsWithoutLayout, DrawNothing) {
    Figure figure(FigureConfig{1280, 720});
    figure.subplot(1, 1, 1);
    ImGuiIntegration never_started;
    test::ImGuiHarness h;
    h.bare_frame([&] {
        never_started.draw_canvas(figure);
        never_started.draw_inspector(figure);
        never_started.draw_status_bar();
        never_started.draw_tab_bar();
    });
    EXPECT_EQ(h.vertex_count(), 0u);
}

TEST(StatusBarText, Readouts) {
    EXPECT_EQ(ui::cursor_readout(false, 1, 2, 0.01, 0.01), "X: \xE2\x80\x94  Y: \xE2\x80\x94");
    // Each coordinate to the places a pixel resolves: a latitude zoomed to nanodegrees and
    // microseconds since 1970 read apart from their neighbours a pixel away.
    const struct {
        double x, y, pixel_x, pixel_y;
        const char* text;
    } pointers[] = {
        {1.5, -0.25, 0.01, 0.01, "X: 1.50  Y: -0.25"},
        {16.75, 47.39774235, 0.02, 1e-9, "X: 16.75  Y: 47.397742350"},
        {1710773367.123456, 0.5, 1e-5, 0.001, "X: 1710773367.123456  Y: 0.500"},
    };
    for (const auto& p : pointers)
        EXPECT_EQ(ui::cursor_readout(true, p.x, p.y, p.pixel_x, p.pixel_y), p.text);

    const struct {
        float zoom;
        const char* text;
    } zooms[] = {
        {1.0f, "Zoom: 100%"},         {0.5f, "Zoom: 50%"},           {99.99f, "Zoom: 9999%"},
        {100.0f, "Zoom: 10.0K%"},     {12345.0f, "Zoom: 1234.5K%"},     {1e5f, "Zoom: 10.0M%"},
        {1e8f, "Zoom: 10.0G%"},       {2e11f, "Zoom: 2.00e+13%"},
    };
    for (const auto& z : zooms) EXPECT_EQ(ui::zoom_readout(z.zoom), z.text) << z.zoom;

    // The GPU badge only for a measured time; nothing when none was measured.
    EXPECT_EQ(ui::gpu_readout(std::nullopt), "");
    EXPECT_EQ(ui::gpu_readout(0.0f), "GPU: 0.0ms");
    EXPECT_EQ(ui::gpu_readout(1.74f), "GPU: 1.7ms");
}

TEST(StatusBarText, BadgeColours) {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    EXPECT_EQ(ui::frame_rate_color(60, c), c.success);
    EXPECT_EQ(ui::frame_rate_color(45, c), c.success);
    EXPECT_EQ(ui::frame_rate_color(44, c), c.warning);
    EXPECT_EQ(ui::frame_rate_color(20, c), c.warning);
    EXPECT_EQ(ui::frame_rate_color(19, c), c.error);

    const struct {
        ToolMode mode;
        std::string label;
        ui::Color color;
    } tools[] = {{ToolMode::Pan, "Pan", c.accent},         {ToolMode::BoxZoom, "Box Zoom", c.warning},
                 {ToolMode::Select, "Select", c.info},     {ToolMode::Measure, "Measure", c.success},
                 {ToolMode::ROI, "ROI", c.info},           {ToolMode::Annotate, "Navigate", c.text_secondary}};
    for (const auto& t : tools) {
        const ui::ToolBadge badge = ui::tool_badge(t.mode, c);
        EXPECT_EQ(badge.label, t.label);
        EXPECT_EQ(badge.color, t.color) << t.label;
    }
}

using StatusBarHost = test::HeadlessIntegration;

TEST_F(StatusBarHost, FillsItsZoneInTheBlendedBackground) {
    auto draw = [&] { ui.draw_status_bar(); };
    frame(0, 0, false, draw);
    const ImGuiWindow* bar = ImGui::FindWindowByName("##statusbar");
    ASSERT_NE(bar, nullptr);
    const Rect zone = ui.layout_manager().status_bar_rect();
    EXPECT_EQ(bar->Pos.x, zone.x);
    EXPECT_EQ(bar->Pos.y, zone.y);
    EXPECT_EQ(bar->Size.x, zone.w);
    EXPECT_EQ(bar->Size.y, zone.h);
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ui::Color bg = ui::lerp(c.bg_primary, c.bg_secondary, 0.45f);
    bg.a = 1;
    float top = 0, bottom = 0;
    EXPECT_TRUE(extent_of_color(ImGui::GetColorU32(ui::to_vec4(bg)), top, bottom));
}

// What became of a file whose save was cut short stays in the status bar until it is clicked
// away, however long ago it came: a passing note shows over it for its while, and several
// wait in turn.
TEST_F(StatusBarHost, ALastingNoteStaysUntilItIsClickedAway) {
    auto draw = [&] { ui.draw_status_bar(); };
    const ImU32 error =
        ImGui::GetColorU32(ui::to_vec4(ui::ThemeManager::instance().colors().error));
    const auto error_drawn = [&] {
        float top = 0, bottom = 0;
        return extent_of_color(error, top, bottom);
    };
    ui.show_lasting_note("/state/recovered/figure.quorvel.20261216 holds its previous content",
                         true);
    ui.show_lasting_note("Previous content of /data/other.quorvel put back", false);
    settle(-1, -1, false, draw);
    EXPECT_TRUE(error_drawn());

    ui.show_status_note("Saved PNG: /data/plot.png", false);
    frame(-1, -1, false, draw);
    EXPECT_FALSE(error_drawn()) << "the passing note shows over it";
    ui.status_note_since -= std::chrono::seconds(9);
    frame(-1, -1, false, draw);
    EXPECT_TRUE(error_drawn()) << "back once the passing note is gone";
    ASSERT_EQ(ui.lasting_notes.size(), 2u);

    // A click on the note, between the readouts and the frame rate, puts it away.
    const Rect zone = ui.layout_manager().status_bar_rect();
    const float x = zone.x + std::max(zone.w - 172.0f, 0.0f) - 40.0f;
    const float y = zone.y + zone.h / 2;
    ASSERT_GT(x, zone.x + 320.0f) << "no room for the note";
    click(x, y, draw);
    ASSERT_EQ(ui.lasting_notes.size(), 1u);
    EXPECT_FALSE(ui.lasting_notes.front().is_error) << "the next one is up";
    settle(-1, -1, false, draw);
    EXPECT_FALSE(error_drawn());
    click(x, y, draw);
    EXPECT_TRUE(ui.lasting_notes.empty());
}

// A passing note too long for its place ends in dots and reads whole under the pointer,
// however much was cut: also when the cut took exactly three bytes, as many as the dots add,
// so that what is shown is as long as the note. The window is narrowed a pixel at a time
// from where the note fits until more than its last three characters are cut.
TEST_F(StatusBarHost, ANoteCutAtAnyLengthReadsWholeUnderThePointer) {
    auto draw = [&] { ui.draw_status_bar(); };
    const ImU32 note_color =
        ImGui::GetColorU32(ui::to_vec4(ui::ThemeManager::instance().colors().text_secondary));
    // Wide last characters: the dots that take their place are narrower.
    const std::string note = "Exported to /home/pilot/flights/2026/december/evening/plot-MMM";
    const std::size_t note_glyphs =
        static_cast<std::size_t>(std::count_if(note.begin(), note.end(), [](char c) { return c != ' '; }));
    const auto tooltip_open = [] { return drawn_this_frame("##Tooltip_00"); };
    const float y = 720.0f - LayoutManager::status_bar_height / 2;

    // Where the note starts: the glyph of a one-letter note, the last drawn in its colour.
    set_display(1600, 720);
    ui.show_status_note("N", false);
    settle(-1, -1, false, draw);
    float note_x = 0.0f;
    {
        const auto& vertices = ImGui::FindWindowByName("##statusbar")->DrawList->VtxBuffer;
        std::vector<float> xs;
        for (const ImDrawVert& v : vertices)
            if (v.col == note_color) xs.push_back(v.pos.x);
        ASSERT_GE(xs.size(), 4u);
        note_x = *std::min_element(xs.end() - 4, xs.end());
    }
    ui.show_status_note(note, false);

    // The note's glyphs as drawn: how many, and where the last one ends.
    struct Drawn {
        std::size_t glyphs = 0;
        float right = 0.0f;
    };
    const auto drawn_note = [&] {
        Drawn drawn;
        std::size_t vertices = 0;
        for (const ImDrawVert& v : ImGui::FindWindowByName("##statusbar")->DrawList->VtxBuffer) {
            if (v.col != note_color || v.pos.x < note_x - 1.0f) continue;
            ++vertices;
            drawn.right = std::max(drawn.right, v.pos.x);
        }
        drawn.glyphs = vertices / 4;
        return drawn;
    };

    set_display(1600, 720);
    settle(note_x + 10, y - 1, false, draw);
    const Drawn whole = drawn_note();
    ASSERT_EQ(whole.glyphs, note_glyphs) << "the note does not fit a wide window";
    EXPECT_FALSE(tooltip_open()) << "a note shown whole needs no tooltip";

    bool cut_by_three = false;
    for (unsigned width = 1600; width > 400; --width) {
        set_display(width, 720);
        settle(note_x + 10, y - 1, false, draw);
        const Drawn shown = drawn_note();
        const bool cut = shown.right < whole.right - 0.5f;
        SCOPED_TRACE("window " + std::to_string(width) + " px wide");
        EXPECT_EQ(tooltip_open(), cut) << (cut ? "cut, but no tooltip" : "whole, yet a tooltip");
        if (cut && shown.glyphs == whole.glyphs) cut_by_three = true;  // "MMM" became "..."
        if (cut && shown.glyphs < whole.glyphs) break;
    }
    EXPECT_TRUE(cut_by_three) << "no width cut the note by exactly its last three characters";
}

// A note the user must read (a recovery, a failure) that does not fit before the frame-rate
// badge is shown whole without hovering: the bar grows and wraps it over lines of its own
// above the readouts, and is one line again once the note is gone. A passing note that only
// informs stays on the one line.
TEST_F(StatusBarHost, ANoteThatMustBeReadIsShownWhole) {
    set_display(900, 700);
    auto draw = [&] { ui.draw_status_bar(); };
    const ImU32 error =
        ImGui::GetColorU32(ui::to_vec4(ui::ThemeManager::instance().colors().error));
    const auto zone = [&] { return ui.layout_manager().status_bar_rect(); };
    // Glyphs drawn in the note's colour above the bar's last line (the badges' line).
    const auto glyphs_above_readouts = [&](ImU32 color) {
        const ImGuiWindow* bar = ImGui::FindWindowByName("##statusbar");
        const float limit = zone().y + zone().h - LayoutManager::status_bar_height;
        std::size_t vertices = 0;
        for (const ImDrawVert& v : bar->DrawList->VtxBuffer)
            vertices += v.col == color && v.pos.y < limit && v.pos.y >= zone().y ? 1 : 0;
        return vertices / 4;
    };
    const auto visible_characters = [](const std::string& text) {
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
    };

    // Two lines and more at this width.
    const std::string recovery =
        "/home/pilot/.local/state/quorvel/recovered/fig.quorvel.20261216-112257 holds the "
        "previous content of /home/pilot/flights/2026/december/second-week/evening/"
        "fig.quorvel, which an interrupted save left; the file itself was changed since";
    ui.show_lasting_note(recovery, true);
    for (int i = 0; i < 3; ++i) frame(-1, -1, false, draw);
    EXPECT_GT(zone().h, LayoutManager::status_bar_height) << "no room for the note's lines";
    EXPECT_LT(zone().y + zone().h, 700.5f);
    EXPECT_EQ(glyphs_above_readouts(error), visible_characters(recovery))
        << "the note is not shown whole";
    const Rect canvas = ui.layout_manager().canvas_rect();
    EXPECT_LE(canvas.y + canvas.h, zone().y + 0.5f) << "the canvas runs under the bar";

    ui.lasting_notes.clear();
    const std::string failure =
        "Save failed: /home/pilot/flights/2026/december/fig.quorvel: the file changed on disk "
        "during the save; the file holds the other program's content";
    ui.show_status_note(failure, true);
    for (int i = 0; i < 3; ++i) frame(-1, -1, false, draw);
    EXPECT_EQ(glyphs_above_readouts(error), visible_characters(failure));

    ui.show_status_note("Saved PNG: /home/pilot/flights/2026/december/a/very/long/folder/"
                        "name/that/goes/on/and/on/plot.png", false);
    for (int i = 0; i < 3; ++i) frame(-1, -1, false, draw);
    EXPECT_EQ(zone().h, LayoutManager::status_bar_height) << "an informing note took lines";
    ui.status_note.clear();
    for (int i = 0; i < 3; ++i) frame(-1, -1, false, draw);
    EXPECT_EQ(zone().h, LayoutManager::status_bar_height);
}

}  // namespace
}  // namespace quorvel
