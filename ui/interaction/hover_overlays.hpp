#pragma once

#include "core/types.hpp"
#include "ui/interaction/nearest_point.hpp"

struct ImDrawList;
struct ImFont;

namespace quorvel {

class AxisLinkManager;
class Figure;
class Series;
struct CursorReadout;
struct NearestPointResult;

// The data tooltip: the point nearest to the cursor with its series, values and slope,
// faded in and out with ImGui's frame time.
class Tooltip {
public:
    void set_fonts(ImFont* f, ImFont* heading) {
        font = f;
        heading_font = heading;
    }
    // Needs a current ImGui frame. The box is placed inside `area`, the pane the figure is
    // shown in, and drawn on `list`.
    void draw(ImDrawList* list, const NearestPointResult& nearest, const Rect& area);

    struct Layout {
        float x = 0, y = 0, w = 0, h = 0;
        float inner = 0, line_height = 0, label_width = 0, value_width = 0;
        int rows = 2;
    };
    // Size and place of the box for this result; needs an ImGui context for the font.
    Layout layout(const NearestPointResult& nearest, const Rect& area) const;

    ImFont* font = nullptr;
    ImFont* heading_font = nullptr;  // kept, not drawn with
    float snap_radius = 8.0f;
    bool enabled = true;
    float opacity = 0.0f;
    float target_opacity = 0.0f;
    float hide_timer = 0.0f;

    // Hides at once when the point on show belongs to a series that goes.
    void forget_series(const Series* series);

private:
    NearestPointResult shown_;  // the last point within reach, shown while fading out
};

// Dashed cross-hair lines through the cursor with their value labels: in the hovered plot
// area, or across every subplot of a figure.
class Crosshair {
public:
    // Need a current ImGui frame; draw on `list`.
    void draw(ImDrawList* list, const CursorReadout& cursor, const Rect& viewport, double xmin,
              double xmax, double ymin, double ymax);
    void draw_all_axes(ImDrawList* list, const CursorReadout& cursor, Figure& figure,
                       AxisLinkManager* links = nullptr);

    bool enabled = false;
    float dash_length = 6.0f;
    float gap_length = 4.0f;
    float opacity = 0.0f;

private:
    // Moves the opacity toward its target; false when nothing is to be drawn.
    bool fade(bool cursor_valid);
};

}  // namespace quorvel
