// ImGuiIntegration::draw_axes_context_menu: the right-click menu of an axes.
#include "ui/imgui_integration.hpp"

namespace quorvel {

void ImGuiIntegration::draw_axes_context_menu(Figure&) {}

}  // namespace quorvel
