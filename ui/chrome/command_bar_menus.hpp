#pragma once

#include <string>
#include <vector>

#include "ui/dialogs/point_edit_step.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel {

class Figure;
class UndoManager;
enum class LinkAxis : std::uint8_t;

// The rows of the command bar's six dropdowns, built afresh every frame from the window's
// interface state. A row that runs a command the window's registry does not hold is greyed
// out, as is Exit while the program has given no way to quit.
namespace command_bar {

using Menu = std::vector<ImGuiIntegration::MenuItem>;

Menu file_menu(ImGuiIntegration& ui);
Menu data_menu(ImGuiIntegration& ui);
Menu view_menu(ImGuiIntegration& ui);
Menu axes_menu(ImGuiIntegration& ui);
Menu transforms_menu(ImGuiIntegration& ui);
Menu tools_menu(ImGuiIntegration& ui);

// The Axes menu's actions. Linking needs a link manager and a current figure with more than
// one axes: 2D axes join a new group (not for Z), 3D axes are linked to the first 3D axes.
void link_all_axes(ImGuiIntegration& ui, LinkAxis axis);
void unlink_all_axes(ImGuiIntegration& ui);
// Applies the registry's transform of that name to every visible line and scatter series of
// the figure's 2D axes, keeps it with each series (see `Series::point_edits`) and fits each
// axes. Nothing changed (an unknown name, no series that takes it) is said in the result's
// refusal. With `undo` it is one undo step, which finds its lines among `reach`'s figures
// (the figure alone when empty).
EditApplied apply_registry_transform(Figure& figure, const std::string& name,
                                     UndoManager* undo = nullptr, ReachableFigures reach = {});

}  // namespace command_bar
}  // namespace quorvel
