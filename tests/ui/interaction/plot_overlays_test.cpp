// Plot overlays and the axes context menu through the CPU ImGui harness: subplot
// separators, the live-follow pill, link badges, the right-click gesture, link entries per
// axes kind, the series clipboard entries, and the menu of a plot in the inactive pane of
// a split window.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/series_clipboard.hpp"
#include "harness/imgui_harness.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/interaction/region_select.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/input_handler.hpp"

namespace quorvel {
namespace {

struct Overlays : ::testing::Test {
    Overlays() {
        ui::ThemeManager::instance().set_theme("dark");
        ui::ThemeManager::instance().apply_to_imgui();
        ui.layout_manager().update(1600, 1000, 0.0f);
        input.set_figure(&figure);
        ui.set_input_handler(&input);
        ui.set_axis_link_manager(&links);
        ui.set_data_interaction(&di);
        ui.series_clipboard = &clipboard;
    }
    // Figure of `count` 2D subplots side by side, 400 x 300 each, from (100, 100).
    void subplots(int count) {
        for (int i = 0; i < count; ++i) {
            Axes& a = figure.subplot(1, count, i + 1);
            a.viewport = Rect{100.0f + 450.0f * static_cast<float>(i), 100, 400, 300};
            const float xs[] = {0, 1, 2}, ys[] = {1, 2, 3};
            for (int k = 0; k < 3; ++k)
                a.line(xs, ys).label_text = "s" + std::to_string(i) + std::to_string(k);
        }
    }
    Axes& axes(int i) { return *figure.axes[i]; }
    Series* series(int i, int k) { return axes(i).series()[k].get(); }
    // Where a data point of the axes is drawn, at its limits of now.
    static ImVec2 screen_of(const Axes& a, double x, double y) {
        const AxisLimits xl = a.x_limits(), yl = a.y_limits();
        const Rect& v = a.viewport;
        return ImVec2(static_cast<float>(v.x + (x - xl.min) / (xl.max - xl.min) * v.w),
                      static_cast<float>(v.y + (1.0 - (y - yl.min) / (yl.max - yl.min)) * v.h));
    }

    // The figure the window's frame is built for: the active one.
    virtual Figure& drawn() { return figure; }
    void frame() {
        h.bare_frame([this] {
            ui.draw_plot_overlays(drawn());
            ui.draw_axis_link_indicators(drawn());
            ui.draw_axes_context_menu(drawn());
        });
    }
    void at(float x, float y, int frames = 2) {
        h.mouse_move(x, y);
        for (int i = 0; i < frames; ++i) frame();
    }
    void right_click(float x, float y, float drag = 0.0f) {
        at(x, y);
        h.mouse_down(1);
        frame();
        if (drag != 0.0f) at(x + drag, y, 1);
        h.mouse_up(1);
        frame();
        frame();
    }
    void left_click(float x, float y) {
        at(x, y);
        h.mouse_down();
        frame();
        h.mouse_up();
        frame();
    }
    std::string with_icon(ui::Icon icon, const char* text) {
        return std::string(ui::IconFont::instance().get_icon_string(icon)) + text;
    }
    bool hover(const std::string& label) {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return false;
        const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        const ImGuiID id = ImHashStr(label.c_str(), 0, popup->ID);
        const ImVec2 pos = popup->Pos, size = popup->Size;
        for (float y = pos.y + 2; y < pos.y + size.y - 1; y += 3) {
            at(pos.x + 40, y, 1);
            if (g.HoveredId == id) return true;
        }
        return false;
    }
    bool choose(const std::string& label) {
        if (!hover(label)) return false;
        h.mouse_down();
        frame();
        h.mouse_up();
        frame();
        return true;
    }

