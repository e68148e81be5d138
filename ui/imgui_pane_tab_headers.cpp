// ImGuiIntegration::draw_pane_tab_headers: the tab strip on top of every leaf pane.
#include <string>

#include "ui/imgui_integration.hpp"

namespace quorvel {

std::string ImGuiIntegration::pane_tab_title(std::uint64_t figure_id) const {
    if (tab_title_callback) return tab_title_callback(figure_id);
    return "Figure " + std::to_string(figure_id);
}

void ImGuiIntegration::draw_pane_tab_headers() {
    if (dock_system == nullptr) return;
}

}  // namespace quorvel
