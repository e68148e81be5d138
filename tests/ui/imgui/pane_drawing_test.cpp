// What each pane of a window draws for the figure it shows, one whole interface frame on the
// CPU: the legends and markers of that figure only, clipped to the pane, one page scroll bar
// per pane at its own edge for its own figure, the canvas vignette and scroll bars under a
// dialog, the active figure's data and plot overlays inside its pane, the measure line,
// select rectangle and box zoom of its plot inside the pane too, the figure's overlays over
// its legends and under menus and dialogs, and its welcome card in its pane.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "draw_list_area.hpp"
#include "headless_integration.hpp"
#include "theme/theme_manager.hpp"
#include "io/file_chooser.hpp"
#include "ui/dialogs/imgui_file_chooser.hpp"
#include "ui/imgui/draw_list_clip.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/box_zoom_overlay.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/input_handler.hpp"

namespace quorvel {
namespace {

const ImGuiWindow* window_drawn(const std::string& name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
    return window != nullptr && window->Active ? window : nullptr;
}

std::string legend_name(const Figure& figure) {
    char name[64];
    std::snprintf(name, sizeof name, "##legend_%lx_%zu",
                  static_cast<unsigned long>(reinterpret_cast<std::size_t>(&figure)), std::size_t{0});
    return name;
}

// Index in the last frame's draw data of the first list holding a vertex of `color`; -1 if none.
int list_with_color(ImU32 color) {
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            if (v.col == color) return l;
    return -1;
}

// The vignette's shades: black at most 28/255, apart from the 15 and 22 of the canvas
// frame's shadow.
bool vignette_shade(ImU32 col) {
    const ImU32 alpha = col >> IM_COL32_A_SHIFT;
    return (col & IM_COL32(255, 255, 255, 0)) == 0 && alpha > 0 && alpha <= 28 && alpha != 15 &&
           alpha != 22;
}

// The area `list` draws outside `area`: all it draws less what it draws inside.
double drawn_outside(ImDrawList& list, const Rect& area) {
    if (list.CmdBuffer.empty()) return 0.0;
    const double all = test::drawn_area(list);
    const ImVector<ImDrawCmd> kept = list.CmdBuffer;
    ui::clip_draw_list(list, area);
    const double inside = test::drawn_area(list);
    list.CmdBuffer = kept;
    return all - inside;
}

int list_index(const ImDrawList* list) {
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l)
        if (data->CmdLists[l] == list) return l;
    return -1;
}

// The list the figure's overlays went into in the last frame, or null when none was drawn.
ImDrawList* figure_overlays() {
    const ImGuiWindow* window = window_drawn("##figure_overlays");
    return window != nullptr ? window->DrawList : nullptr;
}

double overlay_area() {
    ImDrawList* list = figure_overlays();
    return list != nullptr ? test::drawn_area(*list) : 0.0;
}

// A window with a dock system and figures by id, each with one plotted, labelled axes.
class PaneDrawing : public test::HeadlessIntegration {
protected:
    void SetUp() override {
        HeadlessIntegration::SetUp();
        ui::ThemeManager::instance().set_theme("dark");
        ui.set_dock_system(&dock);
        ui.set_data_interaction(&interaction);
        ui.set_figure_lookup_callback([this](std::uint64_t id) -> Figure* {
            const auto it = figures.find(id);
            return it != figures.end() ? it->second.get() : nullptr;
        });
        ui.layout_manager().update(1280, 720, 0.0f);
        canvas = ui.layout_manager().canvas_rect();
    }

