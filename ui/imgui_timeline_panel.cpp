// ImGuiIntegration::draw_timeline_panel: the timeline's bottom panel in this window.
#include "anim/timeline_panel.hpp"
#include "ui/imgui_integration.hpp"
#include "ui/layout_manager.hpp"
#include "ui/theme/theme_manager.hpp"

namespace quorvel {

void ImGuiIntegration::draw_timeline_panel() {
    if (timeline_editor == nullptr) return;
    timeline_panel::draw(*timeline_editor, has_layout() ? &layout_manager() : nullptr, font_icon,
                         ui::ThemeManager::instance().colors());
}

}  // namespace quorvel
