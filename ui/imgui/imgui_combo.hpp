#pragma once

#include <imgui.h>

#include "ui/imgui/imgui_keys.hpp"

namespace quorvel::ui {

// ImGui::BeginCombo whose open list Escape closes. Dear ImGui 1.86 closes a popup on Escape
// only through keyboard navigation, which this program leaves off.
inline bool begin_combo(const char* label, const char* preview, ImGuiComboFlags flags = 0) {
    if (!ImGui::BeginCombo(label, preview, flags)) return false;
    if (key_pressed(ImGuiKey_Escape, false)) ImGui::CloseCurrentPopup();
    return true;
}

}  // namespace quorvel::ui
