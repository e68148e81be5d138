#pragma once

// Shared by the data editor's files.
#include <cstddef>

#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"

namespace quorvel {
class Series;
}

namespace quorvel::ui::data_editor_detail {

inline const ThemeColors& theme() { return ThemeManager::instance().colors(); }

// Length of the x array of the 2D and 3D point kinds, 0 for other kinds.
std::size_t point_count(const Series& series);

}  // namespace quorvel::ui::data_editor_detail
