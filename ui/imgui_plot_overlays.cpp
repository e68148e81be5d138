// ImGuiIntegration::draw_plot_overlays and draw_axis_link_indicators.
#include "ui/imgui_integration.hpp"

namespace quorvel {

void ImGuiIntegration::draw_plot_overlays(Figure&) {}

void ImGuiIntegration::draw_axis_link_indicators(Figure&) {}

}  // namespace quorvel
