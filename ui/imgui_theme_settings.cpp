// ImGuiIntegration::draw_theme_settings: the "Theme Settings" window.
#include "ui/imgui_integration.hpp"

namespace quorvel {

void ImGuiIntegration::draw_theme_settings() {}

}  // namespace quorvel
