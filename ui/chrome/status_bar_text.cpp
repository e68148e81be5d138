/*
 * Turns the status bar's values into text and picks badge colours from the theme, with no drawing
 * of its own. draw_status_bar calls each function once per frame. Each function depends only on
 * its arguments, so the same inputs always give the same string or colour.
 */
#include "ui/chrome/status_bar_text.hpp"

#include <cstdio>

#include "data/number_text.hpp"
#include "theme/theme.hpp"

namespace quorvel::ui {

std::string cursor_readout(bool valid, double data_x, double data_y, double pixel_x,
                           double pixel_y) {
    if (!valid) return "X: \xE2\x80\x94  Y: \xE2\x80\x94";
    return "X: " + format_readout(data_x, pixel_x) + "  Y: " + format_readout(data_y, pixel_y);
}

std::string zoom_readout(float zoom_level) {
    const double percent = static_cast<double>(zoom_level) * 100.0;
    char text[64];
    // Each step divides so that three or four digits stay in view. For example, a zoom_level of
    // 1.5 gives 150 percent and prints "Zoom: 150%", while 123.4 gives 12340 percent and prints
    // "Zoom: 12.3K%".
    if (percent < 1e4)
        std::snprintf(text, sizeof text, "Zoom: %.0f%%", percent);
    else if (percent < 1e7)
        std::snprintf(text, sizeof text, "Zoom: %.1fK%%", percent / 1e3);
    else if (percent < 1e10)
        std::snprintf(text, sizeof text, "Zoom: %.1fM%%", percent / 1e6);
    else if (percent < 1e13)
        std::snprintf(text, sizeof text, "Zoom: %.1fG%%", percent / 1e9);
    else
        std::snprintf(text, sizeof text, "Zoom: %.2e%%", percent);
    return text;
}

std::string gpu_readout(std::optional<float> gpu_time_ms) {
    // An empty string tells the caller to draw no GPU badge at all, rather than an empty one.
    if (!gpu_time_ms) return {};
    char text[48];
    std::snprintf(text, sizeof text, "GPU: %.1fms", static_cast<double>(*gpu_time_ms));
    return text;
}

ToolBadge tool_badge(ToolMode mode, const ThemeColors& colors) {
    switch (mode) {
        case ToolMode::Pan: return {"Pan", colors.accent};
        case ToolMode::BoxZoom: return {"Box Zoom", colors.warning};
        case ToolMode::Select: return {"Select", colors.info};
        case ToolMode::Measure: return {"Measure", colors.success};
        case ToolMode::ROI: return {"ROI", colors.info};
        // Any mode without a case of its own, including any added later, shows as "Navigate" in
        // the secondary text colour.
        default: return {"Navigate", colors.text_secondary};
    }
}

Color frame_rate_color(int fps, const ThemeColors& colors) {
    // The caller passes whole frames, cut from ImGui's float rate. So 19 is an error, 20 and 44
    // are warnings, and 45 is a success.
    if (fps < 20) return colors.error;
    if (fps < 45) return colors.warning;
    return colors.success;
}

}  // namespace quorvel::ui
