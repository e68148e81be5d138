// ImGuiIntegration::draw_tab_bar: the window under the command bar that holds the tab strip.
#include <cmath>

#include <imgui.h>

#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_hosts.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/tab_bar.hpp"

namespace quorvel {

void ImGuiIntegration::draw_tab_bar() {
    // Without a layout or a tab bar, or while the layout hides the strip, the function returns
    // before any push or Begin, so nothing has to be popped or ended.
    if (!layout_ || tab_bar == nullptr || !layout_->is_tab_bar_visible()) return;
    const Rect zone = layout_->tab_bar_rect();
    if (zone.w < 1.0f || zone.h < 1.0f) return;
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();

    // Padding, rounding and border are zeroed so the strip fills the zone edge to edge; these
    // three vars and the one colour are popped after End.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_vec4(colors.bg_secondary));
    ui::begin_host_window("##tabbar_host", zone);

    // A shadow falling below the strip, and a rule along its bottom edge.
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float bottom = zone.y + zone.h;
    // The bands all start at the bottom edge and overlap, so the first pixel row is covered by all
    // three and the last only by the deepest: the shadow fades downward.
    const float band[3] = {1.0f, 7.0f / 3.0f, 11.0f / 3.0f};
    const int band_alpha[3] = {20, 13, 6};
    // The shadow lies below the host window, so clipping is widened to the full screen while it is
    // drawn.
    list->PushClipRectFullScreen();
    for (int i = 0; i < 3; ++i)
        list->AddRectFilled(ImVec2(zone.x, bottom), ImVec2(zone.x + zone.w, bottom + band[i]),
                            IM_COL32(0, 0, 0, band_alpha[i]));
    list->PopClipRect();
    // Puts the 1 px rule on the last whole pixel row inside the zone, e.g. bottom 64.6 gives row
    // 63.
    const float rule_y = std::floor(bottom) - 1;
    list->AddLine(ImVec2(zone.x, rule_y), ImVec2(zone.x + zone.w, rule_y),
                  ui::pack(colors.border_default, 90), 1.0f);

    const ScreenPoint origin = pane_tab_screen_origin();
    tab_bar->set_screen_origin(origin.x, origin.y);
    tab_bar->draw(zone, dock_system != nullptr);

    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

}  // namespace quorvel
