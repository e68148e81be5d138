#pragma once

// Shared by the inspector's page files.
#include <imgui.h>

#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"

namespace quorvel::ui::inspector_detail {

inline const ThemeColors& theme() { return ThemeManager::instance().colors(); }
// A plot colour as ImGui wants it.
inline ImVec4 plot_vec4(const quorvel::Color& c) { return {c.r, c.g, c.b, c.a}; }

// A page title in text_primary, in the title font when there is one.
void page_title(const char* text, ImFont* title_font);
// section_spacing, separator, section_spacing: the rule under a page's heading.
void page_rule();

}  // namespace quorvel::ui::inspector_detail