    Figure& figure(FigureId id) {
        std::unique_ptr<Figure>& f = figures[id];
        if (!f) {
            f = std::make_unique<Figure>(FigureConfig{1280, 720});
            Axes& axes = f->subplot(1, 1, 1);
            axes.line(std::vector<float>{0, 1, 2}, std::vector<float>{0, 1, 4}).label_text = "speed";
            axes.xlim(0, 2);
            axes.ylim(0, 4);
        }
        return *f;
    }
    // The figure's axes inside `area`, as the runtime lays it out.
    void place(FigureId id, const Rect& area) {
        if (figure(id).axes.empty()) return;
        figure(id).axes[0]->viewport = {area.x + 60, area.y + 30, area.w - 90, area.h - 80};
    }
    // Two panes side by side, each listing its figures with the first shown.
    void split(const std::vector<FigureId>& left, const std::vector<FigureId>& right) {
        SplitPane* root = dock.split_view.root();
        root->figure_ids = left;
        root->set_active_local_index(0);
        dock.split_view.set_active_figure_index(left.front());
        SplitPane* second = dock.split_view.split_pane(left.front(), SplitDirection::Horizontal,
                                                       right.front(), 0.5f);
        ASSERT_NE(second, nullptr);
        for (std::size_t i = 1; i < right.size(); ++i) second->add_figure(right[i]);
        second->set_active_local_index(0);
        dock.update_layout(canvas);
        for (const SplitPane* pane : dock.split_view.all_panes())
            for (const FigureId id : pane->figure_ids) place(id, pane->content_bounds());
    }
    Rect pane_of(FigureId id) { return dock.split_view.pane_for_figure(id)->content_bounds(); }
    // A figure without axes, as "+" makes it.
    Figure& empty_figure(FigureId id) {
        figures[id] = std::make_unique<Figure>(FigureConfig{1280, 720});
        return *figures[id];
    }
    void draw(FigureId active, float x = 0, float y = 0, bool down = false) {
        frame(x, y, down, [&] { ui.build_ui(figure(active)); });
    }

    DockSystem dock;
    DataInteraction interaction;
    std::map<FigureId, std::unique_ptr<Figure>> figures;
    Rect canvas;
};

// Which figure is active while two panes show figures 2 and 3, with 1 and 4 behind them.
struct ActiveFigure {
    FigureId active;
    const char* what;
};
constexpr ActiveFigure kEachActiveFigure[] = {
    {2, "left pane active"}, {3, "right pane active"}, {1, "active figure is a hidden tab"}};

// "+" in a pane leaves the pane's earlier figure as a hidden tab, and Split Right moves a
// new figure beside it: each pane shows the legends of the figure it shows, and of no other.
TEST_F(PaneDrawing, EachPaneShowsTheLegendsOfItsShownFigureOnly) {
    // Left pane: 2 shown, 1 behind it; right pane: 3 shown, 4 behind it.
    split({2, 1}, {3, 4});
    for (const ActiveFigure& c : kEachActiveFigure) {
        SCOPED_TRACE(c.what);
        draw(c.active);
        EXPECT_TRUE(window_drawn(legend_name(figure(2))));
        EXPECT_TRUE(window_drawn(legend_name(figure(3))));
        EXPECT_FALSE(window_drawn(legend_name(figure(1))));
        EXPECT_FALSE(window_drawn(legend_name(figure(4))));
    }
}

// Whether the figure's overlays drew a vertex of `color` inside `area` and within the clip
// rectangle of its command, so that it shows.
bool overlay_color_shown_in(ImU32 color, const Rect& area) {
    const ImDrawList* list = figure_overlays();
    if (list == nullptr) return false;
    for (const ImDrawCmd& cmd : list->CmdBuffer)
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
            const ImDrawVert& v = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])];
            if (v.col != color) continue;
            const bool clipped = v.pos.x < cmd.ClipRect.x || v.pos.x > cmd.ClipRect.z ||
                                 v.pos.y < cmd.ClipRect.y || v.pos.y > cmd.ClipRect.w;
            if (!clipped && v.pos.x >= area.x && v.pos.x <= area.x + area.w && v.pos.y >= area.y &&
                v.pos.y <= area.y + area.h)
                return true;
        }
    return false;
}

// A marker pinned on the plot of each of four figures, two shown side by side and two behind
// them: each pane draws the markers of the figure it shows, whichever figure is active, and
// none of the figures behind them (as after Load Workspace, which brings every figure's
// markers back at once).
TEST_F(PaneDrawing, EachPaneDrawsTheMarkersOfItsShownFigure) {
    split({2, 1}, {3, 4});
    std::map<FigureId, ImU32> dot;
    const Color colors[] = {{0.9f, 0.2f, 0.6f, 1.0f}, {0.1f, 0.8f, 0.3f, 1.0f},
                            {0.95f, 0.6f, 0.05f, 1.0f}, {0.3f, 0.4f, 1.0f, 1.0f}};
    for (const FigureId id : {1u, 2u, 3u, 4u}) {
        Axes& axes = *figure(id).axes[0];
        Series& series = *axes.series()[0];
        series.color = colors[id - 1];
        ASSERT_TRUE(interaction.pin_marker(&series, 1, &axes));
        dot[id] = ui::pack(series.color, 1.0f);
    }
    for (const ActiveFigure& c : kEachActiveFigure) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i) draw(c.active);
        EXPECT_TRUE(overlay_color_shown_in(dot[2], pane_of(2))) << "left pane's marker";
        EXPECT_TRUE(overlay_color_shown_in(dot[3], pane_of(3))) << "right pane's marker";
        EXPECT_FALSE(overlay_color_shown_in(dot[1], canvas)) << "figure behind the left pane";
        EXPECT_FALSE(overlay_color_shown_in(dot[4], canvas)) << "figure behind the right pane";
    }
}

