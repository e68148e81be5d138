// ImGuiIntegration::draw_canvas: the frame around the plot area, the welcome card of a
// figure without axes in its pane and the page scroll bar of each pane's figure taller than it.
#include <algorithm>
#include <cstdio>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/imgui/canvas_layers.hpp"
#include "ui/imgui/draw_list_clip.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_hosts.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/input_handler.hpp"

namespace quorvel {
namespace {

bool has_any_axes(const Figure& figure) {
    for (const auto& a : figure.axes)
        if (a) return true;
    for (const auto& a : figure.all_axes)
        if (a) return true;
    return false;
}

// Text centred horizontally on cx with its top at y, in `font` (the current one when null).
void centered_text(ImFont* font, const char* text, float cx, float y, const ImVec4& color) {
    if (font != nullptr) ImGui::PushFont(font);
    const float width = ImGui::CalcTextSize(text).x;
    ImGui::SetCursorScreenPos(ImVec2(cx - width / 2, y));
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
    if (font != nullptr) ImGui::PopFont();
}

}  // namespace

void ImGuiIntegration::draw_canvas_frame(ImDrawList* list, const Rect& zone) {
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    const float x = zone.x, y = zone.y, w = zone.w, h = zone.h;
    const ImVec2 a(x, y), b(x + w, y + h);
    const int shadow_alpha[3] = {30, 22, 15};
    for (int i = 0; i < 3; ++i) {
        const float grow = static_cast<float>(i + 1);
        list->AddRect(ImVec2(a.x - grow, a.y - grow), ImVec2(b.x + grow, b.y + grow),
                      IM_COL32(0, 0, 0, shadow_alpha[i]), 10.0f, 0, 1.0f);
    }
    list->AddRect(a, b, ui::pack(colors.border_default, 180), 10.0f, 0, 1.0f);
    list->AddRect(ImVec2(a.x + 1, a.y + 1), ImVec2(b.x - 1, b.y - 1),
                  ui::pack(colors.border_subtle, 120), 9.0f, 0, 1.0f);
    list->AddLine(ImVec2(x + 4, y + 1), ImVec2(x + w - 4, y + 1),
                  ui::pack(colors.border_strong, 56), 1.0f);
}

void ImGuiIntegration::draw_welcome_card(Figure& figure, const Rect& pane) {
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    // Centred in the pane and cut at its edges, so a narrow pane shows what it has room for
    // and the window's edge draws nothing past it.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_vec4(colors.bg_canvas));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    ui::begin_host_window("##canvas_welcome", pane);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float cx = pane.x + pane.w / 2, cy = pane.y + pane.h / 2;
    centered_text(font_title, "Welcome to Quorvel", cx, cy - 60,
                  ui::to_vec4(colors.text_primary, 0.9f));
    centered_text(font_label, "Drop a CSV file or use the command palette to get started", cx,
                  cy - 28, ui::to_vec4(colors.text_tertiary, 0.7f));

    if (font_label != nullptr) ImGui::PushFont(font_label);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f);
    ImGui::PushStyleColor(ImGuiCol_Button, ui::to_vec4(colors.accent, 0.15f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::to_vec4(colors.accent, 0.3f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::to_vec4(colors.accent, 0.45f));
    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(colors.accent));
    const ImVec2 button(140, 32);
    ImGui::SetCursorScreenPos(ImVec2(cx - 222, cy + 10));
    if (ImGui::Button("Open CSV", button)) open_csv_requested = true;
    ImGui::SetCursorScreenPos(ImVec2(cx - 70, cy + 10));
    if (ImGui::Button("New Plot", button)) figure.subplot(1, 1, 1);
    ImGui::SetCursorScreenPos(ImVec2(cx + 82, cy + 10));
    if (ImGui::Button("Commands", button) && command_registry != nullptr)
        command_registry->execute("app.command_palette");
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar();
    if (font_label != nullptr) ImGui::PopFont();

    centered_text(font_body,
                  "Ctrl+K  Command Palette  |  Ctrl+T  New Tab  |  Ctrl+S  Export PNG", cx,
                  cy + 66, ui::to_vec4(colors.text_tertiary, 0.5f));
    ImGui::End();
    ui::clip_draw_list(*list, pane);
    ImGui::PopStyleColor(2);
}

void ImGuiIntegration::draw_canvas(Figure& figure) {
    if (!layout_) return;
    const Rect zone = layout_->canvas_rect();
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();

    // A figure without axes shows its welcome card in its pane (none when no pane shows it);
    // the canvas goes on for the figures of the other panes.
    const std::vector<ShownFigure> panes = shown_figures(figure);
    if (!has_any_axes(figure)) {
        const Rect pane = shown_area(figure);
        if (pane.w > 0.0f && pane.h > 0.0f) draw_welcome_card(figure, pane);
        if (std::none_of(panes.begin(), panes.end(),
                         [](const ShownFigure& s) { return has_any_axes(*s.figure); }))
            return;
    }

    // Reserves the zone for ImGui's hover tests without taking the mouse from the plot.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    ui::begin_host_window("##canvas", zone,
                          ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMouseInputs |
                              ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus);
    ImGui::End();
    ImGui::PopStyleColor(2);

