// ImGuiIntegration::draw_timeline_panel: the timeline's bottom panel in this window.
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/timeline/timeline_panel.hpp"

namespace quorvel {

void ImGuiIntegration::draw_timeline_panel() {
    if (timeline_editor == nullptr) return;
    timeline_panel::draw(*timeline_editor, has_layout() ? &layout_manager() : nullptr, font_icon,
                         ui::ThemeManager::instance().colors());
}

}  // namespace quorvel
