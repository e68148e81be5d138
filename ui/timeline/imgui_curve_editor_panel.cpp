// ImGuiIntegration::draw_curve_editor_panel: the "Curve Editor" window of this window.
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/timeline/curve_editor_panel.hpp"

namespace quorvel {

void ImGuiIntegration::draw_curve_editor_panel() {
    if (curve_editor == nullptr) return;
    curve_editor_panel::draw(*curve_editor, timeline_editor, font_icon,
                             ui::ThemeManager::instance().colors(), show_curve_editor,
                             curve_editor_fit_requested);
}

}  // namespace quorvel
