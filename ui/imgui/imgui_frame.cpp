// ImGuiIntegration::build_ui: one frame of a figure window's whole interface, panel after
// panel in a fixed order, so that later panels lie above earlier ones and the command
// palette above everything.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <imgui.h>

#include "core/figure.hpp"
#include "core/logger.hpp"
#include "data/knob_manager.hpp"
#include "ui/chrome/command_palette.hpp"
#include "ui/imgui/figure_overlay_window.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/interface_animations.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/box_zoom_overlay.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/window/dock_system.hpp"

namespace quorvel {
namespace {

constexpr float fade_in_rate = 8.0f;    // per second
constexpr float fade_out_rate = 10.0f;  // per second
constexpr float fade_snap = 0.002f;

float step_fade(float fade, bool open, float dt) {
    const float target = open ? 1.0f : 0.0f;
    const float rate = open ? fade_in_rate : fade_out_rate;
    fade += (target - fade) * std::min(dt * rate, 1.0f);
    return std::abs(fade - target) < fade_snap ? target : fade;
}

}  // namespace

std::vector<ImGuiIntegration::ShownFigure> ImGuiIntegration::shown_figures(Figure& figure) const {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const Rect canvas = layout_ ? layout_->canvas_rect() : Rect{0.0f, 0.0f, display.x, display.y};
    if (dock_system == nullptr) return {{&figure, canvas, 0}};
    const SplitViewManager& view = dock_system->split_view;
    if (!view.is_split()) {
        // The rows scroll below the tab strip, as the runtime lays them out.
        const SplitPane* root = view.root();
        return {{&figure, root != nullptr && root->is_leaf() ? root->content_bounds() : canvas, 0}};
    }
    // Without the lookup hook only the active pane's figure is known: `figure`.
    const FigureId active = view.active_figure_index();
    std::vector<ShownFigure> shown;
    for (const SplitPane* pane : view.all_panes()) {
        if (!pane->is_leaf()) continue;
        Figure* f = figure_lookup_callback ? figure_lookup_callback(pane->active_figure)
                    : pane->active_figure == active ? &figure
                                                    : nullptr;
        if (f != nullptr) shown.push_back({f, pane->content_bounds(), pane->id});
    }
    return shown;
}

Rect ImGuiIntegration::shown_area(Figure& figure) const {
    for (const ShownFigure& shown : shown_figures(figure))
        if (shown.figure == &figure) return shown.area;
    return {};
}

Rect ImGuiIntegration::shown_area_of(const Axes* axes, Figure& figure) const {
    if (axes == nullptr) return {};
    for (const ShownFigure& shown : shown_figures(figure))
        for (const auto& owned : shown.figure->axes)
            if (owned.get() == axes) return shown.area;
    return {};
}

void ImGuiIntegration::draw_data_overlays(Figure& figure) {
    if (data_interaction == nullptr) return;
    // Markers whose sample went, or became a gap, are told of once, before they are drawn.
    std::string told;
    for (const std::string& text : data_interaction->markers.follow()) {
        QUORVEL_LOG_INFO("ui", "{}", text);
        told += (told.empty() ? "" : "; ") + text;
    }
    if (!told.empty()) show_status_note(told, false);
    // The active figure's overlays and every pane's legends and markers stay inside the
    // pane that shows the figure; a figure no pane shows draws none. A region dragged on
    // another pane's plot stays in that pane, with its statistics panel.
    const ui::FigureOverlayWindow overlays;
    data_interaction->draw_overlays(overlays.list(), &figure, shown_area(figure),
                                    shown_area_of(data_interaction->region_plot(), figure));
    for (const ShownFigure& s : shown_figures(figure)) {
        if (s.figure == &figure) continue;
        data_interaction->draw_legend_for_figure(*s.figure, s.area);
        data_interaction->draw_markers_for_figure(overlays.list(), *s.figure, s.area);
    }
}

void ImGuiIntegration::build_ui(Figure& figure) {
    if (!initialized_) {
        QUORVEL_LOG_WARN("ui", "build_ui called but ImGui is not initialized");
        return;
    }
    current_figure = &figure;
    const ImGuiIO& io = ImGui::GetIO();
    const float dt = io.DeltaTime;
    const float width = io.DisplaySize.x;
    const float height = io.DisplaySize.y;
    // Shared by every window: advanced by one window per frame.
    ui::advance_shared_animations(this, dt, true);

    if (layout_) inspector_open = layout_->is_inspector_visible();
    inspector_fade = step_fade(inspector_fade, inspector_open, dt);
    if (layout_)
        timeline_panel::update_layout(*layout_, show_timeline && timeline_editor != nullptr, dt);

    if (show_command_bar) draw_command_bar();
    draw_nav_rail();
    if (show_canvas) {
        draw_canvas(figure);
        draw_plot_overlays(figure);
        draw_axis_link_indicators(figure);
        draw_axes_context_menu(figure);
        if (layout_ && layout_->is_inspector_visible()) draw_inspector(figure);
    }
    if (show_status_bar) draw_status_bar();
    if (show_canvas) {
        draw_pane_tab_headers();
        draw_split_view_splitters();
    }
    if (show_timeline && timeline_editor != nullptr) draw_timeline_panel();
    if (show_curve_editor && curve_editor != nullptr) draw_curve_editor_panel();

    // Frame-wide overlays. The pending tooltip is a tooltip window above every window; the
    // figure's own overlays go in its overlay window, over the plots and their legends but
    // under any menu, popup or dialog opened over them.
    draw_pending_tooltip();
    draw_data_overlays(figure);
    draw_box_zoom(figure, dt);
    draw_select_rect(figure);
    draw_measurement(figure);

    if (open_csv_requested) {
        open_csv_requested = false;
        request_csv_file();
    }
    if (show_csv_dialog) draw_csv_dialog();
    draw_custom_transform_dialog();
    if (show_theme_settings) draw_theme_settings();
    draw_cross_window_drop_hint();
    draw_file_dialog();

    if (extra_draw_callback) extra_draw_callback();
    if (knob_manager != nullptr && !knob_manager->empty()) draw_knobs_panel();
    if (command_palette != nullptr) {
        command_palette->draw(width, height);
        if (std::string note = command_palette->take_note(); !note.empty())
            show_status_note(std::move(note), true);
    }
}

}  // namespace quorvel