    // The tint under every window over the canvas and the vignette over them; see CanvasLayers.
    canvas_layers_->place_tint(zone, ui::pack(ui::lerp(colors.bg_primary, colors.bg_secondary, 0.2f), 96));

    // The frame and the vignette lie over the plots and the pane headers but under any
    // window opened over the canvas, a dialog or a panel: the pane frames window draws them.
    // Without panes they go on the foreground.
    if (dock_system != nullptr) {
        canvas_frame_due_ = true;
        canvas_vignette_due_ = true;
    } else {
        draw_canvas_frame(ImGui::GetForegroundDrawList(), zone);
        canvas_layers_->place_vignette();
    }

    // One page scroll bar per pane whose figure's rows do not fit. The rows scroll in the
    // height the runtime laid them out in (the pane below its tab header), which the wheel
    // uses too.
    char name[40];
    for (const ShownFigure& shown : panes) {
        float page = shown.area.h;
        if (dock_system == nullptr && input_handler != nullptr && input_handler->canvas_height() > 0.0f)
            page = std::min(input_handler->canvas_height(), page);
        if (shown.pane == 0)
            std::snprintf(name, sizeof name, "##page_scrollbar");
        else
            std::snprintf(name, sizeof name, "##page_scrollbar_%u", static_cast<unsigned>(shown.pane));
        draw_page_scroll_bar(*shown.figure, shown.area, page, name);
    }
}

void ImGuiIntegration::draw_page_scroll_bar(Figure& figure, const Rect& area, float page,
                                            const char* name) {
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    const float x = area.x, y = area.y, w = area.w, h = area.h;
    const float content = figure.content_height;
    if (!(content > page + 0.5f)) return;
    const float overflow = content - page;
    const float track = h - 4;
    const float thumb = std::max(track * page / content, 20.0f);
    const float travel = track - thumb;
    // A pane of 24 px or less has no room for the 20 px thumb to move.
    if (travel <= 0.0f) return;
    // The offset is kept in range when the rows are laid out, which may come after this
    // frame's change of it (a row added, a jump to the bottom).
    float thumb_offset = travel * std::clamp(figure.scroll_y / overflow, 0.0f, 1.0f);

    // Drawn in its own window, so that a dialog over the canvas lies over it. A bar that
    // appears while a dialog is open goes behind the canvas host, which is see-through and
    // takes no mouse, rather than in front of everything.
    const ImVec2 track_pos(x + w - 14, y + 2);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ui::begin_host_window(name, Rect{track_pos.x, track_pos.y, 12, track},
                          ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    if (ImGuiWindow* bar = ImGui::GetCurrentWindow(); bar->Appearing) {
        if (ImGuiWindow* host = ImGui::FindWindowByName("##canvas"); host != nullptr)
            ImGui::BringWindowToDisplayBehind(bar, host);
    }
    ImGui::InvisibleButton("##sb_track", ImVec2(12, track));
    const bool held = ImGui::IsItemActive();
    if (held) {
        const float mouse_y = ImGui::GetIO().MousePos.y;
        const float t01 = std::clamp((mouse_y - track_pos.y - thumb / 2) / travel, 0.0f, 1.0f);
        figure.scroll_y = overflow * t01;
        thumb_offset = travel * t01;
    }
    const ImVec2 thumb_min(track_pos.x, track_pos.y + thumb_offset);
    const ImVec2 thumb_max(track_pos.x + 12, thumb_min.y + thumb);
    const bool over_thumb = ImGui::IsMouseHoveringRect(thumb_min, thumb_max);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(track_pos, ImVec2(track_pos.x + 12, track_pos.y + track),
                        ui::pack(colors.bg_elevated, 100), 6.0f);
    list->AddRectFilled(thumb_min, thumb_max,
                        ui::pack(colors.accent, held ? 240 : over_thumb ? 210 : 180), 6.0f);
    ImGui::End();
}

}  // namespace quorvel
