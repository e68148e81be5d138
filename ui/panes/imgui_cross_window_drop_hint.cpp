// The hint a window shows while a figure dragged from another window is over it: the part
// of the pane the figure would take, and what the drop would do.
#include <imgui.h>

#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {
namespace {

const char* zone_label(DropZone zone) {
    switch (zone) {
        case DropZone::Left: return "Split Left";
        case DropZone::Right: return "Split Right";
        case DropZone::Top: return "Split Up";
        case DropZone::Bottom: return "Split Down";
        case DropZone::Center: return "Add Tab";
        default: return nullptr;
    }
}

}  // namespace

void ImGuiIntegration::draw_cross_window_drop_hint() {
    if (window_manager == nullptr || window_id == 0) return;
    const CrossWindowDrop& drop = window_manager->cross_window_drop();
    const char* label = zone_label(drop.zone);
    if (drop.hover_window_id != window_id || label == nullptr) return;
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const Rect& r = drop.highlight;
    const ImVec2 lo(r.x, r.y), hi(r.x + r.w, r.y + r.h);
    draw->AddRectFilled(lo, hi, ui::pack(c.accent, 40), 4.0f);
    draw->AddRect(lo, hi, ui::pack(c.accent, 160), 4.0f, 0, 2.0f);
    const ImVec2 size = ImGui::CalcTextSize(label);
    const ImVec2 text(r.x + (r.w - size.x) / 2.0f, r.y + (r.h - size.y) / 2.0f);
    draw->AddRectFilled(ImVec2(text.x - 10.0f, text.y - 10.0f),
                        ImVec2(text.x + size.x + 10.0f, text.y + size.y + 10.0f),
                        IM_COL32(30, 30, 30, 200), 6.0f);
    draw->AddText(text, ui::pack(c.accent, 220), label);
}

}  // namespace quorvel
