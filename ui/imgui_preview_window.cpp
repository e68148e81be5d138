// ImGuiIntegration::build_preview_ui: the content of the window that follows a torn-off tab.
#include "ui/imgui_integration.hpp"

namespace quorvel {

void ImGuiIntegration::build_preview_ui(const std::string&, Figure*) {}

}  // namespace quorvel
