// Series selection operations of ImGuiIntegration.
#include "ui/imgui_integration.hpp"

namespace quorvel {

// Every body here is empty, so any of these calls, with any arguments including null pointers,
// leaves the selection as it was.
void ImGuiIntegration::select_series(Figure*, Axes*, int, Series*, int) {}
void ImGuiIntegration::toggle_series_in_selection(Figure*, Axes*, AxesBase*, int, Series*, int) {}
void ImGuiIntegration::add_series_to_selection(Figure*, Axes*, AxesBase*, int, Series*, int) {}
void ImGuiIntegration::select_series_no_toggle(Figure*, Axes*, int, Series*, int) {}
void ImGuiIntegration::deselect_series() {}
void ImGuiIntegration::select_series_in_rect(const std::vector<DataInteraction::RectSelectedEntry>&) {}

}  // namespace quorvel