// Legends of axes scrolled past the pane's top edge are cut at it and take no press outside
// it; one scrolled wholly out is not drawn.
TEST_F(PaneDrawing, LegendsAreCutToThePaneAndTakeNoPressOutsideIt) {
    split({1}, {2});
    const Rect pane = pane_of(1);
    Axes& axes = *figure(1).axes[0];
    axes.viewport.y = pane.y - 20;  // the legend starts 12 px lower: 8 px above the pane
    draw(1);
    const ImGuiWindow* legend = window_drawn(legend_name(figure(1)));
    ASSERT_NE(legend, nullptr);
    ASSERT_LT(legend->Pos.y, pane.y);
    ASSERT_GT(legend->Pos.y + legend->Size.y, pane.y);
    for (const ImDrawCmd& cmd : legend->DrawList->CmdBuffer) {
        EXPECT_GE(cmd.ClipRect.y, pane.y);
        EXPECT_GE(cmd.ClipRect.x, pane.x);
        EXPECT_LE(cmd.ClipRect.z, pane.x + pane.w);
    }

    // The pointer over the cut-off strip, on the pane's tab header: not the legend's.
    const float x = legend->Pos.x + legend->Size.x / 2, above = pane.y - 3;
    settle(x, above, false, [&] { ui.build_ui(figure(1)); });
    EXPECT_NE(GImGui->HoveredWindow, legend);
    settle(x, pane.y + 3, false, [&] { ui.build_ui(figure(1)); });
    EXPECT_EQ(GImGui->HoveredWindow, legend);

    axes.viewport.y = pane.y - axes.viewport.h - 40;
    draw(1);
    EXPECT_FALSE(window_drawn(legend_name(figure(1))));
}

// Each pane whose figure overflows it has a scroll bar at its own right edge, and dragging it
// scrolls that figure, whichever figure is active.
TEST_F(PaneDrawing, EveryOverflowingPaneHasItsOwnScrollBar) {
    split({1}, {2});
    const Rect left = pane_of(1), right = pane_of(2);
    struct Case {
        float left_content, right_content;
    };
    for (const Case c : {Case{left.h, 3 * right.h}, Case{2 * left.h, 2 * right.h}}) {
        figure(1).content_height = c.left_content;
        figure(2).content_height = c.right_content;
        figure(1).scroll_y = figure(2).scroll_y = 0;
        draw(1);
        std::vector<const ImGuiWindow*> bars;
        for (const ImGuiWindow* w : GImGui->Windows)
            if (w->Active && std::string(w->Name).rfind("##page_scrollbar", 0) == 0) bars.push_back(w);
        ASSERT_EQ(bars.size(), c.left_content > left.h ? 2u : 1u);
        for (const ImGuiWindow* bar : bars) {
            const bool at_right = bar->Pos.x > right.x;
            const Rect& pane = at_right ? right : left;
            EXPECT_FLOAT_EQ(bar->Pos.x, pane.x + pane.w - 14);
            EXPECT_FLOAT_EQ(bar->Pos.y, pane.y + 2);
            EXPECT_FLOAT_EQ(bar->Size.y, pane.h - 4);
        }

        // Drag the right pane's thumb to the bottom: only the right figure scrolls.
        const float x = right.x + right.w - 8;
        settle(x, right.y + 10, false, [&] { ui.build_ui(figure(1)); });
        draw(1, x, right.y + 10, true);
        draw(1, x, right.y + right.h + 50, true);
        draw(1, x, right.y + right.h + 50, false);
        EXPECT_FLOAT_EQ(figure(2).scroll_y, c.right_content - right.h);
        EXPECT_EQ(figure(1).scroll_y, 0.0f);
    }
}

