#pragma once

#include <imgui.h>

namespace quorvel::ui {

// Whether a named key went down this frame (or, with `repeat`, repeated while held). Dear
// ImGui 1.86 reads keys through the back end's key map, which may leave a key unmapped.
inline bool key_pressed(ImGuiKey key, bool repeat) {
    const int index = ImGui::GetKeyIndex(key);
    return index >= 0 && ImGui::IsKeyPressed(index, repeat);
}

}  // namespace quorvel::ui
