// ImGuiIntegration::draw_curve_editor_panel: the "Curve Editor" window of this window.
#include "anim/curve_editor_panel.hpp"
#include "ui/imgui_integration.hpp"
#include "ui/theme/theme_manager.hpp"

namespace quorvel {

void ImGuiIntegration::draw_curve_editor_panel() {
    if (curve_editor == nullptr) return;
    curve_editor_panel::draw(*curve_editor, timeline_editor, font_icon,
                             ui::ThemeManager::instance().colors(), show_curve_editor,
                             curve_editor_fit_requested);
}

}  // namespace quorvel