// A dialog opened over the canvas lies over the vignette and over a page scroll bar, also one
// that appears while the dialog is open.
TEST_F(PaneDrawing, DialogLiesOverTheVignetteAndTheScrollBar) {
    dock.split_view.root()->figure_ids = {1};
    dock.update_layout(canvas);
    const Rect pane = pane_of(1);
    place(1, pane);
    ui.show_theme_settings = true;
    for (int i = 0; i < 3; ++i) draw(1);
    figure(1).content_height = 3 * pane.h;  // overflows now, under the open dialog
    draw(1);
    draw(1);

    const ImGuiWindow* dialog = window_drawn("Theme Settings");
    ASSERT_NE(dialog, nullptr);
    const int dialog_list = list_index(dialog->DrawList);

    const ImU32 thumb = ui::pack(ui::ThemeManager::instance().colors().accent, 180);
    const int bar_list = list_with_color(thumb);
    ASSERT_GE(bar_list, 0);
    EXPECT_LT(bar_list, dialog_list);

    const ImGuiWindow* frames = window_drawn("##pane_frames");
    ASSERT_NE(frames, nullptr);
    EXPECT_LT(list_index(frames->DrawList), dialog_list);
    // The vignette went into the pane frames, under the dialog, and none of it is left on
    // the foreground.
    for (const ImDrawVert& v : ImGui::GetForegroundDrawList()->VtxBuffer)
        EXPECT_FALSE(vignette_shade(v.col));
    bool vignette_in_frames = false;
    for (const ImDrawVert& v : frames->DrawList->VtxBuffer) vignette_in_frames |= vignette_shade(v.col);
    EXPECT_TRUE(vignette_in_frames);
}

