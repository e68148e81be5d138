#include "adapters/px4/panel_rows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace quorvel::adapters::px4 {

bool tree_node_row(std::string_view id, std::string_view text) {
    // What TreeNodeEx does, with the id and the shown text apart.
    return ImGui::TreeNodeBehavior(ImGui::GetID(id.data(), id.data() + id.size()), 0, text.data(),
                                   text.data() + text.size());
}

bool double_clicked_row(std::string_view id, std::string_view text) {
    ImGui::PushID(id.data(), id.data() + id.size());
    // An empty visible label: the selectable spans the row, the text is drawn over it.
    const bool pressed = ImGui::Selectable("##row", false, ImGuiSelectableFlags_AllowDoubleClick);
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopID();
    return pressed && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
}

}  // namespace quorvel::adapters::px4
