// The frame-wide overlays of ImGuiIntegration::build_ui that belong to no panel: the pending
// tooltip, the box zoom, the select rectangle, the measurement and the file dialog. The box
// zoom, select rectangle and measurement belong to the figure: they go in its overlay window,
// under any menu or dialog opened over the plot.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "core/axes.hpp"
#include "render/window_context.hpp"
#include "theme/theme_manager.hpp"
#include "ui/dialogs/imgui_file_chooser.hpp"
#include "ui/imgui/figure_overlay_window.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/box_zoom_overlay.hpp"
#include "ui/interaction/readout_text.hpp"
#include "ui/interaction/tooltip_placement.hpp"
#include "ui/window/input_handler.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {

void ImGuiIntegration::draw_pending_tooltip() {
    const char* text = pending_tooltip;
    pending_tooltip = nullptr;
    if (text == nullptr) return;
    const ImGuiIO& io = ImGui::GetIO();
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    const ui::TooltipPlacement at =
        ui::place_tooltip(io.MousePos.x, io.MousePos.y, ImGui::CalcTextSize(text).x,
                          io.DisplaySize.x, io.DisplaySize.y);
    ImGui::SetNextWindowPos(ImVec2(at.x, at.y), ImGuiCond_Always, ImVec2(at.pivot_x, at.pivot_y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.0f);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ui::to_vec4(c.bg_elevated, 0.95f));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::to_vec4(c.border_subtle, 0.3f));
    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(c.text_primary));
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text);
    ImGui::EndTooltip();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(2);
}

namespace {

// The figure's overlay window, with `pane` as the clip rectangle of its list, for its
// lifetime; an empty pane (no pane shows the plot) leaves `shown` false, and nothing is to be
// drawn.
class PaneOverlay {
public:
    explicit PaneOverlay(const Rect& pane) : shown(pane.w > 0.0f && pane.h > 0.0f) {
        if (shown)
            window_.list()->PushClipRect(ImVec2(pane.x, pane.y), ImVec2(pane.x + pane.w, pane.y + pane.h),
                                         true);
    }
    ~PaneOverlay() {
        if (shown) window_.list()->PopClipRect();
    }
    PaneOverlay(const PaneOverlay&) = delete;
    PaneOverlay& operator=(const PaneOverlay&) = delete;

    ImDrawList* list() const { return window_.list(); }

    const bool shown;

private:
    const ui::FigureOverlayWindow window_;
};

}  // namespace

void ImGuiIntegration::draw_box_zoom(Figure& figure, float dt) {
    if (box_zoom_overlay == nullptr) return;
    box_zoom_overlay->update(dt);
    const Axes* axes = input_handler != nullptr ? input_handler->active_axes() : nullptr;
    const PaneOverlay overlay(shown_area_of(axes, figure));
    if (!overlay.shown) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    box_zoom_overlay->draw(overlay.list(), display.x, display.y);
}

void ImGuiIntegration::draw_select_rect(Figure& figure) {
    if (input_handler == nullptr || !input_handler->selecting()) return;
    const PaneOverlay overlay(shown_area_of(input_handler->active_axes(), figure));
    if (!overlay.shown) return;
    const BoxZoomRect& r = input_handler->select_rect();
    const ImVec2 lo(static_cast<float>(std::min(r.x0, r.x1)), static_cast<float>(std::min(r.y0, r.y1)));
    const ImVec2 hi(static_cast<float>(std::max(r.x0, r.x1)), static_cast<float>(std::max(r.y0, r.y1)));
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImDrawList* draw = overlay.list();
    draw->AddRectFilled(lo, hi, ui::pack(c.selection_fill, 40));
    draw->AddRect(lo, hi, ui::pack(c.selection_border, 200), 0.0f, 0, 1.0f);
}

void ImGuiIntegration::draw_measurement(Figure& figure) {
    if (input_handler == nullptr || input_handler->tool_mode() != ToolMode::Measure) return;
    if (!input_handler->measure_dragging() && input_handler->measure_state() <= 0) return;
    // Only on the plot it was measured on, never moved onto another.
    const Axes* axes = input_handler->measure_axes();
    if (axes == nullptr) return;
    // The line and its label stay in the pane of the measured plot.
    const PaneOverlay overlay(shown_area_of(axes, figure));
    if (!overlay.shown) return;

    const AxisLimits xl = axes->x_limits();
    const AxisLimits yl = axes->y_limits();
    const Rect vp = axes->viewport;
    double sx = xl.max - xl.min;
    double sy = yl.max - yl.min;
    if (sx == 0.0) sx = 1.0;  // a collapsed range still places the points
    if (sy == 0.0) sy = 1.0;
    const auto to_screen = [&](const std::array<double, 2>& p) {
        return ImVec2(static_cast<float>(vp.x + (p[0] - xl.min) / sx * vp.w),
                      static_cast<float>(vp.y + (1.0 - (p[1] - yl.min) / sy) * vp.h));
    };
    const std::array<double, 2> start = input_handler->measure_start();
    const std::array<double, 2> end = input_handler->measure_end();
    const double dx = end[0] - start[0];
    const double dy = end[1] - start[1];
    // Any distance counts: a measure across a latitude's nanodegrees is still one.
    if (!(dx != 0.0 || dy != 0.0)) return;

    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImDrawList* draw = overlay.list();
    const ImVec2 a = to_screen(start);
    const ImVec2 b = to_screen(end);
    // An end off every scale (limits out of range) has no place on the screen.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    draw->AddLine(a, b, ui::pack(c.accent, 220), 2.0f);
    draw->AddCircleFilled(a, 4.0f, ui::pack(c.accent));
    draw->AddCircleFilled(b, 4.0f, ui::pack(c.accent));

    const std::string text = measure_readout(dx, dy, {sx / vp.w, sy / vp.h});
    const char* label = text.c_str();
    const ImVec2 size = ImGui::CalcTextSize(label);
    const float mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    draw->AddRectFilled(ImVec2(mx - size.x / 2 - 6, my - size.y - 12),
                        ImVec2(mx + size.x / 2 + 6, my - 3), ui::pack(c.bg_elevated, 230), 4.0f);
    draw->AddText(ImVec2(mx - size.x / 2, my - size.y - 6), IM_COL32(255, 255, 255, 240), label);
}

void ImGuiIntegration::draw_file_dialog() {
    // The one file dialog of the program is drawn by one window only: the focused one (any
    // window when the integration knows no window manager).
    auto* chooser = dynamic_cast<ui::ImGuiFileChooser*>(&ui::file_chooser());
    if (chooser == nullptr || !chooser->is_open()) return;
    if (window_manager != nullptr) {
        const WindowContext* focused = window_manager->focused_window();
        if (focused != nullptr && focused->id != window_id) return;
    }
    chooser->draw();
}

}  // namespace quorvel
