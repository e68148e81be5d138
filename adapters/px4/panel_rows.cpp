#include "adapters/px4/panel_rows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace quorvel::adapters::px4 {
namespace {

// Indent added to the style's under an open node, to bring its rows under the node's text.
float extra_indent() {
    return ImMax(0.0f, ImGui::GetTreeNodeToLabelSpacing() - ImGui::GetStyle().IndentSpacing);
}

}  // namespace

bool tree_node_row(std::string_view id, std::string_view text) {
    // What TreeNodeEx does, with the id and the shown text apart.
    const bool open = ImGui::TreeNodeBehavior(ImGui::GetID(id.data(), id.data() + id.size()), 0,
                                              text.data(), text.data() + text.size());
    // Indent(0) would mean the style's indent: only a real amount is added.
    if (open && extra_indent() > 0.0f) {
        ImGui::Indent(extra_indent());
    }
    return open;
}

void end_tree_node_row() {
    if (extra_indent() > 0.0f) {
        ImGui::Unindent(extra_indent());
    }
    ImGui::TreePop();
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
