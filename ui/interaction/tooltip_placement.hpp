#pragma once

#include <algorithm>

namespace quorvel::ui {

// Where the frame's pending tooltip goes: its bottom edge just above the mouse, never above
// y = 28 (the command bar's row) nor below the display, centred on the mouse unless that
// would cross an edge, in which case it is held 8 px inside it. (x, y) is the window
// position for ImGui with the pivot (pivot_x, pivot_y).
struct TooltipPlacement {
    float x = 0.0f;
    float y = 0.0f;
    float pivot_x = 0.5f;
    float pivot_y = 1.0f;
};

inline constexpr float tooltip_text_padding = 28.0f;  // box width beyond the text
inline constexpr float tooltip_edge_margin = 8.0f;
inline constexpr float tooltip_min_bottom = 28.0f;

inline TooltipPlacement place_tooltip(float mouse_x, float mouse_y, float text_width,
                                      float display_width, float display_height) {
    const float box_width = text_width + tooltip_text_padding;
    TooltipPlacement p;
    p.y = mouse_y - 4.0f < tooltip_min_bottom
              ? tooltip_min_bottom
              : std::min(mouse_y - 4.0f, display_height - tooltip_edge_margin);
    if (mouse_x + box_width / 2 > display_width - tooltip_edge_margin) {
        p.x = display_width - tooltip_edge_margin;
        p.pivot_x = 1.0f;
    } else if (mouse_x - box_width / 2 < tooltip_edge_margin) {
        p.x = tooltip_edge_margin;
        p.pivot_x = 0.0f;
    } else {
        p.x = mouse_x;
    }
    return p;
}

}  // namespace quorvel::ui
