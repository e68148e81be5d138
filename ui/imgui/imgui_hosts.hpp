#pragma once

#include <imgui.h>

#include "core/types.hpp"

// Shared by the windows that fill the fixed zones of the layout (canvas, tab-bar strip,
// inspector, status bar): undecorated, never moved or focused by a click, placed on their
// zone every frame.
namespace quorvel::ui {

inline constexpr ImGuiWindowFlags host_window_flags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoBringToFrontOnFocus;

// Places the next window exactly on `r`.
inline void place_next_window(const Rect& r) {
    ImGui::SetNextWindowPos(ImVec2(r.x, r.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(r.w, r.h), ImGuiCond_Always);
}

// Lets the next Begin make a window smaller than ImGui's minimum, so a thin zone (the 28 px
// status bar, a scroll bar, a resize grip) does not spill over its neighbours.
class ThinWindowScope {
public:
    ThinWindowScope() { ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f)); }
    ~ThinWindowScope() { ImGui::PopStyleVar(); }
    ThinWindowScope(const ThinWindowScope&) = delete;
    ThinWindowScope& operator=(const ThinWindowScope&) = delete;
};

// Begin of a host window exactly on `r`; End it as usual.
inline void begin_host_window(const char* name, const Rect& r, ImGuiWindowFlags extra = 0) {
    const ThinWindowScope thin;
    place_next_window(r);
    ImGui::Begin(name, nullptr, host_window_flags | extra);
}

}  // namespace quorvel::ui
