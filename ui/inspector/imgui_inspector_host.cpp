// ImGuiIntegration::draw_inspector: the right-hand panel around the inspector (or the data
// editor), with its resize handle and close button, and the choice of what the inspector
// shows from the page picked on the navigation rail.
#include <cstddef>
#include <string>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "theme/theme_manager.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_hosts.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"

namespace quorvel {
namespace {

bool valid_axes_index(const Figure& figure, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < figure.axes.size() &&
           figure.axes[static_cast<std::size_t>(index)] != nullptr;
}

// The first 2D axes of the figure (slots of an unfilled grid may be empty); -1 when none.
int first_axes_index(const Figure& figure) {
    for (std::size_t i = 0; i < figure.axes.size(); ++i)
        if (figure.axes[i]) return static_cast<int>(i);
    return -1;
}

void select_axes(ui::SelectionContext& selection, Figure& figure, int index) {
    selection.clear();
    selection.kind = ui::SelectionKind::Axes;
    selection.figure = &figure;
    selection.axes = figure.axes[static_cast<std::size_t>(index)].get();
    selection.axes_base = selection.axes;
    selection.axes_index = index;
    selection.series_index = -1;
}

}  // namespace

// Draws nothing when there is no layout manager or the zone is under one pixel wide or tall, as
// happens while the panel is collapsed. The resize handle's window is drawn first, then the panel
// window.
void ImGuiIntegration::draw_inspector(Figure& figure) {
    if (!layout_) return;
    const Rect zone = layout_->inspector_rect();
    if (zone.w < 1.0f || zone.h < 1.0f) return;
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    const float x = zone.x, y = zone.y, h = zone.h;

    // Resize handle along the left edge.
    bool grip_hovered = false;
    bool grip_held = false;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    // The handle window straddles the panel's left edge by 3 px on each side, so the grip can be
    // caught from either side. Zero padding lets the 6-px invisible button fill the whole window.
    ui::begin_host_window("##inspector_resize_handle", Rect{x - 3, y, 6, h},
                          ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    ImGui::InvisibleButton("##resize_grip", ImVec2(6, h));
    grip_hovered = ImGui::IsItemHovered();
    grip_held = ImGui::IsItemActive();
    layout_->set_inspector_resize_hovered(grip_hovered);
    if (grip_hovered || grip_held) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    // IsItemActivated is true only on the frame the press begins, so resizing is switched on once.
    // The check below switches it off on any frame without the left button down, including a
    // release outside the grip.
    if (ImGui::IsItemActivated()) layout_->set_inspector_resizing(true);
    // The width is measured from the fixed right edge back to the mouse. For example, zone x =
    // 900, w = 300 and mouse x = 850 give 350.
    if (grip_held) {
        // The right edge stays at the window edge; the left one follows the mouse.
        layout_->set_inspector_width(x + zone.w - ImGui::GetIO().MousePos.x);
    }
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) layout_->set_inspector_resizing(false);
    // The handle window must be ended before the panel window begins, because ImGui windows nest
    // in Begin/End order.
    ImGui::End();

    // The panel.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 16));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_vec4(colors.bg_secondary));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    // These three style vars and two colours stay pushed until after the panel's End at the
    // bottom. The pop counts there must match them.
    ui::begin_host_window("##inspector", zone);

    ImDrawList* list = ImGui::GetWindowDrawList();
    // A full-screen clip lets the shadow be drawn left of x, outside the panel window's own
    // rectangle. It is popped once the edge lines are done.
    list->PushClipRectFullScreen();
    const float shadow_width[4] = {1, 3, 5, 7};
    const int shadow_alpha[4] = {30, 22, 15, 7};
    // The four strips overlap, so pixels nearest the edge get all four alphas stacked and the
    // outer ones only the widest. The shadow therefore fades outward, and a pixel 6 px out is
    // covered only by the 7-px strip.
    for (int i = 0; i < 4; ++i)
        list->AddRectFilled(ImVec2(x - shadow_width[i], y), ImVec2(x, y + h),
                            IM_COL32(0, 0, 0, shadow_alpha[i]));
    list->AddLine(ImVec2(x, y), ImVec2(x, y + h), ui::pack(colors.border_subtle, 0.5f), 1.0f);
    // Drawn here rather than in the handle's window so the panel does not hide its right half.
    if (grip_held)
        list->AddLine(ImVec2(x, y), ImVec2(x, y + h), ui::pack(colors.accent), 3.0f);
    else if (grip_hovered)
        list->AddLine(ImVec2(x, y), ImVec2(x, y + h), ui::pack(colors.accent, 120), 2.0f);
    list->PopClipRect();

    // Close button in the top right corner of the content area.
    const float content_right = ImGui::GetWindowContentRegionMax().x;
    // Subtracting the button's 24-px width puts it flush with the right side of the content
    // region.
    ImGui::SetCursorPosX(content_right - 24);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::to_vec4(colors.accent_subtle, 0.4f));
    std::string close_label = ui::IconFont::instance().get_icon_string(ui::Icon::Xmark);
    close_label += "##inspector_close";
    // A click both hides the layout zone and clears inspector_open. The content below is skipped
    // in the same frame because inspector_open is checked after this.
    if (ImGui::Button(close_label.c_str(), ImVec2(24, 24))) {
        layout_->set_inspector_visible(false);
        inspector_open = false;
    }
    // These pop only the two colours and two vars pushed for the close button.
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(2);