// The active figure's markers, crosshair and tooltip, on axes whose rows are scrolled so that
// the plot's top lies under the pane's tab strip: each is cut at the pane's edge.
TEST_F(PaneDrawing, DataOverlaysStayInsideThePaneOfTheirFigure) {
    split({1}, {2});
    const Rect pane = pane_of(1);
    Axes& axes = *figure(1).axes[0];
    axes.viewport.y = pane.y - 100;
    const Rect v = axes.viewport;
    // The data y that lands 6 px below the pane's top, in the plot's 0..4.
    const float near_top = 4.0f * (1.0f - (pane.y + 6 - v.y) / v.h);
    const float x = v.x + v.w / 2;
    struct Case {
        const char* what;
        std::function<void(DataInteraction&)> arm;
    };
    const Case cases[] = {
        {"a marker just below the pane's top, its callout above it",
         [&](DataInteraction& di) {
             di.markers.add(1.0f, near_top, axes.series()[0].get(), 1, &axes, 0.0f, false);
         }},
        {"the crosshair, its vertical line the plot's whole height",
         [&](DataInteraction& di) {
             di.crosshair.enabled = true;
             di.cursor = CursorReadout{true, 1.0f, 2.0f, x, pane.y + 200};
             di.hovered_axes = &axes;
             di.hovered_viewport = v;
         }},
        {"the tooltip of a point just below the pane's top",
         [&](DataInteraction& di) {
             di.nearest.found = true;
             di.nearest.series = axes.series()[0].get();
             di.nearest.screen_x = x;
             di.nearest.screen_y = pane.y + 6;
             di.nearest.distance = 0.0f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataInteraction di;
        ui.set_data_interaction(&di);
        c.arm(di);
        for (int i = 0; i < 3; ++i) draw(1, x, pane.y + 200);
        ASSERT_NE(figure_overlays(), nullptr);
        ImDrawList& overlays = *figure_overlays();
        EXPECT_GT(test::drawn_area(overlays), 100.0);
        EXPECT_LT(drawn_outside(overlays, pane), 0.5);
    }
    ui.set_data_interaction(&interaction);
}

// A measure, select rectangle or box zoom dragged from the left figure's plot into the right
// pane, on a plot whose rows are scrolled under the pane's tab strip: the drag stops at the
// plot's edge and what it draws (line, label, rectangle, guides) is cut to the left pane.
TEST_F(PaneDrawing, DragsOfAPlotStayInsideItsPane) {
    split({1}, {2});
    const Rect left = pane_of(1), right = pane_of(2);
    Axes& axes = *figure(1).axes[0];
    axes.viewport.y = left.y - 100;
    const Rect v = axes.viewport;
    InputHandler handler;
    BoxZoomOverlay box_zoom;
    box_zoom.set_input_handler(&handler);
    ui.set_input_handler(&handler);
    ui.set_box_zoom_overlay(&box_zoom);
    handler.set_figure(&figure(1));

    // From the plot's middle to the right pane, level with the left pane's tab strip.
    const double x0 = v.x + v.w / 2, y0 = left.y + 50;
    const double x1 = right.x + right.w / 2, y1 = left.y - 60;
    for (const ToolMode tool : {ToolMode::Measure, ToolMode::Select, ToolMode::BoxZoom}) {
        SCOPED_TRACE(static_cast<int>(tool));
        handler.set_tool_mode(tool);
        draw(1);
        const double bare = overlay_area();
        handler.on_mouse_move(x0, y0);
        handler.on_mouse_button(0, 1, 0, x0, y0);
        handler.on_mouse_move((x0 + x1) / 2, (y0 + y1) / 2);
        handler.on_mouse_move(x1, y1);
        for (int i = 0; i < 5; ++i) draw(1, static_cast<float>(x1), static_cast<float>(y1));
        ASSERT_NE(figure_overlays(), nullptr);
        ImDrawList& overlays = *figure_overlays();
        EXPECT_GT(test::drawn_area(overlays), bare + 100.0);
        EXPECT_LT(drawn_outside(overlays, left), 0.5);
        handler.on_mouse_button(0, 0, 0, x1, y1);
        handler.set_tool_mode(ToolMode::Pan);
        axes.xlim(0, 2);
        axes.ylim(0, 4);
        for (int i = 0; i < 30; ++i) draw(1);  // the box zoom's band fades out
    }
    ui.set_box_zoom_overlay(nullptr);
    ui.set_input_handler(nullptr);
}

// The index in the last frame's draw data of the last list holding a vertex of `color`; -1
// if none.
int last_list_with_color(ImU32 color) {
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = data->CmdListsCount - 1; l >= 0; --l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            if (v.col == color) return l;
    return -1;
}

// A placed measurement, a pinned marker and the hover card of the left figure, whose plot is
// scrolled up under its tab strip, with a menu, a dialog or the file dialog opened over them:
// each overlay lies over the figure's legend and under the window opened over it, and stays
// cut to its pane. The theme settings were open before the figure drew any overlay.
TEST_F(PaneDrawing, FigureOverlaysLieOverTheLegendsAndUnderMenusAndDialogs) {
    ui.set_data_interaction(nullptr);
    ui.show_theme_settings = true;
    draw(1);
    draw(1);
    ui.set_data_interaction(&interaction);

    split({1}, {2});
    const Rect pane = pane_of(1);
    Axes& axes = *figure(1).axes[0];
    axes.viewport.y = pane.y - 100;
    const Rect v = axes.viewport;
    figure(1).legend_position = LegendPosition::BottomRight;  // the top is scrolled out
    Series& series = *axes.series()[0];
    series.color = {0.9f, 0.2f, 0.6f, 1.0f};
    // Pinned just below the pane's top: its callout, above the point, is cut there.
    const float near_top = 4.0f * (1.0f - (pane.y + 6 - v.y) / v.h);
    interaction.markers.add(1.0f, near_top, &series, 1, &axes, 0.0f, false);
    const float cx = v.x + v.w / 2, cy = v.y + v.h / 2 + 50;
    interaction.nearest.found = true;
    interaction.nearest.series = &series;
    interaction.nearest.screen_x = cx;
    interaction.nearest.screen_y = cy;
    interaction.nearest.distance = 0.0f;

    InputHandler handler;
    ui.set_input_handler(&handler);
    handler.set_figure(&figure(1));
    handler.set_tool_mode(ToolMode::Measure);
    handler.on_mouse_move(cx - 200, cy + 100);
    handler.on_mouse_button(0, 1, 0, cx - 200, cy + 100);
    handler.on_mouse_move(cx + 200, cy - 50);
    handler.on_mouse_button(0, 0, 0, cx + 200, cy - 50);
    ASSERT_EQ(handler.measure_state(), 2);

    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    struct Overlay {
        const char* what;
        ImU32 color;
    };
    const Overlay overlays[] = {
        {"measure line", ui::pack(colors.accent, 220)},
        {"measure label", ui::pack(colors.bg_elevated, 230)},
        {"marker callout bar", ui::pack(series.color, 0.85f)},
        {"hover card shadow", IM_COL32(0, 0, 0, 40)},
    };

    ui::ImGuiFileChooser chooser;
    ui::set_file_chooser(&chooser);
    const ImGuiWindow* menu = nullptr;
    const ImGuiWindow* dialog = nullptr;
    bool open_menu = false, close_menu = false, show_dialog = false;
    ui.set_extra_draw_callback([&] {
        // The shell's menus and dialogs are drawn here, over the plot's middle.
        if (open_menu) {
            ImGui::OpenPopup("File");
            open_menu = false;
        }
        ImGui::SetNextWindowPos(ImVec2(cx - 100, cy - 120));
        if (ImGui::BeginPopup("File")) {
            menu = ImGui::GetCurrentWindow();
            ImGui::MenuItem("Open ULog...");
            ImGui::MenuItem("Save Figure...");
            if (close_menu) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        if (show_dialog) {
            ImGui::SetNextWindowPos(ImVec2(cx - 150, cy - 120));
            ImGui::SetNextWindowSize(ImVec2(300, 200));
            ImGui::Begin("Export");
            dialog = ImGui::GetCurrentWindow();
            ImGui::TextUnformatted("Save Figure");
            ImGui::End();
        }
    });

    struct Case {
        const char* what;
        std::function<void()> open;
        std::function<const ImGuiWindow*()> opened;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"the theme settings, open from the start", [] {},
         [] { return window_drawn("Theme Settings"); }, [] {}},
        {"a menu dropped over the plot", [&] { open_menu = true; }, [&] { return menu; },
         [&] { close_menu = true; }},
        {"a dialog window over the plot", [&] { show_dialog = true; }, [&] { return dialog; },
         [&] { show_dialog = false; }},
        {"the file dialog",
         [&] {
             ui::file_chooser().request({ui::FileDialogRequest::Kind::Save, "Save Figure", "", {}, ""},
                                        [](const std::string&) {});
         },
         [] { return window_drawn("###quorvel_file_chooser"); }, [&] { chooser.cancel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        draw(1, cx, cy);
        c.open();
        for (int i = 0; i < 30; ++i) draw(1, cx, cy);
        const ImGuiWindow* opened = c.opened();
        ASSERT_NE(opened, nullptr);
        const int over = list_index(opened->DrawList);
        ASSERT_GE(over, 0);
        const ImGuiWindow* legend_window = window_drawn(legend_name(figure(1)));
        ASSERT_NE(legend_window, nullptr);
        const int legend = list_index(legend_window->DrawList);
        ASSERT_GE(legend, 0);
        for (const Overlay& o : overlays) {
            SCOPED_TRACE(o.what);
            const int at = last_list_with_color(o.color);
            ASSERT_GE(at, 0);
            EXPECT_LT(at, over) << "the window opened over the plot covers it";
            EXPECT_GT(at, legend) << "it lies over the legend";
        }
        ASSERT_NE(figure_overlays(), nullptr);
        EXPECT_LT(drawn_outside(*figure_overlays(), pane), 0.5);
        c.close();
        draw(1, cx, cy);
    }
    ui.show_theme_settings = false;
    ui::set_file_chooser(nullptr);
    ui.set_input_handler(nullptr);
}

// A figure that no pane shows (the active figure behind another tab) draws no overlay.
TEST_F(PaneDrawing, AFigureNoPaneShowsDrawsNoDataOverlays) {
    split({2, 1}, {3});
    draw(1);
    const double bare = overlay_area();
    const double bare_front = test::drawn_area(*ImGui::GetForegroundDrawList());

    Axes& axes = *figure(1).axes[0];
    interaction.markers.add(1.0f, 1.0f, axes.series()[0].get(), 1, &axes, 0.0f, false);
    interaction.crosshair.enabled = true;
    const Rect v = axes.viewport;
    interaction.cursor = CursorReadout{true, 1.0f, 1.0f, v.x + v.w / 2, v.y + v.h / 2};
    interaction.hovered_axes = &axes;
    interaction.hovered_viewport = v;
    interaction.nearest.found = true;
    interaction.nearest.screen_x = v.x + v.w / 2;
    interaction.nearest.screen_y = v.y + v.h / 2;
    interaction.nearest.distance = 0.0f;
    for (int i = 0; i < 3; ++i) draw(1, v.x + v.w / 2, v.y + v.h / 2);
    EXPECT_DOUBLE_EQ(overlay_area(), bare);
    EXPECT_DOUBLE_EQ(test::drawn_area(*ImGui::GetForegroundDrawList()), bare_front);
}

// The subplot separators, the live pill and the link badges of the active figure lie in its
// pane: the separators divide the pane, not the canvas, and the pill and badges of a plot
// scrolled up to the tab strip stay below it.
TEST_F(PaneDrawing, PlotOverlaysStayInsideThePaneOfTheirFigure) {
    split({1}, {2});
    const Rect pane = pane_of(2);
    Figure& shown = figure(2);
    Axes& axes = *shown.axes[0];
    axes.viewport.y = pane.y - 5;  // the badges, 8 px down, straddle the pane's top

    shown.grid_cols = 2;
    axes.presented_buffer_width = 10.0f;
    AxisLinkManager links;
    links.link(&axes, figure(1).axes[0].get(), LinkAxis::X);
    ui.set_axis_link_manager(&links);
    for (int i = 0; i < 3; ++i) draw(2);
    ui.set_axis_link_manager(nullptr);

    const ImU32 separator = ui::pack(ui::ThemeManager::instance().colors().border_subtle, 50);
    int separator_vertices = 0;
    for (const ImDrawVert& vert : ImGui::GetBackgroundDrawList()->VtxBuffer) {
        if (vert.col != separator) continue;
        ++separator_vertices;
        EXPECT_NEAR(vert.pos.x, pane.x + pane.w / 2, 2.5f);  // half a pixel and the fringe
        EXPECT_GE(vert.pos.y, pane.y);
        EXPECT_LE(vert.pos.y, pane.y + pane.h);
    }
    EXPECT_GT(separator_vertices, 0);

    char name[48];
    std::snprintf(name, sizeof name, "##live_overlay_%p", static_cast<void*>(&shown));
    const ImGuiWindow* pill = window_drawn(name);
    ASSERT_NE(pill, nullptr);
    EXPECT_GE(pill->Pos.y, pane.y);
    EXPECT_LE(pill->Pos.x + pill->Size.x, pane.x + pane.w);

    ASSERT_NE(figure_overlays(), nullptr);
    ImDrawList& overlays = *figure_overlays();
    EXPECT_GT(test::drawn_area(overlays), 50.0) << "the link badge";
    // The linked plot of figure 1 has its badge too, in its own pane; nothing lies beyond
    // the two panes, so the badge straddling the right pane's top edge was cut there.
    const Rect left = pane_of(1);
    const Rect both{left.x, pane.y, pane.x + pane.w - left.x, pane.h};
    ASSERT_FLOAT_EQ(left.y, pane.y);
    EXPECT_GT(test::drawn_area(overlays) - drawn_outside(overlays, left), 50.0);
    EXPECT_LT(drawn_outside(overlays, both), 0.5);
}

// A figure without axes, "+" in a split, shows its welcome card in its own pane; the figure
// beside it keeps its scroll bar. One that no pane shows has no card.
TEST_F(PaneDrawing, WelcomeCardFillsThePaneOfItsFigure) {
    empty_figure(5);
    split({1}, {5});
    const Rect left = pane_of(1), right = pane_of(5);
    figure(1).content_height = 2 * left.h;
    draw(5);
    draw(5);
    const ImGuiWindow* card = window_drawn("##canvas_welcome");
    ASSERT_NE(card, nullptr);
    EXPECT_FLOAT_EQ(card->Pos.x, right.x);
    EXPECT_FLOAT_EQ(card->Pos.y, right.y);
    EXPECT_FLOAT_EQ(card->Size.x, right.w);
    EXPECT_FLOAT_EQ(card->Size.y, right.h);
    EXPECT_LT(drawn_outside(*card->DrawList, right), 0.5);
    EXPECT_TRUE(window_drawn("##page_scrollbar_" + std::to_string(dock.split_view.pane_for_figure(1)->id)));

    // Behind another tab of its pane it has none.
    SplitPane* pane = dock.split_view.pane_for_figure(5);
    pane->add_figure(2);
    place(2, right);
    draw(5);
    draw(5);
    EXPECT_FALSE(window_drawn("##canvas_welcome"));
}

}  // namespace
}  // namespace quorvel
