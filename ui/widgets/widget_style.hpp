#pragma once

// Helpers shared by the widget files.
#include <imgui.h>

#include "core/types.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"

namespace quorvel::ui::widgets::detail {

inline const ThemeColors& theme() { return ThemeManager::instance().colors(); }
inline ImU32 pack_plot(const quorvel::Color& c) { return pack(ui::Color{c.r, c.g, c.b, c.a}); }
inline bool has_rgb(const quorvel::Color& c) { return c.r > 0.0f || c.g > 0.0f || c.b > 0.0f; }

// Pushes n style colours / vars and pops them all when it goes.
struct StylePushes {
    int colors = 0;
    int vars = 0;
    void color(ImGuiCol idx, const ImVec4& c) { ImGui::PushStyleColor(idx, c); ++colors; }
    void var(ImGuiStyleVar idx, float v) { ImGui::PushStyleVar(idx, v); ++vars; }
    void var(ImGuiStyleVar idx, ImVec2 v) { ImGui::PushStyleVar(idx, v); ++vars; }
    ~StylePushes() {
        ImGui::PopStyleColor(colors);
        ImGui::PopStyleVar(vars);
    }
};

}  // namespace quorvel::ui::widgets::detail
