// ImGuiIntegration::draw_plot_overlays (subplot separators, live-follow pill) and
// draw_axis_link_indicators (a badge per link group on linked axes).
#include <algorithm>
#include <cstdio>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/rect_intersection.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/draw_list_clip.hpp"
#include "ui/imgui/figure_overlay_window.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/axis_link_manager.hpp"

namespace quorvel {
namespace {

// An axes counts as live while `presented_buffer_width` holds a value; a null axes is never live.
bool streaming(const Axes* axes) {
    return axes != nullptr && axes->presented_buffer_width.has_value();
}

// Callers pass an alpha on the 0–255 scale, 200 for the badge rings, along with the group's RGBA.
ImU32 group_color(const LinkGroup& group, int alpha) {
    const auto& c = group.color;
    return ui::pack(ui::Color{c[0], c[1], c[2], c[3]}, alpha);
}

// Any value other than X or Y reads as "XY", so an XYZ group is labelled "XY" too.
const char* link_axis_text(LinkAxis axis) {
    return axis == LinkAxis::X ? "X" : axis == LinkAxis::Y ? "Y" : "XY";
}

// A badge per link group on every linked 2D axes of `figure`, clipped to its pane.
void draw_link_badges(ImDrawList* list, AxisLinkManager& links, const Figure& figure,
                      const Rect& pane) {
    // Written as a negated test so that a NaN width or height also skips drawing.
    if (!(pane.w > 0.0f && pane.h > 0.0f)) return;
    // Intersects with the current clip rect; the pop at the end of the function must stay balanced
    // with it.
    list->PushClipRect(ImVec2(pane.x, pane.y), ImVec2(pane.x + pane.w, pane.y + pane.h), true);
    for (const auto& owned : figure.axes) {
        const Axes* axes = owned.get();
        if (axes == nullptr || !links.is_linked(axes)) continue;
        const Rect& v = axes->viewport;
        // Counts only the badges actually drawn, so a missing group leaves no gap in the row.
        int i = 0;
        for (const std::uint32_t id : links.groups_for(axes)) {
            const LinkGroup* group = links.group(id);
            if (group == nullptr) continue;
            // Badges run right to left from the viewport's right edge, 22 px apart. For example,
            // with v.x = 100 and v.w = 400, the centres are at 492, 470, 448…; each badge is 20 px
            // wide, leaving a 2 px gap.
            const float e = v.x + v.w - 8.0f - 22.0f * static_cast<float>(i);
            const float cy = v.y + 8.0f;
            list->AddRectFilled(ImVec2(e - 10, cy - 8), ImVec2(e + 10, cy + 8), IM_COL32(0, 0, 0, 100), 6.0f);
            const ImU32 ring = group_color(*group, 200);
            // Two overlapping rings 5 px apart form the link glyph.
            list->AddCircle(ImVec2(e - 2.5f, cy), 4.5f, ring, 0, 1.8f);
            list->AddCircle(ImVec2(e + 2.5f, cy), 4.5f, ring, 0, 1.8f);
            const char* text = link_axis_text(group->axis);
            // The axis letter is centred under the badge, 10 px below its centre and just past its
            // 8 px half-height. Measuring it uses the current ImGui font.
            list->AddText(ImVec2(e - ImGui::CalcTextSize(text).x / 2.0f, cy + 10.0f), ring, text);
            ++i;
        }
    }
    list->PopClipRect();
}

}  // namespace

void ImGuiIntegration::draw_plot_overlays(Figure& figure) {
    // Without a layout manager nothing is drawn, not even the subplot separators.
    if (!layout_) return;
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    // Everything here stays in the pane that shows the figure.
    const Rect pane = shown_area(figure);
    // A collapsed, hidden or NaN-sized pane draws nothing.
    if (!(pane.w > 0.0f && pane.h > 0.0f)) return;

    // Separators only appear when the grid has more than one cell.
    if (figure.grid_rows >= 2 || figure.grid_cols >= 2) {
        // The background list puts the lines under every ImGui window.
        ImDrawList* back = ImGui::GetBackgroundDrawList();
        const ImU32 line = ui::pack(colors.border_subtle, 50);
        for (int i = 1; i < figure.grid_cols; ++i) {
            // For example, with pane.w = 900 and 3 columns, the lines fall at pane.x + 300 and
            // pane.x + 600, each inset 12 px from the top and bottom.
            const float x = pane.x + static_cast<float>(i) * pane.w / static_cast<float>(figure.grid_cols);
            back->AddLine(ImVec2(x, pane.y + 12), ImVec2(x, pane.y + pane.h - 12), line, 1.0f);
        }
        for (int j = 1; j < figure.grid_rows; ++j) {
            const float y = pane.y + static_cast<float>(j) * pane.h / static_cast<float>(figure.grid_rows);
            back->AddLine(ImVec2(pane.x + 12, y), ImVec2(pane.x + pane.w - 12, y), line, 1.0f);
        }
    }

    // The first live axes alone places the pill, so a figure with several live axes still shows
    // one pill.
    Axes* live = nullptr;
    for (const auto& axes : figure.axes)
        if (streaming(axes.get())) {
            live = axes.get();
            break;
        }
    if (live == nullptr) return;

    Rect r = live->viewport;
    // The viewport may not be laid out yet; the pane then stands in for it.
    if (!(r.w > 0.0f && r.h > 0.0f)) r = pane;
    // The pill sits above the plot's top right corner, never above the pane. Scrolled out
    // of the pane it is not there; cut by its edge it shows and takes the mouse only inside.
    const Rect pill{r.x + r.w - 48.0f, std::max(r.y - 32.0f, pane.y + 4.0f), 36.0f, 24.0f};
    const Rect shown = intersection(pill, pane);
    if (shown.w <= 0.0f || shown.h <= 0.0f) return;
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    // Decides below whether the pill window takes mouse input at all.
    const bool pointer_inside = contains(shown, pointer.x, pointer.y);
    char name[48];
    // The figure's address keys the window, so each shown figure gets its own pill window.
    std::snprintf(name, sizeof name, "##live_overlay_%p", static_cast<void*>(&figure));
    ImGui::SetNextWindowPos(ImVec2(pill.x, pill.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(pill.w, pill.h), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    const bool open = ImGui::Begin(
        name, nullptr,
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
            ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus |
            (pointer_inside ? ImGuiWindowFlags_None : ImGuiWindowFlags_NoMouseInputs));
    // These three style values only shape the window as it begins, so they are popped at once.
    ImGui::PopStyleVar(3);
    // Taken before the open test, so it can be clipped after End whatever Begin returned.
    ImDrawList* pill_list = ImGui::GetWindowDrawList();
    if (open) {
        // Read before the click is handled, so this frame's glyph and tooltip show the state
        // before the click.
        const bool following = live->follow;
        ImGui::SetCursorPos(ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 12.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
        ImGui::PushStyleColor(ImGuiCol_Border, ui::to_vec4(colors.border_subtle, 0.85f));
        ImGui::PushStyleColor(ImGuiCol_Button, ui::to_vec4(colors.accent_muted, 0.9f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::to_vec4(colors.accent, 0.92f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::to_vec4(colors.accent, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(colors.text_inverse, 1.0f));
        const bool clicked = ImGui::Button("##live_follow_toggle", ImVec2(36, 24));
        // ImGui's short hover delay (0.15 s), which this ImGui has no flag for.
        const bool hovered = ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= 0.15f;
        // Read before the style pops, while the button is still the last item.
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        ImGui::PopStyleColor(5);
        ImGui::PopStyleVar(3);

        if (clicked) {
            // Pausing pins x limits on every live axes, not just the one that placed the pill.
            if (following) {
                // Freezing the view where it is stops following on every live axes.
                for (const auto& axes : figure.axes)
                    if (streaming(axes.get())) {
                        const AxisLimits x = axes->x_limits();
                        axes->xlim(x.min, x.max);
                    }
            } else {
                // Resuming only raises `sliding_window_requested`; nothing here changes any axes.
                sliding_window_requested = true;
            }
        }

        ImDrawList* list = ImGui::GetWindowDrawList();
        const float cx = (min.x + max.x) / 2.0f, cy = (min.y + max.y) / 2.0f;
        const ImU32 glyph = ui::pack(colors.text_inverse, 255);
        // While following, the pill shows pause bars, since a click pauses. Otherwise it shows a
        // play triangle 8.5 px wide and 10 px tall.
        if (following) {
            list->AddRectFilled(ImVec2(cx - 4.1f, cy - 4.5f), ImVec2(cx - 1.5f, cy + 4.5f), glyph, 1.0f);
            list->AddRectFilled(ImVec2(cx + 1.5f, cy - 4.5f), ImVec2(cx + 4.1f, cy + 4.5f), glyph, 1.0f);
        } else {
            list->AddTriangleFilled(ImVec2(cx - 3.825f, cy - 5.0f), ImVec2(cx - 3.825f, cy + 5.0f),
                                    ImVec2(cx + 4.675f, cy), glyph);
        }
        if (hovered) ImGui::SetTooltip(following ? "Pause live-follow" : "Resume live-follow");
    }
    // End is called whether or not Begin returned true, as ImGui requires.
    ImGui::End();
    ui::clip_draw_list(*pill_list, pane);
}

void ImGuiIntegration::draw_axis_link_indicators(Figure& figure) {
    // With no link groups at all, neither the overlay window nor any badge is made.
    if (axis_link_manager == nullptr || axis_link_manager->group_count() == 0) return;
    // In the figure's overlay window: under any menu or dialog opened over the plot.
    const ui::FigureOverlayWindow overlays;
    // Every pane's figure, each inside its pane: a plot linked from its own menu in a pane
    // that is not the active one shows its badge there.
    for (const ShownFigure& shown : shown_figures(figure))
        draw_link_badges(overlays.list(), *axis_link_manager, *shown.figure, shown.area);
}

}  // namespace quorvel
