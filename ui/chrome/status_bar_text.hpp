#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "theme/color.hpp"
#include "ui/widgets/fitted_text.hpp"
#include "ui/window/tool_mode.hpp"

namespace quorvel::ui {

struct ThemeColors;

// The readouts of the status bar, apart from the drawing.

// "X: …  Y: …" of the data point under the mouse, each to the places that one pixel
// (`pixel_x`, `pixel_y`: its data span) resolves, or "X: —  Y: —" outside every axes.
std::string cursor_readout(bool valid, double data_x, double data_y, double pixel_x,
                           double pixel_y);
// The zoom as a percentage of the home view, with K, M and G steps: "Zoom: 100%",
// "Zoom: 12.3K%", ...; beyond 1e13 percent in exponent form.
std::string zoom_readout(float zoom_level);

struct ToolBadge {
    const char* label;
    Color color;
};
// "GPU: %.1fms" for a measured GPU time; empty (no badge) when none was measured.
std::string gpu_readout(std::optional<float> gpu_time_ms);

// Label and colour of the tool badge; tools without a badge of their own show "Navigate".
ToolBadge tool_badge(ToolMode mode, const ThemeColors& colors);
// Error below 20 frames per second, warning below 45, else success.
Color frame_rate_color(int fps, const ThemeColors& colors);

}  // namespace quorvel::ui
