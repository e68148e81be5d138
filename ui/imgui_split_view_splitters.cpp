// ImGuiIntegration::draw_split_view_splitters: splitters, active pane and dock drop preview.
#include "ui/imgui_integration.hpp"

namespace quorvel {

void ImGuiIntegration::draw_split_view_splitters() {
    if (dock_system == nullptr) return;
}

}  // namespace quorvel