    test::ImGuiHarness h{1600, 1000};
    ImGuiIntegration ui;
    Figure figure{FigureConfig{1600, 1000}};
    InputHandler input;
    AxisLinkManager links;
    DataInteraction di;
    SeriesClipboard clipboard;
    test::LogCapture log;
};

TEST_F(Overlays, GridSeparatorsSplitTheCanvasInset12) {
    for (int i = 1; i <= 6; ++i) figure.subplot(2, 3, i);
    frame();
    const Rect c = ui.layout_manager().canvas_rect();
    const ImU32 line = ui::pack(ui::ThemeManager::instance().colors().border_subtle, 50);
    EXPECT_TRUE(h.drew_color(line));
    for (const float x : {c.x + c.w / 3, c.x + 2 * c.w / 3})
        EXPECT_TRUE(h.drew_inside(ImVec2(x - 3, c.y + 10), ImVec2(x + 3, c.y + c.h - 10))) << x;
    const float y = c.y + c.h / 2;
    EXPECT_TRUE(h.drew_inside(ImVec2(c.x + 10, y - 3), ImVec2(c.x + c.w - 10, y + 3)));
    EXPECT_FALSE(h.drew_inside(ImVec2(c.x + c.w / 2 - 2, c.y), ImVec2(c.x + c.w / 2 + 2, c.y + c.h)));

    Figure single{FigureConfig{800, 600}};
    single.subplot(1, 1, 1);
    h.bare_frame([&] { ui.draw_plot_overlays(single); });
    EXPECT_FALSE(h.drew_color(line));
}

// A region drawn near the bottom of the upper plot puts its statistics panel over the top
// of the plot below, where that plot's legend and link badge are: the panel, which the user
// asked for, lies over both, frame after frame, as the window's frame draws them.
TEST_F(Overlays, RegionStatisticsLieOverTheNextPlotsLegendAndLinkBadge) {
    for (int i = 0; i < 2; ++i) {
        Axes& a = figure.subplot(2, 1, i + 1);
        a.viewport = Rect{100.0f, 100.0f + 330.0f * static_cast<float>(i), 800, 280};
        const float xs[] = {0, 1, 2, 3}, ys[] = {0, 0.5f, 1, 1};
        for (int k = 0; k < 3; ++k)
            a.line(xs, ys).label_text = "flight " + std::to_string(i) + std::to_string(k);
        a.xlim(0, 3);
        a.ylim(0, 3);
    }
    links.link(&axes(0), &axes(1), LinkAxis::X);
    di.region_axes = &axes(0);
    const Rect& v = axes(0).viewport;
    di.region.begin(v.x + 0.5f * v.w, v.y + 0.5f * v.h, v, 0, 3, 0, 3);
    di.region.update_drag(v.x + 0.95f * v.w, v.y + 0.98f * v.h, v, 0, 3, 0, 3);
    di.region.finish(&axes(0));
    ASSERT_FALSE(di.region.series_stats.empty());

    const auto order = [](const char* prefix) {
        std::vector<int> at;
        for (int i = 0; i < GImGui->Windows.Size; ++i) {
            const ImGuiWindow& w = *GImGui->Windows[i];
            if (std::string(w.Name).rfind(prefix, 0) == 0 && w.Active &&
                (w.Flags & ImGuiWindowFlags_ChildWindow) == 0)
                at.push_back(i);
        }
        return at;
    };
    for (int f = 0; f < 30; ++f) {
        h.bare_frame([this] {
            ui.draw_plot_overlays(figure);
            ui.draw_axis_link_indicators(figure);
            ui.draw_data_overlays(figure);
            // The overlay window is begun again later in a frame (box zoom, measurement).
            ui.draw_axis_link_indicators(figure);
        });
    }
    h.make_current();
    const std::vector<int> card = order("##region_stats");
    ASSERT_EQ(card.size(), 1u) << "no statistics panel";
    const ImGuiWindow* panel = GImGui->Windows[card[0]];
    const Rect& below = axes(1).viewport;
    ASSERT_GT(panel->Pos.y + panel->Size.y, below.y) << "the panel does not reach the plot below";
    const std::vector<int> legends = order("##legend_");
    ASSERT_EQ(legends.size(), 2u);
    for (const int legend : legends) EXPECT_GT(card[0], legend) << "a legend lies over the panel";
    const std::vector<int> overlays = order("##figure_overlays");
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_GT(card[0], overlays[0]) << "the link badges lie over the panel";
}

TEST_F(Overlays, LivePillFreezesEveryLiveAxesAndAsksToResume) {
    subplots(2);
    axes(0).presented_buffer(10.0f);
    axes(1).presented_buffer(5.0f);
    // Only the first live axes carries the pill: at its viewport's top-right corner.
    const float px = 100 + 400 - 48 + 18, py = 100 - 32 + 12;
    left_click(px, py);
    EXPECT_FALSE(axes(0).follow);
    EXPECT_FALSE(axes(1).follow);
    EXPECT_TRUE(axes(0).stored_xlim.has_value());
    EXPECT_FALSE(ui.sliding_window_requested);
    left_click(px, py);
    EXPECT_TRUE(ui.sliding_window_requested);
    ui.sliding_window_requested = false;
    left_click(550 + 400 - 48 + 18, py);  // the second axes has no pill
    EXPECT_FALSE(ui.sliding_window_requested);
}

TEST_F(Overlays, LinkBadgesStandSideBySideFromTheRightEdge) {
    subplots(3);
    links.link(&axes(0), &axes(1), LinkAxis::X);
    links.link(&axes(0), &axes(2), LinkAxis::Y);
    ASSERT_EQ(links.groups_for(&axes(0)).size(), 2u);
    frame();
    const float e0 = 100 + 400 - 8, e1 = e0 - 22, cy = 108;
    EXPECT_TRUE(h.drew_inside(ImVec2(e0 - 10.5f, cy - 8.5f), ImVec2(e0 + 10.5f, cy + 8.5f)));
    EXPECT_TRUE(h.drew_inside(ImVec2(e1 - 10.5f, cy - 8.5f), ImVec2(e1 + 10.5f, cy + 8.5f)));
    EXPECT_FALSE(h.drew_inside(ImVec2(e0 - 54.5f, cy - 8.5f), ImVec2(e0 - 33.5f, cy + 8.5f)));

    AxisLinkManager none;
    ui.set_axis_link_manager(&none);
    h.bare_frame([&] { ui.draw_axis_link_indicators(figure); });
    EXPECT_EQ(h.vertex_count(), 0u);
}

TEST_F(Overlays, RightDragIsAZoomNotAMenu) {
    subplots(2);
    right_click(300, 250, 5.0f);
    EXPECT_FALSE(h.popup_open());
    right_click(300, 250, 3.0f);
    EXPECT_TRUE(h.popup_open());
    EXPECT_EQ(ui.context_axes, &axes(0));
}

// Escape closes the menu, so the next right-click opens the menu of where it lands instead of
// only closing the one left open.
TEST_F(Overlays, EscapeClosesTheMenuAndTheNextRightClickOpensOne) {
    subplots(2);
    right_click(300, 250);
    ASSERT_TRUE(h.popup_open());
    h.key_down(ImGuiKey_Escape);
    frame();
    h.key_up(ImGuiKey_Escape);
    frame();
    EXPECT_FALSE(h.popup_open()) << "Escape left the menu open";
    right_click(700, 250);
    EXPECT_TRUE(h.popup_open());
    EXPECT_EQ(ui.context_axes, &axes(1));
}

TEST_F(Overlays, RightClickOverAnImGuiWindowOpensNothing) {
    subplots(2);
    auto panel = [] {
        ImGui::SetNextWindowPos(ImVec2(250, 200));
        ImGui::SetNextWindowSize(ImVec2(200, 200));
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::End();
    };
    h.mouse_move(300, 250);
    for (int i = 0; i < 3; ++i) {
        if (i == 2) h.mouse_down(1);
        h.bare_frame([&] {
            panel();
            ui.draw_axes_context_menu(figure);
        });
    }
    h.mouse_up(1);
    h.bare_frame([&] { panel(); ui.draw_axes_context_menu(figure); });
    EXPECT_FALSE(h.popup_open());
    EXPECT_FALSE(ui.context_pending);
}

TEST_F(Overlays, LinkEntriesActOnLinkGroups) {
    subplots(3);
    right_click(600, 250);  // subplot 2
    ASSERT_TRUE(h.popup_open());
    ASSERT_TRUE(choose(with_icon(ui::Icon::Link, "  Link X-Axis")));
    EXPECT_TRUE(links.is_linked(&axes(0)));
    EXPECT_TRUE(links.is_linked(&axes(2)));
    EXPECT_EQ(log.count("axes_link: Linked X-axis of subplot 2"), 1u);

    right_click(600, 250);
    ASSERT_TRUE(choose(with_icon(ui::Icon::LinkSlash, "  Unlink This Subplot")));
    EXPECT_FALSE(links.is_linked(&axes(1)));
    EXPECT_EQ(log.count("axes_link: Unlinked subplot 2"), 1u);

    right_click(200, 250);
    ASSERT_TRUE(choose(with_icon(ui::Icon::Link, "  Link Both Axes")));
    // The X group of subplots 1 and 3 stays; an XY group joins them all.
    ASSERT_EQ(links.group_count(), 2u);
    int xy = 0;
    for (const std::uint32_t id : links.groups_for(&axes(1)))
        xy += links.group(id)->axis == LinkAxis::XY ? 1 : 0;
    EXPECT_EQ(xy, 1);
    right_click(200, 250);
    ASSERT_TRUE(choose(with_icon(ui::Icon::LinkSlash, "  Unlink All")));
    EXPECT_EQ(links.group_count(), 0u);
    EXPECT_EQ(log.count("axes_link: Unlinked all axes"), 1u);
}

TEST_F(Overlays, EntriesDependOnTheAxesKindAndCount) {
    Axes& only = figure.subplot(1, 1, 1);
    only.viewport = Rect{100, 100, 400, 300};
    right_click(200, 200);
    ASSERT_TRUE(h.popup_open());
    EXPECT_FALSE(hover(with_icon(ui::Icon::Link, "  Link X-Axis")));
    EXPECT_FALSE(hover(with_icon(ui::Icon::LinkSlash, "  Unlink All")));
    left_click(1500, 900);

    Axes3D& a = figure.subplot3d(1, 2, 1);
    Axes3D& b = figure.subplot3d(1, 2, 2);
    a.viewport = Rect{600, 100, 300, 300};
    b.viewport = Rect{1000, 100, 300, 300};
    right_click(700, 200);
    ASSERT_TRUE(h.popup_open());
    EXPECT_EQ(ui.context_axes, &a);
    EXPECT_FALSE(hover(with_icon(ui::Icon::Link, "  Link X-Axis")));
    ASSERT_TRUE(choose(with_icon(ui::Icon::Link, "  Link 3D Axes (XYZ)")));
    EXPECT_EQ(links.groups_3d().size(), 1u);
    EXPECT_EQ(log.count("axes_link: Linked 3D axes of subplot 1"), 1u);
}

TEST_F(Overlays, SeriesEntriesCountTheSelectionAndDeleteQueuesRemovals) {
    subplots(2);
    ui.select_series(&figure, &axes(0), 0, series(0, 1), 1);
    right_click(200, 250);
    ASSERT_TRUE(hover(with_icon(ui::Icon::Copy, "  Copy Series")));
    ASSERT_TRUE(choose(with_icon(ui::Icon::Copy, "  Copy Series")));
    EXPECT_EQ(clipboard.count(), 1u);

    for (int k : {0, 2}) ui.add_series_to_selection(&figure, &axes(0), &axes(0), 0, series(0, k), k);
    right_click(200, 250);
    EXPECT_FALSE(hover(with_icon(ui::Icon::Copy, "  Copy Series")));
    EXPECT_TRUE(hover(with_icon(ui::Icon::Scissors, "  Cut 3 Series")));
    EXPECT_TRUE(hover(with_icon(ui::Icon::Clone, "  Paste Series")));
    ASSERT_TRUE(choose(with_icon(ui::Icon::Trash, "  Delete 3 Series")));
    EXPECT_EQ(ui.selection.kind, ui::SelectionKind::None);
    ASSERT_EQ(ui.pending_series_removals.size(), 3u);
    // Last selected first, so removing in order keeps the indices of the rest valid.
    EXPECT_EQ(ui.pending_series_removals[0].series, series(0, 2));
    EXPECT_EQ(ui.pending_series_removals[1].series, series(0, 0));
    EXPECT_EQ(ui.pending_series_removals[2].series, series(0, 1));
    EXPECT_EQ(ui.pending_series_removals[0].axes, &axes(0));
}

TEST_F(Overlays, PasteListsTheClipboardCountAndPastesIntoTheMenuAxes) {
    subplots(2);
    clipboard.copy_multi({series(0, 0), series(0, 1)});
    right_click(600, 250);
    EXPECT_FALSE(hover(with_icon(ui::Icon::Copy, "  Copy Series")));
    ASSERT_TRUE(choose(with_icon(ui::Icon::Clone, "  Paste 2 Series")));
    EXPECT_EQ(axes(1).series().size(), 5u);

    clipboard.clear();
    right_click(600, 250);
    EXPECT_FALSE(hover(with_icon(ui::Icon::Clone, "  Paste Series")));
}

// The series nearest the press is selected before the menu opens; one more than 40 pixels
// away is not.
TEST_F(Overlays, RightClickWithTheSelectToolSelectsTheSeriesUnderIt) {
    subplots(2);
    static_cast<LineSeries*>(series(1, 2))->set_y(std::vector<double>{3, 3, 3});
    ui.set_tool(ToolMode::Select);
    const ImVec2 alone = screen_of(axes(1), 0, 3);  // a point of that series only
    right_click(alone.x + 6, alone.y + 8);
    EXPECT_TRUE(h.popup_open());
    EXPECT_EQ(ui.selection.series, series(1, 2));
    EXPECT_EQ(ui.selection.axes_index, 1);
    EXPECT_EQ(ui.selection.series_index, 2);
    EXPECT_EQ(ui.selection.axes_base, &axes(1));

    left_click(1500, 950);
    ui.deselect_series();
    const ImVec2 corner = screen_of(axes(1), 2, 1);  // far from every point
    right_click(corner.x - 2, corner.y - 2);
    EXPECT_TRUE(h.popup_open());
    EXPECT_EQ(ui.selection.kind, ui::SelectionKind::None);
}


// With the Pan tool, the one at start, a right-click on a line offers the series entries for
// that line and they act on it, not on a series selected before in that plot; the selection
// stays. A delete is one undo step that gives the line itself back.
struct PanMenuEntry {
    const char* name;
    ui::Icon icon;
    const char* entry;
    bool copied, removed, undoable;
};

struct PanToolMenu : Overlays, ::testing::WithParamInterface<PanMenuEntry> {};

TEST_P(PanToolMenu, ActsOnTheLineUnderThePointer) {
    const PanMenuEntry& c = GetParam();
    UndoManager undo;
    ui.set_undo_manager(&undo);
    subplots(2);
    Series* meant = series(1, 2);
    static_cast<LineSeries*>(meant)->set_y(std::vector<double>{3, 3, 3});
    ui.select_series(&figure, &axes(1), 1, series(1, 0), 0);
    ASSERT_EQ(ui.tool_mode(), ToolMode::Pan);

    const ImVec2 on_line = screen_of(axes(1), 0, 3);  // a point of that line only
    right_click(on_line.x + 6, on_line.y + 8);
    ASSERT_TRUE(h.popup_open());
    ASSERT_TRUE(choose(with_icon(c.icon, c.entry)));

    EXPECT_EQ(clipboard.count(), c.copied ? 1u : 0u);
    if (c.copied) EXPECT_EQ(clipboard.peek()->label, meant->label_text);
    ASSERT_EQ(ui.pending_series_removals.size(), c.removed ? 1u : 0u);
    if (c.removed) {
        EXPECT_EQ(ui.pending_series_removals[0].series, meant);
        EXPECT_EQ(ui.pending_series_removals[0].axes, &axes(1));
    }
    EXPECT_EQ(ui.selection.series, series(1, 0)) << "the selection is not what was meant";
    ASSERT_EQ(undo.can_undo(), c.undoable);
    if (c.undoable) {
        ui.carry_out_series_removals();
        ASSERT_EQ(axes(1).series().size(), 2u);
        ASSERT_TRUE(undo.undo());
        const auto& back = axes(1).series();
        EXPECT_TRUE(std::any_of(back.begin(), back.end(), [&](const auto& s) { return s.get() == meant; }))
            << "undo gives the line itself back";
    }
    ui.set_undo_manager(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PanToolMenu,
    ::testing::Values(PanMenuEntry{"copy", ui::Icon::Copy, "  Copy Series", true, false, false},
                      PanMenuEntry{"cut", ui::Icon::Scissors, "  Cut Series", true, true, false},
                      PanMenuEntry{"delete", ui::Icon::Trash, "  Delete Series", false, true, true}),
    [](const ::testing::TestParamInfo<PanMenuEntry>& info) { return std::string(info.param.name); });

// Two flights side by side after Split Right: figure 1 in the left pane is the active one,
// figure 2 in the right pane is not. Each has its plots stacked in its pane. Before a
// press reaches the interface the window's routing aims the input handler at the figure of
// the pane under the pointer; `right_click_in` does the same.
struct SplitOverlays : Overlays {
    SplitOverlays() {
        dock.split_view.root()->add_figure(1);
        EXPECT_NE(dock.split_figure_right(1, 2, 0.5f), nullptr);
        dock.split_view.set_active_figure_index(1);
        dock.update_layout(ui.layout_manager().canvas_rect());
        ui.set_dock_system(&dock);
        ui.set_figure_lookup_callback([this](std::uint64_t id) -> Figure* {
            return id == 1 ? active.get() : id == 2 ? inactive.get() : nullptr;
        });
    }
    Figure& drawn() override { return *active; }
    // Fresh figures with that many plots each, nothing linked or selected.
    void flights(int active_plots, int inactive_plots) {
        ui.selection.clear();
        input.set_figure(nullptr);
        for (auto* f : {&active, &inactive}) {
            if (*f) links.remove_figure_axes(**f);
        }
        active = flight(1, active_plots);
        inactive = flight(2, inactive_plots);
        input.set_figure(active.get());
    }
    std::unique_ptr<Figure> flight(FigureId id, int plots) {
        auto f = std::make_unique<Figure>(FigureConfig{800, 1000});
        const Rect pane = dock.split_view.root()->find_by_figure(id)->content_bounds();
        for (int i = 0; i < plots; ++i) {
            Axes& a = f->subplot(plots, 1, i + 1);
            const float h = pane.h / static_cast<float>(plots);
            a.viewport = Rect{pane.x + 60, pane.y + 20 + h * static_cast<float>(i), pane.w - 100, h - 60};
            a.line(std::vector<float>{0, 1, 2}, std::vector<float>{1, 2, 3}).label_text = "alt";
            a.line(std::vector<float>{0, 1, 2}, std::vector<float>{1, 1, 1}).label_text = "alt_sp";
        }
        return f;
    }
    Axes& plot(const std::unique_ptr<Figure>& f, int i) { return *f->axes[i]; }
    static ImVec2 middle(const Axes& a) {
        return ImVec2(a.viewport.x + a.viewport.w / 2, a.viewport.y + a.viewport.h / 2);
    }
    void right_click_in(const std::unique_ptr<Figure>& f, const Axes& a) {
        input.set_figure(f.get());
        right_click(middle(a).x, middle(a).y);
    }
    static CursorReadout hover_at(float x, float y) {
        CursorReadout r;
        r.valid = true;
        r.screen_x = x;
        r.screen_y = y;
        return r;
    }
    bool any_linked(const std::unique_ptr<Figure>& f) {
        for (const auto& a : f->axes)
            if (links.is_linked(a.get())) return true;
        return false;
    }

    DockSystem dock;
    std::unique_ptr<Figure> active, inactive;
};

// Whether the active figure has two plots or one, Link X-Axis on the inactive pane's second
// plot is offered and links that figure's own plots, nothing of the active one, and a pan
// there stays there.
TEST_F(SplitOverlays, LinkXAxisOnTheInactivePaneLinksWithinItsOwnFigure) {
    for (const int active_plots : {2, 1}) {
        SCOPED_TRACE(active_plots);
        flights(active_plots, 2);
        log.clear();
        right_click_in(inactive, plot(inactive, 1));
        ASSERT_TRUE(h.popup_open());
        ASSERT_TRUE(choose(with_icon(ui::Icon::Link, "  Link X-Axis")));
        EXPECT_TRUE(links.is_linked(&plot(inactive, 0)));
        EXPECT_TRUE(links.is_linked(&plot(inactive, 1)));
        EXPECT_FALSE(any_linked(active)) << "the other flight joined the link";
        EXPECT_EQ(log.count("axes_link: Linked X-axis of subplot 2"), 1u);

        const AxisLimits before = plot(active, 0).x_limits();
        plot(inactive, 1).xlim(40, 50);
        links.propagate_from(&plot(inactive, 1));
        EXPECT_DOUBLE_EQ(plot(inactive, 0).x_limits().min, 40.0);
        EXPECT_EQ(plot(active, 0).x_limits(), before) << "a pan moved the other flight";

        // The badge of the new link shows on the plot that has it, in its pane.
        frame();
        const Rect& v = plot(inactive, 1).viewport;
        const float e = v.x + v.w - 8, cy = v.y + 8;
        EXPECT_TRUE(h.drew_inside(ImVec2(e - 10.5f, cy - 8.5f), ImVec2(e + 10.5f, cy + 8.5f)));
    }
}

// Unlink All in the inactive pane unlinks that figure, and the active one keeps its links;
// Unlink This Subplot names the clicked plot's own place.
TEST_F(SplitOverlays, UnlinkEntriesOnTheInactivePaneLeaveTheActiveFigureAlone) {
    flights(2, 3);
    links.link(&plot(active, 0), &plot(active, 1), LinkAxis::Y);
    links.link(&plot(inactive, 0), &plot(inactive, 2), LinkAxis::X);
    links.link(&plot(inactive, 1), &plot(inactive, 2), LinkAxis::Y);

    right_click_in(inactive, plot(inactive, 2));
    ASSERT_TRUE(choose(with_icon(ui::Icon::LinkSlash, "  Unlink This Subplot")));
    EXPECT_EQ(log.count("axes_link: Unlinked subplot 3"), 1u);
    EXPECT_FALSE(links.is_linked(&plot(inactive, 2)));

    links.link(&plot(inactive, 0), &plot(inactive, 1), LinkAxis::X);
    right_click_in(inactive, plot(inactive, 0));
    ASSERT_TRUE(choose(with_icon(ui::Icon::LinkSlash, "  Unlink All")));
    EXPECT_FALSE(any_linked(inactive));
    EXPECT_TRUE(links.is_linked(&plot(active, 0))) << "the active figure lost its link";
    EXPECT_TRUE(links.is_linked(&plot(active, 1)));
}

// The series entries of a menu opened on the inactive pane name that figure's series: a
// selection made in the active pane is not copied or deleted from there (off every line, the
// menu has none; on a line, it acts on that line), and with the Select tool the right click
// selects the series under it in its own figure.
TEST_F(SplitOverlays, SeriesEntriesOnTheInactivePaneActOnItsOwnSeries) {
    flights(2, 2);
    ui.select_series(active.get(), &plot(active, 0), 0, plot(active, 0).series()[1].get(), 1);
    input.set_figure(inactive.get());
    const ImVec2 off = screen_of(plot(inactive, 0), 0, 3);  // far from every point
    right_click(off.x + 4, off.y + 4);
    ASSERT_TRUE(h.popup_open());
    EXPECT_FALSE(hover(with_icon(ui::Icon::Copy, "  Copy Series")));
    EXPECT_FALSE(hover(with_icon(ui::Icon::Trash, "  Delete Series")));
    left_click(1590, 990);
    right_click_in(inactive, plot(inactive, 0));  // on its "alt" line
    ASSERT_TRUE(choose(with_icon(ui::Icon::Copy, "  Copy Series")));
    ASSERT_EQ(clipboard.count(), 1u);
    EXPECT_EQ(clipboard.peek()->label, "alt");
    left_click(1590, 990);

    // The series nearest the press, in that figure: the window's hover of the last frame is
    // the active figure's, which has no plot there.
    ui.set_tool(ToolMode::Select);
    Series* under = plot(inactive, 1).series()[1].get();  // "alt_sp", flat at 1
    const ImVec2 on = screen_of(plot(inactive, 1), 2, 1);
    di.update(hover_at(on.x - 5, on.y - 5), *active);
    input.set_figure(inactive.get());
    right_click(on.x - 5, on.y - 5);
    EXPECT_EQ(ui.selection.series, under);
    EXPECT_EQ(ui.selection.figure, inactive.get());
    EXPECT_EQ(ui.selection.axes_index, 1);
    ASSERT_TRUE(choose(with_icon(ui::Icon::Trash, "  Delete Series")));
    ASSERT_EQ(ui.pending_series_removals.size(), 1u);
    EXPECT_EQ(ui.pending_series_removals[0].series, under);
    EXPECT_EQ(ui.pending_series_removals[0].axes, &plot(inactive, 1));
}

// With the ROI tool a drag on a plot of the inactive pane selects a region of that plot at
// the first try, before any frame has made its pane active, and the region and its
// statistics panel are drawn in that pane and nowhere else while the other pane stays
// active, even for a region at the pane's left edge.
TEST_F(SplitOverlays, RegionDraggedOnTheInactivePaneSelectsAndShowsThere) {
    flights(2, 2);
    input.set_data_interaction(&di);
    ui.set_tool(ToolMode::ROI);
    const Rect right = dock.split_view.root()->find_by_figure(2)->content_bounds();
    Axes& target = plot(inactive, 1);
    // Flush with its pane's left edge, where a panel centred on the region would reach into
    // the other pane.
    target.viewport.x = right.x + 2.0f;
    const Rect& v = target.viewport;
    // From just right of x = 0 near the top to the left of and below the plot: x = 0 of both
    // series, and nothing else.
    const ImVec2 from(screen_of(target, 0, 1).x + 10.0f, v.y + 0.02f * v.h);
    const ImVec2 to(v.x - 20.0f, v.y + v.h + 10.0f);
    // The window's frames read the pointer for the active figure; the routing aims the
    // handler at the figure of the pane under the press.
    di.update(hover_at(from.x, from.y), *active);
    input.set_figure(inactive.get());
    input.on_mouse_button(0, 1, 0, from.x, from.y);
    input.on_mouse_move(to.x, to.y);
    input.on_mouse_button(0, 0, 0, to.x, to.y);
    ASSERT_TRUE(di.region.has_selection);
    EXPECT_EQ(di.region_plot(), &target);
    ASSERT_EQ(di.region.series_stats.size(), 2u) << "both series cross x = 0 in the box";
    for (const SelectedPoint& p : di.region.points) EXPECT_EQ(p.point_index, 0u);

    for (int i = 0; i < 30; ++i) {
        di.update(hover_at(to.x, to.y), *active);
        h.bare_frame([this] { ui.draw_data_overlays(*active); });
    }
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    const ImU32 border = ui::pack(c.roi_border, c.roi_border.a);
    const auto inside_right = [&right](ImVec2 min, ImVec2 max) {
        return min.x >= right.x && max.x <= right.x + right.w && min.y >= right.y &&
               max.y <= right.y + right.h;
    };
    int shown = 0, elsewhere = 0;
    const ImDrawData* data = h.draw_data();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer)
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawVert& p =
                    list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]];
                const ImVec4& clip = cmd.ClipRect;
                if (p.col != border || p.pos.x < clip.x || p.pos.x > clip.z || p.pos.y < clip.y ||
                    p.pos.y > clip.w)
                    continue;
                const bool in_right = inside_right(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w));
                ++(in_right ? shown : elsewhere);
            }
    }
    EXPECT_GT(shown, 0) << "the region is not drawn in its pane";
    EXPECT_EQ(elsewhere, 0) << "the region is drawn outside its pane";
    const ImGuiWindow* panel = ImGui::FindWindowByName("##region_stats");
    ASSERT_TRUE(panel != nullptr && panel->WasActive) << "no statistics panel";
    EXPECT_TRUE(inside_right(panel->Pos, ImVec2(panel->Pos.x + panel->Size.x,
                                                panel->Pos.y + panel->Size.y)))
        << "the statistics panel at " << panel->Pos.x << ", " << panel->Pos.y
        << " leaves the pane from " << right.x << ", " << right.y;
    EXPECT_EQ(dock.split_view.active_figure_index(), 1u);
}

}  // namespace
}  // namespace quorvel