    // A size of (0, 0) makes the child fill the rest of the panel under the close button.
    ImGui::BeginChild("##inspector_content", ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground);
    if (inspector_open) {
        // The fade alpha applies only to the content and is popped inside this branch.
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, inspector_fade);
        // A series picked on another figure means nothing here.
        if (selection.kind == ui::SelectionKind::Series && selection.figure != &figure)
            selection.clear();
        // inspector_section is the rail page: 0 figure, 1 series list, 2 axes, 3 data editor. Any
        // other value leaves the selection as it stands.
        switch (inspector_section) {
        case 0:
            // The figure page forces a Figure selection every frame, so a pick made on another
            // page does not carry over here.
            selection.clear();
            selection.kind = ui::SelectionKind::Figure;
            selection.figure = &figure;
            break;
        case 1:
            // A Series selection made by clicking in the browser is kept. Anything else becomes
            // the plain series list.
            if (selection.kind != ui::SelectionKind::Series) {
                selection.clear();
                selection.kind = ui::SelectionKind::SeriesList;
                selection.figure = &figure;
            }
            break;
        case 2: {
            // An axes selection on this figure is kept as it is. One from elsewhere is re-pointed
            // at the same slot here when that slot is filled. Otherwise the first filled slot is
            // used, and a figure with no axes clears the selection.
            const int first = first_axes_index(figure);
            if (first < 0) {
                selection.clear();
            } else if (selection.kind == ui::SelectionKind::Axes && selection.figure == &figure &&
                       selection.axes != nullptr) {
                // Stays.
            } else if (selection.kind == ui::SelectionKind::Axes &&
                       valid_axes_index(figure, selection.axes_index)) {
                select_axes(selection, figure, selection.axes_index);
            } else {
                select_axes(selection, figure, first);
            }
            break;
        }
        default:
            break;
        }
        // The data editor page bypasses the inspector, so the selection is neither passed in nor
        // read back.
        if (inspector_section == 3) {
            data_editor.draw(figure);
        } else {
            inspector.set_context(selection);
            inspector.draw(figure);
            // The selection is copied back because the liveness check and clicks in the series
            // browser change the inspector's copy.
            selection = inspector.context();
        }
        ImGui::PopStyleVar();
    }
    ImGui::EndChild();

    ImGui::End();
    ImGui::PopStyleColor(2);
    // This matches the two colours and three vars pushed before the panel window.
    ImGui::PopStyleVar(3);
}

}  // namespace quorvel
